// From tubes to groups: dead and empty tubes, sleep counted in minutes whatever the readings'
// interval, and the group results of generated days against the truth they were made from.
#include "plot_groups.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <map>

#include "plot/plot_days.h"
#include "plot/plot_fixture.h"
#include "plot_stats.h"

namespace vig::plot {
namespace {

using plottest::At;

// Readings of tube 1 every `minutes` minutes from `first` (the reading stamped `first` covers
// the interval before it) up to `last`: `count(k)` crossings and `flagged(k)` for the k-th.
std::string TubeFile(std::int64_t first, std::int64_t last, int minutes,
                     const std::function<int(std::int64_t begin)>& count,
                     const std::function<bool(std::int64_t begin)>& flagged = {}) {
    std::string text;
    int index = 0;
    for (std::int64_t t = first; t <= last; t += minutes * 60) {
        const std::int64_t begin = t - minutes * 60;
        const bool gap = flagged && flagged(begin);
        text += plottest::CountsLine(++index, t, gap ? 51 : 1, 1,
                                     plottest::Tube1(gap ? 0 : count(begin)));
    }
    return text;
}

// A tube is dead from its last crossing when 24 hours or more of whole readings follow it to the
// end of its window; empty without a crossing; anything else is kept.
TEST(PlotFate, DeadAndEmptyCases) {
    const std::int64_t from = At(2026, 3, 2, 8), to = At(2026, 3, 7, 8);
    const auto busy = [](std::int64_t t) { return t / 60 % 10 == 0 ? 2 : 0; };
    struct Case {
        const char* name;
        std::function<int(std::int64_t)> count;
        std::function<bool(std::int64_t)> flagged;
        TubeStatus status;
        std::string reason;
    };
    const Case cases[] = {
        {"dies on day 3",
         [&](std::int64_t t) { return t < At(2026, 3, 4, 12) ? busy(t) : 0; },
         {},
         TubeStatus::kDead,
         "no crossing from 2026-03-04 11:51 to the end (2 d 20 h): dead"},
        {"alive but moves once a day",
         [](std::int64_t t) { return t % kDay == 12 * 3600 ? 1 : 0; },
         {},
         TubeStatus::kKept,
         ""},
        {"empty from the start",
         [](std::int64_t) { return 0; },
         {},
         TubeStatus::kEmpty,
         "no crossing from 2026-03-02 08:00 to 2026-03-07 08:00 (5 d): empty"},
        {"a 3-hour flagged gap in a live animal", busy,
         [](std::int64_t t) { return t >= At(2026, 3, 3, 10) && t < At(2026, 3, 3, 13); },
         TubeStatus::kKept, ""},
        {"the monitor silent for its last 30 hours: not known dead", busy,
         [](std::int64_t t) { return t >= At(2026, 3, 6, 2); }, TubeStatus::kKept, ""},
        {"dies in the last 2 hours",
         [&](std::int64_t t) { return t < At(2026, 3, 7, 6) ? busy(t) : 0; },
         {},
         TubeStatus::kKept,
         ""},
        {"quiet for exactly 24 hours at the end",
         [](std::int64_t t) { return t == At(2026, 3, 6, 7, 59) ? 1 : 0; },
         {},
         TubeStatus::kDead,
         "no crossing from 2026-03-06 08:00 to the end (1 d): dead"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The file runs from before the window to after it: the window alone is judged.
        const MonitorData d = ParseMonitorText(
            TubeFile(At(2026, 3, 2, 0, 1), At(2026, 3, 8), 1, c.count, c.flagged), "Monitor1.txt");
        const TubeFate fate = JudgeTube(d, 0, from, to, kDeadAfterHours * 3600);
        EXPECT_EQ(fate.status, c.status) << fate.reason;
        EXPECT_EQ(fate.reason, c.reason);
        if (c.status == TubeStatus::kKept) {
            EXPECT_EQ(fate.alive_until, to);
        }
    }
    // A shorter --dead-after finds the once-a-day mover dead.
    const MonitorData once =
        ParseMonitorText(TubeFile(At(2026, 3, 2, 0, 1), At(2026, 3, 8), 1,
                                  [](std::int64_t t) { return t % kDay == 12 * 3600 ? 1 : 0; }),
                         "m");
    EXPECT_EQ(JudgeTube(once, 0, from, to, 12 * 3600).status, TubeStatus::kDead);
}

// The same night read every 1, 2, 3 and 5 minutes: the lights go off at 20:00 and the animal is
// up for 30 minutes, asleep 30, up 30, asleep 60, up 30, still for one reading, up 30, still for
// two readings, then up until morning; every waking reading holds a crossing a minute. Sleep is
// measured in minutes: one still reading is sleep only when it lasts 5 minutes, two when they
// last 6 or more; the latency is 30 minutes and the crossings one per waking minute whatever the
// interval.
TEST(PlotSleep, MinutesNotReadingsAtEveryInterval) {
    for (const int k : {1, 2, 3, 5}) {
        SCOPED_TRACE(k);
        const std::int64_t off = At(2026, 3, 2, 20);
        struct Span {
            int minutes;
            bool quiet;
        };
        const std::vector<Span> night = {{30, false}, {30, true}, {30, false}, {60, true},
                                         {30, false}, {k, true},  {30, false}, {2 * k, true}};
        const auto quiet_at = [&](std::int64_t begin) {
            if (begin < off) return false;
            std::int64_t at = off;
            for (const Span& s : night) {
                if (begin < at + s.minutes * 60) return s.quiet;
                at += s.minutes * 60;
            }
            return false;
        };
        const MonitorData d =
            ParseMonitorText(TubeFile(At(2026, 3, 2, 6) + k * 60, At(2026, 3, 3, 10), k,
                                      [&](std::int64_t b) { return quiet_at(b) ? 0 : k; }),
                             "m");
        ASSERT_EQ(d.interval, k * 60);
        const double sleep = 30 + 60 + (k >= 5 ? k : 0) + (2 * k >= 5 ? 2 * k : 0);
        const int bouts = 2 + (k >= 5) + (2 * k >= 5);
        const Lights lights{8 * 3600, 20 * 3600};
        const AnimalDays a = MeasureAnimal(d, 0, At(2026, 3, 2, 8), At(2026, 3, 3, 8), lights);
        ASSERT_EQ(a.days.size(), 1u);
        const Measures& m = a.days[0];
        EXPECT_DOUBLE_EQ(m.window_minutes, 1440);
        EXPECT_DOUBLE_EQ(m.sleep, sleep);
        EXPECT_DOUBLE_EQ(m.sleep_dark, sleep);
        EXPECT_DOUBLE_EQ(m.sleep_light, 0);
        EXPECT_DOUBLE_EQ(m.bouts, bouts);
        EXPECT_DOUBLE_EQ(*m.mean_bout, sleep / bouts);
        EXPECT_DOUBLE_EQ(*m.longest_bout, 60);
        ASSERT_TRUE(m.latency);
        EXPECT_DOUBLE_EQ(*m.latency, 30);
        // Still readings too short for sleep are waking minutes without a crossing.
        const double still = (k < 5 ? k : 0) + (2 * k < 5 ? 2 * k : 0);
        EXPECT_DOUBLE_EQ(*m.activity, (1440 - sleep - still) / (1440 - sleep));
        EXPECT_DOUBLE_EQ(m.unread, 0);
        // The whole day is the all-days row.
        EXPECT_DOUBLE_EQ(a.all.sleep, sleep);
        // The summary's sleep agrees over the same window.
        MonitorData window = d;
        KeepWindow(window, At(2026, 3, 2, 8), At(2026, 3, 3, 8));
        const Sleep s = SleepOf(window, 0, lights);
        EXPECT_DOUBLE_EQ(s.minutes, sleep);
        EXPECT_EQ(s.bouts, bouts);
        EXPECT_DOUBLE_EQ(s.dark_minutes, sleep);
    }
}

// Days begin at lights-on; the latency is from lights-off to the first bout that begins after
// it; a flagged hour is unread and ends a bout.
TEST(PlotSleep, DaysFromLightsOnLatencyAndUnreadMinutes) {
    // Asleep 02:00-04:00 each night, and 21:15-21:45 on the first evening; flagged 02:30-03:30 on
    // the second night.
    const auto quiet = [](std::int64_t b) {
        const std::int64_t s = b % kDay;
        return (s >= 2 * 3600 && s < 4 * 3600) ||
               (b >= At(2026, 3, 2, 21, 15) && b < At(2026, 3, 2, 21, 45));
    };
    const auto flagged = [](std::int64_t b) {
        return b >= At(2026, 3, 4, 2, 30) && b < At(2026, 3, 4, 3, 30);
    };
    const MonitorData d =
        ParseMonitorText(TubeFile(
                             At(2026, 3, 2, 0, 1), At(2026, 3, 5), 1,
                             [&](std::int64_t b) { return quiet(b) ? 0 : 1; }, flagged),
                         "m");
    const AnimalDays a =
        MeasureAnimal(d, 0, At(2026, 3, 2, 8), At(2026, 3, 4, 20), Lights{8 * 3600, 20 * 3600});
    EXPECT_EQ(a.first_day_start, At(2026, 3, 2, 8));
    ASSERT_EQ(a.days.size(), 3u);
    EXPECT_DOUBLE_EQ(a.days[0].sleep, 30 + 120);
    EXPECT_DOUBLE_EQ(*a.days[0].latency, 75);
    EXPECT_DOUBLE_EQ(a.days[1].sleep, 30 + 30);  // 02:00-02:30 and 03:30-04:00
    EXPECT_DOUBLE_EQ(a.days[1].unread, 60);
    EXPECT_DOUBLE_EQ(*a.days[1].latency, 6 * 60);  // 20:00 to 02:00
    EXPECT_DOUBLE_EQ(a.days[2].window_minutes, 12 * 60);
    EXPECT_FALSE(a.days[2].latency);  // its lights-off is past the window
    // All days: the two whole ones.
    EXPECT_DOUBLE_EQ(a.all.sleep, (150 + 60) / 2.0);
    EXPECT_DOUBLE_EQ(*a.all.latency, (75 + 360) / 2.0);
    EXPECT_DOUBLE_EQ(*a.all.longest_bout, 120);
    // A window typed ten years too early starts at the first reading (00:00 on 2 March, whose
    // day began at lights-on the day before), not at a day of 2016.
    const AnimalDays wide =
        MeasureAnimal(d, 0, At(2016, 3, 2, 8), At(2026, 3, 4, 20), Lights{8 * 3600, 20 * 3600});
    EXPECT_EQ(wide.first_day_start, At(2026, 3, 1, 8));
    EXPECT_EQ(wide.days.size(), 4u);
    EXPECT_DOUBLE_EQ(wide.days[1].sleep, a.days[0].sleep);
}

// Generated days of two groups against the truth they were made from.
TEST(PlotGroups, GeneratedDaysAgainstTheirTruth) {
    const plottest::DaysSet set = plottest::MakeDays(plottest::TypicalSet());
    std::vector<MonitorData> data;
    for (std::size_t i = 0; i < set.files.size(); ++i) {
        data.push_back(ParseMonitorText(set.files[i], set.names[i]));
    }
    Sheet sheet = ParseSheet(set.sheet, "Experiment.csv");
    ASSERT_TRUE(sheet.errors.empty()) << sheet.errors.front();
    CheckSheetMonitors(sheet, {1, 2});
    ASSERT_TRUE(sheet.errors.empty());
    const Analysis a =
        Analyse(sheet, {&data[0], &data[1]}, kDeadAfterHours * 3600, std::nullopt, std::nullopt);
    ASSERT_EQ(a.groups.size(), 2u);
    EXPECT_EQ(a.groups[0].label, "ctrl;none;F;5;08:00-20:00");
    EXPECT_EQ(a.group_columns,
              (std::vector<std::string>{"genotype", "treatment", "sex", "age_days", "lights"}));
    ASSERT_EQ(a.animals.size(), 32u);
    const std::vector<std::string> left_out = {
        "Monitor1 tube 5 (ctrl): no crossing from 2026-03-04 00:10 to the end (3 d 7 h): dead, "
        "left out",
        "Monitor2 tube 12 (short): no crossing from 2026-03-04 15:00 to the end (2 d 17 h): "
        "dead, left out",
        "Monitor2 tube 16 (short): no crossing from 2026-03-02 08:00 to 2026-03-07 08:00 (5 d): "
        "empty, left out"};
    EXPECT_EQ(a.left_out, left_out);
    // Every fate as the truth has it, the tubes of the monitor with the flagged gap kept.
    for (std::size_t i = 0; i < a.animals.size(); ++i) {
        const auto& truth = set.truth.animals[i];
        const Animal& animal = a.animals[i];
        ASSERT_EQ(animal.tube, truth.tube);
        EXPECT_EQ(animal.fate.status, truth.dead    ? TubeStatus::kDead
                                      : truth.empty ? TubeStatus::kEmpty
                                                    : TubeStatus::kKept)
            << "monitor " << truth.monitor << " tube " << truth.tube;
        if (animal.fate.status != TubeStatus::kKept) continue;
        ASSERT_EQ(animal.days.days.size(), 5u);
        // Each day of an animal within 2% of its truth, but the day of the flagged gap, whose
        // three hours are unread (at most 180 minutes less, and a bout cut at its edges).
        for (std::size_t d = 0; d < 5; ++d) {
            const double want = truth.sleep[d];
            const double got = animal.days.days[d].sleep;
            const bool gap = truth.monitor == 2 && d == 1;
            EXPECT_LE(got, want + 1e-9);
            EXPECT_GE(got, gap ? want - 190 : want * 0.98 - 5)
                << "monitor " << truth.monitor << " tube " << truth.tube << " day " << d + 1;
            if (gap) {
                EXPECT_DOUBLE_EQ(animal.days.days[d].unread, 180);
            }
        }
    }
    // The group means within 3% of the truth; the groups apart by far more than that.
    for (int g = 0; g < 2; ++g) {
        const std::vector<double> v = GroupValues(a, g, 0);
        EXPECT_EQ(v.size(), g == 0 ? 15u : 14u);
        EXPECT_NEAR(Mean(v), set.truth.MeanSleep(g == 0), 0.03 * set.truth.MeanSleep(g == 0));
    }
    EXPECT_GT(set.truth.MeanSleep(true), 1.3 * set.truth.MeanSleep(false));
}

// Splits a CSV line written by CsvLine (quoted fields may hold commas and doubled quotes).
std::vector<std::string> Split(const std::string& line) {
    std::vector<std::string> out(1);
    bool quoted = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (quoted) {
            if (c == '"' && i + 1 < line.size() && line[i + 1] == '"') {
                out.back() += '"';
                ++i;
            } else if (c == '"') {
                quoted = false;
            } else {
                out.back() += c;
            }
        } else if (c == '"') {
            quoted = true;
        } else if (c == ',') {
            out.emplace_back();
        } else {
            out.back() += c;
        }
    }
    return out;
}

std::vector<std::vector<std::string>> Rows(const std::string& table) {
    std::vector<std::vector<std::string>> rows;
    std::size_t at = 0;
    while (at < table.size()) {
        const std::size_t nl = table.find('\n', at);
        rows.push_back(Split(table.substr(at, nl - at)));
        at = nl + 1;
    }
    return rows;
}

// The tables of the generated days with one tube excluded by the lab, and the metadata of the R
// scripts written to a file and read back.
TEST(PlotTables, AnimalsGroupsAndMetadataReadBack) {
    plottest::DaysSet set = plottest::MakeDays(plottest::TypicalSet());
    const std::string row = "typical,1,1-8,";
    const std::size_t at = set.sheet.find(row);
    ASSERT_NE(at, std::string::npos);
    const std::size_t end = set.sheet.find('\n', at);
    const std::string rest = set.sheet.substr(at + row.size(), end - at - row.size());
    // "ctrl,none,F,5,START,END,08:00-20:00,," : the exclude column is the next to last.
    const std::string excluded = rest.substr(0, rest.size() - 2) + ",\"escaped, day 1\",";
    set.sheet.replace(
        at, end - at,
        "typical,1,1-2," + rest + "\ntypical,1,3," + excluded + "\ntypical,1,4-8," + rest);
    std::vector<MonitorData> data;
    for (std::size_t i = 0; i < set.files.size(); ++i) {
        data.push_back(ParseMonitorText(set.files[i], "lab/" + set.names[i]));
    }
    const Sheet sheet = ParseSheet(set.sheet, "Experiment.csv");
    ASSERT_TRUE(sheet.errors.empty()) << sheet.errors.front();
    const Analysis a =
        Analyse(sheet, {&data[0], &data[1]}, kDeadAfterHours * 3600, std::nullopt, std::nullopt);
    ASSERT_EQ(a.groups.size(), 2u);  // the split rows are one group
    ASSERT_EQ(a.left_out.size(), 4u);
    EXPECT_EQ(a.left_out[0],
              "Monitor1 tube 3 (ctrl): excluded on line 3 of the sheet: escaped, day 1, left out");

    const auto animals = Rows(AnimalsTable(a));
    ASSERT_FALSE(animals.empty());
    const std::vector<std::string>& head = animals[0];
    ASSERT_EQ(head.size(), 12u + 5 + kMeasureNames.size());
    EXPECT_EQ(head[12], "tube");
    EXPECT_EQ(head[17], "sleep_min");
    // Kept animals: five days and all days; the dead up to their death (monitor 1 tube 5 on day
    // 2, monitor 2 tube 12 on day 3); empty and excluded ones: one row.
    EXPECT_EQ(animals.size(), 1 + 28 * 6 + 3 + 4 + 2u);
    int dead_rows = 0;
    for (std::size_t i = 1; i < animals.size(); ++i) {
        ASSERT_EQ(animals[i].size(), head.size()) << i;
        if (animals[i][13] == "dead") ++dead_rows;
        if (animals[i][13] == "excluded") {
            EXPECT_EQ(animals[i][14], "excluded on line 3 of the sheet: escaped, day 1");
            EXPECT_EQ(animals[i][17], "");
        }
    }
    EXPECT_EQ(dead_rows, 3 + 4);
    // Monitor 1 tube 1, day 1: its truth.
    EXPECT_EQ(animals[1][12], "1");
    EXPECT_EQ(animals[1][15], "1");
    EXPECT_EQ(animals[1][16], "2026-03-02 08:00");
    EXPECT_NEAR(std::stod(animals[1][17]), set.truth.animals[0].sleep[0], 5);

    const auto groups = Rows(GroupsTable(a));
    ASSERT_EQ(groups.size(), 1 + 2 * 6u);
    EXPECT_EQ(groups[0][5], "day");
    EXPECT_EQ(groups[6][0], "ctrl");
    EXPECT_EQ(groups[6][5], "all");
    EXPECT_EQ(groups[6][6], "14");  // kept: 16 less the dead and the excluded
    EXPECT_EQ(groups[6][7], "2");
    EXPECT_EQ(groups[12][6], "14");  // short: 16 less the dead and the empty
    EXPECT_NEAR(std::stod(groups[6][8]), Mean(GroupValues(a, 0, 0)), 0.01);
    EXPECT_NEAR(std::stod(groups[6][9]), *Sem(GroupValues(a, 0, 0)), 0.01);

    const std::string path = ::testing::TempDir() + "plot_metadata.csv";
    ASSERT_TRUE(plottest::WriteFile(path, MetadataTable(a)));
    std::ifstream in(path);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto meta = Rows(text);
    ASSERT_EQ(meta.size(), 1 + 31u);  // every tube but the excluded one
    EXPECT_EQ(meta[0], (std::vector<std::string>{
                           "file", "start_datetime", "stop_datetime", "region_id", "experiment",
                           "monitor", "tubes", "genotype", "treatment", "sex", "age_days", "start",
                           "end", "lights", "exclude", "notes", "status"}));
    std::map<std::string, std::string> status;
    for (std::size_t i = 1; i < meta.size(); ++i) {
        ASSERT_EQ(meta[i].size(), meta[0].size());
        EXPECT_EQ(meta[i][0], "Monitor" + meta[i][5] + ".txt");
        EXPECT_EQ(meta[i][1], "2026-03-02 08:00:00");
        EXPECT_EQ(meta[i][2], "2026-03-07 08:00:00");
        status[meta[i][5] + "/" + meta[i][3]] = meta[i][16];
    }
    EXPECT_EQ(status.count("1/3"), 0u);
    EXPECT_EQ(status["1/5"], "dead");
    EXPECT_EQ(status["2/12"], "dead");
    EXPECT_EQ(status["2/16"], "empty");
    EXPECT_EQ(status["2/1"], "kept");
}

}  // namespace
}  // namespace vig::plot
