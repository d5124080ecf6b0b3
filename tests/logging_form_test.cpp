/*
 * Drives the main control form and its attached log windows with no link thread. The fixture posts
 * meter replies into a shared HandOver and calls the display tick itself, and a lambda lets the
 * test set the LogBook's clock. SetUp locks the units to Vdc through a disconnect/connect cycle
 * and one delivered reading. MessageBox answers are queued in advance with setNextAnswer and read
 * back with takeAsked. Tests press run/stop, clear, menu actions and window toggles, then check
 * the LogStore, the table model, graph series, the statistics window and the status line.
 */
#include "FormParts.h"
#include "LogFiles.h"
#include "QtPrinters.h"
#include "gui/ControlForm.h"
#include "gui/MessageBox.h"
#include "gui/PanelShape.h"
#include "gui/GraphForm.h"
#include "gui/GraphPlot.h"
#include "gui/LogSeries.h"
#include "gui/LogStatisticsForm.h"
#include "logging/LogTableModel.h"
#include "logging/LogViewUpdater.h"
#include "gui/LoggerForm.h"
#include "gui/LoggerSettingsForm.h"
#include "gui/SettingsForm.h"
#include "logging/LogBook.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// The main window with its log windows, connected as far as the keys are concerned; the test
// plays the link thread and the run's clock.
class LoggingFormTest : public ::testing::Test {
protected:
    // Gives every fixture a fresh temporary folder for the settings file the form is handed.
    QTemporaryDir dir;
    qint64 now = 0; // the run stopwatch, milliseconds
    // The book reads time only through this lambda, so time moves only when a test changes now;
    // now is declared first so it exists before the book can call the lambda.
    LogBook book{[this] { return now; }};
    std::shared_ptr<HandOver> link = std::make_shared<HandOver>();
    // Declared after dir, book and link because formOptions reads all three. Members are built in
    // declaration order, so moving this above them would hand the form a book and link not yet
    // built.
    TControlForm form{formOptions()};
    TSettingsForm settingsForm;
    // The log and graph windows are built from places the form has already read, so they must stay
    // declared after form.
    TLoggerForm loggerForm{form.loggerPlace()};
    TGraphForm graphForm{form.graphPlace()};
    TLoggerSettingsForm loggerSettingsForm;

    ControlFormOptions formOptions()
    {
        // The settings path lies inside the temporary folder, so each test starts from a file that
        // does not yet exist.
        ControlFormOptions options{dir.filePath("K472_settings.xml"), false, QSize(1920, 1080)};
        // The form shares the fixture's book and hand-over, so what a test posts on link and reads
        // from book is what the form itself uses.
        options.logBook = &book;
        options.handOver = link;
        return options;
    }

    void SetUp() override
    {
        // Drains questions left by earlier tests, so each later takeAsked check sees only this
        // test's questions.
        MessageBox::takeAsked();
        form.attachWindows(&settingsForm, &loggerForm, &graphForm, &loggerSettingsForm);
        form.show();
        // Matches mainUnits and subUnits to what logReading sends: Vdc with no second reading.
        lockUnits("Vdc", "");
    }

    // The meter's readings come in these units: the locks are released as after a connection, and
    // the next readings lock them.
    void lockUnits(const QString &main, const QString &sub)
    {
        mainUnits = main;
        subUnits = sub;
        // Dropping to Disconnected and back releases the locks; the reading delivered next locks
        // them again to main and sub.
        form.SetConnectionState(Disconnected);
        form.SetConnectionState(Connected);
        // A second reply is posted only when sub units are given. For example, lockUnits("mVdc",
        // "Hz") posts "1.50000e+00 mVDC" and "5.00000e+01 Hz".
        deliver("1.50000e+00 " + onTheWire(main), sub.isEmpty() ? QString() : "5.00000e+01 " + onTheWire(sub));
    }

    // Upper-cases every "dc" and "ac" to match the reply form: "Vdc" becomes "VDC", "Adc" becomes
    // "ADC", and "Hz" stays. units is taken by value, so replace changes only the copy.
    static QString onTheWire(QString units) { return units.replace("dc", "DC").replace("ac", "AC"); }

    // One poll cycle's replies and the display tick that takes them.
    void deliver(const QString &main, const QString &second = {})
    {
        // Replies must be posted before the tick so that UpdateTimerTimer finds them in the
        // hand-over.
        link->postMainReply(main);
        if (!second.isEmpty())
            link->postSecondReply(second);
        form.UpdateTimerTimer();
    }

