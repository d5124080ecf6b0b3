// The crash journal of the real program: a logging run of k472-link, driven through its window on
// a virtual X server, killed with SIGKILL; the journal it leaves is offered at the next start and
// loads every reading it holds.
#include "BuiltFiles.h"
#include "LogFiles.h"
#include "QtPrinters.h"
#include "SimFixture.h"
#include "gui/ControlForm.h"
#include "gui/MessageBox.h"
#include "logging/CsvImport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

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

    QString windowNamed(const QString &name)
    {
        return tool("xdotool", {"search", "--sync", "--onlyvisible", "--name", name}, env).section('\n', 0, 0);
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
};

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
    TControlForm form({dir.filePath("in-process.xml"), false, QSize(1920, 1080)});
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
    EXPECT_TRUE(sameLog(form.Logging.Log, left.log));
    EXPECT_FALSE(form.Logging.Log.LogSaved);
}
