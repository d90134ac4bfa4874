#include <gtest/gtest.h>

#include "support/fake_platform.h"

namespace vig {
namespace {

using fake::Rig;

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

TEST_P(DwellSecond, AddsTheSecondsWhereTheTubeStands) {
    const auto& c = GetParam();
    Rig rig;
    auto& w = *rig.w;
    w.MonitorMin = 3, w.MonitorMax = 4;
    w.Position[4][16] = c.position;
    w.PositionM[4][16] = c.position_m;
    w.ActiveMove[4][16] = c.active_move;
    w.RestCount[4][16] = c.rest;
    w.Dwell[4][16][c.dwell_at] = 10;
    w.Dwell[4][16][0] = 10;
    w.RcvDwell(c.seconds);
    EXPECT_EQ(w.Position[4][16], c.position_after);
    EXPECT_EQ(w.PositionM[4][16], c.position_m_after);
    EXPECT_EQ(w.Dwell[4][16][c.dwell_at], 10 + c.dwell_added);
    EXPECT_EQ(w.Dwell[4][16][0], 10 + c.dwell_added);
    EXPECT_EQ(w.RestCount[4][16], c.rest_after);
    EXPECT_FALSE(w.ActiveMove[4][16]);
}

INSTANTIATE_TEST_SUITE_P(
    Seconds, DwellSecond,
    ::testing::Values(DwellCase{"never reported", 0, 0, false, 0, 1, 1, 1, 1, 1, 1},
                      DwellCase{"held up 3 s", 5, 6, false, 4, 3, 5, 6, 6, 3, 7},
                      DwellCase{"0 s still clears a move", 25, 30, true, 8, 0, 17, 17, 17, 0, 0},
                      DwellCase{"0 s, no move", 2, 2, false, 8, 0, 2, 2, 2, 0, 8},
                      DwellCase{"moved this second", 4, 4, true, 50, 2, 4, 4, 4, 2, 0},
                      DwellCase{"rest caps", 4, 4, false, 99998, 5, 4, 4, 4, 5, 99999}));

TEST(Dwell, CapsRangeAndRefresh) {
    Rig rig;
    auto& w = *rig.w;
    w.MonitorMin = 3, w.MonitorMax = 4;
    w.PositionM[3][1] = 2;
    w.Dwell[3][1][2] = 99998;
    w.Dwell[3][1][0] = 99997;
    w.ShowCurrent = false;
    w.RefreshDataFlag = false;
    w.RcvDwell(5);
    EXPECT_EQ(w.Dwell[3][1][2], 99999);
    EXPECT_EQ(w.Dwell[3][1][0], 99999);
    EXPECT_FALSE(w.RefreshDataFlag);
    // Monitors outside the range are left alone.
    EXPECT_EQ(w.Dwell[2][1][0], 0);
    EXPECT_EQ(w.Dwell[5][1][0], 0);
    EXPECT_EQ(w.PositionM[5][1], 0);
    EXPECT_EQ(w.Dwell[4][9][1], 5);
    w.ShowCurrent = true;
    w.RcvDwell(1);
    EXPECT_TRUE(w.RefreshDataFlag);
}

TEST(Dwell, TotalIsTheSumOfTheBeams) {
    Rig rig;
    auto& w = *rig.w;
    for (int step = 0; step < 40; ++step) {
        w.PositionM[1][3] = step % 17 + 1;
        w.RcvDwell(step % 4);
    }
    int sum = 0;
    for (int b = 1; b <= 17; ++b) sum += w.Dwell[1][3][b];
    EXPECT_EQ(w.Dwell[1][3][0], sum);
}

}  // namespace
}  // namespace vig
