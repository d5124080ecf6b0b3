// The log's files from the main window: export, import, the meter's log and the crash journal.
// The test plays the link thread where a download needs one.
#include "FormParts.h"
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
#include "gui/LogStatisticsForm.h"
#include "gui/LoggerForm.h"
#include "gui/LogTableView.h"
#include "gui/LoggerSettingsForm.h"
#include "logging/LogBook.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

class LogFilesForm : public ::testing::Test {
protected:
    QTemporaryDir dir;
    LogBook book;
    std::shared_ptr<HandOver> link = std::make_shared<HandOver>();
    TControlForm form{formOptions(dir, book, link)};
    TLoggerForm loggerForm{form.loggerPlace()};
    TGraphForm graphForm{form.graphPlace()};
    TLoggerSettingsForm loggerSettings;
    QString journalFolder = dir.filePath("journal");

    static ControlFormOptions formOptions(const QTemporaryDir &dir, LogBook &book, const std::shared_ptr<HandOver> &link)
    {
        ControlFormOptions options{dir.filePath("K472_settings.xml"), false, QSize(1920, 1080)};
        options.logBook = &book;
        options.handOver = link;
        return options;
    }

    void SetUp() override
    {
        MessageBox::takeAsked();
        form.attachWindows(nullptr, &loggerForm, &graphForm, &loggerSettings);
        book.setIdentification(TestIdn);
        form.show();
    }

    const LogStore &log() const { return book.store(); }
    QString status() const { return statusText(form); }
    const QAbstractItemModel &model() const { return *part<LogTableView>(loggerForm, "LogGrid")->model(); }
    LogSeries &series(const char *name) const { return *part<LogSeries>(graphForm, name); }
    QProgressBar &progressBar() const { return *part<QProgressBar>(form, "ProgBar"); }
    QPushButton &cancelButton() const { return *part<QPushButton>(form, "ProgCancelButton"); }

    // The log holds these rows, saved or not.
    void holdLog(LogStore prepared, bool saved = false) { ::holdLog(book, std::move(prepared), saved); }

    bool idle()
    {
        return QTest::qWaitFor([&] { return !book.busy(); }, 10000);
    }

    void exportTo(const QString &path)
    {
        FileDialog::setNextFileName(path);
        action(form, "ExportAllMenu")->trigger();
        ASSERT_TRUE(idle());
    }

    void importFrom(const QString &path)
    {
        FileDialog::setNextFileName(path);
        action(form, "ImportMenu")->trigger();
        ASSERT_TRUE(idle());
    }

    // Connected as far as the window knows, logging at every reading; the first reading locks the
    // units (Vdc). No link thread: the test posts the replies.
    void connect()
    {
        form.SetConnectionState(Connected);
        setLogInterval(form, loggerSettings, "0");
        deliverReading();
    }

    // One poll cycle's main reply (and 2nd reply) and the display tick that takes it (and logs it while running).
    void deliverReading(const QString &second = {})
    {
        link->postMainReply(QStringLiteral("1.50000e+00 VDC"));
        if (!second.isEmpty())
            link->postSecondReply(second);
        form.UpdateTimerTimer();
    }

    QString journalPath() const { return QDir(journalFolder).filePath(QStringLiteral("unsaved-log-1.csv")); }
    qsizetype journalReadings() const { return readCsvLog(fileBytes(journalPath())).readings; }
};

// A log of that many readings, one a second.
LogStore manyReadings(int rows)
{
    LogStore log;
    log.setUnitHeaders("Vdc", "");
    for (int i = 1; i <= rows; ++i)
        log.appendRow(readingRow(i, i, i, i));
    return log;
}

} // namespace

TEST_F(LogFilesForm, ExportWritesTheFileAndMarksTheLogSaved)
{
    holdLog(twoReadings());
    exportTo(dir.filePath("run1"));
    EXPECT_EQ(fileBytes(dir.filePath("run1.csv")),
              utf16File("Data Log;\"ORVELTRON, K472, 0, 1.01\";V;Hz\r\n1;0;1.2345;50.01\r\n2;1;1.2347;--\r\n"));
    EXPECT_TRUE(log().LogSaved);
    EXPECT_TRUE(MessageBox::takeAsked().isEmpty());
    EXPECT_FALSE(progressBar().isVisible());
    EXPECT_TRUE(action(form, "ExportAllMenu")->isEnabled());
}

TEST_F(LogFilesForm, ExportInTheTablesColumnOrder)
{
    holdLog(twoReadings());
    part<LogTableView>(loggerForm, "LogGrid")->horizontalHeader()->moveSection(0, 3); // "ID" dragged to the end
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
        MessageBox::setNextAnswer(QMessageBox::Yes); // replace the file
        exportTo(path);
    }
    const QStringList asked = MessageBox::takeAsked();
    ASSERT_EQ(asked.size(), 2);
    EXPECT_TRUE(asked[0].startsWith("log.csv already exists.")) << asked[0].toStdString();
    EXPECT_TRUE(asked[1].startsWith("COULDN'T EXPORT THE LOG\n\nCannot write " + QDir::toNativeSeparators(path) + ": "))
        << asked[1].toStdString();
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

