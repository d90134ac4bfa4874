#include <gtest/gtest.h>

#include <vector>

#include "display/display_helpers.h"

namespace vig::test {
namespace {

using fake::DrawnLine;
using fake::FakeCanvas;

struct Channel {
    int sample = 0;
    bool flag = false, mark = false;
};

struct Dump : ::testing::Test {
    Rig rig;
    FakeCanvas* canvas = nullptr;
    void SetUp() override {
        rig.Tick();
        SwitchTo(rig, kScreenDump);
        canvas = &rig.controls.canvas("DataCanvas");
        canvas->SetSize(400, 300);
    }
    // One dump frame; returns the lines it drew.
    std::vector<DrawnLine> Receive(std::array<Channel, 6> ch, int byte20 = 0, int byte19 = -1) {
        auto& w = *rig.w;
        FrameBytes frame{};
        frame[0] = 255;
        frame[1] = 1;  // a monitor's frame: the unit's own would end the pass instead
        frame[3] = 5;
        int marks = 0;
        for (int k = 1; k <= 5; ++k) {
            frame[7 + 2 * k] = ch[k].sample % 128;
            frame[8 + 2 * k] = ch[k].sample / 128 | (ch[k].flag ? 64 : 0);
            if (ch[k].mark) marks |= 1 << (5 - k);
        }
        frame[19] = byte19 >= 0 ? byte19 : marks;
        frame[20] = byte20;
        canvas->lines.clear();
        w.Model().DispatchFrame(frame);
        return canvas->lines;
    }
    Colour C(int k) { return rig.w->DumpColorVector[k]; }
};

TEST_F(Dump, SampleMathsAndTheFirstSegment) {
    auto& w = *rig.w;
    FrameBytes frame{};
    frame[1] = 1;  // monitor 1's dump frame of sample code 5
    frame[3] = 5;
    frame[9] = 100;
    frame[10] = 3 | 64 | 128;  // only the low four bits belong to the sample
    canvas->lines.clear();
    w.Model().DispatchFrame(frame);
    EXPECT_EQ(w.ShowDumpData[1], 484);
    ASSERT_GE(canvas->lines.size(), 2u);
    // The first plot starts every trace from the top row.
    EXPECT_EQ(canvas->lines[1], (DrawnLine{C(1), 2, 299 - 484, 1, 0}));
    EXPECT_EQ(w.xplot, 1);
    EXPECT_EQ(canvas->clears, 1);
}

TEST_F(Dump, OffsetMovesTheTraceDown) {
    std::array<Channel, 6> ch{};
    ch[1].sample = 200;
    ch[3].sample = 10;
    auto a = Receive(ch);
    rig.w->DumpOffsets[1] = 50;  // the header cells 3 and 5
    rig.w->DumpOffsets[3] = -20;
    auto b = Receive(ch);
    // P mark first, then one trace line per channel.
    EXPECT_EQ(a[1].y1, 299 - 200);
    EXPECT_EQ(b[1].y1, 299 - 200 + 50);
    EXPECT_EQ(b[1].y2, 299 - 200);  // joined to the previous sample
    EXPECT_EQ(b[3].y1, 299 - 10 - 20);
    EXPECT_EQ(b[3].colour, C(3));
}

TEST_F(Dump, PHeaderAndMark) {
    auto lines = Receive({}, 7);
    EXPECT_EQ(Cell(rig, 0, 1).text, "P8");
    EXPECT_EQ(lines[0], (DrawnLine{0x000000, 2, 14, 1, 16}));
    lines = Receive({}, 32 + 4);  // only the low five bits count
    EXPECT_EQ(Cell(rig, 0, 1).text, "P5");
    EXPECT_EQ(lines[0], (DrawnLine{C(5), 3, 8, 2, 10}));
}

TEST_F(Dump, MarksFlagsAndTheSpikeOnlyWhenAFlagComesOn) {
    std::array<Channel, 6> ch{};
    ch[2].sample = 150;
    ch[2].flag = true;
    ch[4].mark = true;
    struct Expect {
        bool spike;
    } frames[] = {{true}, {false}, {false}};
    int x = 0;
    for (const auto& f : frames) {
        auto lines = Receive(ch);
        ++x;
        const int y = 299 - 150;
        const DrawnLine flag_line{C(2), x + 1, 55, x, 59};
        const DrawnLine spike{C(2), x, y, x + 1, y - 100};
        const DrawnLine mark{C(4), x + 1, 70, x, 74};
        int flags = 0, spikes = 0, marks = 0;
        for (const auto& l : lines) {
            flags += l == flag_line;
            spikes += l == spike;
            marks += l == mark;
        }
        EXPECT_EQ(flags, 1) << x;
        EXPECT_EQ(spikes, f.spike ? 1 : 0) << x;
        EXPECT_EQ(marks, 1) << x;
        // P line + 5 traces + mark + flag line (+ spike).
        EXPECT_EQ(lines.size(), f.spike ? 9u : 8u) << x;
    }
    ch[2].flag = false;
    Receive(ch);
    ch[2].flag = true;
    auto lines = Receive(ch);
    EXPECT_EQ(lines.size(), 9u);  // on again: a new spike
}

TEST_F(Dump, SweepWrapsAtTheCanvasWidth) {
    std::vector<int> columns;
    for (int i = 0; i < 401; ++i) {
        Receive({});
        columns.push_back(rig.w->xplot);
    }
    EXPECT_EQ(columns.front(), 1);
    EXPECT_EQ(columns[398], 399);
    EXPECT_EQ(columns[399], 1);
    EXPECT_EQ(columns[400], 2);
    // A canvas narrower than the column reached starts again at 1.
    while (rig.w->xplot < 150) Receive({});
    canvas->SetSize(100, 300);
    Receive({});
    EXPECT_EQ(rig.w->xplot, 1);
}

TEST_F(Dump, ShiftOrAnotherScreenFreezesThePlot) {
    std::array<Channel, 6> ch{};
    ch[1].sample = 33;
    Receive(ch);
    ch[1].sample = 44;
    rig.controls.window.shift = true;
    EXPECT_TRUE(Receive(ch).empty());
    EXPECT_EQ(rig.w->ShowDumpData[1], 33);
    rig.controls.window.shift = false;
    SwitchTo(rig, kScreenCounts);
    EXPECT_TRUE(Receive(ch).empty());
    EXPECT_EQ(rig.w->xplot, 1);
    // The sweep resumes where it stopped.
    SwitchTo(rig, kScreenDump);
    Receive(ch);
    EXPECT_EQ(rig.w->xplot, 2);
    EXPECT_EQ(rig.w->ShowDumpData[1], 44);
}

TEST_F(Dump, HeldHeaderRepeatsThroughTheCycle) {
    auto& cell = Cell(rig, 0, 3);
    ASSERT_TRUE(cell.Press(5, 2));
    EXPECT_EQ(cell.text, "50");
    rig.Ticks(150);
    EXPECT_EQ(cell.text, "2000");
    cell.Release(5, 2);
    EXPECT_EQ(rig.w->MouseGo, 0);
}

}  // namespace
}  // namespace vig::test
