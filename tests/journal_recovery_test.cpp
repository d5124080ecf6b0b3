// The crash journal of the real program: a logging run of k472-link, driven through its window on
// a virtual X server, killed with SIGKILL; the journal it leaves is offered at the next start and
// loads every reading it holds.
#include "BuiltFiles.h"
#include "LogFiles.h"
#include "QtPrinters.h"
#include "SimFixture.h"
#include "gui/ControlForm.h"
#include "gui/MessageBox.h"
#include "logging/LogBook.h"
#include "logging/CsvImport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>

namespace {

QString linkProgram()
{
    return fromTestFolder(K472_LINK_PROGRAM);
}

// Runs a short tool to its end; its standard output.
QString tool(const QString &program, const QStringList &arguments, const QProcessEnvironment &env, int ms = 20000)
{
    QProcess process;
    process.setProcessEnvironment(env);
    process.start(program, arguments);
    if (!process.waitForFinished(ms)) {
        process.kill();
        process.waitForFinished();
        return {};
    }
    return QString::fromLocal8Bit(process.readAllStandardOutput()).trimmed();
}

// A virtual X server for the program's window, stopped with this object.
class VirtualScreen {
public:
    VirtualScreen()
    {
        server_.start(QStringLiteral("Xvfb"), {"-displayfd", "1", "-screen", "0", "1280x1024x24", "-nolisten", "tcp"});
        if (server_.waitForReadyRead(20000))
            display_ = QLatin1Char(':') + QString::fromLatin1(server_.readAllStandardOutput()).trimmed();
    }
    ~VirtualScreen()
    {
        server_.kill();
        server_.waitForFinished();
    }
    QString display() const { return display_; }

private:
    QProcess server_;
    QString display_;
};

class ProgramJournal : public ::testing::Test {
protected:
    QTemporaryDir dir;
    std::unique_ptr<Simulator> sim;
    std::unique_ptr<VirtualScreen> screen;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    QString settingsPath = dir.filePath("K472_settings.xml");
    // Where the program keeps its journal: its data folder below XDG_DATA_HOME.
    QString journalFolder = dir.filePath("data/k472-link");
    QString journalPath = QDir(journalFolder).filePath("unsaved-log-1.csv");
    LogBook inProcessBook; // the log of a window made in this process

    void SetUp() override
    {
        if (QStandardPaths::findExecutable("Xvfb").isEmpty() || QStandardPaths::findExecutable("xdotool").isEmpty())
            GTEST_SKIP() << "needs Xvfb and xdotool";
        screen = std::make_unique<VirtualScreen>();
        ASSERT_FALSE(screen->display().isEmpty());
        sim = startSimulator(dir);
        ASSERT_TRUE(sim);
        env.insert("DISPLAY", screen->display());
        env.insert("QT_QPA_PLATFORM", "xcb");
        env.insert("XDG_DATA_HOME", dir.filePath("data"));
        env.insert("XDG_CONFIG_HOME", dir.filePath("config"));
        // The meter on loopback TCP, a reading every 250 ms.
        const QStringList settings{"<?xml version='1.0' encoding='utf-16'?>",
                                   "<settings>",
                                   "  <interface>",
                                   "    <Connection>2</Connection>",
                                   "    <strTCPHost>127.0.0.1</strTCPHost>",
                                   QStringLiteral("    <iTCPPort>%1</iTCPPort>").arg(sim->tcpPort()),
                                   "  </interface>",
                                   "  <logging>",
                                   "    <iLogInterval>250</iLogInterval>",
                                   "  </logging>",
                                   "</settings>"};
        ASSERT_TRUE(writeFileBytes(settingsPath, utf16File(documentText(settings))));
    }

    void start(QProcess &program)
    {
        program.setProcessEnvironment(env);
        program.start(linkProgram(), {"--settings", settingsPath});
        ASSERT_TRUE(program.waitForStarted());
    }

    static void killNow(QProcess &program)
    {
        program.kill(); // SIGKILL: nothing of the program runs any more
        program.waitForFinished();
    }

    // The first visible window of that name, waiting up to 20 s for one. A search that meets a
    // window going away (a killed program's) fails at once: it is tried again.
    QString windowNamed(const QString &name)
    {
        QString window;
        const bool found = QTest::qWaitFor(
            [&] {
                window = tool("xdotool", {"search", "--sync", "--onlyvisible", "--name", name}, env).section('\n', 0, 0);
                return !window.isEmpty();
            },
            20000);
        return found ? window : QString();
    }

    // A click on the panel at panel coordinates (below the menu bar).
    void clickPanel(const QString &window, int x, int y)
    {
        const QString geometry = tool("xdotool", {"getwindowgeometry", "--shell", window}, env);
        const int height = geometry.section("HEIGHT=", 1).section('\n', 0, 0).toInt();
        const int menu = height - 357;
        tool("xdotool", {"mousemove", "--window", window, QString::number(x), QString::number(y + menu), "click", "1"}, env);
    }

    CsvImport journal() const { return readCsvLog(fileBytes(journalPath)); }

