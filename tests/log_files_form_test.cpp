// The log's files from the main window: export, import, the meter's log and the crash journal.
// The test plays the link thread where a download needs one.
#include "FileFaults.h"
#include "LogFiles.h"
#include "QtPrinters.h"
#include "TestNames.h"
#include "gui/ControlForm.h"
#include "gui/FileDialog.h"
#include "gui/MessageBox.h"
#include "logging/CsvExport.h"
#include "logging/CsvImport.h"
#include "logging/JournalRecovery.h"
#include "gui/GraphForm.h"
#include "gui/GraphPlot.h"
#include "gui/LogSeries.h"
#include "logging/LogTableModel.h"
#include "gui/LoggerForm.h"

#include <QAction>
#include <QBuffer>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

class LogFilesForm : public ::testing::Test {
protected:
    QTemporaryDir dir;
    TControlForm form{ControlFormOptions{dir.filePath("K472_settings.xml"), false, QSize(1920, 1080)}};
    TLoggerForm loggerForm{form.loggerPlace()};
    TGraphForm graphForm{form.graphPlace()};
    QString journalFolder = dir.filePath("journal");

    void SetUp() override
    {
        MessageBox::takeAsked();
        form.attachWindows(nullptr, &loggerForm, &graphForm, nullptr);
        form.strIDN = TestIdn;
        form.show();
    }

    const LogStore &log() const { return form.Logging.Log; }
    QString status() const { return form.Status->text(); }

    // The log holds these rows, saved or not.
    void holdLog(LogStore prepared, bool saved = false)
    {
        form.Logging.Log.replaceAll(std::move(prepared));
        form.Logging.Log.LogSaved = saved;
        form.RefreshPanelKeys();
    }

    bool idle()
    {
        return QTest::qWaitFor([&] { return !form.logBusy(); }, 10000);
    }

    void exportTo(const QString &path)
    {
        FileDialog::setNextFileName(path);
        form.ExportAllMenu->trigger();
        ASSERT_TRUE(idle());
    }

    void importFrom(const QString &path)
    {
        FileDialog::setNextFileName(path);
        form.ImportMenu->trigger();
        ASSERT_TRUE(idle());
    }

    // Connected as far as the window knows, with the units locked; no link thread.
    void connect()
    {
        form.SetConnectionState(Connected);
        form.Display.table.lockedUnits[SlotMain] = QStringLiteral("Vdc");
        form.iLogInterval = 0;
    }

    // One poll cycle's main reply and the display tick that takes it (and logs it while running).
    void deliverReading()
    {
        form.Link->postMainReply(QStringLiteral("1.50000e+00 VDC"));
        form.UpdateTimerTimer();
    }

    QString journalPath() const { return QDir(journalFolder).filePath(QStringLiteral("unsaved-log-1.csv")); }
    qsizetype journalReadings() const { return readCsvLog(fileBytes(journalPath())).readings; }
};

} // namespace

TEST_F(LogFilesForm, ExportWritesTheFileAndMarksTheLogSaved)
{
    holdLog(twoReadings());
    exportTo(dir.filePath("run1"));
    EXPECT_EQ(fileBytes(dir.filePath("run1.csv")),
              utf16File("Data Log;\"ORVELTRON, K472, 0, 1.01\";V;Hz\r\n1;0;1.2345;50.01\r\n2;1;1.2347;--\r\n"));
    EXPECT_TRUE(log().LogSaved);
    EXPECT_TRUE(MessageBox::takeAsked().isEmpty());
    EXPECT_FALSE(form.ProgBar->isVisible());
    EXPECT_TRUE(form.ExportAllMenu->isEnabled());
}

TEST_F(LogFilesForm, ExportInTheTablesColumnOrder)
{
    holdLog(twoReadings());
    loggerForm.LogGrid->horizontalHeader()->moveSection(0, 3); // "ID" dragged to the end
    exportTo(dir.filePath("moved.csv"));
    EXPECT_EQ(fileBytes(dir.filePath("moved.csv")),
              utf16File("Data Log;\"ORVELTRON, K472, 0, 1.01\";Hz;ID\r\n0;1.2345;50.01;1\r\n1;1.2347;--;2\r\n"));
}