// An export to a disk that is full says why in the system's words, and leaves the file as it was.
TEST_F(LogFilesForm, AnExportToAFullDiskSaysNoSpaceLeftOnDevice)
{
    QTemporaryDir small;
    const SmallFileSystem disk(QFile::encodeName(small.path()).constData(), 12);
    if (!disk.mounted())
        GTEST_SKIP() << "a small file system needs the privilege to mount one";
    const QString path = QDir(small.path()).filePath("log.csv");
    ASSERT_TRUE(writeFileBytes(path, "the previous export"));
    holdLog(manyReadings(5000));
    MessageBox::setNextAnswer(QMessageBox::Yes); // replace the file
    exportTo(path);
    const QStringList asked = MessageBox::takeAsked();
    ASSERT_EQ(asked.size(), 2);
    EXPECT_EQ(asked[1], "COULDN'T EXPORT THE LOG\n\nCannot write " + QDir::toNativeSeparators(path) + ": No space left on device");
    EXPECT_FALSE(log().LogSaved);
    EXPECT_EQ(fileBytes(path), "the previous export");
    EXPECT_EQ(QDir(small.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"log.csv"});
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
    EXPECT_EQ(model().rowCount(), 40);
    EXPECT_EQ(model().headerData(2, Qt::Horizontal).toString(), "mVdc");
    EXPECT_TRUE(loggerForm.isVisible());
    // Rows whose reading is "--" are in the table but give no point.
    EXPECT_EQ(series("Series1").pointCount(), 30);
    EXPECT_EQ(part<LogSeries>(graphForm, "Series2")->pointCount(), 32);
    EXPECT_EQ(part<GraphPlot>(graphForm, "Graph")->yAxis->label(), "Main Reading mVdc");
    EXPECT_EQ(part<GraphPlot>(graphForm, "Graph")->yAxis2->label(), "2nd Reading Hz");

    exportTo(dir.filePath("again.csv"));
    EXPECT_EQ(fileBytes(dir.filePath("again.csv")), bytes);
}

// A file saved again by a spreadsheet: its number forms are kept as written, and plotted and counted.
TEST_F(LogFilesForm, SpreadsheetNumberFormsArePlottedAndCounted)
{
    const QString path = dir.filePath("sheet.csv");
    const QString text = QStringLiteral("Data Log;\"x\";Vdc;Hz\r\n"
                                        "1;0.50;1.2E-06;+5\r\n"
                                        "2;1E+00;1e-6;5.00\r\n"
                                        "3;1.5;120.50;--\r\n");
    ASSERT_TRUE(writeFileBytes(path, utf16File(text)));
    importFrom(path);
    EXPECT_EQ(status(), "Imported 3 readings");
    EXPECT_EQ(model().data(model().index(0, 2)).toString(), "1.2E-06");
    EXPECT_EQ(model().data(model().index(2, 2)).toString(), "120.50");
    EXPECT_EQ(series("Series1").pointCount(), 3);
    EXPECT_EQ(series("Series2").pointCount(), 2);
    EXPECT_EQ(series("Series1").keyAt(1), 1.0);

    form.LogStatisticsActionExecute();
    TLogStatisticsForm *statistics = nullptr;
    for (QWidget *window : QApplication::topLevelWidgets())
        if (window->objectName() == "LogStatisticsForm")
            statistics = qobject_cast<TLogStatisticsForm *>(window);
    ASSERT_TRUE(statistics);
    EXPECT_EQ(statistics->text(0, 1), "3");     // main readings counted
    EXPECT_EQ(statistics->text(0, 5), "120.5"); // their maximum
    EXPECT_EQ(statistics->text(1, 1), "2");
    statistics->close();

    // The next run's time stamps continue from the last one, "1.5".
    EXPECT_DOUBLE_EQ(log().ElapsedOffset, 1.5);
    exportTo(dir.filePath("again.csv"));
    EXPECT_EQ(fileBytes(dir.filePath("again.csv")), utf16File(QString(text).replace("\"x\"", "\"" + TestIdn + "\"")));
}

// An export asks about replacing the file it writes: "data.txt" writes "data.txt.csv".
TEST_F(LogFilesForm, TheOverwriteQuestionNamesTheFileWritten)
{
    holdLog(twoReadings());
    ASSERT_TRUE(writeFileBytes(dir.filePath("data.txt"), "not the log"));
    exportTo(dir.filePath("data.txt")); // data.txt.csv is not there yet: no question
    EXPECT_TRUE(MessageBox::takeAsked().isEmpty());
    const QByteArray written = fileBytes(dir.filePath("data.txt.csv"));
    EXPECT_TRUE(written.startsWith(utf16File("Data Log;")));
    EXPECT_EQ(fileBytes(dir.filePath("data.txt")), "not the log");

    holdLog(manyReadings(3));
    MessageBox::setNextAnswer(QMessageBox::No);
    exportTo(dir.filePath("data.txt"));
    EXPECT_EQ(MessageBox::takeAsked(),
              QStringList{"data.txt.csv already exists.\nDo you want to replace it?\n\n"
                          + QDir::toNativeSeparators(dir.filePath("data.txt.csv"))});
    EXPECT_EQ(fileBytes(dir.filePath("data.txt.csv")), written);
    EXPECT_FALSE(log().LogSaved);

    MessageBox::setNextAnswer(QMessageBox::Yes);
    exportTo(dir.filePath("data.txt"));
    EXPECT_EQ(MessageBox::takeAsked().size(), 1);
    EXPECT_NE(fileBytes(dir.filePath("data.txt.csv")), written);
    EXPECT_TRUE(log().LogSaved);
    EXPECT_EQ(fileBytes(dir.filePath("data.txt.BAK")), written); // the replaced file is the backup
}

