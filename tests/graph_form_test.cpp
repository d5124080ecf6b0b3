/*
 * Tests the graph window against a live log book. Rows appended to a LogBook reach the two chart
 * series through LogViewUpdater batches, and mouse, wheel and legend input is sent straight to the
 * chart as synthetic Qt events. The fixture builds book, table model, updater and form in member
 * order and attaches the form in SetUp, so every test starts with empty series that follow the
 * book. Gestures are aimed through data-to-pixel conversion, which only matches the screen once
 * the window is shown and replotted. A second fixture drives the logging menu's save and show
 * actions, with the file dialog and message box answered in advance.
 */
#include "FormParts.h"
#include "gui/ControlForm.h"
#include "gui/FileDialog.h"
#include "gui/MessageBox.h"
#include "gui/GraphForm.h"
#include "gui/GraphPlot.h"
#include "gui/LogSeries.h"
#include "logging/LogBook.h"
#include "logging/LogTableModel.h"
#include "logging/LogViewUpdater.h"

#include <QAction>
#include <QDir>
#include <QImage>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace {

// One log row: time stamp, main and 2nd reading as the log holds them ("--" for no reading).
void addRow(LogBook &book, const QString &time, const QString &main, const QString &second)
{
    // The first cell is the 1-based row number, taken from the count before the append. The other
    // three cells go in as text, so "--" stays a non-number.
    book.append({LogCell::number(double(book.count() + 1)), LogCell::fromText(time), LogCell::fromText(main), LogCell::fromText(second)});
}

// Rows one second apart from `from`, main = a sine between -1 and 1, 2nd = 50.
void addSeconds(LogBook &book, int from, int count)
{
    // Main steps by 0.7 rad per second and is written with 6 significant digits. For example, t =
    // 1 gives "0.644218". It stays within -1..1, where zoomTimeTo's corners at 0.5 and -0.5 lie.
    for (int t = from; t < from + count; ++t)
        addRow(book, QString::number(t), QString::number(std::sin(t * 0.7), 'g', 6), QStringLiteral("50"));
}

// The graph window following a log book, as the main window attaches it.
class GraphFormTest : public ::testing::Test {
protected:
    LogBook book;
    // The model reads the book's store and the updater links book and model. Members are built in
    // declaration order, so both must stay below book.
    LogTableModel model{book.store()};
    LogViewUpdater updater{book, model};
    TGraphForm form{WindowPlace{}};
    // Counts afterReplot signals from SetUp on. Tests reset it to 0 before the step they measure.
    int replots = 0;

    void SetUp() override
    {
        form.follow(book, updater);
        QObject::connect(graph(), &QCustomPlot::afterReplot, [this] { ++replots; });
    }

    // The chart and both series are looked up by name on each call rather than kept in members.
    GraphPlot *graph() const { return part<GraphPlot>(form, "Graph"); }
    LogSeries *series1() const { return part<LogSeries>(form, "Series1"); }
    LogSeries *series2() const { return part<LogSeries>(form, "Series2"); }

    // Waits for the batch that brings the rows appended so far to the views.
    void follow()
    {
        // The wait gives up after 2 s. ASSERT_TRUE in a helper only leaves the helper, so the
        // calling test carries on and reports its own failures.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !model.behind(); }, 2000));
    }

    void showForm()
    {
        form.show();
        // The replot after exposure lays out the axis rect at the real window size. Without it,
        // at() would convert through stale geometry and gestures would miss their targets.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
        graph()->replot();
    }

    // Delivers what is queued (the chart's queued redraws among it).
    static void settle()
    {
        // Posted events, such as queued replot requests, go out first. processEvents then handles
        // whatever those deliveries queued.
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }

    QPoint at(double time, double value) const
    {
        // Pixel positions are truncated to int, which is why zoom results are compared within a
        // tolerance.
        return {int(graph()->xAxis->coordToPixel(time)), int(graph()->yAxis->coordToPixel(value))};
    }

    void mouse(QEvent::Type type, QPoint pos, Qt::MouseButton button, Qt::MouseButtons held, Qt::KeyboardModifiers modifiers = {})
    {
        QMouseEvent event(type, pos, graph()->mapToGlobal(pos), button, held, modifiers);
        QCoreApplication::sendEvent(graph(), &event);
    }