TEST_F(LogFilesForm, AFailedExportIsReportedAndTheLogStaysUnsaved)
{
    const QString path = dir.filePath("log.csv");
    ASSERT_TRUE(writeFileBytes(path, "the previous export"));
    LogStore big;
    for (int i = 1; i <= 5000; ++i)
        big.appendRow(readingRow(i, i, i, i));
    holdLog(std::move(big));
    {
        const FileSizeLimit full(4096);
        exportTo(path);
    }
    const QStringList asked = MessageBox::takeAsked();
    ASSERT_EQ(asked.size(), 1);
    EXPECT_TRUE(asked[0].startsWith("COULDN'T EXPORT THE LOG\n\nCannot write " + QDir::toNativeSeparators(path) + ": "))
        << asked[0].toStdString();
    EXPECT_FALSE(log().LogSaved);
    EXPECT_EQ(fileBytes(path), "the previous export");
    EXPECT_FALSE(QFile::exists(dir.filePath("log.BAK")));

    // The exit question still protects the log.
    bool mayClose = false;
    MessageBox::setNextAnswer(QMessageBox::Cancel);
    form.FormCloseQuery([&] { mayClose = true; });
    EXPECT_FALSE(mayClose);
    EXPECT_TRUE(MessageBox::takeAsked().value(0).startsWith("UNSAVED LOG DATA. EXIT ANYWAY?"));
}

TEST_F(LogFilesForm, ImportOfAnExportedFileGivesTheSameLogAndTheSameBytes)
{
    LogStore original;
    original.setUnitHeaders("mVdc", "Hz");
    for (int i = 1; i <= 40; ++i)
        original.appendRow(readingRow(i, 120 + i * 0.25, i % 4 ? std::optional<double>(i * 0.5) : std::nullopt,
                                      i % 5 ? std::optional<double>(50 + i) : std::nullopt));
    const QByteArray bytes = exported(original);
    const QString path = dir.filePath("in.csv");
    ASSERT_TRUE(writeFileBytes(path, bytes));

    importFrom(path);
    EXPECT_EQ(status(), "Imported 40 readings");
    EXPECT_TRUE(sameLog(log(), original));
    EXPECT_TRUE(log().LogSaved);
    EXPECT_DOUBLE_EQ(log().ElapsedOffset, 130);
    EXPECT_EQ(form.LogModel->rowCount(), 40);
    EXPECT_EQ(form.LogModel->headerData(2, Qt::Horizontal).toString(), "mVdc");
    EXPECT_TRUE(loggerForm.isVisible());
    // Rows whose reading is "--" are in the table but give no point.
    EXPECT_EQ(graphForm.Series1->pointCount(), 30);
    EXPECT_EQ(graphForm.Series2->pointCount(), 32);
    EXPECT_EQ(graphForm.Graph->yAxis->label(), "Main Reading mVdc");
    EXPECT_EQ(graphForm.Graph->yAxis2->label(), "2nd Reading Hz");

    exportTo(dir.filePath("again.csv"));
    EXPECT_EQ(fileBytes(dir.filePath("again.csv")), bytes);
}

struct ImportFailure {
    const char *what;
    const char *file; // its text, or nullptr for a file that is not there
    const char *status;
    bool logKept;
};

void PrintTo(const ImportFailure &c, std::ostream *os)
{
    *os << c.what;
}

class LogFilesImportFailures : public LogFilesForm, public ::testing::WithParamInterface<ImportFailure> {};

TEST_P(LogFilesImportFailures, LeaveTheirText)
{
    const ImportFailure &c = GetParam();
    holdLog(twoReadings(), true);
    const QString path = dir.filePath("file.csv");
    if (c.file) {
        ASSERT_TRUE(writeFileBytes(path, utf16File(QString::fromUtf8(c.file))));
    }
    importFrom(path);
    EXPECT_EQ(status(), QString::fromUtf8(c.status).replace("PATH", QDir::toNativeSeparators(path)));
    EXPECT_EQ(log().rowCount(), c.logKept ? 2 : 0);
    EXPECT_EQ(graphForm.Series1->pointCount(), 0);
    EXPECT_FALSE(form.ProgBar->isVisible());
}

INSTANTIATE_TEST_SUITE_P(Cases, LogFilesImportFailures,
                         ::testing::Values(ImportFailure{"missing file", nullptr, "Problems getting hold of: PATH", true},
                                           ImportFailure{"header line only", "Data Log;\"x\";V;Hz\r\n",
                                                         "Failed to find any readings in this file..", false},
                                           ImportFailure{"empty file", "", "Failed to find any readings in this file..", false}),
                         CaseNamedBy<&ImportFailure::what>());

