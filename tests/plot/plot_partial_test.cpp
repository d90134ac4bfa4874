// Readings that cover only part of an interval (the first of a run, the first after the reading
// numbers jump, one written at a stop) are gaps, like flagged ones; a stop reading's stamp, off
// the grid of intervals, moves neither the bins nor the interval.
#include <gtest/gtest.h>

#include <numeric>
#include <vector>

#include "plot/plot_fixture.h"

namespace vig::plot {
namespace {

using plottest::At;
using plottest::CountsLine;
using plottest::Tube1;

constexpr int kStop = 2;  // field 4 of the reading written at a normal stop

TEST(PlotPartial, WholeOnlyAfterTheReadingNumberedJustBefore) {
    struct Row {
        int index;
        int status;
        bool whole;
        bool twice = false;  // written twice in a row (a network file system)
    };
    struct Case {
        const char* name;
        std::vector<Row> rows;
    };
    const Case cases[] = {
        {"a run's first reading", {{1, 1, false}, {2, 1, true}, {3, 1, true}}},
        {"a file that begins part-way through a run", {{5, 1, false}, {6, 1, true}}},
        {"a monitor joining mid-run",
         {{1, 1, false}, {2, 1, true}, {3, 1, true}, {37, 1, false}, {38, 1, true}}},
        {"a stop reading, then a new run",
         {{1, 1, false}, {2, 1, true}, {3, kStop, false}, {1, 1, false}, {2, 1, true}}},
        {"a stop before the first interval ended",
         {{1, kStop, false}, {1, 1, false}, {2, 1, true}}},
        {"readings dropped", {{1, 1, false}, {2, 1, true}, {9, 1, false}, {10, 1, true}}},
        {"flagged statuses",
         {{1, 1, false},
          {2, 51, false},
          {3, 1, true},
          {4, 50, false},
          {5, 0, false},
          {6, 1, true}}},
        {"a reading written twice", {{1, 1, false}, {2, 1, true, true}, {3, 1, true}}},
        {"a number going back", {{7, 1, false}, {8, 1, true}, {8, 1, false}, {9, 1, true}}},
        {"numbers at the top of their range",
         {{2147483646, 1, false}, {2147483647, 1, true}, {5, 1, false}}},
    };
    const std::int64_t start = At(2026, 3, 2, 10);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string text;
        for (std::size_t k = 0; k < c.rows.size(); ++k) {
            const Row& row = c.rows[k];
            // A stop reading is stamped at the stop second, between two lines of the grid.
            const std::int64_t t =
                start + static_cast<std::int64_t>(k) * 60 - (row.status == kStop ? 43 : 0);
            const std::string line = CountsLine(row.index, t, row.status, 1, Tube1(0));
            text += row.twice ? line + line : line;
        }
        const MonitorData d = ParseMonitorText(text, "m");
        ASSERT_EQ(d.readings.size(), c.rows.size());
        for (std::size_t k = 0; k < c.rows.size(); ++k) {
            EXPECT_EQ(d.readings[k].Flagged(), !c.rows[k].whole) << "line " << k + 1;
        }
    }
}

// A minute's readings. Run A: readings 1 to 5 stamped 10:01 to 10:05 with one crossing each,
// then the stop at 10:05:17 with 7. Run B, started at 10:05:40: reading 1 at 10:06 (3 crossings,
// covering 20 s of the same minute as the stop reading), 2 at 10:07, reading 3 (10:08) dropped,
// 4 at 10:09.
std::string StopAndRestart() {
    std::string text;
    for (int i = 1; i <= 5; ++i) text += CountsLine(i, At(2026, 3, 2, 10, i), 1, 1, Tube1(1));
    text += CountsLine(6, At(2026, 3, 2, 10, 5, 17), kStop, 1, Tube1(7));
    text += CountsLine(1, At(2026, 3, 2, 10, 6), 1, 1, Tube1(3));
    text += CountsLine(2, At(2026, 3, 2, 10, 7), 1, 1, Tube1(1));
    text += CountsLine(4, At(2026, 3, 2, 10, 9), 1, 1, Tube1(1));
    return text;
}

TEST(PlotPartial, AStopReadingGoesToTheIntervalItCoversAndIsAGap) {
    const MonitorData d = ParseMonitorText(StopAndRestart(), "m");
    ASSERT_EQ(d.readings.size(), 9u);
    EXPECT_EQ(d.interval, 60);
    const Binned b = Bin(d, 0);
    ASSERT_EQ(b.bin, 60);
    const auto minute = [](int m) { return 10 * 60 + m; };  // the bin of 10:mm
    const struct {
        int at;
        BinState state;
        std::int64_t sum;
        int readings;
    } bins[] = {
        {minute(0), BinState::kFlagged, 1, 1},  // run A's first reading
        {minute(3), BinState::kOk, 1, 1},
        {minute(4), BinState::kOk, 1, 1},        // reading 5, whole: the stop is not in it
        {minute(5), BinState::kFlagged, 10, 2},  // the stop reading and run B's first
        {minute(6), BinState::kOk, 1, 1},
        {minute(7), BinState::kMissing, 0, 0},  // the dropped reading
        {minute(8), BinState::kFlagged, 1, 1},  // the first kept after it
    };
    for (const auto& e : bins) {
        SCOPED_TRACE(e.at);
        EXPECT_EQ(b.StateAt(0, e.at), e.state);
        EXPECT_EQ(b.At(0, 0, e.at), e.sum);
        EXPECT_EQ(b.readings[e.at], e.readings);
    }
    EXPECT_EQ(std::accumulate(b.sums[0].begin(), b.sums[0].end(), std::int64_t{0}), 17);
    EXPECT_EQ(std::count(b.state.begin(), b.state.end(), BinState::kOk), 5);

    // Nine minutes, 10:00 to 10:09, and nine readings; but two of them share the minute from
    // 10:05, and the one from 10:07 has none.
    const auto rows = Summarise(d, *ParseTubes("1"), std::nullopt);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].readings, 9);
    EXPECT_EQ(rows[0].missing, 1);
    EXPECT_EQ(rows[0].flagged, 4);
    EXPECT_DOUBLE_EQ(rows[0].days * kDay, 9 * 60);
    EXPECT_EQ(rows[0].crossings, 17);
}