    void drag(Qt::MouseButton button, QPoint from, QPoint to, Qt::KeyboardModifiers modifiers = {})
    {
        // Press, a move to the midpoint, a move to the end, then release. The held buttons stay
        // set during the moves and clear on release, as a real mouse reports them. The same
        // modifiers go with every event.
        mouse(QEvent::MouseButtonPress, from, button, button, modifiers);
        mouse(QEvent::MouseMove, (from + to) / 2, Qt::NoButton, button, modifiers);
        mouse(QEvent::MouseMove, to, Qt::NoButton, button, modifiers);
        mouse(QEvent::MouseButtonRelease, to, button, Qt::NoButton, modifiers);
        settle();
    }

    void click(QPoint pos)
    {
        mouse(QEvent::MouseButtonPress, pos, Qt::LeftButton, Qt::LeftButton);
        mouse(QEvent::MouseButtonRelease, pos, Qt::LeftButton, Qt::NoButton);
        settle();
    }

    void doubleClick(QPoint pos)
    {
        // A full click comes first, then the double-click event and its release: the order Qt
        // delivers for a real double click.
        click(pos);
        mouse(QEvent::MouseButtonDblClick, pos, Qt::LeftButton, Qt::LeftButton);
        mouse(QEvent::MouseButtonRelease, pos, Qt::LeftButton, Qt::NoButton);
        settle();
    }

    void wheel(QPoint pos, int notches, Qt::KeyboardModifiers modifiers = {})
    {
        // 120 is one wheel notch of angle delta. Positive notches zoom in and negative ones zoom
        // out, as WheelZoomsInItsDirection shows.
        QWheelEvent event(pos, graph()->mapToGlobal(pos), QPoint(), QPoint(0, 120 * notches), Qt::NoButton, modifiers, Qt::NoScrollPhase,
                          false);
        QCoreApplication::sendEvent(graph(), &event);
        settle();
    }

    // Zooms the time axis to lower .. upper with a right-button drag.
    void zoomTimeTo(double lower, double upper) { drag(Qt::RightButton, at(lower, 0.5), at(upper, -0.5)); }

    QPoint legendEntry(int index) const { return graph()->legend->item(index)->outerRect().center(); }

    QCPRange timeRange() const { return graph()->xAxis->range(); }
};

} // namespace

TEST_F(GraphFormTest, WindowAndChartSettings)
{
    EXPECT_EQ(form.windowTitle(), "K472 Log Graph");
    // The same 1131 x 451 size is what a saved PNG gets in SavesPngAndPdfAtTheWindowsSize.
    EXPECT_EQ(form.size(), QSize(1131, 451));
    // With this attribute off, closing the graph window cannot by itself end the application.
    EXPECT_FALSE(form.testAttribute(Qt::WA_QuitOnClose));
    EXPECT_EQ(graph()->xAxis->label(), "Elapsed time /s");
    EXPECT_TRUE(graph()->xAxis->grid()->subGridVisible());
    EXPECT_EQ(graph()->xAxis->grid()->subGridPen().style(), Qt::DotLine);
    EXPECT_EQ(graph()->yAxis->label(), "Main Reading");
    EXPECT_EQ(graph()->yAxis2->label(), "2nd Reading");
    EXPECT_TRUE(graph()->yAxis2->visible());
    EXPECT_EQ(series1()->name(), "Main");
    EXPECT_EQ(series1()->pen().color().rgba(), 0xFF314E9Du);
    EXPECT_EQ(series1()->valueAxis(), graph()->yAxis);
    EXPECT_EQ(series2()->name(), "2nd");
    EXPECT_EQ(series2()->pen().color().rgba(), 0xFFED192Du);
    EXPECT_EQ(series2()->valueAxis(), graph()->yAxis2);
    ASSERT_EQ(graph()->legend->itemCount(), 2);
    // The second legend entry's text is drawn in the second series' pen colour.
    EXPECT_EQ(graph()->legend->item(1)->textColor().rgba(), 0xFFED192Du);
    EXPECT_EQ(graph()->selectionRect()->pen().color(), QColor(0xC0, 0xC0, 0xC0));
    EXPECT_EQ(graph()->selectionRect()->brush().style(), Qt::NoBrush);
}