    // The journal's whole lines: its bytes up to the end of the last line that has its CR LF.
    QByteArray wholeLines() const
    {
        const QByteArray bytes = fileBytes(journalPath);
        for (qsizetype at = bytes.size() / 2 * 2 - 2; at >= 4; at -= 2)
            if (bytes.sliced(at - 2, 4) == QByteArrayView("\r\0\n\0", 4))
                return bytes.first(at + 2);
        return {};
    }

    // Started with the meter on and logging: the power key, then run/stop once the units are locked.
    void startLogging(const QString &window)
    {
        const qsizetype polled = sim->trace().lines().count("READ?");
        clickPanel(window, 58, 143);
        ASSERT_TRUE(
            sim->trace().waitFor([polled](const QStringList &l) { return l.count("READ?") >= polled + 40; }, QDeadlineTimer(20000)));
        clickPanel(window, 669, 289);
    }

    // The recovery question of a program started in this process, answered Yes.
    std::unique_ptr<TControlForm> recoverInProcess(QStringList &asked)
    {
        ControlFormOptions options{dir.filePath("in-process.xml"), false, QSize(1920, 1080)};
        options.logBook = &inProcessBook;
        auto form = std::make_unique<TControlForm>(options);
        MessageBox::takeAsked();
        MessageBox::setNextAnswer(QMessageBox::Yes);
        form->startJournal(journalFolder);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !form->logBusy(); }, 10000));
        asked = MessageBox::takeAsked();
        return form;
    }
};

// The readings of rows [begin, end) of one run: IDs counting on from begin + 1, the simulator's
// main reading, time stamps going on from `from` seconds and growing.
void expectRun(const LogStore &log, qsizetype begin, qsizetype end, double from)
{
    for (qsizetype r = begin; r < end; ++r) {
        SCOPED_TRACE(r);
        EXPECT_EQ(log.cellText(r, LogStore::IndexColumn), QString::number(r + 1));
        EXPECT_EQ(log.cellText(r, LogStore::Data1Column), "1.5");
        const double stamp = *log.cellNumber(r, LogStore::TimeStampColumn);
        if (r == begin) {
            EXPECT_GE(stamp, from);
        } else {
            EXPECT_GT(stamp, *log.cellNumber(r - 1, LogStore::TimeStampColumn));
        }
    }
}

} // namespace

TEST_F(ProgramJournal, ARunKilledMidwayIsOfferedAndRecoveredWhole)
{
    QProcess program;
    start(program);
    const QString window = windowNamed("^K472-PC Link");
    ASSERT_FALSE(window.isEmpty());
    clickPanel(window, 58, 143); // the power key
    // Polling for a while: the panel shows readings and their units are locked.
    ASSERT_TRUE(sim->trace().waitFor([](const QStringList &l) { return l.count("READ?") >= 40; }, QDeadlineTimer(20000)));
    clickPanel(window, 669, 289); // run/stop
    QElapsedTimer run;
    run.start();
    // Every reading is in the file as soon as it is logged.
    ASSERT_TRUE(QTest::qWaitFor([&] { return journal().readings >= 8; }, 30000));
    const double killedAt = double(run.elapsed()) / 1000;
    killNow(program);

    const CsvImport left = journal();
    const qsizetype readings = left.readings;
    ASSERT_GE(readings, 8);
    for (qsizetype r = 0; r < readings; ++r) {
        SCOPED_TRACE(r);
        EXPECT_EQ(left.log.cellText(r, LogStore::IndexColumn), QString::number(r + 1));
        EXPECT_EQ(left.log.cellText(r, LogStore::Data1Column), "1.5");
        if (r > 0) {
            EXPECT_GT(*left.log.cellNumber(r, LogStore::TimeStampColumn), *left.log.cellNumber(r - 1, LogStore::TimeStampColumn));
        }
    }
    // Nothing logged before the kill was held back: the newest reading is from its last second.
    EXPECT_GE(left.log.LastElapsed, killedAt - 1.5);
    EXPECT_EQ(left.log.header(LogStore::Data1Column), "Vdc");

    // The next start offers the journal; that program too is killed before an answer.
    QProcess again;
    start(again);
    EXPECT_FALSE(windowNamed("^Confirm$").isEmpty());
    killNow(again);
    ASSERT_EQ(journal().readings, readings);

    // Started once more, the same code loads the journal on Yes.
    LogBook book;
    ControlFormOptions options{dir.filePath("in-process.xml"), false, QSize(1920, 1080)};
    options.logBook = &book;
    TControlForm form(options);
    MessageBox::takeAsked();
    MessageBox::setNextAnswer(QMessageBox::Yes);
    form.startJournal(journalFolder);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !form.logBusy(); }, 10000));
    const QStringList asked = MessageBox::takeAsked();
    ASSERT_EQ(asked.size(), 1);
    EXPECT_TRUE(asked[0].startsWith(QStringLiteral("RECOVER UNSAVED LOG?\n\nThe program ended without saving its log. The log "
                                                   "journal kept %1 readings")
                                        .arg(readings)))
        << asked[0].toStdString();
    EXPECT_TRUE(sameLog(book.store(), left.log));
    EXPECT_FALSE(book.store().LogSaved);
}

