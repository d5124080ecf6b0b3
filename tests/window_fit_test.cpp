/*
 * Tests fitFrame, which moves a window frame into an available area and shrinks it only when
 * moving is not enough, never below the given minimum. The cases show that a frame slightly past
 * an edge is narrowed in place, while a frame further out is moved. It also tests screenFor, which
 * picks the screen holding the frame's centre, falls back to the nearest screen, and returns -1
 * when there are no screens.
 */
#include "QtPrinters.h"
#include "TestNames.h"
#include "common/WindowFit.h"

#include <gtest/gtest.h>

namespace {

struct FitCase {
    std::string what;
    QRect frame;
    QSize minimum;
    QRect fitted;
};

// The area ends at y 640, so a 300-tall frame fits no lower than y 340, and a 400-wide frame no
// further right than x 624, as the expected frames show.
const QRect Area(0, 30, 1024, 610); // below a 30-pixel panel

class FitFrame : public ::testing::TestWithParam<FitCase> {};

} // namespace

TEST_P(FitFrame, LiesWhollyInTheArea)
{
    const FitCase &c = GetParam();
    EXPECT_EQ(fitFrame(c.frame, Area, c.minimum), c.fitted);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FitFrame,
    ::testing::Values(FitCase{"inside stays", {100, 100, 400, 300}, {}, {100, 100, 400, 300}},
                      FitCase{"past the right edge moves left", {900, 100, 400, 300}, {}, {624, 100, 400, 300}},
                      FitCase{"past the bottom moves up", {100, 500, 400, 300}, {}, {100, 340, 400, 300}},
                      FitCase{"a little past the right edge is narrowed in place", {700, 100, 400, 300}, {}, {700, 100, 324, 300}},
                      FitCase{"a little past the bottom is shortened in place", {100, 480, 400, 300}, {}, {100, 480, 400, 160}},
                      FitCase{"narrowed no further than its minimum", {700, 100, 400, 300}, {350, 0}, {624, 100, 400, 300}},
                      FitCase{"above the area moves below the panel", {100, 0, 400, 300}, {}, {100, 30, 400, 300}},
                      FitCase{"left of the area moves right", {-200, 100, 400, 300}, {}, {0, 100, 400, 300}},
                      FitCase{"far away on a larger screen comes into the corner", {3000, 2000, 400, 300}, {}, {624, 340, 400, 300}},
                      FitCase{"too wide is shrunk to the area", {50, 60, 3000, 300}, {}, {0, 60, 1024, 300}},
                      FitCase{"too tall is shrunk to the area", {50, 60, 300, 2000}, {}, {50, 30, 300, 610}},
                      FitCase{"shrunk no further than its minimum", {50, 60, 300, 2000}, {100, 700}, {50, 30, 300, 700}},
                      FitCase{"a fixed size larger than the area keeps its corner in the area's",
                              {500, 400, 1100, 300},
                              {1100, 300},
                              {0, 340, 1100, 300}}),
    CaseNamedBy<&FitCase::what>());

TEST(ScreenFor, TheScreenHoldingTheCentreElseTheNearest)
{
    // The two screens sit side by side, the second starting at x 1024.
    const QList<QRect> screens{{0, 0, 1024, 640}, {1024, 0, 800, 600}};
    EXPECT_EQ(screenFor({100, 100, 400, 300}, screens), 0);
    EXPECT_EQ(screenFor({900, 100, 400, 300}, screens), 1);  // centre at 1100
    // The centre (1700, 1050) lies below both screens, and the second screen is the nearer one.
    EXPECT_EQ(screenFor({1500, 900, 400, 300}, screens), 1); // below the second screen
    // The centre at x -700 is left of both screens, so the first screen is the nearest.
    EXPECT_EQ(screenFor({-900, 100, 400, 300}, screens), 0);
    EXPECT_EQ(screenFor({0, 0, 10, 10}, {}), -1);
}