TEST_F(GraphFormTest, AppendAddsOnlyNewRowsAndSkipsCellsThatAreNoNumber)
{
    // Row one has no 2nd reading and row two has no main reading. Each series therefore gets two
    // points from three rows.
    addRow(book, "0", "1.5", "--");
    addRow(book, "0.5", "--", "2.5");
    addRow(book, "1", "1.75", "2.75");
    follow();
    EXPECT_EQ(series1()->pointCount(), 2);
    EXPECT_EQ(series2()->pointCount(), 2);
    // A row whose time stamp is "--" goes into neither series, though both of its readings are
    // numbers. After five rows each series holds 3 points. keyAt(1) == 1 comes from the third row,
    // and points index 2 is the fifth row.
    addRow(book, "--", "3", "3");
    addRow(book, "2", "4", "5");
    follow();
    follow();
    ASSERT_EQ(series1()->pointCount(), 3);
    ASSERT_EQ(series2()->pointCount(), 3);
    EXPECT_EQ(series1()->keyAt(1), 1);
    EXPECT_EQ(book.points().main.at(2).value, 4);
    EXPECT_EQ(series2()->keyAt(0), 0.5);
    EXPECT_EQ(book.points().second.at(2).value, 5);
}

TEST_F(GraphFormTest, AClearedOrReplacedLogStartsOver)
{
    // Cleared, then new readings; or replaced by a prepared log in one step.
    const std::function<void()> refills[] = {
        [this] {
            book.clear();
            addSeconds(book, 100, 4);
            follow();
        },
        [this] {
            LogBook prepared;
            addSeconds(prepared, 100, 4);
            LogStore rows;
            // The prepared rows are copied with fresh row numbers and every cell as a number.
            // Dereferencing cellNumber relies on addSeconds writing only numeric text.
            for (qsizetype r = 0; r < prepared.count(); ++r)
                rows.appendRow({LogCell::number(double(r + 1)), LogCell::number(*prepared.store().cellNumber(r, 1)),
                                LogCell::number(*prepared.store().cellNumber(r, 2)), LogCell::number(*prepared.store().cellNumber(r, 3))});
            LogPoints points = LogPoints::of(rows);
            book.replace(std::move(rows), std::move(points), GraphTitles());
        }};
    // Each refill meets 10 older rows already in the series. Afterwards only the 4 new points from
    // 100 s to 103 s remain, and the time axis spans exactly first to last stamp. The closing
    // clear gives the next refill the same start.
    for (const auto &refill : refills) {
        addSeconds(book, 0, 10);
        follow();
        refill();
        // The replace path is checked without follow(): the series already shows the new points.
        EXPECT_EQ(series1()->pointCount(), 4);
        EXPECT_EQ(series1()->keyAt(0), 100);
        EXPECT_EQ(timeRange(), QCPRange(100, 103));
        book.clear();
    }
}

TEST_F(GraphFormTest, ResetEmptiesTheSeriesAndRestoresTheDefaultTitlesAndRanges)
{
    showForm();
    addSeconds(book, 0, 50);
    follow();
    // startRun appends the units to each value-axis title, and clear drops them again.
    book.startRun("VDC", "Hz");
    EXPECT_EQ(graph()->yAxis->label(), "Main Reading VDC");
    EXPECT_EQ(graph()->yAxis2->label(), "2nd Reading Hz");
    book.stopRun();
    zoomTimeTo(10, 20);
    ASSERT_FALSE(form.isAutomatic(graph()->xAxis));
    book.clear();
    EXPECT_EQ(series1()->pointCount(), 0);
    EXPECT_EQ(series2()->pointCount(), 0);
    EXPECT_EQ(graph()->yAxis->label(), "Main Reading");
    EXPECT_EQ(graph()->yAxis2->label(), "2nd Reading");
    EXPECT_TRUE(form.isAutomatic(graph()->xAxis));
    EXPECT_FALSE(series1()->pointMarksShown());
    // After a clear, all three axes go back to 0..5, including the time axis that had been zoomed
    // by hand.
    for (QCPAxis *axis : {graph()->xAxis, graph()->yAxis, graph()->yAxis2})
        EXPECT_EQ(axis->range(), QCPRange(0, 5)) << axis->label().toStdString();
}