// A named pipe would hold the export until something reads it: it is refused at once.
TEST_F(LogFilesForm, ExportingToANamedPipeIsRefusedAtOnce)
{
    holdLog(twoReadings());
    const QString pipe = dir.filePath("pipe.csv");
    ASSERT_EQ(mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    MessageBox::setNextAnswer(QMessageBox::Yes); // it exists: replace it
    QElapsedTimer timer;
    timer.start();
    FileDialog::setNextFileName(pipe);
    action(form, "ExportAllMenu")->trigger();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !book.busy(); }, 1000));
    EXPECT_LT(timer.elapsed(), 1000);
    const QStringList asked = MessageBox::takeAsked();
    ASSERT_EQ(asked.size(), 2);
    EXPECT_EQ(asked[1],
              "COULDN'T EXPORT THE LOG\n\nCannot write " + QDir::toNativeSeparators(pipe) + ": it is a named pipe or a socket, not a file");
    EXPECT_FALSE(log().LogSaved);
}

// Cancelled while it writes, an export leaves the previous file and its backup as they were.
TEST_F(LogFilesForm, ACancelledExportLeavesTheFileAndItsBackup)
{
    const QString path = dir.filePath("log.csv");
    ASSERT_TRUE(writeFileBytes(path, "the previous export"));
    ASSERT_TRUE(writeFileBytes(dir.filePath("log.BAK"), "the one before"));
    holdLog(manyReadings(2'000'000));
    MessageBox::setNextAnswer(QMessageBox::Yes);
    FileDialog::setNextFileName(path);
    action(form, "ExportAllMenu")->trigger();
    ASSERT_TRUE(book.busy());
    ASSERT_TRUE(QTest::qWaitFor([&] { return cancelButton().isVisible(); }, 5000));
    cancelButton().click();
    ASSERT_TRUE(idle());
    EXPECT_EQ(status(), "Export cancelled - " + QDir::toNativeSeparators(path) + " and its backup are as they were");
    EXPECT_EQ(fileBytes(path), "the previous export");
    EXPECT_EQ(fileBytes(dir.filePath("log.BAK")), "the one before");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), (QStringList{"log.BAK", "log.csv"}));
    EXPECT_FALSE(log().LogSaved);
    EXPECT_FALSE(cancelButton().isVisible());
    EXPECT_FALSE(progressBar().isVisible());
    EXPECT_EQ(MessageBox::takeAsked().size(), 1); // the overwrite question; no error
}

// Closing the program during a large export asks whether to stop it, then ends at once, the old
// file untouched.
TEST(LogFilesClose, ClosingDuringAnExportStopsItAndEndsWithinASecond)
{
    QTemporaryDir dir;
    auto book = std::make_unique<LogBook>();
    ControlFormOptions options{dir.filePath("K472_settings.xml"), false, QSize(1920, 1080)};
    options.logBook = book.get();
    auto form = std::make_unique<TControlForm>(options);
    form->show();
    MessageBox::takeAsked();
    holdLog(*book, manyReadings(4'000'000), true);
    const QString path = dir.filePath("log.csv");
    ASSERT_TRUE(writeFileBytes(path, "the previous export"));
    MessageBox::setNextAnswer(QMessageBox::Yes);
    FileDialog::setNextFileName(path);
    action(*form, "ExportAllMenu")->trigger();
    ASSERT_TRUE(book->busy());

    QElapsedTimer timer;
    timer.start();
    MessageBox::setNextAnswer(QMessageBox::Ok);
    form->close();
    // A second on a quiet machine; the margin keeps a loaded one (or the sanitizers) from failing it,
    // and an export that ran on to its end would still show in the file below.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !form->isVisible(); }, 3000));
    form.reset();
    book.reset(); // waits for the export's thread, which stops at its next block
    EXPECT_LT(timer.elapsed(), 3000);
    const QStringList asked = MessageBox::takeAsked();
    ASSERT_EQ(asked.size(), 2);
    EXPECT_TRUE(asked[1].startsWith("EXPORT IN PROGRESS. STOP IT AND EXIT?\n\n")) << asked[1].toStdString();
    EXPECT_EQ(fileBytes(path), "the previous export");
    EXPECT_FALSE(QFile::exists(dir.filePath("log.BAK")));
}

struct ImportFailure {
    const char *what;
    const char *file; // its text, or nullptr for a file that is not there
    const char *status;
};

void PrintTo(const ImportFailure &c, std::ostream *os)
{
    *os << c.what;
}

class LogFilesImportFailures : public LogFilesForm, public ::testing::WithParamInterface<ImportFailure> {};

