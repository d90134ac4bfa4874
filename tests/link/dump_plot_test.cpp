/*
 * Checks the three steps that draw a dump: decoding a frame into samples of channels 1 to 5,
 * turning the samples into line segments for one column, and moving on to the next column. The
 * caller keeps the last heights and flags between columns, and plotting updates both in place.
 * Index 0 of the channel arrays is unused.
 */
#include "link/dump_plot.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace vig {
namespace {

TEST(DumpPlot, DecodesSamplesFlagsMarksAndPosition) {
    std::array<int, 64> f{};
    f[frame::SampleLowAt(1)] = 100;
    f[frame::SampleHighAt(1)] = 3 | 64 | 128 | 16;  // only the low four bits belong to the sample
    f[frame::SampleLowAt(5)] = 127;
    f[frame::SampleHighAt(5)] = 15;
    f[frame::kDumpFlags] = 0b10001;  // channel 1 in bit 4, channel 5 in bit 0
    f[frame::kDumpPosition] = 32 + 7;
    const DumpSamples s = DecodeDumpSamples(f);
    // The high byte's low four bits count in units of 128: 3 * 128 + 100 is 484, and 15 * 128 +
    // 127 gives the largest sample, 2047.
    EXPECT_EQ(s.value[1], 484);
    EXPECT_EQ(s.value[5], 2047);
    EXPECT_EQ(s.value[3], 0);
    // The bits of kDumpFlags come out as marks, not flags. Channel 5 has its bit there but nothing
    // above the sample bits in its high byte, so it is marked without being flagged.
    EXPECT_EQ(s.flag, (std::array<bool, 6>{false, true, false, false, false, false}));
    EXPECT_EQ(s.mark, (std::array<bool, 6>{false, true, false, false, false, true}));
    EXPECT_EQ(s.position, 7);
}

// Keeps only the first count segments, the filled part of the array, so tests can compare whole
// lists.
std::vector<DumpSegment> Segments(const DumpColumn& c) {
    return {c.segments.begin(), c.segments.begin() + c.count};
}

TEST(DumpPlot, TracesJoinTheLastHeightAndOffsetsLiftTheZero) {
    DumpSamples s;
    s.position = 7;
    s.value = {0, 200, 0, 10, 0, 5000};
    std::array<int, 6> offsets = {0, 0, 0, 50, 0, -3000};  // -3000 is held at -2000
    std::array<int, 6> last_y = {0, 11, 12, 13, 14, 15};
    std::array<bool, 6> flags{};
    const auto got = Segments(PlotDumpColumn(s, 9, 300, offsets, last_y, flags));
    const std::vector<DumpSegment> want = {
        {3, 10, 14, 9, 16},             // the position mark, in channel (7 % 5 + 1)'s colour
        {1, 10, 299 - 200, 9, 11},      // each trace from its last height to the new one
        {2, 10, 299, 9, 12},            //
        {3, 10, 299 - 10 + 50, 9, 13},  //
        {4, 10, 299, 9, 14},            //
        {5, 10, 299 - 5000 - 2000, 9, 15},
    };
    EXPECT_EQ(got, want);
    // The new heights replace the old ones for the next column to join. They are not held within
    // the plot: channel 5 ends at -6701.
    EXPECT_EQ(last_y, (std::array<int, 6>{0, 99, 299, 339, 299, -6701}));
}

TEST(DumpPlot, MarksAndFlagsHaveTheirBandsAndTheSpikeComesOnlyWithTheFlag) {
    DumpSamples s;
    s.value[2] = 150;
    s.flag[2] = true;
    s.mark[4] = true;
    std::array<int, 6> offsets{}, last_y{};
    std::array<bool, 6> flags{};
    const DumpSegment mark{4, 2, 70, 1, 74}, flag{2, 2, 55, 1, 59}, spike{2, 1, 149, 2, 49};
    const auto first = Segments(PlotDumpColumn(s, 1, 300, offsets, last_y, flags));
    // Segments come channel by channel, each trace followed by that channel's extras, which puts
    // channel 2's flag and spike at 3 and 4 and channel 4's mark at 7.
    ASSERT_EQ(first.size(), 9u);  // the position, five traces, the mark, the flag and the spike
    EXPECT_EQ(first[3], flag);
    EXPECT_EQ(first[4], spike);
    EXPECT_EQ(first[7], mark);
    EXPECT_TRUE(flags[2]);

    const auto held = Segments(PlotDumpColumn(s, 1, 300, offsets, last_y, flags));
    EXPECT_EQ(held.size(), 8u) << "no spike while the flag stays on";

    s.flag[2] = false;
    EXPECT_EQ(Segments(PlotDumpColumn(s, 1, 300, offsets, last_y, flags)).size(), 7u);
    EXPECT_FALSE(flags[2]);
    s.flag[2] = true;
    EXPECT_EQ(Segments(PlotDumpColumn(s, 1, 300, offsets, last_y, flags)).size(), 9u);
}

// The sweep restarts at column 1, not 0, and does so too when the plot has become narrower than
// the current column, as with 150 of 100.
TEST(DumpPlot, TheSweepStartsAgainBeforeTheLastColumn) {
    struct Case {
        int x, width, next;
    } cases[] = {{0, 400, 1},   {1, 400, 2},   {398, 400, 399},
                 {399, 400, 1}, {150, 100, 1}, {0, 1, 1}};
    for (const auto& c : cases)
        EXPECT_EQ(NextDumpColumn(c.x, c.width), c.next) << c.x << " " << c.width;
}

}  // namespace
}  // namespace vig