TEST_F(GraphFormTest, TheTimeAxisFollowsTheDataUntilZoomed)
{
    showForm();
    addSeconds(book, 0, 50);
    follow();
    // While following, the time axis spans exactly the first to the last stamp, 0 s to 49 s.
    EXPECT_EQ(timeRange(), QCPRange(0, 49));
    QSignalSpy inView(&form, &TGraphForm::visibleRangeChanged);
    zoomTimeTo(10, 20);
    // The 0.2 s tolerance covers the int truncation of at().
    EXPECT_NEAR(timeRange().lower, 10, 0.2);
    EXPECT_NEAR(timeRange().upper, 20, 0.2);
    ASSERT_FALSE(inView.isEmpty());
    // The last visibleRangeChanged emission carries the new lower and upper bounds, in that order.
    EXPECT_EQ(inView.last().at(0).toDouble(), timeRange().lower);
    EXPECT_EQ(inView.last().at(1).toDouble(), timeRange().upper);
    addSeconds(book, 50, 10);
    follow();
    // Once zoomed, the time axis stops following: rows at 50 s to 59 s leave the upper bound at
    // 20.
    EXPECT_NEAR(timeRange().upper, 20, 0.2);
}

TEST_F(GraphFormTest, ZoomingIntoAShortStretchLabelsItsPoints)
{
    showForm();
    addSeconds(book, 0, 50);
    follow();
    // The stretch from 9.6 s to 20.4 s holds the points at 10 s to 20 s. Marks run from index 10
    // up to end index 21, exclusive, because row k has time stamp k.
    zoomTimeTo(9.6, 20.4);
    ASSERT_TRUE(series1()->pointMarksShown());
    EXPECT_EQ(series1()->pointMarksFirst(), 10);
    EXPECT_EQ(series1()->pointMarksEnd(), 21);
    EXPECT_TRUE(series2()->pointMarksShown());
}

TEST_F(GraphFormTest, ZoomDirectionFollowsShiftAndCtrlAtThePress)
{
    showForm();
    addSeconds(book, 0, 50);
    follow();
    const QCPRange time = timeRange();
    const QCPRange value = graph()->yAxis->range();

    // With Shift, only the value axes zoom and the time axis stays automatic. Both value axes turn
    // manual, though the drag is measured on the main one.
    drag(Qt::RightButton, at(10, 0.5), at(20, -0.5), Qt::ShiftModifier);
    EXPECT_EQ(timeRange(), time);
    EXPECT_LT(graph()->yAxis->range().size(), value.size());
    EXPECT_TRUE(form.isAutomatic(graph()->xAxis));
    EXPECT_FALSE(form.isAutomatic(graph()->yAxis));
    EXPECT_FALSE(form.isAutomatic(graph()->yAxis2));

    // A double-click in the plot returns the zoomed axes to automatic scaling, so the value range
    // is back to its starting span.
    doubleClick(at(25, 0));
    EXPECT_EQ(graph()->yAxis->range(), value);
    // With Ctrl, both the time and the value axes zoom.
    drag(Qt::RightButton, at(10, 0.5), at(20, -0.5), Qt::ControlModifier);
    EXPECT_LT(timeRange().size(), time.size());
    EXPECT_LT(graph()->yAxis->range().size(), value.size());

    doubleClick(at(25, 0));
    drag(Qt::RightButton, at(10, 0.5), at(20, -0.5));
    EXPECT_LT(timeRange().size(), time.size());
    EXPECT_EQ(graph()->yAxis->range(), value);
}

TEST_F(GraphFormTest, WheelZoomsInItsDirection)
{
    showForm();
    addSeconds(book, 0, 50);
    follow();
    const QCPRange time = timeRange();
    const QCPRange value = graph()->yAxis->range();
    // The time axis zooms around the cursor. One notch in narrows it, and two notches out end
    // wider than the start. Only Shift zooms the value axis.
    wheel(at(25, 0), 1);
    EXPECT_LT(timeRange().size(), time.size());
    EXPECT_EQ(graph()->yAxis->range(), value);
    wheel(at(25, 0), -2);
    EXPECT_GT(timeRange().size(), time.size());
    wheel(at(25, 0), 1, Qt::ShiftModifier);
    EXPECT_LT(graph()->yAxis->range().size(), value.size());
}

