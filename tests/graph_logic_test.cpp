/*
 * Tests the pure logic behind the logging graph: which points of a series get labels for a visible
 * x range, how label numbers are formatted, and the zoom, pan and range helpers of the view. The
 * point-label cases build a series with secondsApart and pass the view's bounds to
 * UpdatePointMarks through marksFor, which reads x values only by index. Each expected PointMarks
 * holds a change (Show, Hide or Keep) and a half-open index range of the points to label.
 */
#include "logging/GraphLabelFormat.h"
#include "logging/GraphView.h"
#include "logging/PointMarks.h"

#include <QList>
#include <QRandomGenerator>
#include <gtest/gtest.h>

namespace {

// Returns x values 0, 1, …, count - 1, so each point's index equals its time in seconds; a count
// of 0 gives an empty list.
QList<double> secondsApart(int count)
{
    QList<double> xs;
    for (int i = 0; i < count; ++i)
        xs << i;
    return xs;
}

// Passes the series length and a lambda that reads xs by reference, so xs only has to live for the
// duration of the call.
PointMarks marksFor(double lower, double upper, const QList<double> &xs)
{
    return UpdatePointMarks(lower, upper, xs.size(), [&xs](qsizetype i) { return xs[i]; });
}

} // namespace

TEST(PointMarks, FiftyPointsZoomedToTenToTwentySecondsLabelThatStretch)
{
    // Points at 10 … 20 s are indexes 10 … 20, so the exclusive end is 21; for 10.5 … 19.5 the
    // first point inside is 11 and the last is 19, giving end 20.
    EXPECT_EQ(marksFor(10, 20, secondsApart(50)), (PointMarks{PointMarks::Change::Show, 10, 21}));
    EXPECT_EQ(marksFor(10.5, 19.5, secondsApart(50)), (PointMarks{PointMarks::Change::Show, 11, 20}));
}

TEST(PointMarks, FiftyPointsInViewHideTheLabels)
{
    // A view from 0 to 49 holds all 50 points, which is too many to label.
    EXPECT_EQ(marksFor(0, 49, secondsApart(50)).change, PointMarks::Change::Hide);
}

TEST(PointMarks, TwentyPointsInViewAreLabelledTwentyOneAreNot)
{
    // 0 … 19 holds 20 points and is labelled; 0 … 20 holds 21 and hides the labels, so 20 is the
    // largest count that is labelled.
    EXPECT_EQ(marksFor(0, 19, secondsApart(50)), (PointMarks{PointMarks::Change::Show, 0, 20}));
    EXPECT_EQ(marksFor(0, 20, secondsApart(50)).change, PointMarks::Change::Hide);
}

TEST(PointMarks, TheNewestPointsAreLabelledWhenInView)
{
    // A view that reaches past the last point ends the range at the series size, 50.
    EXPECT_EQ(marksFor(40, 60, secondsApart(50)), (PointMarks{PointMarks::Change::Show, 40, 50}));
}

TEST(PointMarks, TwoPointsChangeNothing)
{
    // A series of two points, or of none, keeps whatever labels are already shown.
    EXPECT_EQ(marksFor(0, 1, secondsApart(2)).change, PointMarks::Change::Keep);
    EXPECT_EQ(marksFor(0, 1, secondsApart(0)).change, PointMarks::Change::Keep);
}

TEST(PointMarks, ThreeOrFourPointsAreLabelledLikeAnyOther)
{
    // At 0.5 … 10 the points at 1 and 2 s fall inside, giving [1, 3); at -1 … 1.5 the points at 0
    // and 1 s fall inside, giving [0, 2).
    EXPECT_EQ(marksFor(0.5, 10, secondsApart(3)), (PointMarks{PointMarks::Change::Show, 1, 3}));
    EXPECT_EQ(marksFor(-1, 1.5, secondsApart(4)), (PointMarks{PointMarks::Change::Show, 0, 2}));
}

TEST(PointMarks, AViewBetweenPointsLabelsNone)
{
    // No whole second lies in 10.2 … 10.8, so the result is Show with the empty range [11, 11).
    EXPECT_EQ(marksFor(10.2, 10.8, secondsApart(50)), (PointMarks{PointMarks::Change::Show, 11, 11}));
}

TEST(PointMarks, MoreThanAHundredThousandPointsChangeNothing)
{
    EXPECT_EQ(marksFor(10, 20, secondsApart(100000)).change, PointMarks::Change::Show);
    // At 100,000 points labels are still computed; at 100,001 the marks are left as they are.
    EXPECT_EQ(marksFor(10, 20, secondsApart(100001)).change, PointMarks::Change::Keep);
}

TEST(PointMarks, ASparseSecondSeriesIsLabelledByItsOwnTimes)
{
    // The 2nd reading was valid only every fifth second: its points in 10 .. 20 s are its indexes 2 .. 4.
    QList<double> xs;
    for (int t = 0; t < 50; t += 5)
        xs << t;
    // The times are 0, 5, …, 45, so the range ends at index 5, exclusive.
    EXPECT_EQ(marksFor(10, 20, xs), (PointMarks{PointMarks::Change::Show, 2, 5}));
}

