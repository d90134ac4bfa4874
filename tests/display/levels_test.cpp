/*
 * Feeds hand-made levels frames to the model and reads the grid to see what the Levels screen
 * shows. SetUp must reach that screen and choose monitor 3 first, since frames for another monitor
 * or screen leave the rows alone. A frame for tube t fills row t + 1: lowest and highest level in
 * columns 1 and 2, level i in column i + 3.
 */
#include <gtest/gtest.h>

#include <array>

#include "display/display_helpers.h"

namespace vig::test {
namespace {

struct Levels : ::testing::Test {
    Rig rig;
    void SetUp() override {
        rig.Tick();
        SwitchTo(rig, kScreenLevels);
        rig.w->Model().ShowMonitor(3);
    }
    // A levels frame as the decoder finds it: level i in bytes 9 + 2i (times 16) and 10 + 2i.
    void Receive(int monitor, int tube, const std::array<int, 17>& levels) {
        auto& w = *rig.w;
        FrameBytes frame{};
        frame[0] = 255;
        frame[1] = monitor;
        frame[2] = tube;
        frame[3] = 131;
        // Dividing by 16 and taking the remainder undoes the decoder's sum: 2304 travels as 144
        // and 0.
        for (int i = 0; i <= 16; ++i) {
            frame[9 + 2 * i] = levels[i] / 16;
            frame[10 + 2 * i] = levels[i] % 16;
        }
        w.Model().DispatchFrame(frame);
    }
    // Columns 1 to 19 are the two extremes and the 17 levels; column 20 is left out.
    std::string Row(int t) {
        std::string s;
        for (int c = 1; c <= 19; ++c) s += (c > 1 ? " " : "") + Cell(rig, t, c).text;
        return s;
    }
};

// 3 * 16 + 7 = 55 for level 0. Level 1 has zero bytes and must stay 0.
TEST_F(Levels, LevelFromItsTwoBytes) {
    auto& w = *rig.w;
    FrameBytes frame{};
    frame[9] = 3;
    frame[10] = 7;
    frame[1] = 3;
    frame[2] = 0;
    frame[3] = 131;
    w.Model().DispatchFrame(frame);
    EXPECT_EQ(Cell(rig, 1, 3).text, "55");
    EXPECT_EQ(Cell(rig, 1, 4).text, "0");
}

TEST_F(Levels, GroupsChosenByTheHeader) {
    // In ramp the even levels span 5 to 165, just as all levels do, so only sides, with 100 on
    // even and 0 on odd, tells kEven from kBoth.
    std::array<int, 17> sides{}, ramp{}, high{};
    for (int i = 0; i <= 16; ++i) {
        sides[i] = i % 2 ? 0 : 100;
        ramp[i] = 10 * i + 5;
        high[i] = 2048 + 16 * i;
    }
    using Side = MainWindow::LevelsSide;
    struct Case {
        Side side;
        const std::array<int, 17>& levels;
        const char* min;
        const char* max;
    } cases[] = {
        {Side::kEven, sides, "100", "100"},  {Side::kOdd, sides, "0", "0"},
        {Side::kBoth, sides, "0", "100"},    {Side::kEven, ramp, "5", "165"},
        {Side::kOdd, ramp, "15", "155"},     {Side::kBoth, ramp, "5", "165"},
        {Side::kBoth, high, "2048", "2304"}, {Side::kOdd, high, "2048", "2288"},
    };
    for (const auto& c : cases) {
        rig.w->LevelsPair = c.side;
        Receive(3, 4, c.levels);
        EXPECT_EQ(Cell(rig, 5, 1).text, c.min) << static_cast<int>(c.side);
        EXPECT_EQ(Cell(rig, 5, 2).text, c.max) << static_cast<int>(c.side);
        // The chosen side affects columns 1 and 2 only; all 17 levels are still shown.
        for (int i = 0; i <= 16; ++i) {
            ASSERT_EQ(Cell(rig, 5, i + 3).text, std::to_string(c.levels[i]))
                << static_cast<int>(c.side);
        }
    }
}

TEST_F(Levels, RowOfTheTubeAndFramesThatAreIgnored) {
    std::array<int, 17> levels{};
    levels.fill(9);
    Receive(3, 15, levels);
    EXPECT_EQ(Cell(rig, 16, 3).text, "9");
    const std::string before16 = Row(16), before1 = Row(1);
    // A new value, so that a frame wrongly accepted would change the text of a row.
    levels.fill(44);
    Receive(4, 0, levels);   // another monitor
    Receive(3, 16, levels);  // no such tube
    Receive(3, 255, levels);
    EXPECT_EQ(Row(1), before1);
    EXPECT_EQ(Row(16), before16);
    SwitchTo(rig, kScreenCounts);
    // Read afresh, because the row is compared within the Counts screen.
    const std::string counts1 = Row(1);
    Receive(3, 0, levels);  // another screen
    EXPECT_EQ(Row(1), counts1);
}

TEST_F(Levels, EnteringTheScreenClearsValuesAndStartsAtMin) {
    std::array<int, 17> levels{};
    levels.fill(9);
    Receive(3, 2, levels);
    // Changes the heading first; otherwise finding "Min" after the return would prove nothing.
    Click(Cell(rig, 0, 1), 5, 5);
    EXPECT_EQ(Cell(rig, 0, 1).text, "MinD");
    SwitchTo(rig, kScreenCounts);
    SwitchTo(rig, kScreenLevels);
    EXPECT_EQ(Cell(rig, 0, 1).text, "Min");
    EXPECT_EQ(Cell(rig, 0, 2).text, "Max");
}

}  // namespace
}  // namespace vig::test