TEST_F(GraphFormTest, PanStaysInsideTheData)
{
    showForm();
    addSeconds(book, 0, 50);
    follow();
    zoomTimeTo(10, 20);
    const double width = timeRange().size();
    // Dragging the plot to the left moves the view toward later times, but never past the last point.
    const QRect plot = graph()->axisRect()->rect();
    // Each drag spans 80% of the plot width. From the 10 s wide view at 10 s to 20 s, that is
    // about 8 s per drag, so six drags would pass the last point at 49 s. The view stops there
    // with its width unchanged.
    const QPoint nearLeft(plot.left() + plot.width() / 10, plot.center().y());
    const QPoint nearRight(plot.right() - plot.width() / 10, plot.center().y());
    for (int i = 0; i < 6; ++i)
        drag(Qt::LeftButton, nearRight, nearLeft);
    EXPECT_DOUBLE_EQ(timeRange().upper, 49);
    EXPECT_NEAR(timeRange().size(), width, 1e-9);
    for (int i = 0; i < 6; ++i)
        drag(Qt::LeftButton, nearLeft, nearRight);
    EXPECT_DOUBLE_EQ(timeRange().lower, 0);
    EXPECT_NEAR(timeRange().size(), width, 1e-9);
    // The value axes still follow the data, so an upward drag does not move them.
    const QCPRange value = graph()->yAxis->range();
    // The upward drag at 5 s moves 0 to 0.8 in value. The value axes are still automatic, so they
    // keep their range.
    drag(Qt::LeftButton, at(5, 0), at(5, 0.8));
    EXPECT_EQ(graph()->yAxis->range(), value);
}

TEST_F(GraphFormTest, UndoZoomGesturesRestoreAutomaticScalingAndHideLabels)
{
    showForm();
    addSeconds(book, 0, 50);
    follow();
    // Undone means automatic time scaling over the full data, 0 s to 49 s, with both series' point
    // marks hidden.
    const auto expectUndone = [this] {
        EXPECT_TRUE(form.isAutomatic(graph()->xAxis));
        EXPECT_EQ(timeRange(), QCPRange(0, 49));
        EXPECT_FALSE(series1()->pointMarksShown());
        EXPECT_FALSE(series2()->pointMarksShown());
    };

    zoomTimeTo(10, 20);
    ASSERT_TRUE(series1()->pointMarksShown());
    // A right drag from lower-right to upper-left, the reverse of zoomTimeTo, undoes the zoom.
    drag(Qt::RightButton, at(18, -0.5), at(12, 0.5));
    expectUndone();

    zoomTimeTo(10, 20);
    ASSERT_TRUE(series1()->pointMarksShown());
    doubleClick(at(15, 0));
    expectUndone();
}

TEST_F(GraphFormTest, LegendTickHidesASeriesWithoutTouchingTheLog)
{
    showForm();
    addSeconds(book, 0, 50);
    follow();
    // Legend entry 1 is the 2nd series. Hiding it keeps its 50 points and leaves the logged text
    // untouched.
    click(legendEntry(1));
    EXPECT_FALSE(series2()->visible());
    EXPECT_TRUE(series1()->visible());
    EXPECT_EQ(series2()->pointCount(), 50);
    EXPECT_EQ(book.count(), 50);
    EXPECT_EQ(book.store().cellText(3, LogStore::Data2Column), "50");
    click(legendEntry(1));
    EXPECT_TRUE(series2()->visible());
    // A double-click on an entry ticks it twice, like a check box, and leaves the zoom alone.
    zoomTimeTo(10, 20);
    doubleClick(legendEntry(0));
    EXPECT_TRUE(series1()->visible());
    EXPECT_FALSE(form.isAutomatic(graph()->xAxis));
}