TEST(GraphLabelFormat, GroupsThousandsAndKeepsUpToTheAllowedDecimals)
{
    // Each case gives a value, the most decimals allowed, and the expected text.
    const struct {
        double value;
        int decimals;
        const char *text;
    } cases[] = {
        {0, 5, "0"},
        {1, 5, "1"},
        {0.5, 5, "0.5"},
        {1.234567, 5, "1.23457"},
        {1.2, 5, "1.2"},
        {999, 5, "999"},
        {1000, 5, "1,000"},
        {1234567.125, 5, "1,234,567.125"},
        {-1234.5, 5, "-1,234.5"},
        {-0.000001, 5, "0"},
        {0.000004, 5, "0"},
        {0.000005, 5, "0.00001"},
        {100000, 5, "100,000"},
        {12.3456, 3, "12.346"},
        {1e15, 3, "1,000,000,000,000,000"},
    };
    // Streaming the value names the failing case. The table shows trailing zeros dropped, rounding
    // to the allowed decimals, and -0.000001 rounding to "0" with no minus sign.
    for (const auto &c : cases)
        EXPECT_EQ(groupedNumber(c.value, c.decimals), QLatin1String(c.text)) << c.value;
}

TEST(GraphLabelFormat, PointLabelShowsTimeThenValue)
{
    // The expected texts show the value rounded to five decimals with MainValueDecimals and to
    // three with DefaultValueDecimals, and the time grouped by thousands.
    EXPECT_EQ(pointLabelText(1234.56, 0.0012345678, MainValueDecimals), "1,234.56 0.00123");
    EXPECT_EQ(pointLabelText(12.5, 50.0249, DefaultValueDecimals), "12.5 50.025");
}

TEST(GraphView, ZoomDirectionFollowsTheModifiers)
{
    // The first flag alone gives vertical zoom and the second alone gives both directions; when
    // both are set, the first wins.
    EXPECT_EQ(zoomDirection(false, false), Qt::Horizontal);
    EXPECT_EQ(zoomDirection(true, false), Qt::Vertical);
    EXPECT_EQ(zoomDirection(false, true), Qt::Horizontal | Qt::Vertical);
    EXPECT_EQ(zoomDirection(true, true), Qt::Vertical);
}

TEST(GraphView, ZoomDragTowardTheUpperLeftUndoes)
{
    const QPoint start(200, 200);
    // Dragging to the lower right, upper right or lower left zooms; only a drag up and to the left
    // undoes a zoom.
    EXPECT_EQ(classifyZoomDrag(start, {300, 300}), ZoomDrag::Zoom);
    EXPECT_EQ(classifyZoomDrag(start, {300, 100}), ZoomDrag::Zoom);
    EXPECT_EQ(classifyZoomDrag(start, {100, 300}), ZoomDrag::Zoom);
    EXPECT_EQ(classifyZoomDrag(start, {100, 100}), ZoomDrag::UndoZoom);
    // A move of 10 px from the start is too small to count in either direction.
    EXPECT_EQ(classifyZoomDrag(start, {210, 190}), ZoomDrag::None);
    EXPECT_EQ(classifyZoomDrag(start, {190, 190}), ZoomDrag::None);
}

TEST(GraphView, PanStaysInsideTheData)
{
    const AxisSpan data{0, 100};
    // The span is shifted back inside the data without changing its width, e.g. {-5, 5}, which is
    // 10 wide, becomes {0, 10}.
    EXPECT_EQ(keepInsideBounds({10, 20}, data), (AxisSpan{10, 20}));
    EXPECT_EQ(keepInsideBounds({-5, 5}, data), (AxisSpan{0, 10}));
    EXPECT_EQ(keepInsideBounds({95, 105}, data), (AxisSpan{90, 100}));
    // A view wider than the data keeps all of it in view.
    EXPECT_EQ(keepInsideBounds({10, 130}, data), (AxisSpan{0, 120}));
    // Too wide to fit, {-40, 80} is shifted so that its upper end meets the data's 100; {-10, 110}
    // already covers 0 … 100 and is left as it is.
    EXPECT_EQ(keepInsideBounds({-40, 80}, data), (AxisSpan{-20, 100}));
    EXPECT_EQ(keepInsideBounds({-10, 110}, data), (AxisSpan{-10, 110}));
}

TEST(GraphView, FittedRangeIsTheDataAndWidensASingleValue)
{
    // A single value is widened: 10 becomes 9.5 … 10.5 and 0 becomes -1 … 1. A margin of 0.25 on
    // the width 4 of {2, 6} adds 1 on each side.
    EXPECT_EQ(fittedRange({2, 5}), (AxisSpan{2, 5}));
    EXPECT_EQ(fittedRange({10, 10}), (AxisSpan{9.5, 10.5}));
    EXPECT_EQ(fittedRange({0, 0}), (AxisSpan{-1, 1}));
    EXPECT_EQ(fittedRange({2, 6}, 0.25), (AxisSpan{1, 7}));
}

TEST(GraphView, NewTimesTouchTheViewWhenTheirLineCrossesIt)
{
    // A span of new times counts when it overlaps the view at all, including {5, 25}, which
    // encloses the view; {21, 22} and {1, 9} lie wholly outside it.
    const AxisSpan view{10, 20};
    EXPECT_TRUE(touchesView({15, 16}, view));
    EXPECT_TRUE(touchesView({19, 21}, view));
    EXPECT_TRUE(touchesView({5, 25}, view));
    EXPECT_FALSE(touchesView({21, 22}, view));
    EXPECT_FALSE(touchesView({1, 9}, view));
}
