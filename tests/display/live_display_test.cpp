/*
 * Checks what a refresh puts on the grid and the status boxes for the screen, monitor and data
 * choice in force. The fixture fills the live and frozen values of one monitor with numbers that
 * tell their source. The tests then set their inputs in the model, call RefreshData or
 * ShowStatusBoxes, and read the cells and boxes back. Where a screen is switched, that comes first
 * and the refresh comes last, so that the checks see the inputs just set.
 */
#include <gtest/gtest.h>

#include "display/display_helpers.h"

namespace vig::test {
namespace {

using platform::kBlack;
using platform::kGreen;
using platform::kRed;

constexpr int kM = 7;  // the monitor on show

struct Live : ::testing::Test {
    Rig rig;
    void SetUp() override {
        rig.Tick();
        auto& w = *rig.w;
        // The range 5 to 8 needs four boxes and puts monitor 7 in box 7 - 5 + 1 = 3.
        w.Model().EditSettings().MonitorMin = 5;
        w.Model().EditSettings().MonitorMax = 8;
        w.Model().ShowMonitor(kM);
        w.ShowStatusBoxes();
        // Each source has its own hundreds so that a value read from the wrong array shows.
        for (int t = 1; t <= 16; ++t) {
            for (int j = 0; j <= 17; ++j) {
                // 100 * t + j is at most 1617, below the step of 10000 between sources, and j
                // stays below 100, so each number names its array, tube and index: 30304 is live
                // moves, tube 3, index 4.
                w.Model().Values().Live(kM).counts[t][j] = 10000 + 100 * t + j;
                w.Model().Values().Frozen(kM).counts[t][j] = 20000 + 100 * t + j;
                w.Model().Values().Live(kM).moves[t][j] = 30000 + 100 * t + j;
                w.Model().Values().Frozen(kM).moves[t][j] = 40000 + 100 * t + j;
                w.Model().Values().Live(kM).dwell[t][j] = 50000 + 100 * t + j;
                w.Model().Values().Frozen(kM).dwell[t][j] = 60000 + 100 * t + j;
            }
            w.Model().Values().Live(kM).rest[t] = 70000 + t;
            w.Model().Values().Frozen(kM).rest[t] = 80000 + t;
            // With t at most 16 the remainder is t itself, so tube 3 stands at 3. The frozen
            // position 0 still reddens a cell, unlike the 30 below.
            w.Model().Values().Live(kM).position[t] = t % 18;
            w.Model().Values().Frozen(kM).position[t] = 0;
            w.Model().Values().Live(kM).move_position[t] = 17;
            w.Model().Values().Frozen(kM).move_position[t] = 30;  // outside 0..17: no cell red
        }
    }
    // Refreshes directly after setting ShowCurrent, so the cells reflect this choice without
    // waiting for a tick.
    void Show(int screen, bool current) {
        SwitchTo(rig, screen);
        rig.w->ShowCurrent = current;
        rig.w->RefreshData();
    }
};

TEST_F(Live, GridSourcesByScreenAndDataChoice) {
    struct Case {
        int screen;
        bool current;
        int base;  // of columns 2..19
        int rest_base;
        // Also tells which cell is red: position p lies in column p + 2, so 3 is column 5, 17 is
        // column 19, and 30 falls outside the grid.
        int position_of_tube_3;
    } cases[] = {
        {kScreenCounts, true, 10000, 70000, 3}, {kScreenCounts, false, 20000, 80000, 0},
        {kScreenMoves, true, 30000, 70000, 17}, {kScreenMoves, false, 40000, 80000, 30},
        {kScreenDwell, true, 50000, 70000, 17}, {kScreenDwell, false, 60000, 80000, 30},
    };
    for (const auto& c : cases) {
        Show(c.screen, c.current);
        const std::string where = std::to_string(c.screen) + (c.current ? " current" : " previous");
        for (int t = 1; t <= 16; ++t) {
            for (int j = 0; j <= 17; ++j) {
                // Index 0, the total, is in column 2 and index 17 in column 19. The assertion ends
                // the test at the first wrong cell, since one wrong source would fail all 288.
                ASSERT_EQ(Cell(rig, t, j + 2).text, std::to_string(c.base + 100 * t + j)) << where;
            }
            ASSERT_EQ(Cell(rig, t, 20).text, std::to_string(c.rest_base + t)) << where;
            EXPECT_EQ(Cell(rig, t, 0).text, std::to_string(t));
        }
        EXPECT_EQ(Cell(rig, 3, 1).text, std::to_string(c.position_of_tube_3)) << where;
        for (int col = 1; col <= 20; ++col) {
            const int p = c.position_of_tube_3;
            // Position 0 reddens the total in column 2. The position in column 1 and the rest in
            // column 20 stay black whatever the position.
            const bool red = col >= 2 && col <= 19 && col - 2 == p;
            EXPECT_EQ(Cell(rig, 3, col).colour, red ? kRed : kBlack) << where << " column " << col;
        }
    }
}

TEST_F(Live, StatusColoursAreWrittenOnlyWhenTheyChange) {
    auto& w = *rig.w;
    SwitchTo(rig, kScreenCounts);
    // Status 1 gives green, 50 black, and both 51 and 0 red. The two rows differ in every box, so
    // colours taken from the wrong one show.
    const int now[] = {1, 50, 51, 0}, bin[] = {51, 1, 50, 1};
    for (int i = 0; i < 4; ++i) {
        w.Model().Passes().Of(5 + i).status = now[i];
        w.Model().Passes().Of(5 + i).frozen_status = bin[i];
    }
    struct Case {
        bool current;
        Colour boxes[4];
    } cases[] = {{true, {kGreen, kBlack, kRed, kRed}}, {false, {kRed, kGreen, kBlack, kGreen}}};
    auto& show = rig.controls.rect("MonShowStRect");
    for (const auto& c : cases) {
        w.ShowCurrent = c.current;
        w.RefreshData();
        for (int k = 1; k <= 4; ++k) EXPECT_EQ(Box(rig, k).fill, c.boxes[k - 1]) << k;
        EXPECT_EQ(show.fill, c.boxes[2]);  // monitor 7 is box 3
        // Counters run on from earlier refreshes, so the sum is taken before and after a second
        // refresh with unchanged statuses and must not grow.
        int writes = show.fill_writes;
        for (int k = 1; k <= 4; ++k) writes += Box(rig, k).fill_writes;
        w.RefreshData();
        int again = show.fill_writes;
        for (int k = 1; k <= 4; ++k) again += Box(rig, k).fill_writes;
        EXPECT_EQ(again, writes);
    }
    // Out of the range the monitor on show keeps its colour, and Levels shows dashes.
    w.Model().ShowMonitor(20);
    // Status 1 would turn the rectangle green if it still followed monitor 7. Box 3 does follow
    // it, which shows that the refresh took the new status.
    w.Model().Passes().Of(7).status = 1;
    w.ShowCurrent = true;
    w.RefreshData();
    EXPECT_EQ(show.fill, kBlack);  // kept, though monitor 7 now answers
    EXPECT_EQ(Box(rig, 3).fill, kGreen);
    SwitchTo(rig, kScreenLevels);
    w.RefreshData();
    EXPECT_EQ(Cell(rig, 16, 20).text, "-");
    EXPECT_EQ(Cell(rig, 1, 1).text, "-");
}

TEST_F(Live, LevelsScreenLeavesAnAnsweringMonitorToTheDecoder) {
    SwitchTo(rig, kScreenLevels);
    rig.w->ShowCurrent = true;
    rig.w->Model().Passes().Of(kM).status = 1;
    // Stands for a decoded level: with status 1 the refresh must leave it, and with status 51 it
    // must replace it with a dash.
    Cell(rig, 4, 4).SetText("812");
    rig.w->RefreshData();
    EXPECT_EQ(Cell(rig, 4, 4).text, "812");
    rig.w->Model().Passes().Of(kM).status = 51;
    rig.w->RefreshData();
    EXPECT_EQ(Cell(rig, 4, 4).text, "-");
}

TEST_F(Live, StatusScreenTexts) {
    auto& w = *rig.w;
    SwitchTo(rig, kScreenStatus);
    // Type 0 shows the last four characters, padded with zeros: 123456 gives 3456 and -3 gives
    // 00-3. Type 2 stops at 99999 and type 4 shows the plain number. Columns 1 and 2 are read from
    // address 0 and the later ones from the monitor on show, while columns 12 and 20 show 0
    // whatever is stored.
    struct Case {
        int address, row, column, value, type;
        int grid_column;
        const char* text;
    } cases[] = {
        {0, 1, 1, 7, 0, 1, "0007"},       {0, 2, 2, 123456, 0, 2, "3456"},
        {0, 3, 1, 150000, 2, 1, "99999"}, {kM, 4, 3, 42, 4, 3, "42"},
        {kM, 5, 11, 9, 0, 11, "0009"},    {kM, 6, 12, 77, 4, 12, "0"},
        {kM, 7, 20, 77, 0, 20, "0"},      {0, 8, 1, -3, 0, 1, "00-3"},
    };
    for (const auto& c : cases) {
        // Each case has a row of its own, so all can be stored first and checked after a single
        // refresh.
        w.Model().Table().Set(c.address, {c.row, c.column}, c.value);
        w.Model().Table().SetType(c.address, {c.row, c.column}, c.type);
    }
    w.RefreshData();
    for (const auto& c : cases) {
        EXPECT_EQ(Cell(rig, c.row, c.grid_column).text, c.text) << c.row << "," << c.column;
    }
}

TEST_F(Live, StatusBoxesOfTheRange) {
    rig.w->Model().EditSettings().MonitorMin = 3;
    rig.w->Model().EditSettings().MonitorMax = 6;
    rig.w->ShowStatusBoxes();
    for (int k = 1; k <= 32; ++k) {
        EXPECT_EQ(Box(rig, k).Visible(), k <= 4) << k;
        EXPECT_EQ(BoxLabel(rig, k).Visible(), k <= 4) << k;
    }
    // The fixture's range 5 to 8 also fills four boxes, so it is the labels that prove the new
    // range was taken up: box k carries MonitorMin + k - 1.
    EXPECT_EQ(BoxLabel(rig, 1).text, "3");
    EXPECT_EQ(BoxLabel(rig, 4).text, "6");
}

}  // namespace
}  // namespace vig::test