TEST_F(GraphFormTest, RedrawsOnlyWhenSomethingInViewChanged)
{
    showForm();
    addSeconds(book, 0, 50);
    follow();
    settle();
    ASSERT_GE(replots, 1);

    // Following the data: every batch rescales the time axis.
    replots = 0;
    addSeconds(book, 50, 3);
    follow();
    settle();
    EXPECT_EQ(replots, 1);

    // Zoomed to an old stretch: new points elsewhere (inside the value range) draw nothing.
    zoomTimeTo(10, 20);
    replots = 0;
    // Rows at 53 s to 57 s lie outside the zoomed 10 s to 20 s view, and their main value 0 is
    // inside the value range. Nothing visible changes, so no replot happens.
    for (int t = 53; t < 58; ++t)
        addRow(book, QString::number(t), "0", "50");
    follow();
    follow();
    settle();
    EXPECT_EQ(replots, 0);

    // Zoomed to the newest stretch: the next point shows.
    doubleClick(at(15, 0));
    zoomTimeTo(50, 57);
    replots = 0;
    addSeconds(book, 58, 1);
    follow();
    settle();
    EXPECT_EQ(replots, 1);

    // Hidden: a change waits for the window to show again.
    doubleClick(at(55, 0));
    form.hide();
    replots = 0;
    addSeconds(book, 59, 5);
    follow();
    settle();
    EXPECT_EQ(replots, 0);
    form.show();
    EXPECT_TRUE(QTest::qWaitFor([this] { return replots > 0; }, 5000));
    settle();
    EXPECT_EQ(replots, 1);
}

TEST_F(GraphFormTest, AdaptiveSamplingKeepsEveryColumnsExtremes)
{
    showForm();
    // A spike of one sample among 200,000 stays visible when the whole log is in view.
    std::vector<LogPoint> points;
    // 200,000 samples 0.01 s apart cover 0 s to 1999.99 s. Only i = 123457, at 1234.57 s, is 10;
    // every other value is a sine within -1..1.
    for (int i = 0; i < 200000; ++i)
        points.push_back({i * 0.01, i == 123457 ? 10.0 : std::sin(i * 0.001)});
    const PointSeries spiky(std::move(points));
    // spiky is a local passed by pointer, so it must outlive the series' use of it. It lasts to
    // the end of the test.
    series1()->setPoints(&spiky);
    graph()->xAxis->setRange(0, 2000);
    graph()->yAxis->setRange(-2, 11);
    const QImage image = graph()->toPixmap().toImage();
    const int spikeX = int(graph()->xAxis->coordToPixel(1234.57));
    // The check looks at 9.5, just below the spike's peak, within 2 px on each side of its column.
    // A pixel counts as the main series when its blue exceeds its red by more than 40.
    const int spikeY = int(graph()->yAxis->coordToPixel(9.5));
    bool found = false;
    for (int dx = -2; dx <= 2; ++dx)
        found = found || image.pixelColor(spikeX + dx, spikeY).blue() > image.pixelColor(spikeX + dx, spikeY).red() + 40;
    EXPECT_TRUE(found);
    bool ok = false;
    // Over all keys the upper value is the spike. Limited to keys 0..1000, which excludes 1234.57,
    // it is the sine's maximum, 1.
    EXPECT_EQ(series1()->getValueRange(ok).upper, 10.0);
    EXPECT_TRUE(ok);
    EXPECT_NEAR(series1()->getValueRange(ok, QCP::sdBoth, QCPRange(0, 1000)).upper, 1.0, 1e-9);
}