// Closing the recovery question (here with Esc) deletes nothing: the journal waits for the next start,
// which asks again.
TEST_F(ProgramJournal, AQuestionClosedWithEscKeepsTheJournalForTheNextStart)
{
    LogStore left;
    left.setUnitHeaders("Vdc", "");
    for (int i = 1; i <= 5; ++i)
        left.appendRow(readingRow(i, i * 0.25, 1.5, std::nullopt));
    ASSERT_TRUE(QDir().mkpath(journalFolder));
    ASSERT_TRUE(writeFileBytes(journalPath, exported(left)));

    QProcess program;
    start(program);
    const QString box = windowNamed("^Confirm$");
    ASSERT_FALSE(box.isEmpty());
    tool("xdotool", {"windowfocus", "--sync", box, "key", "Escape"}, env);
    ASSERT_TRUE(QTest::qWaitFor([&] { return tool("xdotool", {"search", "--onlyvisible", "--name", "^Confirm$"}, env).isEmpty(); }, 10000));
    EXPECT_EQ(program.state(), QProcess::Running);
    EXPECT_EQ(journal().readings, 5);
    killNow(program);

    QProcess again;
    start(again);
    EXPECT_FALSE(windowNamed("^Confirm$").isEmpty());
    killNow(again);
    EXPECT_TRUE(sameLog(journal().log, readCsvLog(exported(left)).log));
}

// The disk fills while the program journals a reading, and the program is killed: the next start
// offers exactly the whole rows. After "Yes", more readings and another kill, every reading logged
// since comes back once, and none is mixed with another.
TEST_F(ProgramJournal, AfterAFullDiskAndAKillOnlyWholeReadingsComeBackAndNoneIsGlued)
{
    // Room for the header line and a few readings; the last write ends inside a character.
    constexpr rlim_t room = 301;
    QProcess full;
    full.setChildProcessModifier([] {
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{room, room};
        setrlimit(RLIMIT_FSIZE, &limit);
    });
    start(full);
    const QString window = windowNamed("^K472-PC Link");
    ASSERT_FALSE(window.isEmpty());
    startLogging(window);
    ASSERT_TRUE(QTest::qWaitFor([&] { return fileBytes(journalPath).size() >= qsizetype(room); }, 30000));
    // Logging goes on for a few readings more while the journal's writes fail.
    const qsizetype polled = sim->trace().lines().count("READ?");
    ASSERT_TRUE(sim->trace().waitFor([polled](const QStringList &l) { return l.count("READ?") >= polled + 12; }, QDeadlineTimer(20000)));
    killNow(full);

    const QByteArray left = fileBytes(journalPath);
    EXPECT_EQ(left.size(), qsizetype(room));
    const qsizetype wholeSize = wholeLines().size();
    const CsvImport whole = readCsvLog(wholeLines());
    const qsizetype n = whole.readings;
    ASSERT_GE(n, 3);
    ASSERT_LT(wholeSize, left.size()); // a row cut short
    expectRun(whole.log, 0, n, 0);

    // Started again with room on the disk: the question offers the whole rows, Yes loads them, and
    // a run goes on from them.
    QProcess again;
    start(again);
    const QString question = windowNamed("^Confirm$");
    ASSERT_FALSE(question.isEmpty());
    tool("xdotool", {"windowfocus", "--sync", question, "key", "r"}, env); // Recover
    // The journal is cut back to its whole lines.
    ASSERT_TRUE(QTest::qWaitFor([&] { return fileBytes(journalPath).size() == wholeSize; }, 10000));
    const QString window2 = windowNamed("^K472-PC Link");
    ASSERT_FALSE(window2.isEmpty());
    startLogging(window2);
    ASSERT_TRUE(QTest::qWaitFor([&] { return readCsvLog(wholeLines()).readings >= n + 6; }, 30000));
    killNow(again);

    QStringList asked;
    const std::unique_ptr<TControlForm> form = recoverInProcess(asked);
    const CsvImport journalled = readCsvLog(wholeLines());
    const qsizetype total = journalled.readings;
    ASSERT_GE(total, n + 6);
    ASSERT_EQ(asked.size(), 1);
    EXPECT_TRUE(asked[0].contains(QStringLiteral(" %1 readings, the last taken on ").arg(total))) << asked[0].toStdString();
    const LogStore &log = inProcessBook.store();
    ASSERT_EQ(log.rowCount(), total);
    for (qsizetype r = 0; r < n; ++r)
        for (int c = 0; c < LogStore::ColumnCount; ++c)
            EXPECT_EQ(log.cellText(r, c), whole.log.cellText(r, c)) << r << " " << c;
    expectRun(log, n, total, whole.log.LastElapsed);
    EXPECT_EQ(log.LastElapsed, *log.cellNumber(total - 1, LogStore::TimeStampColumn));
    EXPECT_TRUE(sameLog(log, journalled.log)); // every whole line of the journal is a reading
}
