/*
 * Tests panelKeysView, which maps a PanelState to the enabled keys, the key fills, the hold LED
 * and the menu entries. The fields are connected, logging, shift, second display, hold, main
 * function index and log count. A table of states compares the enabled keys as sets of names.
 * Separate tests check fills, hold and menus for chosen states.
 */
#include "display/PanelKeys.h"

#include "TestNames.h"

#include <gtest/gtest.h>
#include <set>
#include <string>

namespace {

// Names in the order of the key indices 0 to PanelKeyCount - 1 used by view.enabled; a reordered
// list would report wrong names.
const char *keyNames[PanelKeyCount] = {"Vdc",       "Vac",  "VacVdc", "Ohms",    "RangeUp", "RangeAuto", "RangeDown",
                                       "Function2", "Hz",   "Hold",   "Idc",     "Iac",     "IacIdc",    "Continuity",
                                       "Cap",       "Null", "Deg",    "RunStop", "ManLog"};

// A set of names makes the comparison ignore order and prints readable names on failure.
std::set<std::string> enabledKeys(const PanelKeysView &view)
{
    std::set<std::string> keys;
    for (int k = 0; k < PanelKeyCount; ++k)
        if (view.enabled[k])
            keys.insert(keyNames[k]);
    return keys;
}

struct AvailabilityCase {
    const char *what;
    PanelState state;
    std::set<std::string> enabled;
};

// Every key except ManLog: what a connected, idle meter with an empty log enables.
const std::set<std::string> allMeasuring = {"Vdc",       "Vac",        "VacVdc", "Ohms", "RangeUp", "RangeAuto",
                                            "RangeDown", "Function2",  "Hz",     "Hold", "Idc",     "Iac",
                                            "IacIdc",    "Continuity", "Cap",    "Null", "Deg",     "RunStop"};

class PanelAvailability : public ::testing::TestWithParam<AvailabilityCase> {};

} // namespace

TEST_P(PanelAvailability, EnabledKeysFollowTheRules)
{
    const AvailabilityCase &c = GetParam();
    // The row's label is streamed so a failure names the state.
    EXPECT_EQ(enabledKeys(panelKeysView(c.state)), c.enabled) << c.what;
}

// PanelState: connected, logging, shift, second display, hold, main function, log count.
INSTANTIATE_TEST_SUITE_P(
    Table, PanelAvailability,
    ::testing::Values(
        AvailabilityCase{"disconnected", {false, false, false, false, false, 0, 0}, {}},
        AvailabilityCase{"disconnected with a log", {false, false, false, false, false, 0, 3}, {"ManLog"}},
        AvailabilityCase{"connected", {true, false, false, false, false, 1, 0}, allMeasuring},
        AvailabilityCase{"connected with a log",
                         {true, false, false, false, false, 1, 5},
                         [] {
                             // A connected meter with a log enables ManLog as well as every
                             // measuring key.
                             auto s = allMeasuring;
                             s.insert("ManLog");
                             return s;
                         }()},
        AvailabilityCase{"logging", {true, true, false, false, false, 1, 5}, {"Hold", "RunStop"}},
        AvailabilityCase{"logging with shift", {true, true, true, false, false, 1, 5}, {}},
        AvailabilityCase{
            "shift", {true, false, true, false, false, 1, 0}, {"Vac", "Ohms", "RangeUp", "RangeAuto", "RangeDown", "Function2"}},
        AvailabilityCase{
            "second display on VDC", {true, false, false, true, false, 1, 0}, {"Vdc", "Vac", "Function2", "Hold", "Idc", "Iac", "RunStop"}},
        AvailabilityCase{"second display on VAC",
                         {true, false, false, true, false, 2, 0},
                         {"Vdc", "Vac", "Function2", "Hz", "Hold", "Idc", "Iac", "RunStop"}},
        AvailabilityCase{"second display on IAC",
                         {true, false, false, true, false, 4, 0},
                         {"Vdc", "Vac", "Function2", "Hz", "Hold", "Idc", "Iac", "RunStop"}},
        AvailabilityCase{"second display on V AC+DC", {true, false, false, true, false, 10, 0}, {"Function2", "Hold", "RunStop"}},
        AvailabilityCase{"second display on I AC+DC", {true, false, false, true, false, 11, 0}, {"Function2", "Hold", "RunStop"}}),
    CaseNamedBy<&AvailabilityCase::what>{});