TEST_F(LogFilesForm, BlankLinesAtTheEndOfAFileAddNoRows)
{
    const QString path = dir.filePath("file.csv");
    ASSERT_TRUE(writeFileBytes(path, utf16File("Data Log;\"x\";V;Hz\r\n1;0;1.5;--\r\n2;1;1.6;50\r\n\r\n")));
    importFrom(path);
    EXPECT_EQ(status(), "Imported 2 readings");
    EXPECT_EQ(part<LogTableView>(loggerForm, "LogGrid")->model()->rowCount(), 2);
    EXPECT_EQ(part<LogTableView>(loggerForm, "LogGrid")->model()->index(1, 0).data().toString(), "2");
}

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
    // Nothing changes: the log, the table and the graph are as they were.
    EXPECT_TRUE(sameLog(log(), twoReadings()));
    EXPECT_EQ(model().rowCount(), 2);
    EXPECT_EQ(series("Series1").pointCount(), 2);
    EXPECT_FALSE(progressBar().isVisible());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LogFilesImportFailures,
    ::testing::Values(ImportFailure{"missing file", nullptr, "Problems getting hold of: PATH: No such file or directory"},
                      ImportFailure{"header line only", "Data Log;\"x\";V;Hz\r\n", "Failed to find any readings in this file.."},
                      ImportFailure{"empty file", "", "Failed to find any readings in this file.."},
                      ImportFailure{"comma-separated file", "ID,Time,V,Hz\r\n1,0,1.5,--\r\n2,1,1.6,7\r\n",
                                    "Failed to find any readings in this file.. - no line after the first holds "
                                    "fields separated by \";\""},
                      ImportFailure{"one line without a line end", "Data Log;\"x\";V;Hz",
                                    "Failed to find any readings in this file.. - the first line has no line end"},
                      ImportFailure{"a header line and a cut reading", "Data Log;\"x\";V;Hz\r\n1;0;1.5;5",
                                    "Failed to find any readings in this file.. - the last line is incomplete and was not read"}),
    CaseNamedBy<&ImportFailure::what>());

// A bench day: a log of a few readings, not saved, and an import that fails after the question
// "UNSAVED LOG DATA. OPEN ANYWAY?" was answered OK. The log, its table, its graph and its crash
// journal stay exactly as they were; the exit still asks about the unsaved log.
TEST_F(LogFilesForm, AFailedImportLeavesTheUnsavedLogAndItsJournal)
{
    form.startJournal(journalFolder);
    connect();
    emit shape(form, "RunStopButton")->clicked();
    for (int i = 0; i < 3; ++i)
        deliverReading();
    emit shape(form, "RunStopButton")->clicked();
    ASSERT_EQ(log().rowCount(), 3);
    ASSERT_TRUE(QTest::qWaitFor([&] { return model().rowCount() == 3; }, 5000)); // the table follows
    const QByteArray journal = fileBytes(journalPath());
    ASSERT_EQ(journalReadings(), 3);

    const QString path = dir.filePath("commas.csv");
    ASSERT_TRUE(writeFileBytes(path, QByteArray("ID,Time,V,Hz\r\n1,0,1.5,--\r\n2,1,1.6,7\r\n")));
    MessageBox::setNextAnswer(QMessageBox::Ok);
    importFrom(path);
    EXPECT_TRUE(MessageBox::takeAsked().value(0).startsWith("UNSAVED LOG DATA. OPEN ANYWAY?"));
    EXPECT_TRUE(status().startsWith("Failed to find any readings in this file..")) << status().toStdString();
    EXPECT_EQ(log().rowCount(), 3);
    EXPECT_EQ(model().rowCount(), 3);
    EXPECT_EQ(series("Series1").pointCount(), 3);
    EXPECT_EQ(log().header(LogStore::Data1Column), "Vdc");
    EXPECT_FALSE(log().LogSaved);
    EXPECT_EQ(fileBytes(journalPath()), journal);

    MessageBox::setNextAnswer(QMessageBox::Cancel);
    form.close();
    QStringList asked;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            asked += MessageBox::takeAsked();
            return !asked.isEmpty();
        },
        5000));
    EXPECT_TRUE(asked[0].startsWith("UNSAVED LOG DATA. EXIT ANYWAY?")) << asked[0].toStdString();
    EXPECT_TRUE(form.isVisible());
}

// A file whose last line a killed program cut short ("...;50.01" cut to "...;5"): the cut line is not
// read, and the status line says so.
TEST_F(LogFilesForm, AFileCutInItsLastLineImportsItsWholeLinesAndSaysSo)
{
    const QString path = dir.filePath("cut.csv");
    ASSERT_TRUE(writeFileBytes(path, utf16File("Data Log;\"x\";V;Hz\r\n1;0;1.2345;50.01\r\n2;1;1.2347;5")));
    importFrom(path);
    EXPECT_EQ(status(), "Imported 1 readings - the last line is incomplete and was not read");
    EXPECT_EQ(model().rowCount(), 1);
    ASSERT_EQ(series("Series2").pointCount(), 1);
    EXPECT_EQ(book.points().second.at(0).value, 50.01);
}