    // A second later, a reading the run logs in the locked units; a reading not given is one the
    // meter could not make ("--").
    void logReading(std::optional<double> main, std::optional<double> second = std::nullopt)
    {
        // A value is sent as five-digit exponent text, so 1.5 gives "1.50000e+00"; a missing value
        // is sent as OVLOAD in place of a number.
        const auto reply = [](std::optional<double> value, const QString &units) {
            return (value ? QString::number(*value, 'e', 5) : QStringLiteral("OVLOAD")) + " " + onTheWire(units);
        };
        // Each reading moves the clock on exactly one second before its tick, so a run's readings
        // are stamped one second apart.
        now += 1000;
        // The second reply is never empty here, since it is at least "OVLOAD ", so deliver always
        // posts it, even when no sub units are locked.
        deliver(reply(main, mainUnits), reply(second, subUnits));
    }

    // Readings of 1.5 Vdc: logged by the run while one goes on, else appended to the log as they are.
    void logReadings(int n)
    {
        for (int i = 0; i < n; ++i) {
            // Outside a run, rows go straight into the book: ID is count+1 and time is count
            // seconds, so the third appended row is ID 3 at 2 s.
            if (book.running())
                logReading(1.5);
            else
                book.append(readingRow(double(book.count() + 1), double(book.count()), 1.5, std::nullopt));
        }
    }

    QString mainUnits, subUnits; // as locked last

    const LogStore &log() const { return book.store(); }
    // The model shown by loggerForm's LogGrid view, which can lag the store until caughtUp returns
    // true.
    const QAbstractItemModel &model() const { return *part<QTableView>(loggerForm, "LogGrid")->model(); }
    // The table has taken the last batch of rows.
    bool caughtUp()
    {
        // Polls for up to 2000 ms until the table's row count equals the store's; tests assert on
        // this before reading the model.
        return QTest::qWaitFor([&] { return model().rowCount() == log().rowCount(); }, 2000);
    }
    // The interval field of the logger settings window, whose text is in seconds.
    QLineEdit *intervalEdit() const { return part<QLineEdit>(loggerSettingsForm, "LoggerIntervalEdit"); }
};

} // namespace

// One click starts a run that takes its column headers from the locked units and disables the unit
// button and the logging settings. A second click stops the run, re-enables clearing and export,
// and asks nothing.
TEST_F(LoggingFormTest, RunStopStartsAndStopsAndRefreshesTheKeys)
{
    emit shape(form, "RunStopButton")->clicked();
    EXPECT_TRUE(book.running());
    EXPECT_EQ(log().header(LogStore::Data1Column), "Vdc");
    EXPECT_EQ(model().headerData(2, Qt::Horizontal).toString(), "Vdc");
    // The button's fill marks a running run; after the stop it returns to zero.
    EXPECT_EQ(shape(form, "RunStopButton")->fill(), 0x6600FF00u);
    EXPECT_FALSE(shape(form, "VdcButton")->isEnabled());
    EXPECT_FALSE(action(form, "LoggingSettingsMenu")->isEnabled());
    logReadings(2);

    emit shape(form, "RunStopButton")->clicked();
    EXPECT_FALSE(book.running());
    EXPECT_EQ(shape(form, "RunStopButton")->fill(), 0x00000000u);
    EXPECT_TRUE(shape(form, "ManLogButton")->isEnabled());
    EXPECT_TRUE(action(form, "ExportAllMenu")->isEnabled());
    // Neither start nor stop asked anything, because the units had not changed since the log
    // began.
    EXPECT_TRUE(MessageBox::takeAsked().isEmpty());
}

TEST_F(LoggingFormTest, NoRunStartsWhileDisconnected)
{
    // Starting needs a connection, so the click is ignored once the state is Disconnected.
    form.SetConnectionState(Disconnected);
    form.RunStopButtonClick();
    EXPECT_FALSE(book.running());
}

