// vigsystem4-plot without Qt: reading lines and files, bins, double-plotting, profile, sleep and
// the summary.
#include <gtest/gtest.h>

#include <filesystem>
#include <numeric>
#include <random>

#include "plot/plot_fixture.h"
#include "recording/time_text.h"

namespace vig::plot {
namespace {

using plottest::At;
using plottest::CountsLine;
using plottest::Tube1;

// The program's own time text and this reader agree, both ways.
TEST(PlotStamp, ReadsWhatTheProgramWrites) {
    for (const std::int64_t s :
         {std::int64_t{0}, At(2010, 3, 5, 7, 4, 9), At(2024, 2, 29, 23, 59, 59),
          At(2026, 12, 31, 0, 0, 0), At(2060, 1, 1, 12, 30, 0)}) {
        const std::string text = Seconds2String(static_cast<int>(s));  // "d M yy,t,"
        const std::size_t comma = text.find(',');
        const std::string date = text.substr(0, comma);
        const std::string time = text.substr(comma + 1, 8);
        EXPECT_EQ(ParseStamp(date, time), s) << text;
        EXPECT_EQ(StampText(s)[0], date);
        EXPECT_EQ(StampText(s)[1], time);
    }
}

TEST(PlotStamp, RefusesWhatIsNotAStamp) {
    const std::pair<const char*, const char*> bad[] = {
        {"31 Feb 10", "07:04:09"}, {"5 Mar 2010", "07:04:09"}, {"5 mar 10", "07:04:09"},
        {"5 Mar 10", "24:00:00"},  {"5 Mar 10", "7:04:09"},    {"", ""},
        {"05Mar 10", "07:04:09"},  {"5 Mar 10", "07:60:00"},   {"123 Mar 10", "07:04:09"}};
    for (const auto& [date, time] : bad)
        EXPECT_FALSE(ParseStamp(date, time)) << date << " " << time;
}

// Each kind of line: read, passed over, or refused with what is wrong.
TEST(PlotLine, ReadsCountsPerMonitorAndTellsWhatIsWrong) {
    const std::string good = CountsLine(7, At(2026, 3, 2, 8, 1), 51, 3, Tube1(12));
    const std::string body = good.substr(0, good.size() - 2);
    struct Case {
        std::string line;
        std::string expect;  // "" read, "other" passed over, else part of the message
    };
    const auto with_field = [&](int k, const std::string& value) {
        std::string s = body;
        std::size_t a = 0;
        for (int i = 1; i < k; ++i) a = s.find('\t', a) + 1;
        const std::size_t b = s.find('\t', a);
        return s.substr(0, a) + value + (b == std::string::npos ? "" : s.substr(b));
    };
    const std::string other = plottest::OtherLines(7, At(2026, 3, 2, 8, 1), 1, 3);
    const Case cases[] = {
        {body, ""},
        {other.substr(0, other.find('\r')), "other"},  // counts of tube 1
        {with_field(8, "Mv"), "other"},
        {with_field(8, "Pn"), "other"},
        {with_field(8, "Xx"), "unknown kind \"Xx\""},
        {body.substr(0, body.rfind('\t')), "41 fields"},
        {body + "\t0", "more than 42 fields"},
        {"", "empty line"},
        {with_field(12, "abc"), "field 12 (tube 2)"},
        {with_field(11, "-4"), "field 11 (tube 1)"},
        {with_field(4, ""), "field 4 (status)"},
        {with_field(6, "0"), "field 6 (monitor)"},
        {with_field(7, "17"), "field 7 (tube)"},
        {with_field(2, "5 Mar"), "date and time"},
    };
    for (const Case& c : cases) {
        Reading r;
        int monitor = 0;
        const std::string got = ParseLine(c.line, r, monitor);
        if (c.expect.empty()) {
            EXPECT_EQ(got, "");
            EXPECT_EQ(r.index, 7);
            EXPECT_EQ(r.status, 51);
            EXPECT_TRUE(r.Flagged());
            EXPECT_EQ(monitor, 3);
            EXPECT_EQ(r.counts[0], 12);
            EXPECT_EQ(r.time, At(2026, 3, 2, 8, 1));
        } else {
            EXPECT_NE(got.find(c.expect), std::string::npos) << got << " for " << c.expect;
        }
    }
}

// A small fixture: a reading a minute around midnight with a flagged reading and two missing,
// in 10-minute bins.
struct SmallFixture {
    std::string text;
    std::vector<std::pair<std::int64_t, int>> readings;  // time, count of tube 1
    std::int64_t flagged_time = 0;
    std::uint64_t other_lines = 0;
    SmallFixture() {
        const std::int64_t start = At(2026, 3, 2, 23, 31);
        int index = 0;
        for (std::int64_t t = start; t <= At(2026, 3, 4, 0, 30); t += 60) {
            ++index;
            if (t == At(2026, 3, 3, 12, 5) || t == At(2026, 3, 3, 12, 6)) continue;  // missing
            const int count = index % 7;
            const int status = t == At(2026, 3, 3, 6, 0) ? 50 : 1;
            if (status != 1) flagged_time = t;
            std::array<int, 16> c{};
            c[0] = count;
            c[15] = 2 * count;
            text += CountsLine(index, t, status, 5, c);
            if (index % 20 == 0) {
                text += plottest::OtherLines(index, t, status, 5);
                other_lines += 50;
            }
            readings.emplace_back(t, count);
        }
    }
};

TEST(PlotBins, EveryCrossingLandsInExactlyOneBinAndFlaggedReadingsAreGaps) {
    const SmallFixture f;
    const MonitorData d = ParseMonitorText(f.text, "Monitor5.txt");
    EXPECT_TRUE(d.messages.empty()) << d.messages.front();
    ASSERT_EQ(d.readings.size(), f.readings.size());
    EXPECT_EQ(d.monitor, 5);
    EXPECT_EQ(d.interval, 60);
    EXPECT_EQ(d.other_kinds, f.other_lines);

    const Binned b = Bin(d, 600);
    EXPECT_EQ(b.bin, 600);
    EXPECT_EQ(b.bins_per_day, 144);
    EXPECT_EQ(b.first_day, *ParseIsoDay("2026-03-02"));
    EXPECT_EQ(b.days, 3);  // the last reading at 00:30 covers 00:29 to 00:30 of the 4th

    // Where each crossing belongs, worked out here from the stamps: the bin in which the
    // minute the reading covers began.
    std::vector<std::int64_t> expected(static_cast<std::size_t>(b.days) * 144, 0);
    std::int64_t total = 0;
    for (const auto& [t, count] : f.readings) {
        const std::int64_t began = t - 60;
        expected[static_cast<std::size_t>((began - b.first_day * kDay) / 600)] += count;
        total += count;
    }
    EXPECT_EQ(std::accumulate(b.sums[0].begin(), b.sums[0].end(), std::int64_t{0}), total);
    EXPECT_EQ(std::accumulate(b.sums[15].begin(), b.sums[15].end(), std::int64_t{0}), 2 * total);
    EXPECT_EQ(b.sums[0], expected);

    // The reading stamped 00:00 covers 23:59 to 00:00: the last bin of the day before.
    const auto index_of = [&](std::int64_t began) {
        return static_cast<std::size_t>((began - b.first_day * kDay) / 600);
    };
    EXPECT_EQ(b.state[index_of(At(2026, 3, 2, 23, 50))], BinState::kOk);
    // The flagged reading's bin is a gap, though it holds its crossings.
    const std::size_t flagged = index_of(f.flagged_time - 60);
    EXPECT_EQ(b.state[flagged], BinState::kFlagged);
    EXPECT_EQ(b.StateAt(1, 35), BinState::kFlagged);  // 05:50 to 06:00
    // The first reading covers part of its minute only: a gap too.
    EXPECT_EQ(b.StateAt(0, 141), BinState::kFlagged);  // 23:30 to 23:40
    // Before the first reading and after the last: no reading. Two missing minutes do not
    // empty a bin that has other readings, but the reading after them, its number jumping, is
    // taken for partial.
    EXPECT_EQ(b.StateAt(0, 0), BinState::kMissing);
    EXPECT_EQ(b.StateAt(2, 3), BinState::kMissing);
    EXPECT_EQ(b.state[index_of(At(2026, 3, 3, 12, 0))], BinState::kFlagged);
    EXPECT_EQ(b.readings[index_of(At(2026, 3, 3, 12, 0))], 8);
    EXPECT_EQ(b.state[index_of(At(2026, 3, 3, 11, 50))], BinState::kOk);
    EXPECT_EQ(b.state[index_of(At(2026, 3, 3, 12, 10))], BinState::kOk);
    // Nothing else is flagged.
    EXPECT_EQ(std::count(b.state.begin(), b.state.end(), BinState::kFlagged), 3);
}

TEST(PlotBins, DoublePlotRepeatsTheNextDayBesideEachDay) {
    std::string text;
    const std::int64_t start = At(2026, 3, 2);
    for (int i = 1; i <= 4 * 24; ++i) {  // hourly readings, four days, tube 1 counts the hour
        text += CountsLine(i, start + i * 3600, 1, 1, Tube1(i));
    }
    const Binned b = Bin(ParseMonitorText(text, "Monitor1.txt"), 0);
    ASSERT_EQ(b.days, 4);
    ASSERT_EQ(b.bin, 3600);
    for (int row = 0; row < b.days; ++row) {
        const auto days = DoublePlotRow(b, row);
        EXPECT_EQ(days[0], row);
        EXPECT_EQ(days[1], row + 1 < b.days ? row + 1 : -1);
        if (row + 1 < b.days) {
            const auto next = DoublePlotRow(b, row + 1);
            EXPECT_EQ(days[1], next[0]);
            for (int bin = 0; bin < 24; ++bin) {
                EXPECT_EQ(b.At(0, days[1], bin), row + 1 < b.days ? (row + 1) * 24 + bin + 1 : 0);
            }
        }
    }
    EXPECT_EQ(DoublePlotRow(b, 4), (std::array<int, 2>{-1, -1}));
}

TEST(PlotBins, BinsAreWidenedToTheReadingAndDivideADay) {
    std::string text;
    for (int i = 1; i <= 10; ++i) text += CountsLine(i, At(2026, 3, 2) + i * 300, 1, 1, Tube1(1));
    const MonitorData d = ParseMonitorText(text, "m");
    EXPECT_EQ(Bin(d, 60).bin, 300);  // shorter than the reading: one reading a bin
    EXPECT_EQ(Bin(d, 0).bin, 300);
    EXPECT_EQ(Bin(d, 7 * 60).bin, 400);  // cut down to divide a day
    EXPECT_EQ(Bin(d, 30 * 60).bin, 1800);
}

TEST(PlotBins, AFarOffStampDoesNotTakeAllMemory) {
    // A clock that read 2001 for one reading, then the right time: the picture keeps the latest
    // days, at most 2^20 bins.
    std::string text = CountsLine(1, At(2001, 1, 1, 0, 1), 1, 1, Tube1(9));
    for (int i = 2; i <= 100; ++i) text += CountsLine(i, At(2026, 3, 2) + i * 60, 1, 1, Tube1(1));
    const Binned b = Bin(ParseMonitorText(text, "m"), 0);
    EXPECT_EQ(b.bin, 60);
    EXPECT_LE(static_cast<std::int64_t>(b.days) * b.bins_per_day, 1 << 20);
    EXPECT_EQ(b.first_day + b.days - 1, *ParseIsoDay("2026-03-02"));
    EXPECT_EQ(std::accumulate(b.sums[0].begin(), b.sums[0].end(), std::int64_t{0}), 99);
}

// Sleep by the 5-minute rule on 1-minute readings of tube 1 from 23:50: each case gives the
// minutes from 23:51 on as the count of tube 1, "F" for a flagged reading without crossings and
// "-" for a missing reading.
TEST(PlotSleep, FiveMinuteRuleOnKnownBouts) {
    struct Case {
        const char* name;
        std::string minutes;  // digits: crossings; F flagged; - missing
        double sleep, light, dark;
        int bouts;
        std::int64_t start;  // the first reading covers start to start + 1 min
    };
    const std::int64_t night = At(2026, 3, 2, 23, 50);
    const std::int64_t dawn = At(2026, 3, 3, 7, 50);
    const Case cases[] = {
        {"exactly 5 minutes", "1000001", 5, 0, 5, 1, night},
        {"4 minutes", "100001", 0, 0, 0, 0, night},
        {"across midnight",
         "1"
         "000000000000"
         "1",
         12, 0, 12, 1, night},
        {"cut by a flagged reading", "1000F0001", 0, 0, 0, 0, night},
        {"flagged between two bouts", "100000F0000001", 11, 0, 11, 2, night},
        {"a missing reading ends a run", "1000-0001", 0, 0, 0, 0, night},
        // The first reading covers only part of its minute.
        {"not from the first reading", "00000", 0, 0, 0, 0, night},
        {"from the second reading", "000000", 5, 0, 5, 1, night},
        {"at lights on",
         "1"
         "000000000000"
         "1",
         12, 3, 9, 1, dawn},
        {"two bouts", "000000100000011", 11, 0, 11, 2, night},
    };
    const Lights lights{8 * 3600, 20 * 3600};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string text;
        int index = 0;
        for (char m : c.minutes) {
            ++index;
            if (m == '-') continue;
            const std::int64_t t = c.start + index * 60;
            text += CountsLine(index, t, m == 'F' ? 51 : 1, 1, Tube1(m == 'F' ? 0 : m - '0'));
        }
        MonitorData d = ParseMonitorText(text, "m");
        d.interval = 60;  // a case too short to tell its step by itself
        const Sleep s = SleepOf(d, 0, lights);
        EXPECT_DOUBLE_EQ(s.minutes, c.sleep);
        EXPECT_DOUBLE_EQ(s.light_minutes, c.light);
        EXPECT_DOUBLE_EQ(s.dark_minutes, c.dark);
        EXPECT_EQ(s.bouts, c.bouts);
        // Tube 2 never crosses a beam: asleep wherever readings are complete and consecutive.
        EXPECT_GE(SleepOf(d, 1, lights).minutes, s.minutes);
    }
}

TEST(PlotSleep, NoSleepColumnsForReadingsLongerThanFiveMinutes) {
    std::string text;
    for (int i = 1; i <= 20; ++i) text += CountsLine(i, At(2026, 3, 2) + i * 600, 1, 1, Tube1(0));
    const MonitorData d = ParseMonitorText(text, "m");
    const auto rows = Summarise(d, *ParseTubes("1"), std::nullopt);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_FALSE(rows[0].has_sleep);
    // The five sleep columns (11 to 15) are empty; the status columns follow the time line.
    const std::string line = SummaryLine(rows[0]);
    std::size_t at = 0;
    for (int comma = 0; comma < 10; ++comma) at = line.find(',', at) + 1;
    EXPECT_EQ(line.substr(at, 5), ",,,,,");
}

TEST(PlotSummary, ColumnsOfATube) {
    std::string text;
    const std::int64_t start = At(2026, 3, 2, 0, 0);
    int index = 0;
    // Two days of 1-minute readings: tube 3 makes 2 crossings a minute by day and sleeps from
    // 22:00 to 06:00; reading 100 is flagged and readings 200 and 201 are missing.
    for (int i = 1; i <= 2 * 1440; ++i) {
        ++index;
        if (i == 200 || i == 201) continue;
        const std::int64_t t = start + i * 60;
        const int minute_of_day = static_cast<int>((t - 60 - start) / 60 % 1440);
        std::array<int, 16> c{};
        c[2] = minute_of_day >= 6 * 60 && minute_of_day < 22 * 60 ? 2 : 0;
        text += CountsLine(index, t, i == 100 ? 51 : 1, 4, c);
    }
    const MonitorData d = ParseMonitorText(text, "Monitor4.txt");
    const auto rows = Summarise(d, *ParseTubes("3"), Lights{8 * 3600, 20 * 3600});
    ASSERT_EQ(rows.size(), 1u);
    const SummaryRow& r = rows[0];
    EXPECT_EQ(r.monitor, 4);
    EXPECT_EQ(r.tube, 3);
    EXPECT_DOUBLE_EQ(r.days, 2.0);
    EXPECT_EQ(r.readings, 2 * 1440 - 2);
    EXPECT_EQ(r.missing, 2);
    // Reading 1 and reading 202 (the first after the missing ones) cover part of an interval.
    EXPECT_EQ(r.flagged, 3);
    EXPECT_EQ(r.crossings, 2 * 16 * 60 * 2);
    ASSERT_TRUE(r.has_sleep);
    // Nights: 00:00-06:00 of day 1 (360 min, less the first reading's minute, cut by the flagged
    // reading at 01:39-01:40, the missing 03:19-03:21 and the partial 03:21-03:22), 22:00-06:00
    // (480), 22:00-24:00 (120).
    EXPECT_EQ(r.sleep.bouts, 5);
    EXPECT_DOUBLE_EQ(r.sleep.minutes, 360 - 1 - 1 - 2 - 1 + 480 + 120);
    EXPECT_DOUBLE_EQ(r.sleep.light_minutes, 0);
    EXPECT_DOUBLE_EQ(r.sleep.dark_minutes, r.sleep.minutes);
    const std::string line = SummaryLine(r);
    const std::string header = SummaryHeader();
    EXPECT_EQ(std::count(line.begin(), line.end(), ','),
              std::count(header.begin(), header.end(), ','));
    EXPECT_EQ(line,
              "4,3,2026-03-02 00:01,2026-03-04 00:00,2.000,3840,1920.0,2878,2,3,477.5,0.0,"
              "477.5,5,191.0,,kept,");
}

// Bad input: nothing crashes, every problem is told with the file and the line, and what can be
// read is read.
TEST(PlotRead, BadInputIsToldAndSkipped) {
    const std::string a = CountsLine(1, At(2026, 3, 2, 0, 1), 1, 2, Tube1(3));
    const std::string b = CountsLine(2, At(2026, 3, 2, 0, 2), 1, 2, Tube1(4));
    std::string binary(200000, '\0');
    std::mt19937 rng(5);
    for (char& c : binary) c = static_cast<char>(rng() % 256);
    std::string long_line(100000, 'x');
    struct Case {
        const char* name;
        std::string bytes;
        std::size_t readings;
        std::vector<std::string> messages;  // parts of the messages, in order
    };
    std::string unknown = a;
    unknown.replace(unknown.find("\tCt\t"), 4, "\tZz\t");
    const Case cases[] = {
        {"empty", "", 0, {"f: empty file"}},
        {"binary", binary, 0, {"f:"}},
        {"truncated last line", a + b.substr(0, 50), 1, {"f:2: the last line has no line end"}},
        {"unknown kinds", a + unknown + b, 2, {"f:2: unknown kind \"Zz\"; line skipped"}},
        {"only unknown kinds", unknown, 0, {"f:1: unknown kind", "no per-monitor counts"}},
        {"a line without its end", a + long_line + "\r\n" + b, 2, {"f:2: longer than"}},
        {"LF only", a.substr(0, a.size() - 2) + "\n" + b, 2, {}},
        {"twice the same reading", a + a + b, 2, {"1 readings stand twice"}},
        {"another monitor",
         a + CountsLine(2, At(2026, 3, 2, 0, 2), 1, 9, Tube1(1)),
         1,
         {"f:2: monitor 9 in a file of monitor 2"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const MonitorData d = ParseMonitorText(c.bytes, "f");
        EXPECT_EQ(d.readings.size(), c.readings);
        ASSERT_GE(d.messages.size(), c.messages.size());
        if (c.messages.empty()) {
            EXPECT_TRUE(d.messages.empty());
        }
        for (std::size_t i = 0; i < c.messages.size(); ++i) {
            EXPECT_NE(d.messages[i].find(c.messages[i]), std::string::npos) << d.messages[i];
        }
        EXPECT_LE(d.messages.size(), 14u);  // the first ten, then counted
    }
}

TEST(PlotRead, FileReadsAsItsBytesAndAMissingFileIsTold) {
    // Read in pieces of 4 KiB, so that lines straddle the pieces; ending part-way through a line.
    std::string text = plottest::RhythmFile(6, At(2026, 3, 2), 2);
    text += CountsLine(99, At(2026, 4, 1), 1, 6, Tube1(1)).substr(0, 30);
    const std::string path = (std::filesystem::temp_directory_path() /
                              ("plot_read_" + std::to_string(::getpid()) + ".txt"))
                                 .string();
    ASSERT_TRUE(plottest::WriteFile(path, text));
    const MonitorData file = ReadMonitorFile(path, 4096);
    const MonitorData memory = ParseMonitorText(text, path);
    std::filesystem::remove(path);
    ASSERT_GT(text.size(), 50u * 4096);
    EXPECT_TRUE(file.opened);
    EXPECT_EQ(file.readings.size(), 2u * 1440);
    ASSERT_EQ(file.readings.size(), memory.readings.size());
    for (std::size_t i = 0; i < file.readings.size(); ++i) {
        ASSERT_EQ(file.readings[i].counts, memory.readings[i].counts) << i;
        ASSERT_EQ(file.readings[i].time, memory.readings[i].time) << i;
    }
    EXPECT_EQ(file.messages, memory.messages);
    ASSERT_EQ(file.messages.size(), 1u);
    EXPECT_NE(file.messages[0].find(":2881: the last line has no line end"), std::string::npos)
        << file.messages[0];

    const MonitorData missing = ReadMonitorFile(path + ".none");
    EXPECT_FALSE(missing.opened);
    ASSERT_EQ(missing.messages.size(), 1u);
    EXPECT_NE(missing.messages[0].find("cannot open: No such file"), std::string::npos);
}

TEST(PlotRhythm, DayBinsHoldMoreThanNightBins) {
    const MonitorData d = ParseMonitorText(plottest::RhythmFile(1, At(2026, 3, 2), 3), "m");
    const Binned b = Bin(d, 3600);
    ASSERT_EQ(b.days, 3);
    for (int t = 0; t < kTubes; ++t) {
        std::int64_t day = 0, night = 0;
        for (int d7 = 0; d7 < b.days; ++d7) {
            for (int h = 0; h < 24; ++h) (h >= 8 && h < 20 ? day : night) += b.At(t, d7, h);
        }
        EXPECT_GT(day, 3 * night) << "tube " << t + 1;
    }
    const Profile p = DailyProfile(b, -1, *ParseTubes("1-16"));
    EXPECT_GT(p.mean[12], 4 * p.mean[2]);
    EXPECT_EQ(p.n[12], 3);
    EXPECT_GT(p.sd[12], 0);
}

TEST(PlotOptions, TubesLightsDatesAndKeepDays) {
    const auto tubes = ParseTubes("1,5-8,16");
    ASSERT_TRUE(tubes);
    std::array<bool, 17> want{};
    for (int t : {1, 5, 6, 7, 8, 16}) want[t] = true;
    EXPECT_EQ(*tubes, want);
    for (const char* bad : {"", "0", "17", "8-5", "1,,2", "a", "1-"}) {
        EXPECT_FALSE(ParseTubes(bad)) << bad;
    }
    const auto lights = ParseLights("20:00-08:00");
    ASSERT_TRUE(lights);
    EXPECT_TRUE(lights->IsLight(23 * 3600));
    EXPECT_FALSE(lights->IsLight(12 * 3600));
    for (const char* bad : {"8-20", "08:00", "08:61-20:00", "25:00-01:00"}) {
        EXPECT_FALSE(ParseLights(bad)) << bad;
    }
    EXPECT_FALSE(ParseIsoDay("2026-02-30"));
    EXPECT_EQ(*ParseIsoDay("2000-01-02"), 1);

    MonitorData d = ParseMonitorText(plottest::RhythmFile(1, At(2026, 3, 2), 3), "m");
    KeepDays(d, ParseIsoDay("2026-03-03"), ParseIsoDay("2026-03-04"));
    ASSERT_EQ(d.readings.size(), 2u * 1440);
    EXPECT_EQ(d.readings.front().time, At(2026, 3, 3, 0, 1));
    EXPECT_EQ(d.readings.back().time, At(2026, 3, 5, 0, 0));
}

}  // namespace
}  // namespace vig::plot