// A spreadsheet in a German or French locale saves the log as UTF-8 with a byte-order mark and
// decimal commas: its readings are plotted and counted, their text kept as written.
TEST_F(LogFilesForm, DecimalCommasArePlottedAndCounted)
{
    QString text = QStringLiteral("Data Log;\"x\";Vdc;\r\n");
    for (int i = 1; i <= 20; ++i)
        text += QStringLiteral("%1;%2,5;1,%3;--\r\n").arg(i).arg(i - 1).arg(2345 + i);
    const QString path = dir.filePath("komma.csv");
    ASSERT_TRUE(writeFileBytes(path, QByteArray("\xEF\xBB\xBF") + text.toUtf8()));
    importFrom(path);
    EXPECT_EQ(status(), "Imported 20 readings");
    EXPECT_EQ(model().data(model().index(0, 2)).toString(), "1,2346");
    ASSERT_EQ(series("Series1").pointCount(), 20);
    EXPECT_EQ(series("Series1").keyAt(19), 19.5);

    action(form, "LoggingStatisticsMenu")->trigger();
    TLogStatisticsForm *statistics = nullptr;
    for (QWidget *window : QApplication::topLevelWidgets())
        if (window->objectName() == "LogStatisticsForm")
            statistics = qobject_cast<TLogStatisticsForm *>(window);
    ASSERT_TRUE(statistics);
    EXPECT_EQ(statistics->text(0, 1), "20");
    EXPECT_EQ(statistics->text(0, 5), "1.2365");
    statistics->close();
    EXPECT_DOUBLE_EQ(log().ElapsedOffset, 19.5);
}

TEST_F(LogFilesForm, ImportAsksBeforeReplacingAnUnsavedLog)
{
    holdLog(twoReadings());
    const QString path = dir.filePath("in.csv");
    ASSERT_TRUE(writeFileBytes(path, utf16File("Data Log;\"x\";A;B\r\n1;0;1;2\r\n")));

    MessageBox::setNextAnswer(QMessageBox::Cancel);
    FileDialog::setNextFileName(path);
    action(form, "ImportMenu")->trigger();
    EXPECT_EQ(MessageBox::takeAsked(),
              QStringList{"UNSAVED LOG DATA. OPEN ANYWAY?\n\n There is log data that hasn't been saved. If you import a file, it will "
                          "get overwritten. Are you sure you want to import a file?"});
    ASSERT_TRUE(idle());
    EXPECT_EQ(log().rowCount(), 2);

    MessageBox::setNextAnswer(QMessageBox::Ok);
    action(form, "ImportMenu")->trigger(); // the dialog picks the file named before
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
    action(form, "ImportMenu")->trigger();
    EXPECT_FALSE(action(form, "ImportMenu")->isEnabled()); // the log is busy until the outcome is in
    bool barShown = false;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            barShown = barShown || progressBar().isVisible();
            return !book.busy();
        },
        30000));
    EXPECT_TRUE(barShown);
    EXPECT_FALSE(progressBar().isVisible());
    EXPECT_EQ(log().rowCount(), 300'000);
    EXPECT_TRUE(action(form, "ImportMenu")->isEnabled());
    const QScrollBar *rows = part<LogTableView>(loggerForm, "LogGrid")->verticalScrollBar();
    EXPECT_EQ(rows->value(), rows->maximum()); // the newest rows in view
}