TEST_F(LoggingFormTest, ChangedUnitsAskBeforeClearing)
{
    form.RunStopButtonClick();
    logReadings(3);
    form.RunStopButtonClick();
    // The log's three rows are in Vdc with no second unit; relocking to mVdc and Hz makes the next
    // start ask before clearing.
    lockUnits("mVdc", "Hz");
    const QString question =
        "UNITS HAVE CHANGED: CLEAR THE LOG?\n\nThe log contains data with units of 'Vdc' and '' - The readings are now "
        "in 'mVdc' and 'Hz'. If you continue, the log will be cleared.\n\nDo you want to clear the log and continue?";

    // Cancel keeps the rows and the old headers and starts nothing.
    MessageBox::setNextAnswer(QMessageBox::Cancel);
    form.RunStopButtonClick();
    EXPECT_EQ(MessageBox::takeAsked(), QStringList{question});
    EXPECT_FALSE(book.running());
    EXPECT_EQ(log().LogCount(), 3);
    EXPECT_EQ(log().header(LogStore::Data1Column), "Vdc");

    // The question is asked again because the Cancel changed nothing. Ok clears the log, takes the
    // new headers and starts the run.
    MessageBox::setNextAnswer(QMessageBox::Ok);
    form.RunStopButtonClick();
    EXPECT_EQ(MessageBox::takeAsked(), QStringList{question});
    EXPECT_TRUE(book.running());
    EXPECT_EQ(log().LogCount(), 0);
    EXPECT_EQ(log().header(LogStore::Data1Column), "mVdc");
    EXPECT_EQ(log().header(LogStore::Data2Column), "Hz");
    EXPECT_EQ(shape(form, "RunStopButton")->fill(), 0x6600FF00u);
}

TEST_F(LoggingFormTest, AnUnitsQuestionAnsweredAfterTheLinkWentStartsNothing)
{
    form.RunStopButtonClick();
    logReadings(1);
    form.RunStopButtonClick();
    lockUnits("OHM", "");
    // With no answer queued, the box is shown and left waiting, so the test can act before it is
    // answered.
    form.RunStopButtonClick(); // the question stays open
    QMessageBox *box = form.findChild<QMessageBox *>();
    ASSERT_TRUE(box);
    // The link drops while the box is open, so the Ok that follows must find no connection: no run
    // starts and the one row stays.
    form.SetConnectionState(Disconnected);
    box->button(QMessageBox::Ok)->click();
    EXPECT_FALSE(book.running());
    EXPECT_EQ(log().LogCount(), 1);
    // Takes the asked question, which this test does not check.
    MessageBox::takeAsked();
}

TEST_F(LoggingFormTest, ClearAsksOnlyForANonEmptyLogAndAlwaysSaysSo)
{
    // An empty log is cleared without a question, but the status line still reports it.
    form.ManLogButtonClick();
    EXPECT_TRUE(MessageBox::takeAsked().isEmpty());
    EXPECT_EQ(statusText(form), "Log cleared");

    logReadings(4);
    ASSERT_TRUE(caughtUp());
    // A prior message shows that answering No leaves the status line untouched.
    form.StatusMessage("something else");
    MessageBox::setNextAnswer(QMessageBox::No);
    form.ManLogButtonClick();
    EXPECT_EQ(MessageBox::takeAsked(), QStringList{"Are you sure you want to clear the log?"});
    EXPECT_EQ(log().LogCount(), 4);
    EXPECT_EQ(statusText(form), "something else");

    MessageBox::setNextAnswer(QMessageBox::Yes);
    form.ManLogButtonClick();
    EXPECT_EQ(log().LogCount(), 0);
    EXPECT_EQ(model().rowCount(), 0);
    EXPECT_EQ(statusText(form), "Log cleared");
    // Once the log is empty, the clear button is disabled.
    EXPECT_FALSE(shape(form, "ManLogButton")->isEnabled());
    MessageBox::takeAsked();

    // With no run going, this row goes straight into the book, so the run that follows starts with
    // one row and no units question.
    logReadings(1);
    form.RunStopButtonClick();
    ASSERT_TRUE(book.running());
    form.ManLogButtonClick(); // ignored during a run
    EXPECT_TRUE(MessageBox::takeAsked().isEmpty());
    EXPECT_EQ(log().LogCount(), 1);
}

TEST_F(LoggingFormTest, EndingTheConnectionEndsTheRunAndKeepsTheLog)
{
    form.RunStopButtonClick();
    logReadings(2);
    // ElapsedOffset equal to LastElapsed after the stop lets the next run's stamps continue from
    // the last one.
    form.Disconnect(); // no link thread here: straight to Disconnected
    EXPECT_EQ(form.connectionState(), Disconnected);
    EXPECT_FALSE(book.running());
    EXPECT_EQ(log().LogCount(), 2);
    EXPECT_EQ(log().ElapsedOffset, log().LastElapsed);
}