TEST(PlotPartial, StopReadingsDoNotSetTheInterval) {
    // Three short runs of 5-minute readings, each stopped 80 s into its third interval: as many
    // 80 s steps as whole ones, and the steps from a stop to the next run's first reading.
    std::string text;
    for (int run = 0; run < 3; ++run) {
        const std::int64_t start = At(2026, 3, 2, 10 + run);
        text += CountsLine(1, start + 300, 1, 1, Tube1(0));
        text += CountsLine(2, start + 600, 1, 1, Tube1(0));
        text += CountsLine(3, start + 680, kStop, 1, Tube1(0));
    }
    const MonitorData d = ParseMonitorText(text, "m");
    EXPECT_EQ(d.interval, 300);
    const Binned b = Bin(d, 0);
    EXPECT_EQ(b.bin, 300);
    // Each stop reading in the interval from 10:10 (11:10, 12:10), as a gap.
    for (int run = 0; run < 3; ++run) {
        EXPECT_EQ(b.StateAt(0, (10 + run) * 12 + 2), BinState::kFlagged) << run;
        EXPECT_EQ(b.StateAt(0, (10 + run) * 12 + 1), BinState::kOk) << run;
    }
}

TEST(PlotPartial, AQuietFirstReadingIsNeitherSleepNorInTheProfile) {
    // Started at 10:04:55: reading 1 at 10:05 covers 5 quiet seconds, then four quiet minutes,
    // then an active hour.
    std::string text;
    for (int i = 1; i <= 65; ++i) {
        text += CountsLine(i, At(2026, 3, 2, 10, 4 + i), 1, 1, Tube1(i <= 5 ? 0 : 2));
    }
    const MonitorData d = ParseMonitorText(text, "m");
    ASSERT_EQ(d.interval, 60);
    const auto rows = Summarise(d, *ParseTubes("1"), std::nullopt);
    ASSERT_EQ(rows.size(), 1u);
    ASSERT_TRUE(rows[0].has_sleep);
    EXPECT_EQ(rows[0].flagged, 1);
    EXPECT_DOUBLE_EQ(rows[0].sleep.minutes, 0);
    EXPECT_EQ(rows[0].sleep.bouts, 0);

    const Binned b = Bin(d, 0);
    const Profile p = DailyProfile(b, 0, *ParseTubes("1"));
    EXPECT_EQ(b.StateAt(0, 10 * 60 + 4), BinState::kFlagged);
    EXPECT_EQ(p.n[10 * 60 + 4], 0);  // the 5 seconds are not a quiet minute
    EXPECT_EQ(p.n[10 * 60 + 5], 1);
    EXPECT_DOUBLE_EQ(p.mean[10 * 60 + 5], 0);
    EXPECT_DOUBLE_EQ(p.mean[10 * 60 + 10], 2);
}

}  // namespace
}  // namespace vig::plot