// Cancelled while it reads, an import leaves the log as it was.
TEST_F(LogFilesForm, ACancelledImportLeavesTheLogAsItWas)
{
    holdLog(twoReadings(), true);
    const QString path = dir.filePath("big.csv");
    ASSERT_TRUE(writeFileBytes(path, exported(manyReadings(300'000))));
    FileDialog::setNextFileName(path);
    action(form, "ImportMenu")->trigger();
    ASSERT_TRUE(book.busy());
    QTest::keyClick(&form, Qt::Key_Escape);
    ASSERT_TRUE(idle());
    EXPECT_EQ(status(), "Import cancelled - the log is as it was");
    EXPECT_TRUE(sameLog(log(), twoReadings()));
    EXPECT_TRUE(log().LogSaved);
    EXPECT_EQ(model().rowCount(), 2);
    EXPECT_EQ(series("Series1").pointCount(), 2);
    EXPECT_FALSE(loggerForm.isVisible());
    EXPECT_TRUE(action(form, "ImportMenu")->isEnabled());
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
        std::optional<HandedCommand> command = link->command();
        if (!command || command->text != "LOG?" || !command->replySink)
            return std::nullopt;
        return command;
    }

    void answer(const HandedCommand &command, int count, const QList<QByteArray> &pieces)
    {
        link->postLogCount(count);
        qsizetype size = 0;
        for (const QByteArray &piece : pieces) {
            command.replySink(piece);
            size += piece.size();
        }
        link->postResult(command.id, count > 0 ? QString::number(size) : QStringLiteral("--"));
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
    qsizetype points; // values that are numbers, plotted against their record numbers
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
    action(form, "DownloadLogMenu")->trigger();
    EXPECT_EQ(status(), "Checking log file...");
    EXPECT_EQ(log().rowCount(), 0); // cleared before the meter answers
    EXPECT_FALSE(action(form, "DownloadLogMenu")->isEnabled());
    const std::optional<HandedCommand> command = handedLog();
    ASSERT_TRUE(command);
    answer(*command, c.count, c.pieces);
    EXPECT_EQ(rows(), c.rows);
    EXPECT_EQ(status(), QString::fromUtf8(c.status));
    EXPECT_EQ(model().headerData(2, Qt::Horizontal).toString(), c.count > 0 ? "Values" : "");
    EXPECT_EQ(model().rowCount(), c.rows.size());
    EXPECT_TRUE(log().LogSaved); // not changed by the download
    EXPECT_EQ(series("Series1").pointCount(), c.points);
    EXPECT_EQ(series("Series2").pointCount(), 0);
    EXPECT_EQ(action(form, "ExportAllMenu")->isEnabled(), !c.rows.isEmpty());
    EXPECT_TRUE(action(form, "DownloadLogMenu")->isEnabled());
}

INSTANTIATE_TEST_SUITE_P(Cases, LogFilesDownloads,
                         ::testing::Values(DownloadCase{"the worked example",
                                                        2,
                                                        {"A B C,D  E F G,"},
                                                        {{"A", "--", "B", "C"}, {"D", "--", "E", "F G"}},
                                                        "Downloaded 2 results from the hardware",
                                                        0},
                                           DownloadCase{"two commas in a row",
                                                        2,
                                                        {"1 2 V,", ",3 4 V,"},
                                                        {{"1", "--", "2", "V"}, {"3", "--", "4", "V"}},
                                                        "Downloaded 2 results from the hardware",
                                                        2},
                                           DownloadCase{"units with blanks, split anywhere",
                                                        2,
                                                        {"7 21.5 DE", "G C,8 1", ".5 V AC+DC,"},
                                                        {{"7", "--", "21.5", "DEG C"}, {"8", "--", "1.5", "V AC+DC"}},
                                                        "Downloaded 2 results from the hardware",
                                                        2},
                                           DownloadCase{"an empty meter log", 0, {}, {}, "Log file is empty", 0}),
                         CaseNamedBy<&DownloadCase::what>());

// The meter's log in the graph and the statistics: its values at their record numbers; its file as
// ever.
TEST_F(LogFilesDownload, TheMetersLogIsPlottedAgainstTheRecordNumberAndCounted)
{
    action(form, "DownloadLogMenu")->trigger();
    const std::optional<HandedCommand> command = handedLog();
    ASSERT_TRUE(command);
    answer(*command, 4, {"1 2.50 VDC,2 3.50 VDC,3 OVLOAD VDC,4 4.50 VDC,"});
    const GraphPlot &graph = *part<GraphPlot>(graphForm, "Graph");
    EXPECT_EQ(graph.xAxis->label(), "Record number");
    EXPECT_EQ(graph.yAxis->label(), "Values");
    ASSERT_EQ(series("Series1").pointCount(), 3);
    EXPECT_EQ(series("Series1").keyAt(2), 4.0);

    form.LogStatisticsActionExecute();
    TLogStatisticsForm &statistics = *topLevelWindow<TLogStatisticsForm>();
    EXPECT_EQ(statistics.text(0, 0), "Main (Values)");
    EXPECT_EQ(statistics.text(0, 1), "3");
    EXPECT_EQ(statistics.text(0, 2), "3.5");
    EXPECT_EQ(statistics.text(0, 6), "records 1 to 4");
    EXPECT_EQ(statistics.runList(), "No run since the log was last cleared, read or downloaded");
    statistics.close();

    exportTo(dir.filePath("meter.csv"));
    EXPECT_EQ(fileBytes(dir.filePath("meter.csv")),
              utf16File("Data Log;\"" + TestIdn
                        + "\";Values;Units\r\n1;--;2.50;VDC\r\n2;--;3.50;VDC\r\n"
                          "3;--;OVLOAD;VDC\r\n4;--;4.50;VDC\r\n"));
}

TEST_F(LogFilesDownload, ProgressCountsTheRecordsAsTheyArrive)
{
    action(form, "DownloadLogMenu")->trigger();
    const std::optional<HandedCommand> command = handedLog();
    ASSERT_TRUE(command);
    link->postLogCount(3);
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
    action(form, "DownloadLogMenu")->trigger();
    EXPECT_EQ(MessageBox::takeAsked(),
              QStringList{"EXISTING UNSAVED LOG DATA. OPEN ANYWAY?\n\n There is already log data on the computer that hasn't been "
                          "saved. If you download from the hardware, it will get overwritten. Are you sure you want to download the "
                          "log file?"});
    EXPECT_EQ(log().rowCount(), 2);
    EXPECT_FALSE(handedLog());
    EXPECT_FALSE(book.busy());

    MessageBox::setNextAnswer(QMessageBox::Ok);
    action(form, "DownloadLogMenu")->trigger();
    EXPECT_EQ(log().rowCount(), 0);
    EXPECT_TRUE(handedLog());
}

// A reply the serial link cut at its limit: the records that came, reported as cut, the one cut in
// two left out.
TEST_F(LogFilesDownload, ACutReplyIsReportedAsCut)
{
    action(form, "DownloadLogMenu")->trigger();
    const std::optional<HandedCommand> command = handedLog();
    ASSERT_TRUE(command);
    link->postLogCount(5);
    command->replySink("1 2 V,2 3 V,3 4");
    link->postResult(command->id, "15", true);
    form.UpdateTimerTimer();
    EXPECT_EQ(status(), "Download stopped at the 64 MiB reply limit - downloaded 2 of 5 records");
    EXPECT_EQ(rows(), (QList<QStringList>{{"1", "--", "2", "V"}, {"2", "--", "3", "V"}}));
    EXPECT_FALSE(book.busy());
}

// Cancelled while the records come: the status line says so, the link thread is told to drop the
// rest, and readings show again at the next tick.
TEST_F(LogFilesDownload, ACancelledDownloadSaysSoAndReadingsResume)
{
    action(form, "DownloadLogMenu")->trigger();
    const std::optional<HandedCommand> command = handedLog();
    ASSERT_TRUE(command);
    link->postLogCount(3);
    EXPECT_TRUE(command->replySink("1 2 V,"));
    QTest::keyClick(&form, Qt::Key_Escape);
    EXPECT_EQ(status(), "Download cancelled");
    EXPECT_FALSE(command->replySink("2 3 V,"));
    EXPECT_FALSE(book.busy());
    EXPECT_EQ(log().rowCount(), 0);
    EXPECT_TRUE(action(form, "DownloadLogMenu")->isEnabled());
    deliverReading();
    EXPECT_EQ(label(form, "CurrentReading")->text(), "1.50000");
    EXPECT_EQ(status(), "Download cancelled");
}

TEST_F(LogFilesDownload, TheDownloadEndsWithItsConnection)
{
    action(form, "DownloadLogMenu")->trigger();
    ASSERT_TRUE(handedLog());
    EXPECT_TRUE(book.busy());
    form.SetConnectionState(Disconnected);
    EXPECT_FALSE(book.busy());
    EXPECT_TRUE(action(form, "ImportMenu")->isEnabled());
}

// The crash journal follows the log.
TEST_F(LogFilesForm, TheJournalHoldsWhatWasLoggedSinceTheLogWasLastSaved)
{
    form.startJournal(journalFolder);
    EXPECT_TRUE(MessageBox::takeAsked().isEmpty()); // nothing left behind
    connect();
    form.RunStopButtonClick();
    ASSERT_TRUE(book.running());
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
        action(form, "DownloadLogMenu")->trigger();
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

    const QMessageBox::StandardButton answer = GetParam().answer;
    MessageBox::setNextAnswer(answer);
    form.startJournal(journalFolder);
    ASSERT_TRUE(idle());
    const QStringList asked = MessageBox::takeAsked();
    ASSERT_EQ(asked.size(), 1);
    EXPECT_TRUE(asked[0].startsWith("RECOVER UNSAVED LOG?\n\n")) << asked[0].toStdString();
    EXPECT_TRUE(asked[0].contains(" 3 readings, the last taken on ")) << asked[0].toStdString();
    if (answer == QMessageBox::Yes) {
        EXPECT_TRUE(sameLog(log(), left));
        EXPECT_FALSE(log().LogSaved);
        EXPECT_EQ(status(), "Recovered 3 readings from the log journal");
        EXPECT_EQ(series("Series1").pointCount(), 3);
        // The journal goes on with the next run.
        connect();
        deliverReading(QStringLiteral("5.00000e+01 Hz")); // the 2nd display's units too
        form.RunStopButtonClick();
        deliverReading();
        form.RunStopButtonClick();
        EXPECT_EQ(journalReadings(), 4);
    } else if (answer == QMessageBox::Discard) {
        EXPECT_EQ(log().rowCount(), 0);
        EXPECT_FALSE(QFile::exists(journalPath()));
    } else {
        EXPECT_EQ(log().rowCount(), 0);
        EXPECT_EQ(journalReadings(), 3);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, LogFilesRecovery,
                         ::testing::Values(RecoveryCase{"Recover loads it", QMessageBox::Yes},
                                           RecoveryCase{"Delete readings deletes it", QMessageBox::Discard},
                                           RecoveryCase{"Decide later keeps it", QMessageBox::Cancel}),
                         CaseNamedBy<&RecoveryCase::what>());

// Logged 100 readings, exported them, logged 20 more and crashed: the journal holds IDs 101 to 120.
// Recovered, the log goes on from ID 121, in the table, the journal and the export; no ID repeats.
TEST_F(LogFilesForm, AfterARecoveryIdsGoOnFromTheLastOne)
{
    LogStore left;
    left.setUnitHeaders("Vdc", "");
    for (int i = 101; i <= 120; ++i)
        left.appendRow(readingRow(i, i * 0.25, 1.5, std::nullopt));
    ASSERT_TRUE(QDir().mkpath(journalFolder));
    ASSERT_TRUE(writeFileBytes(journalPath(), exported(left)));
    MessageBox::setNextAnswer(QMessageBox::Yes);
    form.startJournal(journalFolder);
    ASSERT_TRUE(idle());
    ASSERT_EQ(log().rowCount(), 20);

    connect();
    emit shape(form, "RunStopButton")->clicked();
    deliverReading();
    deliverReading();
    emit shape(form, "RunStopButton")->clicked();
    ASSERT_EQ(log().rowCount(), 22);
    ASSERT_TRUE(QTest::qWaitFor([&] { return model().rowCount() == 22; }, 5000)); // the table follows
    EXPECT_EQ(model().data(model().index(20, 0)).toString(), "121");
    EXPECT_EQ(model().data(model().index(21, 0)).toString(), "122");
    const JournalRecovery journal = recoverJournal(fileBytes(journalPath()));
    ASSERT_EQ(journal.log.rowCount(), 22);
    EXPECT_EQ(journal.log.cellText(21, LogStore::IndexColumn), "122");
}

// The recovery question's buttons say what they do; closing it with Esc deletes nothing: this run
// keeps a journal of its own beside the one left behind, which the next start offers again.
TEST(LogFilesRecoveryQuestion, EscKeepsTheJournalForTheNextStart)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath("journal");
    const QString leftBehind = QDir(folder).filePath("unsaved-log-1.csv");
    LogStore left;
    left.setUnitHeaders("Vdc", "");
    for (int i = 1; i <= 3; ++i)
        left.appendRow(readingRow(i, i * 0.25, 1.5, std::nullopt));
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_TRUE(writeFileBytes(leftBehind, exported(left)));
    MessageBox::takeAsked();
    {
        LogBook book;
        ControlFormOptions options{dir.filePath("K472_settings.xml"), false, QSize(1920, 1080)};
        options.logBook = &book;
        TControlForm form(options);
        form.show();
        form.startJournal(folder);
        QMessageBox *box = nullptr;
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                box = form.findChild<QMessageBox *>();
                return box && box->isVisible();
            },
            10000));
        EXPECT_EQ(box->button(QMessageBox::Yes)->text(), "&Recover");
        EXPECT_EQ(box->button(QMessageBox::Discard)->text(), "&Delete readings");
        EXPECT_EQ(box->button(QMessageBox::Cancel)->text(), "Decide &later");
        EXPECT_TRUE(box->text().endsWith("Recover loads them into the log. Delete readings deletes them for good. Decide later keeps "
                                         "them and asks again at the next start."))
            << box->text().toStdString();
        QTest::keyClick(box, Qt::Key_Escape);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !book.busy(); }, 5000));
        EXPECT_EQ(book.count(), 0);
        EXPECT_EQ(readCsvLog(fileBytes(leftBehind)).readings, 3);

        // This run's readings go to a journal of their own.
        book.startRun("Vdc", "");
        book.append(readingRow(1, 0, 2.5, std::nullopt));
        EXPECT_EQ(book.journalPath(), QDir(folder).filePath("unsaved-log-2.csv"));
        EXPECT_EQ(readCsvLog(fileBytes(book.journalPath())).readings, 1);
        EXPECT_EQ(readCsvLog(fileBytes(leftBehind)).readings, 3);
        book.stopRun();
        book.clear();
        form.FormClose();
    }
    EXPECT_EQ(MessageBox::takeAsked().size(), 1);
    EXPECT_EQ(readCsvLog(fileBytes(leftBehind)).readings, 3);

    // The next start asks again.
    LogBook book;
    ControlFormOptions options{dir.filePath("K472_settings.xml"), false, QSize(1920, 1080)};
    options.logBook = &book;
    TControlForm form(options);
    MessageBox::setNextAnswer(QMessageBox::Yes);
    form.startJournal(folder);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !book.busy(); }, 10000));
    const QStringList asked = MessageBox::takeAsked();
    ASSERT_EQ(asked.size(), 1);
    EXPECT_TRUE(asked[0].startsWith("RECOVER UNSAVED LOG?")) << asked[0].toStdString();
    EXPECT_TRUE(sameLog(book.store(), left));
}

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