TEST_F(LoggingFormTest, LoggerSettingsFromTheMenu)
{
    action(form, "LoggingSettingsMenu")->trigger();
    ASSERT_TRUE(loggerSettingsForm.isVisible());
    // The settings window opens offset by 45 pixels right and down from the main window, with the
    // 1000 ms interval shown in seconds.
    EXPECT_EQ(loggerSettingsForm.pos(), form.pos() + QPoint(45, 45));
    EXPECT_EQ(intervalEdit()->text(), "1");

    // Non-numeric text brings an error, and the window stays open with the interval unchanged.
    intervalEdit()->setText("abc");
    MessageBox::setNextAnswer(QMessageBox::Cancel);
    part<QPushButton>(loggerSettingsForm, "OKButton")->click();
    EXPECT_EQ(MessageBox::takeAsked(),
              QStringList{"Invalid entry\n\nSorry, but the entered value needs to be numeric in units of seconds."});
    EXPECT_TRUE(loggerSettingsForm.isVisible());
    EXPECT_EQ(form.logInterval(), 1000);

    // 0.25 s is stored as 250 ms and closes the window.
    intervalEdit()->setText("0.25");
    part<QPushButton>(loggerSettingsForm, "OKButton")->click();
    EXPECT_FALSE(loggerSettingsForm.isVisible());
    EXPECT_EQ(form.logInterval(), 250);
    form.LogSettingsActionExecute();
    EXPECT_EQ(intervalEdit()->text(), "0.25");
    form.LogSettingsActionExecute(); // already open: only brought to the front
    EXPECT_TRUE(loggerSettingsForm.isVisible());
}

TEST_F(LoggingFormTest, TheLogTableOpensBesideTheMainWindowAndClosingOnlyHides)
{
    // By default the table opens flush to the main window's right edge, 440 wide and as tall as
    // the main window.
    form.LoggerShowLogActionExecute();
    ASSERT_TRUE(loggerForm.isVisible());
    EXPECT_TRUE(action(form, "LoggingShowLogMenu")->isChecked());
    EXPECT_EQ(loggerForm.pos(), QPoint(form.x() + form.width(), form.y()));
    EXPECT_EQ(loggerForm.size(), QSize(440, form.height()));

    logReadings(3);
    ASSERT_TRUE(caughtUp());
    // Closing only hides the table and unchecks the menu action; its rows are still there when it
    // is reopened.
    loggerForm.close();
    EXPECT_FALSE(action(form, "LoggingShowLogMenu")->isChecked());
    form.LoggerShowLogActionExecute();
    EXPECT_TRUE(loggerForm.isVisible());
    EXPECT_EQ(part<QTableView>(loggerForm, "LogGrid")->model()->rowCount(), 3);

    form.LoggerShowLogActionExecute();
    EXPECT_FALSE(loggerForm.isVisible());
    EXPECT_FALSE(action(form, "LoggingShowLogMenu")->isChecked());

    // Even after a move, the double-click puts the table back beside the main window at its
    // default size.
    loggerForm.move(10, 10);
    form.ShowListButtonDblClick();
    EXPECT_TRUE(loggerForm.isVisible());
    EXPECT_EQ(loggerForm.pos(), QPoint(form.x() + form.width(), form.y()));
    EXPECT_EQ(form.loggerPlace().width, 440);
    EXPECT_EQ(form.loggerPlace().height, form.height());
}

TEST_F(LoggingFormTest, TheLogTableKeepsAStoredPlace)
{
    QTemporaryDir other;
    const QString settings = other.filePath("K472_settings.xml");
    // A separate form reads a UTF-16 settings file that gives the log table a left, top, width and
    // height.
    ASSERT_TRUE(writeFileBytes(
        settings,
        utf16File(documentText({"<?xml version='1.0' encoding='utf-16'?>", "<settings>", "  <interface>", "    <Connection>1</Connection>",
                                "  </interface>", "  <LoggerForm>", "    <Left>300</Left>", "    <Top>200</Top>", "    <Width>500</Width>",
                                "    <Height>300</Height>", "  </LoggerForm>", "</settings>"}))));
    TControlForm placed{ControlFormOptions{settings, false, QSize(1920, 1080)}};
    TLoggerForm table{placed.loggerPlace()};
    // Only the table is attached, so the other windows are passed as null.
    placed.attachWindows(nullptr, &table, nullptr, nullptr);
    placed.LoggerShowLogActionExecute();
    EXPECT_EQ(table.pos(), QPoint(300, 200));
    EXPECT_EQ(table.size(), QSize(500, 300));
}