// Two runs: the first at 0 from 0 s to 2 s, the next at 10 from 2 s on (its time stamps continue
// from the first's). Each run is a line of its own: nothing is drawn between them, where a joining
// line would climb from 0 to 10 at 2 s. A run of one reading shows as a dot.
TEST_F(GraphFormTest, NoLineJoinsOneRunToTheNext)
{
    showForm();
    DisplaySlots readings;
    qint64 now = 0;
    // The book stamps rows from the injected clock. Each run starts where the previous one's last
    // tick left now, so stamps are 0, 1, 2 s; 2, 3, 4 s; and 4 s. That makes 3 + 3 + 1 = 7 points.
    LogBook runs{[&now] { return now; }};
    LogTableModel runsModel{runs.store()};
    LogViewUpdater runsUpdater{runs, runsModel};
    form.follow(runs, runsUpdater);
    const auto run = [&](double value, int readingsCount) {
        const qint64 start = now;
        runs.startRun("Vdc", "");
        readings.readingValid[SlotMain] = true;
        readings.readingValue[SlotMain] = value;
        for (int i = 0; i < readingsCount; ++i) {
            now = start + i * 1000;
            runs.loggingTick({true, true, &readings, 1000, QString()});
        }
        runs.stopRun();
    };
    run(0, 3);
    run(10, 3);
    run(5, 1);
    ASSERT_EQ(runs.points().main.size(), 7);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !runsModel.behind(); }, 2000));
    // Fixed ranges keep at() in step with the rendered pixmap. toPixmap draws at the widget's
    // current size.
    graph()->xAxis->setRange(-1, 7);
    graph()->yAxis->setRange(-1, 11);
    const QImage image = graph()->toPixmap().toImage();
    const auto seriesColourNear = [&](double time, double value) {
        const QPoint p = at(time, value);
        for (int dx = -3; dx <= 3; ++dx)
            for (int dy = -3; dy <= 3; ++dy) {
                const QColor c = image.pixelColor(p.x() + dx, p.y() + dy);
                if (c.blue() > c.red() + 40)
                    return true;
            }
        return false;
    };
    EXPECT_TRUE(seriesColourNear(1, 0));  // within the first run
    EXPECT_TRUE(seriesColourNear(3, 10)); // within the second
    // At 2 s, values between the runs' 0 and 10 show no series colour, so no vertical joining
    // segment was drawn.
    for (double value : {3.0, 5.0, 7.0})
        EXPECT_FALSE(seriesColourNear(2, value)) << value;
    EXPECT_TRUE(seriesColourNear(4, 5)); // the lone reading of the third run
    // At 4 s the second run ends at 10 and the third run's dot is at 5. Nothing at 7.5 shows the
    // two are not joined.
    EXPECT_FALSE(seriesColourNear(4, 7.5));
}

TEST_F(GraphFormTest, SavesPngAndPdfAtTheWindowsSize)
{
    addSeconds(book, 0, 50);
    follow();
    QTemporaryDir dir;
    const QString png = dir.filePath("graph.png");
    const QString pdf = dir.filePath("graph.PDF");
    // An empty string means success. The format follows the suffix whatever its case, so ".PDF"
    // still writes a PDF, and nothing else is written.
    EXPECT_EQ(form.saveImage(png), "");
    EXPECT_EQ(form.saveImage(pdf), "");
    EXPECT_EQ(QImage(png).size(), QSize(1131, 451));
    QFile pdfFile(pdf);
    ASSERT_TRUE(pdfFile.open(QIODevice::ReadOnly));
    EXPECT_TRUE(pdfFile.readAll().startsWith("%PDF"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 2);
}

// Grey pixels (the tick boxes' frames and ticks) where the legend is; the entries' texts are in
// the series' colours.
int greyPixelsIn(const QImage &image, const QRect &area)
{
    // A pixel counts as grey when it is darker than near-white (value below 230) and almost
    // unsaturated. The white background and the coloured entry texts are both excluded.
    int grey = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.value() < 230 && c.saturation() < 20)
                ++grey;
        }
    return grey;
}

TEST_F(GraphFormTest, PicturesLeaveOutTheLegendsTickBoxes)
{
    showForm();
    addSeconds(book, 0, 50);
    follow();
    settle();
    const QRect legend = graph()->legend->outerRect();
    ASSERT_FALSE(legend.isEmpty());
    EXPECT_GT(greyPixelsIn(graph()->grab().toImage(), legend), 20); // on the screen: tick boxes

    QTemporaryDir dir;
    const QString png = dir.filePath("graph.png");
    ASSERT_EQ(form.saveImage(png), "");
    const QImage picture(png);
    // The picture has the chart widget's size, so the legend rectangle in widget coordinates also
    // applies to it.
    ASSERT_EQ(picture.size(), graph()->size());
    EXPECT_EQ(greyPixelsIn(picture, legend), 0);
    // The entries are there, in their colours.
    EXPECT_GT(legend.height() * legend.width() - greyPixelsIn(picture, legend), 0);
    bool mainColour = false;
    for (int y = legend.top(); y <= legend.bottom() && !mainColour; ++y)
        for (int x = legend.left(); x <= legend.right() && !mainColour; ++x)
            mainColour = picture.pixel(x, y) == 0xFF314E9Du;
    EXPECT_TRUE(mainColour);

    // The window shows them again.
    settle();
    EXPECT_GT(greyPixelsIn(graph()->grab().toImage(), graph()->legend->outerRect()), 20);
}