// Disconnected, the measuring keys are KeyGrey, and ManLog, RunStop and Function2 are
// KeyLightGrey. VacVdc and RangeUp get no fill at all.
TEST(PanelKeys, FillsFollowAvailability)
{
    using namespace PanelColors;
    const PanelKeysView off = panelKeysView({false, false, false, false, false, 0, 0});
    EXPECT_EQ(off.fill[KeyVdc], KeyGrey);
    EXPECT_EQ(off.fill[KeyHold], KeyGrey);
    EXPECT_EQ(off.fill[KeyManLog], KeyLightGrey);
    EXPECT_EQ(off.fill[KeyRunStop], KeyLightGrey);
    EXPECT_EQ(off.fill[KeyFunction2], KeyLightGrey);
    EXPECT_FALSE(off.fill[KeyVacVdc].has_value());
    EXPECT_FALSE(off.fill[KeyRangeUp].has_value());

    // Connected with the second display on, Function2 is Latched. Ohms turns KeyGrey because it is
    // not enabled in that state.
    const PanelKeysView on = panelKeysView({true, false, false, true, false, 1, 2});
    EXPECT_EQ(on.fill[KeyVdc], Transparent);
    EXPECT_EQ(on.fill[KeyOhms], KeyGrey);
    EXPECT_EQ(on.fill[KeyFunction2], Latched);
    EXPECT_EQ(on.fill[KeyManLog], Transparent);
    EXPECT_EQ(on.fill[KeyRunStop], Transparent);

    // While logging, RunStop is Latched, the latched second display shows SecondLatchedDisabled,
    // and ManLog is greyed.
    const PanelKeysView logging = panelKeysView({true, true, false, true, false, 1, 2});
    EXPECT_EQ(logging.fill[KeyRunStop], Latched);
    EXPECT_EQ(logging.fill[KeyFunction2], SecondLatchedDisabled);
    EXPECT_EQ(logging.fill[KeyManLog], KeyLightGrey);

    // Shift while logging greys RunStop, which the table also leaves disabled.
    const PanelKeysView shifted = panelKeysView({true, true, true, false, false, 1, 2});
    EXPECT_EQ(shifted.fill[KeyRunStop], KeyLightGrey);
}

TEST(PanelKeys, HoldIsClearedOutsideTheConnectedState)
{
    // Hold is reported only while connected; the same hold flag with the meter disconnected gives
    // an inactive hold and the HoldOff stroke.
    const PanelKeysView held = panelKeysView({true, false, false, false, true, 1, 0});
    EXPECT_TRUE(held.holdActive);
    EXPECT_EQ(held.holdLedStroke, PanelColors::HoldOn);
    const PanelKeysView dropped = panelKeysView({false, false, false, false, true, 1, 0});
    EXPECT_FALSE(dropped.holdActive);
    EXPECT_EQ(dropped.holdLedStroke, PanelColors::HoldOff);
}

// Settings and import are offered when not logging. Export and download also need a log, and
// logging removes all four entries.
TEST(PanelKeys, MenuEntriesFollowLoggingAndLogSize)
{
    const PanelKeysView idle = panelKeysView({false, false, false, false, false, 0, 0});
    EXPECT_TRUE(idle.loggingSettingsMenu);
    EXPECT_TRUE(idle.importMenu);
    EXPECT_FALSE(idle.exportAllMenu);
    EXPECT_FALSE(idle.downloadLogMenu);

    const PanelKeysView connectedWithLog = panelKeysView({true, false, false, false, false, 0, 1});
    EXPECT_TRUE(connectedWithLog.exportAllMenu);
    EXPECT_TRUE(connectedWithLog.downloadLogMenu);

    const PanelKeysView logging = panelKeysView({true, true, false, false, false, 0, 1});
    EXPECT_FALSE(logging.loggingSettingsMenu);
    EXPECT_FALSE(logging.importMenu);
    EXPECT_FALSE(logging.exportAllMenu);
    EXPECT_FALSE(logging.downloadLogMenu);
}