TEST_F(LoggingFormTest, StatisticsWindowFromTheMenu)
{
    form.RunStopButtonClick();
    // Readings 1, 2, 3 and 4 give count 4, mean 2.5, minimum 1 and maximum 4; 1.3 agrees with
    // their sample standard deviation, about 1.29.
    for (double v : {1.0, 2.0, 3.0, 4.0})
        logReading(v);
    action(form, "LoggingStatisticsMenu")->trigger();
    TLogStatisticsForm *statistics = topLevelWindow<TLogStatisticsForm>();
    ASSERT_TRUE(statistics);
    TLogStatisticsForm &stats = *statistics;
    EXPECT_TRUE(stats.isVisible());
    // Closing the statistics window must not quit the application.
    EXPECT_FALSE(stats.testAttribute(Qt::WA_QuitOnClose));
    EXPECT_EQ(stats.text(0, 0), "Main (Vdc)");
    EXPECT_EQ(stats.text(0, 1), "4");
    EXPECT_EQ(stats.text(0, 2), "2.5");
    EXPECT_EQ(stats.text(0, 3), "1.3"); // one decimal finer than the readings
    EXPECT_EQ(stats.text(0, 4), "1");
    EXPECT_EQ(stats.text(0, 5), "4");
    // The second row has no readings: count 0 and "--" for its mean.
    EXPECT_EQ(stats.text(1, 0), "2nd");
    EXPECT_EQ(stats.text(1, 1), "0");
    EXPECT_EQ(stats.text(1, 2), "--");

    logReading(10.0); // live, within a few refreshes
    EXPECT_TRUE(QTest::qWaitFor([&] { return stats.text(0, 1) == "5"; }, 2000));
    EXPECT_EQ(stats.text(0, 5), "10");
    stats.hide();
    action(form, "LoggingStatisticsMenu")->trigger(); // the same window again
    EXPECT_EQ(topLevelWindow<TLogStatisticsForm>(), &stats);
    EXPECT_TRUE(stats.isVisible());
}

TEST_F(LoggingFormTest, TheGraphFollowsTheLog)
{
    lockUnits("mVdc", "Hz");
    form.RunStopButtonClick();
    EXPECT_EQ(part<GraphPlot>(graphForm, "Graph")->yAxis->label(), "Main Reading mVdc");
    EXPECT_EQ(part<GraphPlot>(graphForm, "Graph")->yAxis2->label(), "2nd Reading Hz");
    logReading(1.5);
    // The first reading has no second value and the third no main one. That leaves main points 1.5
    // and 1.6 and second points 50 and 50: two in each series.
    logReading(1.6, 50);
    logReading(std::nullopt, 50);
    ASSERT_TRUE(QTest::qWaitFor([&] { return part<LogSeries>(graphForm, "Series1")->pointCount() == 2; }, 2000));
    EXPECT_EQ(part<LogSeries>(graphForm, "Series2")->pointCount(), 2); // no point for an invalid reading

    form.RunStopButtonClick();
    MessageBox::setNextAnswer(QMessageBox::Yes);
    // Clearing the stopped log empties the series and drops the units from both axis labels.
    form.ManLogButtonClick();
    EXPECT_EQ(part<LogSeries>(graphForm, "Series1")->pointCount(), 0);
    EXPECT_EQ(part<GraphPlot>(graphForm, "Graph")->yAxis->label(), "Main Reading");
    EXPECT_EQ(part<GraphPlot>(graphForm, "Graph")->yAxis2->label(), "2nd Reading");
    MessageBox::takeAsked();
}

TEST_F(LoggingFormTest, StatisticsOfTheRangeInViewInTheGraph)
{
    form.RunStopButtonClick();
    // The run starts at 0 ms. With now at -1000, the first logReading lands at 0 s, so the values
    // 0, 2, ..., 18 fall at 0 to 9 s.
    now = -1000;
    for (int i = 0; i < 10; ++i)
        logReading(i * 2.0); // one reading a second, from 0 s
    // The view from 2.5 s to 5.5 s holds the readings at 3, 4 and 5 s, values 6, 8 and 10. That
    // gives count 3, mean 8, range 6 to 10 and a span of 2 s, against 10 readings over 9 s for the
    // whole log.
    part<GraphPlot>(graphForm, "Graph")->xAxis->setRange(2.5, 5.5);
    form.LogStatisticsActionExecute();
    TLogStatisticsForm &stats = *topLevelWindow<TLogStatisticsForm>();
    EXPECT_EQ(stats.viewCaption(), "<i>Graph view: 2.5 s to 5.5 s</i>");
    EXPECT_EQ(stats.text(2, 1), "3"); // readings at 3, 4 and 5 s
    EXPECT_EQ(stats.text(2, 2), "8");
    EXPECT_EQ(stats.text(2, 4), "6");
    EXPECT_EQ(stats.text(2, 5), "10");
    EXPECT_EQ(stats.text(2, 6), "2 s");
    EXPECT_EQ(stats.text(0, 1), "10");
    EXPECT_EQ(stats.text(0, 6), "9 s");
}