// A journal kept with "Decide later" and recovered at a later start, before any meter was reached:
// the log exports with the identification its journal's header holds.
TEST(LogFilesRecoveryQuestion, ALogRecoveredAtALaterStartKeepsItsIdentification)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath("journal");
    const QString leftIdn = QStringLiteral("ORVELTRON, K472, 4711, 1.02");
    LogStore left;
    left.setUnitHeaders("Vdc", "");
    for (int i = 1; i <= 3; ++i)
        left.appendRow(readingRow(i, i * 0.25, 1.5, std::nullopt));
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_TRUE(writeFileBytes(QDir(folder).filePath("unsaved-log-1.csv"), exported(left, NaturalColumnOrder, leftIdn)));
    MessageBox::takeAsked();
    for (const QMessageBox::StandardButton answer : {QMessageBox::Cancel, QMessageBox::Yes}) {
        LogBook book;
        ControlFormOptions options{dir.filePath("K472_settings.xml"), false, QSize(1920, 1080)};
        options.logBook = &book;
        TControlForm form(options);
        form.show();
        MessageBox::setNextAnswer(answer);
        form.startJournal(folder);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !book.busy(); }, 10000));
        ASSERT_EQ(MessageBox::takeAsked().size(), 1);
        if (answer == QMessageBox::Yes) {
            ASSERT_EQ(book.count(), 3);
            const QString path = dir.filePath("recovered.csv");
            FileDialog::setNextFileName(path);
            action(form, "ExportAllMenu")->trigger();
            ASSERT_TRUE(QTest::qWaitFor([&] { return !book.busy(); }, 10000));
            EXPECT_EQ(fileBytes(path), exported(left, NaturalColumnOrder, leftIdn));
        }
        form.close();
    }
}