TEST_F(GraphFormTest, AFailedSaveLeavesNoFile)
{
    QTemporaryDir dir;
    // A plain file stands where a folder is needed. The three saves fail through a file used as a
    // folder, a missing folder and an unsupported suffix. Afterwards the directory holds only the
    // blocker: no partial file and no new folder.
    QFile blocker(dir.filePath("not-a-folder"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    EXPECT_NE(form.saveImage(dir.filePath("not-a-folder/graph.png")), "");
    EXPECT_NE(form.saveImage(dir.filePath("missing/graph.pdf")), "");
    EXPECT_NE(form.saveImage(dir.filePath("graph.jpg")), "");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot), QStringList{"not-a-folder"});
}

namespace {

class GraphMenuTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    LogBook book;
    // dir and book are declared before control, whose options use them, and graph takes its place
    // from control. The declaration order is what makes these initialisers valid.
    TControlForm control{controlOptions()};
    TGraphForm graph{control.graphPlace()};

    ControlFormOptions controlOptions()
    {
        // The settings file lives in the temporary directory, on an assumed 1920 x 1080 screen.
        ControlFormOptions options{dir.filePath("K472_settings.xml"), false, QSize(1920, 1080)};
        options.logBook = &book;
        return options;
    }

    void SetUp() override
    {
        control.attachWindows(nullptr, nullptr, &graph, nullptr);
        // Emptying the recorded questions here leaves each test only the message boxes its own
        // steps raise.
        MessageBox::takeAsked();
    }
};

} // namespace

TEST_F(GraphMenuTest, SaveGraphAsImageWritesTheChosenFile)
{
    EXPECT_EQ(action(control, "LoggingSaveGraphMenu")->text(), "Save graph as &image...");
    EXPECT_EQ(action(control, "LoggingSaveGraphMenu")->parent(), part<QMenu>(control, "LoggingMenu"));
    const QString file = dir.filePath("run.pdf");
    // The preset file name answers the save dialog, and triggering the action saves at once.
    // Success raises no message box and reports the native-separator path in the status bar.
    FileDialog::setNextFileName(file);
    action(control, "LoggingSaveGraphMenu")->trigger();
    EXPECT_TRUE(QFile::exists(file));
    EXPECT_TRUE(MessageBox::takeAsked().isEmpty());
    EXPECT_EQ(statusText(control), "Graph saved as " + QDir::toNativeSeparators(file));
}

TEST_F(GraphMenuTest, AFailedSaveIsReportedWithTheFileAndTheReason)
{
    const QString file = dir.filePath("missing/run.png");
    FileDialog::setNextFileName(file);
    // The error box is answered in advance. The single message must name the file and add a
    // non-empty reason after ": ".
    MessageBox::setNextAnswer(QMessageBox::Ok);
    action(control, "LoggingSaveGraphMenu")->trigger();
    const QStringList asked = MessageBox::takeAsked();
    ASSERT_EQ(asked.size(), 1);
    EXPECT_TRUE(asked[0].startsWith("COULDN'T SAVE THE GRAPH\n\n" + QDir::toNativeSeparators(file) + ": ")) << asked[0].toStdString();
    EXPECT_GT(asked[0].size(), QString("COULDN'T SAVE THE GRAPH\n\n" + QDir::toNativeSeparators(file) + ": ").size());
    EXPECT_FALSE(QFile::exists(file));
}

TEST_F(GraphMenuTest, ClosingOnlyHidesTheWindowAndClearsTheCheckMark)
{
    addSeconds(book, 0, 5);
    // Showing checks the menu item. Closing only hides the window and unchecks the item, while the
    // series keeps its 5 points.
    control.LoggerShowGraphActionExecute();
    EXPECT_TRUE(graph.isVisible());
    EXPECT_TRUE(action(control, "LoggingShowGraphMenu")->isChecked());
    graph.close();
    EXPECT_FALSE(graph.isVisible());
    EXPECT_FALSE(action(control, "LoggingShowGraphMenu")->isChecked());
    EXPECT_EQ(part<LogSeries>(graph, "Series1")->pointCount(), 5);
}