// An imported log whose time stamps go back: the figures of the view are those of the readings
// whose time stamps lie in it, whatever their rows.
TEST_F(LoggingFormTest, StatisticsOfTheViewForTimeStampsThatGoBack)
{
    LogStore unsorted;
    unsorted.setUnitHeaders("Vdc", "");
    // The stamps are shuffled, and each value is twice its stamp, so the view's figures match the
    // sorted test above.
    const double times[] = {5, 1, 9, 3, 7, 2, 8, 4, 6, 0};
    for (int i = 0; i < 10; ++i)
        unsorted.appendRow(readingRow(i + 1, times[i], times[i] * 2.0, std::nullopt));
    holdLog(book, std::move(unsorted), true);
    part<GraphPlot>(graphForm, "Graph")->xAxis->setRange(2.5, 5.5);
    form.LogStatisticsActionExecute();
    TLogStatisticsForm &stats = *topLevelWindow<TLogStatisticsForm>();
    EXPECT_EQ(stats.text(2, 1), "3"); // readings at 3, 4 and 5 s, in rows 4, 8 and 1
    EXPECT_EQ(stats.text(2, 2), "8");
    EXPECT_EQ(stats.text(2, 4), "6");
    EXPECT_EQ(stats.text(2, 5), "10");
    EXPECT_EQ(stats.text(2, 6), "2 s");
    EXPECT_EQ(stats.text(0, 1), "10");
    EXPECT_EQ(stats.text(0, 6), "9 s");
}

// The meter changes its function during a run: the panel shows "--", the run logs "--", and the
// status line says why for as long as it lasts, over any other message, until the units match
// again. Both ways: the units lock refusing the readings, and the meter's own knob (its mode
// reply), after which the panel shows the new units while the run still logs "--".
TEST_F(LoggingFormTest, ARunInOtherUnitsSaysSoWhileItLasts)
{
    // The mode reply and the reading both say volts, so the run starts logging Vdc.
    link->postModeReply("VDC,10V,AUTO");
    deliver("1.50000e+00 VDC");
    form.RunStopButtonClick();
    ASSERT_TRUE(book.running());
    logReading(1.5);
    EXPECT_EQ(log().cellText(0, LogStore::Data1Column), "1.5");
    const QString message = "Meter now reads Adc; this run logs Vdc - main readings are logged as --";

    now += 1000;
    // An ADC reply against the Vdc lock blanks the panel and puts the message on the status line.
    deliver("2.00000e+00 ADC");
    EXPECT_EQ(label(form, "CurrentReading")->text(), "--");
    EXPECT_EQ(statusText(form), message);
    // Another message is replaced by the units message on the next tick while the mismatch lasts.
    form.StatusMessage("Something else");
    now += 1000;
    deliver("2.00000e+00 ADC");
    EXPECT_EQ(statusText(form), message);

    now += 1000;
    // After the meter's mode turns to IDC, the panel follows with Adc units, but the run keeps
    // logging "--" because it logs Vdc.
    link->postModeReply("IDC,10A,AUTO");
    deliver("2.00000e+00 ADC");
    now += 1000;
    deliver("2.00000e+00 ADC");
    EXPECT_EQ(label(form, "UnitsLabel")->text(), "Adc");
    EXPECT_EQ(statusText(form), message);
    // Every row after the first, which was logged in volts, holds "--".
    for (qsizetype row = 1; row < log().rowCount(); ++row)
        EXPECT_EQ(log().cellText(row, LogStore::Data1Column), "--") << row;

    // Back to volts: the progress takes the message's place.
    now += 1000;
    link->postModeReply("VDC,10V,AUTO");
    // Ticks do not move time, so the test advances now by hand before each one.
    deliver("1.50000e+00 VDC");
    now += 1000;
    deliver("1.75000e+00 VDC");
    EXPECT_EQ(log().cellText(log().rowCount() - 1, LogStore::Data1Column), "1.75");
    EXPECT_TRUE(statusText(form).startsWith("Logged ")) << statusText(form).toStdString();
}