TEST_F(LogFilesForm, ImportAsksBeforeReplacingAnUnsavedLog)
{
    holdLog(twoReadings());
    const QString path = dir.filePath("in.csv");
    ASSERT_TRUE(writeFileBytes(path, utf16File("Data Log;\"x\";A;B\r\n1;0;1;2\r\n")));

    MessageBox::setNextAnswer(QMessageBox::Cancel);
    FileDialog::setNextFileName(path);
    form.ImportMenu->trigger();
    EXPECT_EQ(MessageBox::takeAsked(),
              QStringList{"UNSAVED LOG DATA. OPEN ANYWAY?\n\n There is log data that hasn't been saved. If you import a file, it will "
                          "get overwritten. Are you sure you want to import a file?"});
    ASSERT_TRUE(idle());
    EXPECT_EQ(log().rowCount(), 2);

    MessageBox::setNextAnswer(QMessageBox::Ok);
    form.ImportMenu->trigger(); // the dialog picks the file named before
    ASSERT_TRUE(idle());
    EXPECT_EQ(log().rowCount(), 1);
    EXPECT_EQ(log().header(LogStore::Data1Column), "A");
}

TEST_F(LogFilesForm, ALargeImportShowsTheProgressBarOnTheMainWindow)
{
    LogStore big;
    for (int i = 1; i <= 300'000; ++i)
        big.appendRow(readingRow(i, i, i, i));
    const QString path = dir.filePath("big.csv");
    ASSERT_TRUE(writeFileBytes(path, exported(big)));
    FileDialog::setNextFileName(path);
    form.ImportMenu->trigger();
    EXPECT_FALSE(form.ImportMenu->isEnabled()); // the log is busy until the outcome is in
    bool barShown = false;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            barShown = barShown || form.ProgBar->isVisible();
            return !form.logBusy();
        },
        30000));
    EXPECT_TRUE(barShown);
    EXPECT_FALSE(form.ProgBar->isVisible());
    EXPECT_EQ(log().rowCount(), 300'000);
    EXPECT_TRUE(form.ImportMenu->isEnabled());
}

// The download, with the test as the link thread: the command, its reply to the sink in pieces,
// the result.
class LogFilesDownload : public LogFilesForm {
protected:
    void SetUp() override
    {
        LogFilesForm::SetUp();
        connect();
    }

    // The poll loop takes "LOG?" from the hand-over; false if it is not there.
    std::optional<HandedCommand> handedLog()
    {
        form.UpdateTimerTimer();
        std::optional<HandedCommand> command = form.Link->command();
        if (!command || command->text != "LOG?" || !command->replySink)
            return std::nullopt;
        return command;
    }

    void answer(const HandedCommand &command, int count, const QList<QByteArray> &pieces)
    {
        form.Link->postLogCount(count);
        qsizetype size = 0;
        for (const QByteArray &piece : pieces) {
            command.replySink(piece);
            size += piece.size();
        }
        form.Link->postResult(command.id, count > 0 ? QString::number(size) : QStringLiteral("--"));
        form.UpdateTimerTimer();
    }

    QList<QStringList> rows() const
    {
        QList<QStringList> all;
        for (qsizetype r = 0; r < log().rowCount(); ++r) {
            QStringList cells;
            for (int c = 0; c < LogStore::ColumnCount; ++c)
                cells << log().cellText(r, c);
            all << cells;
        }
        return all;
    }
};

struct DownloadCase {
    const char *what;
    int count;
    QList<QByteArray> pieces;
    QList<QStringList> rows;
    const char *status;
};

void PrintTo(const DownloadCase &c, std::ostream *os)
{
    *os << c.what;
}

class LogFilesDownloads : public LogFilesDownload, public ::testing::WithParamInterface<DownloadCase> {};

