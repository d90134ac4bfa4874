/*
 * Builds counts frames and checks what they leave in the accumulators: beam counts, positions,
 * moves and the grid cells on screen. Two Decode overloads carry the frames in. One sends a frame
 * through the whole model, the way used for group bytes past the last tube and for the window; the
 * other cuts it into tube blocks and hands them straight to the accumulators. Tests of sums and
 * move rules take the short way, often after setting the earlier state through Live and Motion. In
 * a tube's counts and moves, index 0 is the total and 1 to 17 are the beams.
 */
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "link/accumulators.h"
#include "link/frame_layout.h"
#include "link/frames.h"
#include "link/tube_block.h"
#include "support/fake_platform.h"

namespace vig {
namespace {

using fake::MakeFrame;
using fake::ModelRig;
using fake::Rig;
using testing::CountsFrame;
using testing::Load;
using testing::TubeBlock;

// Through the model: the group byte, the polling pass and the listeners.
void Decode(Acquisition& model, const std::string& frame) {
    model.DispatchFrame(Load(frame));
}

// The accumulators alone, handed each tube block of a counts frame as the model hands them.
void Decode(Accumulators& a, const std::string& frame) {
    const std::vector<int> bytes = testing::Bytes(frame);
    const int m = bytes[frame::kMonitor];
    const int g = bytes[frame::kTube];
    // The group byte is the number of tubes before the first block, so group 4 gives tubes 5 to 8
    // and group 12 gives 13 to 16. This overload makes no range check; its callers keep the group
    // at 12 or less.
    for (int block = 0; block < frame::kTubeBlocks; ++block) {
        a.AddTubeBlock(m, g + 1 + block, DecodeTubeBlock(bytes, block));
    }
}

// Two megabytes of values: on the heap.
struct Values {
    // Must stand before the reference below: members are initialised in declaration order, and the
    // reference is bound to what this pointer owns.
    std::unique_ptr<Accumulators> held = std::make_unique<Accumulators>();
    Accumulators& a = *held;
};

// ---------------------------------------------------------------------------- bit pairs

struct BitCase {
    int byte;                                     // byte of the tube block, 1..5
    int value;                                    // its value
    std::vector<std::pair<int, int>> increments;  // (beam, increment); all other beams 0
};

class BitPairs : public ::testing::TestWithParam<BitCase> {};

// Bytes 1 to 4 hold four two-bit increments each, the lowest beam in the top pair: 193 in byte 1
// adds 3 to beam 1 and 1 to beam 4, and byte 2 goes on with beam 5. Byte 5 has beam 17 in its top
// pair and the position in its low five bits.
TEST_P(BitPairs, BeamIncrementsOfEveryBlock) {
    const auto& c = GetParam();
    Values values;
    Accumulators& w = values.a;
    std::vector<int> payload(58, 0);
    // The payload starts at frame byte 5 and block j at frame byte 9 + 9 * j, hence the - 5: byte
    // 1 of block 2 is frame byte 28, payload index 23. All four blocks get the same value, so one
    // frame tests every block's offset.
    for (int j = 0; j < 4; ++j) payload[9 + 9 * j + c.byte - 5] = c.value;
    Decode(w, MakeFrame(7, 4, 128, 1, payload));
    for (int t = 5; t <= 8; ++t) {  // group byte 4: tubes 5..8
        std::vector<int> expected(18, 0);
        int sum = 0;
        for (auto [b, k] : c.increments) expected[b] = k, sum += k;
        for (int b = 1; b <= 17; ++b) {
            EXPECT_EQ(w.Live(7).counts[t][b], expected[b]) << "tube " << t << " beam " << b;
            // The flags survive to be checked because the cases with increments leave the position
            // bits at 0. That decodes to position 1, which is no move for a tube never placed; a
            // counted move would have cleared them.
            EXPECT_EQ(w.Motion(7, t).counted[b], expected[b] > 0) << "tube " << t << " beam " << b;
        }
        EXPECT_EQ(w.Live(7).counts[t][0], sum);
    }
    // Tubes of other groups are untouched.
    EXPECT_EQ(w.Live(7).counts[4][0], 0);
    EXPECT_EQ(w.Live(7).counts[9][0], 0);
}

INSTANTIATE_TEST_SUITE_P(Bytes, BitPairs,
                         ::testing::Values(BitCase{1, 193, {{1, 3}, {4, 1}}},  // 11 00 00 01
                                           BitCase{2, 0b10010011, {{5, 2}, {6, 1}, {8, 3}}},
                                           BitCase{3, 0b01000000, {{9, 1}}},
                                           BitCase{4, 0xFE, {{13, 3}, {14, 3}, {15, 3}, {16, 2}}},
                                           BitCase{5, 0b11000000, {{17, 3}}},  // beam 17 on top
                                           BitCase{5, 0b00111111, {}},         // position bits only
                                           BitCase{6, 0xFE, {}},               // unused bytes
                                           BitCase{7, 0xFE, {}}));

TEST(Counts, AccumulateCapAndTotalFromTheBeams) {
    Values values;
    Accumulators& w = values.a;
    TubeBlock b;
    b.inc[1] = 3, b.inc[2] = 2, b.inc[17] = 1;
    Decode(w, CountsFrame(2, 0, 1, {b}));
    Decode(w, CountsFrame(2, 0, 2, {b}));
    EXPECT_EQ(w.Live(2).counts[1][1], 6);
    EXPECT_EQ(w.Live(2).counts[1][2], 4);
    EXPECT_EQ(w.Live(2).counts[1][17], 2);
    EXPECT_EQ(w.Live(2).counts[1][0], 12);
    // The total is recomputed, so a stale total is corrected by the next frame.
    w.Live(2).counts[1][0] = 5;
    w.Live(2).counts[1][1] = 99998;
    Decode(w, CountsFrame(2, 0, 3, {b}));
    EXPECT_EQ(w.Live(2).counts[1][1], 99999);
    EXPECT_EQ(w.Live(2).counts[1][0], 99999);  // 99999 + 6 + 3 capped
    // The beams now add up to 99996, just under the cap. The total still stands at 99999 from the
    // frame before, so only a fresh sum of the beams can bring it down.
    w.Live(2).counts[1][1] = 90000;
    w.Live(2).counts[1][2] = 9000;
    w.Live(2).counts[1][17] = 990;
    Decode(w, CountsFrame(2, 0, 4, {b}));
    EXPECT_EQ(w.Live(2).counts[1][0], 90003 + 9002 + 991);
}

TEST(Counts, PositionAboveSeventeenIsSeventeen) {
    // The position bits count from 0, so 0 means position 1 and 16 means 17. Values 17 to 31 would
    // give 18 to 32 and are held at 17, the last beam.
    for (int low5 = 0; low5 <= 31; ++low5) {
        Values values;
        Accumulators& w = values.a;
        std::vector<int> payload(58, 0);
        payload[9 + 5 - 5] = 0b11100000 | low5;  // beam 17 and bit 5 set too: not position
        Decode(w, MakeFrame(1, 12, 128, 1, payload));
        EXPECT_EQ(w.Live(1).position[13], std::min(17, low5 + 1)) << low5;
    }
}

// ---------------------------------------------------------------------------- moves

struct MoveCase {
    const char* what;
    int from;                // PositionM before
    bool up;                 // MoveUpFlag before
    std::set<int> flagged;   // MoveCountFlag beams before
    std::set<int> counting;  // beams with an increment in the frame itself
    int to;                  // reported position
    int position_m;          // PositionM after
    bool up_after;           // MoveUpFlag after
    std::set<int> scoring;   // beams whose Moves rise by 1
    bool moved;              // a move was counted
};

// A step of one against the current direction is jitter and counts as no move. Any other change of
// position is a move: the first beam on the way scores regardless, and the later ones, the new
// position included, score only if flagged. From 3 to 9 with beams 6 and 9 flagged, beams 4, 6 and
// 9 score.
class MoveRule : public ::testing::TestWithParam<MoveCase> {};

TEST_P(MoveRule, Moves) {
    const auto& c = GetParam();
    Values values;
    Accumulators& w = values.a;
    const int m = 9, t = 6;  // group 4, second block
    w.Live(m).move_position[t] = c.from;
    w.Motion(m, t).up = c.up;
    for (int b : c.flagged) w.Motion(m, t).counted[b] = true;
    TubeBlock block;
    block.position = c.to;
    // The frame's own increments must set their flags before its move is judged: in the walk from
    // 3 to 6, an increment on beam 5 makes that beam score beside beam 4.
    for (int b : c.counting) block.inc[b] = 1;
    Decode(w, CountsFrame(m, 4, 1, {TubeBlock{}, block}));

    // The position follows each report, while move_position stays behind on jitter: going up from
    // 6, a report of 5 gives position 5 but leaves move_position at 6, the point from which moves
    // are judged.
    EXPECT_EQ(w.Live(m).position[t], c.to);
    EXPECT_EQ(w.Live(m).move_position[t], c.position_m);
    EXPECT_EQ(w.Motion(m, t).up, c.up_after);
    EXPECT_EQ(w.Motion(m, t).moved, c.moved);
    for (int b = 1; b <= 17; ++b) {
        EXPECT_EQ(w.Live(m).moves[t][b], c.scoring.count(b) ? 1 : 0) << "beam " << b;
        // A counted move clears every beam flag; otherwise they keep what they had.
        const bool flag = !c.moved && (c.flagged.count(b) || c.counting.count(b));
        EXPECT_EQ(w.Motion(m, t).counted[b], flag) << "beam " << b;
    }
    EXPECT_EQ(w.Live(m).moves[t][0], static_cast<int>(c.scoring.size()));
}

// A tube never placed starts at 0 with the direction down. A first report of 1 is therefore one
// step against the direction and no move, while a first report of 3 is a move that scores beam 1.
INSTANTIATE_TEST_SUITE_P(
    Rule, MoveRule,
    ::testing::Values(
        MoveCase{"one on, same way", 5, true, {}, {}, 6, 6, true, {6}, true},
        MoveCase{"one on, flags do not matter", 5, true, {6, 7}, {}, 6, 6, true, {6}, true},
        MoveCase{"one back: jitter", 6, true, {2}, {}, 5, 6, true, {}, false},
        MoveCase{"one back going down", 10, false, {}, {}, 11, 10, false, {}, false},
        MoveCase{"two back flips", 6, true, {}, {}, 4, 4, false, {5}, true},
        MoveCase{"two back, beam 4 counted", 6, true, {4}, {}, 4, 4, false, {5, 4}, true},
        MoveCase{"long walk, flagged beams", 3, true, {6, 9}, {}, 9, 9, true, {4, 6, 9}, true},
        MoveCase{"walk, frame's own counts flag", 3, true, {}, {5}, 6, 6, true, {4, 5}, true},
        MoveCase{"fresh tube to 5", 1, false, {}, {}, 5, 5, true, {2}, true},
        MoveCase{"fresh tube to 5, beam 4 flagged", 1, false, {4}, {}, 5, 5, true, {2, 4}, true},
        MoveCase{"never placed, first report 1", 0, false, {}, {}, 1, 0, false, {}, false},
        MoveCase{"never placed, first report 3", 0, false, {}, {}, 3, 3, true, {1}, true},
        MoveCase{"down on", 10, false, {}, {}, 9, 9, false, {9}, true},
        MoveCase{"end to end", 17, true, {1}, {}, 1, 1, false, {16, 1}, true},
        MoveCase{"no change", 7, true, {3}, {8}, 7, 7, true, {}, false}));

// The move from 1 to 3 scores beam 2 as the first on the way and beam 3 as flagged. Beam 2 is
// already at the cap and stays there, beam 3 goes from 0 to 1, and the total stops at 99999.
TEST(Moves, CapAt99999) {
    Values values;
    Accumulators& w = values.a;
    w.Live(1).move_position[1] = 1;
    w.Motion(1, 1).up = true;
    w.Live(1).moves[1][2] = 99999;
    w.Live(1).moves[1][0] = 99998;
    w.Motion(1, 1).counted[3] = true;
    TubeBlock b;
    b.position = 3;
    Decode(w, CountsFrame(1, 0, 1, {b}));
    EXPECT_EQ(w.Live(1).moves[1][2], 99999);
    EXPECT_EQ(w.Live(1).moves[1][3], 1);
    EXPECT_EQ(w.Live(1).moves[1][0], 99999);
}

// ---------------------------------------------------------------------------- group bytes

TEST(Counts, GroupBytesBeyondTwelveWriteNothing) {
    // Group 13 is the first to reach too far, as its blocks would be tubes 14 to 17. The whole
    // frame must be dropped, including the blocks that would still fit.
    for (int g = 13; g <= 254; ++g) {
        ModelRig rig;
        Acquisition& model = rig.Model();
        TubeBlock b;
        // The largest increment on the beams and a position far from 1 make sure that a block let
        // through would show in the counts, the position and the moves.
        b.inc.fill(3);
        b.position = 9;
        const MonitorValues before = model.Values().Live(5);
        Decode(model, CountsFrame(5, g, 1, {b, b, b, b}));
        ASSERT_EQ(model.Values().Live(5), before) << g;
        for (int t = 1; t <= 16; ++t) ASSERT_EQ(model.Values().Motion(5, t), TubeMotion{}) << g;
    }
}

TEST(Counts, GroupTwelveFillsTheLastFourTubes) {
    ModelRig rig;
    Acquisition& model = rig.Model();
    std::vector<TubeBlock> blocks(4);
    // The increments run 1, 2, 3, 1, within the two bits a beam has, and the positions 2 to 5 all
    // differ, so a block landing on the wrong tube is noticed.
    for (int j = 0; j < 4; ++j) blocks[j].inc[1] = j % 3 + 1, blocks[j].position = 2 + j;
    Decode(model, CountsFrame(254, 12, 1, blocks));
    for (int j = 0; j < 4; ++j) {
        EXPECT_EQ(model.Values().Live(254).counts[13 + j][1], j % 3 + 1);
        EXPECT_EQ(model.Values().Live(254).position[13 + j], 2 + j);
    }
}

// ---------------------------------------------------------------------------- channel grid

struct GridCase {
    int screen;
    bool current;
    int monitor_show;
    bool beams_written;  // columns 2..19 are written
    bool position_written;
};

class Grid : public ::testing::TestWithParam<GridCase> {};

// Row 2 of the grid is tube 2. Column 1 holds the position, column 2 the total and column b + 2
// beam b, so beam 7 is in column 9 and beam 17 in column 19.
TEST_P(Grid, LiveCellsOfTheMonitorOnShow) {
    const auto& c = GetParam();
    Rig rig;
    auto& w = *rig.w;
    w.Model().ShowScreen(c.screen);
    w.ShowCurrent = c.current;
    w.Model().ShowMonitor(c.monitor_show);
    w.Model().Values().Live(4).move_position[2] = 3;
    w.Model().Values().Motion(4, 2).up = true;
    TubeBlock b;
    // The increment on beam 7 flags it, so the move scores beam 4 as the first on the way and beam
    // 7 as flagged. Beam 2 is flagged too but lies off the way and scores nothing.
    b.inc[2] = 2, b.inc[7] = 1;
    b.position = 7;  // a move from 3 to 7
    // Writes are counted instead of comparing texts, because a beam still at 0 is rewritten with
    // the same text. The numbers are taken after the set-up, so label writes made by choosing the
    // screen and monitor do not count.
    std::vector<int> writes;
    for (int col = 0; col <= 20; ++col) {
        writes.push_back(dynamic_cast<fake::FakeLabel*>(w.ChText[2][col])->text_writes);
    }
    Decode(w.Model(), CountsFrame(4, 0, 1, {TubeBlock{}, b}));
    auto written = [&](int col) {
        return dynamic_cast<fake::FakeLabel*>(w.ChText[2][col])->text_writes != writes[col];
    };
    EXPECT_EQ(written(1), c.position_written);
    EXPECT_FALSE(written(0));
    EXPECT_FALSE(written(20));
    for (int col = 2; col <= 19; ++col) EXPECT_EQ(written(col), c.beams_written) << col;
    // Without a write the cells still hold what was there before the frame, so their text would
    // prove nothing.
    if (!c.position_written) return;
    if (c.screen == kScreenCounts) {
        EXPECT_EQ(w.ChText[2][1]->Text(), "7");
        EXPECT_EQ(w.ChText[2][2]->Text(), "3");                   // total
        EXPECT_EQ(w.ChText[2][4]->Text(), "2");                   // beam 2
        EXPECT_EQ(w.ChText[2][9]->TextColour(), platform::kRed);  // beam 7, the position
        EXPECT_EQ(w.ChText[2][4]->TextColour(), platform::kBlack);
    } else if (c.screen == kScreenMoves) {
        EXPECT_EQ(w.ChText[2][1]->Text(), "7");
        EXPECT_EQ(w.ChText[2][2]->Text(), "2");  // beams 4 and 7 scored
        EXPECT_EQ(w.ChText[2][6]->Text(), "1");  // beam 4
        EXPECT_EQ(w.ChText[2][7]->Text(), "0");  // beam 5
        EXPECT_EQ(w.ChText[2][9]->TextColour(), platform::kRed);
    } else {
        EXPECT_EQ(w.ChText[2][1]->Text(), "7");
    }
}

// The last three cases each break one condition for writing: a screen without these cells, values
// on show that are not the current ones, and another monitor on show. The Dwell screen takes only
// the position from a counts frame.
INSTANTIATE_TEST_SUITE_P(Screens, Grid,
                         ::testing::Values(GridCase{kScreenCounts, true, 4, true, true},
                                           GridCase{kScreenMoves, true, 4, true, true},
                                           GridCase{kScreenDwell, true, 4, false, true},
                                           GridCase{kScreenStatus, true, 4, false, false},
                                           GridCase{kScreenCounts, false, 4, false, false},
                                           GridCase{kScreenCounts, true, 5, false, false}));

}  // namespace
}  // namespace vig
