/*
 * Checks how elapsed seconds are added to the beam each tube stands at, first on the accumulators
 * alone and then through the model. AddSeconds takes a range of monitors and serves all their
 * tubes; RcvDwell supplies the range from the settings and asks the window to refresh. Each call
 * also uses up the tube's moved flag, which decides whether its rest time grows or starts again at
 * 0.
 */
#include <gtest/gtest.h>

#include <memory>

#include "link/accumulators.h"
#include "support/fake_platform.h"

namespace vig {
namespace {

using fake::Rig;

// Two megabytes of values: on the heap.
struct Values {
    std::unique_ptr<Accumulators> held = std::make_unique<Accumulators>();
    Accumulators& a = *held;
};

// ---------------------------------------------------------------------------- dwell

struct DwellCase {
    const char* what;
    int position, position_m;
    bool active_move;
    int rest;
    int seconds;
    int position_after, position_m_after;
    int dwell_at, dwell_added, rest_after;
};

class DwellSecond : public ::testing::TestWithParam<DwellCase> {};

// Seconds go to move_position, not to the reported position: with 5 reported and 6 held, beam 6
// gets them. Both are first brought into 1 to 17, so 0 becomes 1 and 25 becomes 17. Rest grows by
// the seconds unless the tube moved; then it becomes 0, even when the call brings 0 seconds.
TEST_P(DwellSecond, AddsTheSecondsWhereTheTubeStands) {
    const auto& c = GetParam();
    Values values;
    Accumulators& w = values.a;
    w.Live(4).position[16] = c.position;
    w.Live(4).move_position[16] = c.position_m;
    w.Motion(4, 16).moved = c.active_move;
    w.Live(4).rest[16] = c.rest;
    w.Live(4).dwell[16][c.dwell_at] = 10;
    // The total starts equal to its only filled beam, so the two must still agree after the
    // seconds are added.
    w.Live(4).dwell[16][0] = 10;
    w.AddSeconds(3, 4, c.seconds);
    EXPECT_EQ(w.Live(4).position[16], c.position_after);
    EXPECT_EQ(w.Live(4).move_position[16], c.position_m_after);
    EXPECT_EQ(w.Live(4).dwell[16][c.dwell_at], 10 + c.dwell_added);
    EXPECT_EQ(w.Live(4).dwell[16][0], 10 + c.dwell_added);
    EXPECT_EQ(w.Live(4).rest[16], c.rest_after);
    EXPECT_FALSE(w.Motion(4, 16).moved);
}

INSTANTIATE_TEST_SUITE_P(
    Seconds, DwellSecond,
    ::testing::Values(DwellCase{"never reported", 0, 0, false, 0, 1, 1, 1, 1, 1, 1},
                      DwellCase{"held up 3 s", 5, 6, false, 4, 3, 5, 6, 6, 3, 7},
                      DwellCase{"0 s still clears a move", 25, 30, true, 8, 0, 17, 17, 17, 0, 0},
                      DwellCase{"0 s, no move", 2, 2, false, 8, 0, 2, 2, 2, 0, 8},
                      DwellCase{"moved this second", 4, 4, true, 50, 2, 4, 4, 4, 2, 0},
                      DwellCase{"rest caps", 4, 4, false, 99998, 5, 4, 4, 4, 5, 99999}));

TEST(Dwell, CapsAndRange) {
    Values values;
    Accumulators& w = values.a;
    w.Live(3).move_position[1] = 2;
    w.Live(3).dwell[1][2] = 99998;
    w.Live(3).dwell[1][0] = 99997;
    w.AddSeconds(3, 4, 5);
    EXPECT_EQ(w.Live(3).dwell[1][2], 99999);
    EXPECT_EQ(w.Live(3).dwell[1][0], 99999);
    // Monitors outside the range are left alone.
    EXPECT_EQ(w.Live(2).dwell[1][0], 0);
    EXPECT_EQ(w.Live(5).dwell[1][0], 0);
    // Tubes of monitors outside the range are not even placed at 1, while an untouched tube inside
    // it is placed there and gets its 5 seconds on beam 1.
    EXPECT_EQ(w.Live(5).move_position[1], 0);
    EXPECT_EQ(w.Live(4).dwell[9][1], 5);
    // A range reaching past the addresses stops at them.
    w.AddSeconds(-3, 400, 1);
    EXPECT_EQ(w.Live(1).dwell[1][1], 1);
    EXPECT_EQ(w.Live(254).dwell[16][1], 1);
    // Monitor 0 has values of its own but is no address for dwell: the range is cut to 1 to 254.
    EXPECT_EQ(w.Live(0).dwell[1][0], 0);
}

// The model hands the range's seconds on and the window refreshes live values only.
TEST(Dwell, TheModelsRangeAndTheWindowsRefresh) {
    Rig rig;
    auto& w = *rig.w;
    w.Model().EditSettings().MonitorMin = 3, w.Model().EditSettings().MonitorMax = 4;
    w.ShowCurrent = false;
    // Cleared by hand so that a true value later can only come from the RcvDwell call. With
    // ShowCurrent off the seconds are still added, but no refresh is asked for.
    w.RefreshDataFlag = false;
    w.Model().RcvDwell(5);
    EXPECT_EQ(w.Model().Values().Live(2).dwell[1][0], 0);
    EXPECT_EQ(w.Model().Values().Live(3).dwell[1][0], 5);
    EXPECT_EQ(w.Model().Values().Live(4).dwell[16][0], 5);
    EXPECT_EQ(w.Model().Values().Live(5).dwell[1][0], 0);
    EXPECT_FALSE(w.RefreshDataFlag);
    w.ShowCurrent = true;
    w.Model().RcvDwell(1);
    EXPECT_TRUE(w.RefreshDataFlag);
}

TEST(Dwell, TotalIsTheSumOfTheBeams) {
    Values values;
    Accumulators& w = values.a;
    // Forty steps pass all 17 beams at least twice with 0 to 3 seconds each, so the total is
    // tested on beams that already hold time and on steps that add none.
    for (int step = 0; step < 40; ++step) {
        w.Live(1).move_position[3] = step % 17 + 1;
        w.AddSeconds(1, 1, step % 4);
    }
    int sum = 0;
    for (int b = 1; b <= 17; ++b) sum += w.Live(1).dwell[3][b];
    EXPECT_EQ(w.Live(1).dwell[3][0], sum);
}

}  // namespace
}  // namespace vig