TEST_P(LogFilesDownloads, FillTheLog)
{
    const DownloadCase &c = GetParam();
    holdLog(twoReadings(), true);
    form.DownloadLogMenu->trigger();
    EXPECT_EQ(status(), "Checking log file...");
    EXPECT_EQ(log().rowCount(), 0); // cleared before the meter answers
    EXPECT_FALSE(form.DownloadLogMenu->isEnabled());
    const std::optional<HandedCommand> command = handedLog();
    ASSERT_TRUE(command);
    answer(*command, c.count, c.pieces);
    EXPECT_EQ(rows(), c.rows);
    EXPECT_EQ(status(), QString::fromUtf8(c.status));
    EXPECT_EQ(form.LogModel->headerData(2, Qt::Horizontal).toString(), c.count > 0 ? "Values" : "");
    EXPECT_EQ(form.LogModel->rowCount(), c.rows.size());
    EXPECT_TRUE(log().LogSaved); // not changed by the download
    EXPECT_EQ(graphForm.Series1->pointCount(), 0);
    EXPECT_EQ(form.ExportAllMenu->isEnabled(), !c.rows.isEmpty());
    EXPECT_TRUE(form.DownloadLogMenu->isEnabled());
}

INSTANTIATE_TEST_SUITE_P(Cases, LogFilesDownloads,
                         ::testing::Values(DownloadCase{"the worked example",
                                                        2,
                                                        {"A B C,D  E F G,"},
                                                        {{"A", "--", "B", "C"}, {"D", "--", "E", "F G"}},
                                                        "Downloaded 2 results from the hardware"},
                                           DownloadCase{"two commas in a row",
                                                        2,
                                                        {"1 2 V,", ",3 4 V,"},
                                                        {{"1", "--", "2", "V"}, {"3", "--", "4", "V"}},
                                                        "Downloaded 2 results from the hardware"},
                                           DownloadCase{"units with blanks, split anywhere",
                                                        2,
                                                        {"7 21.5 DE", "G C,8 1", ".5 V AC+DC,"},
                                                        {{"7", "--", "21.5", "DEG C"}, {"8", "--", "1.5", "V AC+DC"}},
                                                        "Downloaded 2 results from the hardware"},
                                           DownloadCase{"an empty meter log", 0, {}, {}, "Log file is empty"}),
                         CaseNamedBy<&DownloadCase::what>());

TEST_F(LogFilesDownload, ProgressCountsTheRecordsAsTheyArrive)
{
    form.DownloadLogMenu->trigger();
    const std::optional<HandedCommand> command = handedLog();
    ASSERT_TRUE(command);
    form.Link->postLogCount(3);
    command->replySink("1 2 V,2 3");
    form.UpdateTimerTimer();
    EXPECT_TRUE(status().startsWith("Retrieving data... please wait  ")) << status().toStdString();
    EXPECT_TRUE(status().endsWith("  1 of 3 records")) << status().toStdString();
    command->replySink(" V,3 4 V,");
    form.UpdateTimerTimer();
    EXPECT_TRUE(status().endsWith("  3 of 3 records")) << status().toStdString();
}

TEST_F(LogFilesDownload, CancelInTheQuestionChangesNothing)
{
    holdLog(twoReadings());
    MessageBox::setNextAnswer(QMessageBox::Cancel);
    form.DownloadLogMenu->trigger();
    EXPECT_EQ(MessageBox::takeAsked(),
              QStringList{"EXISTING UNSAVED LOG DATA. OPEN ANYWAY?\n\n There is already log data on the computer that hasn't been "
                          "saved. If you download from the hardware, it will get overwritten. Are you sure you want to download the "
                          "log file?"});
    EXPECT_EQ(log().rowCount(), 2);
    EXPECT_FALSE(handedLog());
    EXPECT_FALSE(form.logBusy());

    MessageBox::setNextAnswer(QMessageBox::Ok);
    form.DownloadLogMenu->trigger();
    EXPECT_EQ(log().rowCount(), 0);
    EXPECT_TRUE(handedLog());
}

TEST_F(LogFilesDownload, TheDownloadEndsWithItsConnection)
{
    form.DownloadLogMenu->trigger();
    ASSERT_TRUE(handedLog());
    EXPECT_TRUE(form.logBusy());
    form.SetConnectionState(Disconnected);
    EXPECT_FALSE(form.logBusy());
    EXPECT_TRUE(form.ImportMenu->isEnabled());
}

