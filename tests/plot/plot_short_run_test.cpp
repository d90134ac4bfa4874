// A run shorter than a day: drawn zoomed to the span it covers, told in words that fit it, and
// summed up without figures per day scaled up from minutes; pictures with too little data to
// show say so; a folder given for a file says which files to give.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "plot/plot_fixture.h"

namespace vig::plot {
namespace {

using plottest::At;
using plottest::CountsLine;
using plottest::Tube1;

// `n` readings `step` seconds apart, the first stamped `first`, numbered from 1; status 1 unless
// `status` is given; a stop reading (status 2) `stop_after` seconds after the last when not 0.
std::string Readings(std::int64_t first, int n, int step, int status = 1, int stop_after = 0) {
    std::string text;
    for (int i = 0; i < n; ++i) text += CountsLine(i + 1, first + i * step, status, 1, Tube1(3));
    if (stop_after > 0) {
        text += CountsLine(n + 1, first + (n - 1) * step + stop_after, 2, 1, Tube1(1));
    }
    return text;
}

TEST(PlotShortRun, ARunShorterThanADayIsZoomedToItsSpanWithTicksInMinutes) {
    struct Case {
        const char* name;
        std::string text;
        int bin_seconds;
        bool zoomed;
        std::int64_t from, to;
        int tick;
    };
    const std::int64_t t = At(2026, 3, 2, 14, 3);
    const Case cases[] = {
        {"3 minutes of 10 s readings", Readings(t, 18, 10), 0, true, t - 10, t + 170, 60},
        {"the stop reading ends the last bin", Readings(t, 18, 10, 1, 5), 0, true, t - 10, t + 180,
         60},
        {"one reading, its interval unknown", Readings(t, 1, 60), 0, true, t - 60, t, 60},
        {"30-minute bins over 3 minutes", Readings(t, 18, 10), 1800, true, At(2026, 3, 2, 14, 0),
         At(2026, 3, 2, 14, 30), 300},
        {"across midnight", Readings(At(2026, 3, 2, 23, 51), 30, 60), 0, true,
         At(2026, 3, 2, 23, 50), At(2026, 3, 3, 0, 20), 300},
        {"23 hours", Readings(At(2026, 3, 2, 0, 1), 23 * 60, 60), 0, true, At(2026, 3, 2),
         At(2026, 3, 2, 23), 7200},
        {"a whole day", Readings(At(2026, 3, 2, 0, 1), 1440, 60), 0, false, 0, 0, 0},
        {"a week", Readings(At(2026, 3, 2, 0, 1), 7 * 1440, 60), 0, false, 0, 0, 0},
        {"two readings two days apart",
         CountsLine(5, At(2026, 3, 2, 10), 1, 1, Tube1(1)) +
             CountsLine(9, At(2026, 3, 4, 10), 1, 1, Tube1(1)),
         0, false, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const MonitorData d = ParseMonitorText(c.text, "m");
        const Binned b = Bin(d, c.bin_seconds);
        const TimeAxis axis = ActogramAxis(d, b);
        EXPECT_EQ(axis.zoomed, c.zoomed);
        if (!c.zoomed) continue;
        EXPECT_EQ(axis.from, c.from);
        EXPECT_EQ(axis.to, c.to);
        EXPECT_EQ(axis.tick, c.tick);
        EXPECT_EQ(axis.tick % 60, 0);
        EXPECT_LE((axis.to - axis.from) / axis.tick, kMostTicks);
        // Every reading's interval lies on the row.
        for (const Reading& r : d.readings) {
            EXPECT_GE(IntervalStart(r, b.interval), axis.from);
            EXPECT_LE(r.time, axis.to);
        }
    }
    const MonitorData none = ParseMonitorText("", "m");
    EXPECT_FALSE(ActogramAxis(none, Bin(none, 0)).zoomed);
}

TEST(PlotShortRun, PicturesWithTooLittleDataSaySo) {
    struct Case {
        const char* name;
        std::string text;
        bool actogram_short, profile_short;
        const char* profile_says;
    };
    const std::int64_t t = At(2026, 3, 2, 14, 3);
    const Case cases[] = {
        {"one reading: partial", Readings(t, 1, 60), true, true, "no bin of 30 min"},
        {"every reading flagged", Readings(t, 10, 60, 51), true, true, "no bin of 30 min"},
        {"3 minutes", Readings(t, 18, 10), false, true, "no bin of 30 min"},
        {"one day", Readings(At(2026, 3, 2, 0, 1), 1440, 60), false, true, "one day only"},
        {"two days", Readings(At(2026, 3, 2, 0, 1), 2 * 1440, 60), false, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const MonitorData d = ParseMonitorText(c.text, "m");
        EXPECT_EQ(!ActogramShortfall(Bin(d, 0)).empty(), c.actogram_short);
        const std::string profile = ProfileShortfall(Bin(d, 30 * 60));
        EXPECT_EQ(!profile.empty(), c.profile_short) << profile;
        EXPECT_NE(profile.find(c.profile_says), std::string::npos) << profile;
    }
}

TEST(PlotShortRun, ReadingsAndSpansInWords) {
    const std::pair<std::pair<std::size_t, int>, const char*> readings[] = {
        {{1, 0}, "1 reading"},
        {{1, 60}, "1 reading"},
        {{2, 0}, "2 readings"},
        {{18, 10}, "18 readings every 10 s"},
        {{10080, 60}, "10080 readings every 60 s"},
    };
    for (const auto& [in, text] : readings) {
        EXPECT_EQ(ReadingsText(in.first, in.second), text);
    }
    const std::pair<std::int64_t, const char*> spans[] = {
        {40, "40 s"},
        {60, "1 min"},
        {185, "3 min 5 s"},
        {3600, "1 h"},
        {5 * 3600 + 20 * 60, "5 h 20 min"},
        {2 * kDay, "2 d"},
        {2 * kDay + 3 * 3600 + 59, "2 d 3 h"},
    };
    for (const auto& [seconds, text] : spans) EXPECT_EQ(SpanText(seconds), text);
}

// A run of a quarter of a day, tube 1 still throughout but for a crossing in the first reading
// (which covers part of its minute, and a tube that never crosses is told empty): the per-day
// columns are empty below a day (no quarter-day scaled up four times), bouts and their length
// are still told.
TEST(PlotShortRun, TheSummaryOfLessThanADayHasNoPerDayFigures) {
    struct Case {
        int minutes;
        const char* line;
    };
    const Case cases[] = {
        {360, "1,1,2026-03-02 00:01,2026-03-02 06:00,0.250,1,,360,0,1,,,,1,359.0,,kept,"},
        {1439, "1,1,2026-03-02 00:01,2026-03-02 23:59,0.999,1,,1439,0,1,,,,1,1438.0,,kept,"},
        {1440,
         "1,1,2026-03-02 00:01,2026-03-03 00:00,1.000,1,1.0,1440,0,1,1439.0,1439.0,0.0,1,"
         "1439.0,,kept,"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.minutes);
        std::string text;
        for (int i = 1; i <= c.minutes; ++i) {
            text += CountsLine(i, At(2026, 3, 2, 0, 0) + i * 60, 1, 1, Tube1(i == 1 ? 1 : 0));
        }
        const MonitorData d = ParseMonitorText(text, "m");
        const auto rows = Summarise(d, *ParseTubes("1"), Lights{0, 0});
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(SummaryLine(rows[0]), c.line);
    }
}

TEST(PlotShortRun, AFolderGivenForAFileIsToldOnceWithTheFilesToGive) {
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("vig_plot_folder_" + std::to_string(::getpid()));
    const std::string data = (dir / "VIGSystem4 Data").string();
    std::filesystem::create_directories(data);
    for (const std::string& given : {data, data + "/"}) {
        SCOPED_TRACE(given);
        const MonitorData d = ReadMonitorFile(given);
        EXPECT_FALSE(d.opened);
        EXPECT_TRUE(d.readings.empty());
        EXPECT_EQ(d.messages, std::vector<std::string>{given +
                                                       ": is a folder: give the Monitor files, "
                                                       "such as " +
                                                       data + "/Monitor*.txt"});
    }
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace vig::plot