// The crash journal follows the log.
TEST_F(LogFilesForm, TheJournalHoldsWhatWasLoggedSinceTheLogWasLastSaved)
{
    form.startJournal(journalFolder);
    EXPECT_TRUE(MessageBox::takeAsked().isEmpty()); // nothing left behind
    connect();
    form.RunStopButtonClick();
    ASSERT_TRUE(form.LoggingRunning);
    for (int i = 0; i < 3; ++i)
        deliverReading();
    ASSERT_EQ(log().rowCount(), 3);
    EXPECT_EQ(journalReadings(), 3);
    form.RunStopButtonClick();

    exportTo(dir.filePath("saved.csv"));
    EXPECT_FALSE(QFile::exists(journalPath()));

    form.RunStopButtonClick();
    deliverReading();
    deliverReading();
    const CsvImport journal = readCsvLog(fileBytes(journalPath()));
    ASSERT_EQ(journal.readings, 2);
    EXPECT_EQ(journal.log.cellText(0, LogStore::IndexColumn), "4");
    form.RunStopButtonClick();
}

// The ways a log stops needing its journal.
class LogFilesJournalEnds;
struct JournalEnd {
    const char *what;
    void (LogFilesJournalEnds::*end)();
};

void PrintTo(const JournalEnd &c, std::ostream *os)
{
    *os << c.what;
}

class LogFilesJournalEnds : public LogFilesForm, public ::testing::WithParamInterface<JournalEnd> {
public:
    void clear()
    {
        MessageBox::setNextAnswer(QMessageBox::Yes);
        form.ManLogButtonClick();
    }
    void importSomething()
    {
        const QString path = dir.filePath("in.csv");
        ASSERT_TRUE(writeFileBytes(path, utf16File("Data Log;\"x\";A;B\r\n1;0;1;2\r\n")));
        MessageBox::setNextAnswer(QMessageBox::Ok);
        importFrom(path);
    }
    void downloadSomething()
    {
        MessageBox::setNextAnswer(QMessageBox::Ok);
        form.DownloadLogMenu->trigger();
    }
    void exit() { form.FormClose(); }
};

TEST_P(LogFilesJournalEnds, TheJournalGoes)
{
    form.startJournal(journalFolder);
    connect();
    form.RunStopButtonClick();
    deliverReading();
    form.RunStopButtonClick();
    ASSERT_TRUE(QFile::exists(journalPath()));
    (this->*GetParam().end)();
    EXPECT_FALSE(QFile::exists(journalPath()));
}

INSTANTIATE_TEST_SUITE_P(Cases, LogFilesJournalEnds,
                         ::testing::Values(JournalEnd{"cleared", &LogFilesJournalEnds::clear},
                                           JournalEnd{"replaced by an import", &LogFilesJournalEnds::importSomething},
                                           JournalEnd{"replaced by a download", &LogFilesJournalEnds::downloadSomething},
                                           JournalEnd{"discarded at exit", &LogFilesJournalEnds::exit}),
                         CaseNamedBy<&JournalEnd::what>());

struct RecoveryCase {
    const char *what;
    QMessageBox::StandardButton answer;
};

void PrintTo(const RecoveryCase &c, std::ostream *os)
{
    *os << c.what;
}

class LogFilesRecovery : public LogFilesForm, public ::testing::WithParamInterface<RecoveryCase> {};

TEST_P(LogFilesRecovery, TheJournalLeftBehindIsOffered)
{
    LogStore left;
    left.setUnitHeaders("Vdc", "Hz");
    for (int i = 1; i <= 3; ++i)
        left.appendRow(readingRow(i, i * 0.25, 1.5, std::nullopt));
    ASSERT_TRUE(QDir().mkpath(journalFolder));
    ASSERT_TRUE(writeFileBytes(journalPath(), exported(left)));

    const bool yes = GetParam().answer == QMessageBox::Yes;
    MessageBox::setNextAnswer(GetParam().answer);
    form.startJournal(journalFolder);
    ASSERT_TRUE(idle());
    const QStringList asked = MessageBox::takeAsked();
    ASSERT_EQ(asked.size(), 1);
    EXPECT_TRUE(asked[0].startsWith("RECOVER UNSAVED LOG?\n\n")) << asked[0].toStdString();
    EXPECT_TRUE(asked[0].contains(" 3 readings, the last taken on ")) << asked[0].toStdString();
    if (yes) {
        EXPECT_TRUE(sameLog(log(), left));
        EXPECT_FALSE(log().LogSaved);
        EXPECT_EQ(status(), "Recovered 3 readings from the log journal");
        EXPECT_EQ(graphForm.Series1->pointCount(), 3);
        // The journal goes on with the next run.
        connect();
        form.Display.table.lockedUnits[SlotSub] = QStringLiteral("Hz");
        form.RunStopButtonClick();
        deliverReading();
        form.RunStopButtonClick();
        EXPECT_EQ(journalReadings(), 4);
    } else {
        EXPECT_EQ(log().rowCount(), 0);
        EXPECT_FALSE(QFile::exists(journalPath()));
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, LogFilesRecovery,
                         ::testing::Values(RecoveryCase{"Yes loads it", QMessageBox::Yes}, RecoveryCase{"No deletes it", QMessageBox::No}),
                         CaseNamedBy<&RecoveryCase::what>());

// A journal whose last row a crash cut short: its whole readings are offered and the journal goes
// on from them, on a line of its own.
TEST_F(LogFilesForm, ATornJournalOffersItsWholeReadingsAndGoesOnFromThem)
{
    LogStore left;
    left.setUnitHeaders("Vdc", "");
    left.appendRow(readingRow(1, 0.25, 1.5, std::nullopt));
    left.appendRow(readingRow(2, 0.5, 1.53, std::nullopt));
    ASSERT_TRUE(QDir().mkpath(journalFolder));
    ASSERT_TRUE(writeFileBytes(journalPath(), exported(left) + utf16File("3;0.7").sliced(2)));

    MessageBox::setNextAnswer(QMessageBox::Yes);
    form.startJournal(journalFolder);
    ASSERT_TRUE(idle());
    const QStringList asked = MessageBox::takeAsked();
    ASSERT_EQ(asked.size(), 1);
    EXPECT_TRUE(asked[0].contains(" 2 readings, the last taken on ")) << asked[0].toStdString();
    EXPECT_TRUE(sameLog(log(), left));
    EXPECT_EQ(log().LastElapsed, 0.5);
    EXPECT_EQ(log().ElapsedOffset, 0.5);
    EXPECT_EQ(status(), "Recovered 2 readings from the log journal");

    connect();
    form.RunStopButtonClick();
    deliverReading();
    form.RunStopButtonClick();
    ASSERT_EQ(log().rowCount(), 3);
    EXPECT_EQ(log().cellText(2, LogStore::IndexColumn), "3");
    EXPECT_GE(*log().cellNumber(2, LogStore::TimeStampColumn), 0.5);
    EXPECT_EQ(fileBytes(journalPath()), exported(log()));
}

// The disk fills during a run: the status line says so once, logging goes on, and the reading
// after space returns brings the journal up to the log and says so too.
TEST_F(LogFilesForm, AJournalWriteThatFailsIsShownOnceAndCaughtUpWhenSpaceReturns)
{
    form.startJournal(journalFolder);
    connect();
    form.RunStopButtonClick();
    deliverReading();
    deliverReading();
    {
        const FileSizeLimit full(rlim_t(fileBytes(journalPath()).size() + 5));
        deliverReading();
        EXPECT_EQ(status(), "Unsaved log not protected: " + QDir::toNativeSeparators(journalPath()) + ": File too large");
        form.StatusMessage(QString()); // cleared: the logging progress shows again, and stays
        for (int n = 4; n <= 5; ++n) {
            deliverReading();
            EXPECT_TRUE(status().startsWith(QStringLiteral("Logged %1 readings over ").arg(n))) << status().toStdString();
        }
    }
    EXPECT_EQ(log().rowCount(), 5);
    EXPECT_EQ(recoverJournal(fileBytes(journalPath())).log.rowCount(), 2);
    deliverReading();
    EXPECT_EQ(status(), "Unsaved log protected again: " + QDir::toNativeSeparators(journalPath()));
    EXPECT_EQ(fileBytes(journalPath()), exported(log()));
    form.StatusMessage(QString()); // told once: the logging progress shows again
    deliverReading();
    EXPECT_TRUE(status().startsWith("Logged 7 readings over ")) << status().toStdString();
    EXPECT_EQ(fileBytes(journalPath()), exported(log()));
    form.RunStopButtonClick();
}

TEST_F(LogFilesForm, AJournalWithoutReadingsIsDroppedWithoutAQuestion)
{
    ASSERT_TRUE(QDir().mkpath(journalFolder));
    ASSERT_TRUE(writeFileBytes(journalPath(), utf16File("Data Log;\"x\";V;\r\n")));
    form.startJournal(journalFolder);
    ASSERT_TRUE(idle());
    EXPECT_TRUE(MessageBox::takeAsked().isEmpty());
    EXPECT_FALSE(QFile::exists(journalPath()));
}
