#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/rules.h"
#include "support/fake_platform.h"

namespace vig {
namespace {

using fake::At;
using fake::ModelRig;
using fake::Rig;

// The data folder exists already, so that no "New data folder" hides the schedule's banner.
void AddDataFolder(fake::FakeMachine& rig) {
    rig.files.folders.insert("/prog/VIGSystem4 Data");
}

// Runs ticks until the clock has shown `seconds` and the tick of that second has run.
template <class AnyRig>
void TickUntil(AnyRig& rig, std::int64_t seconds) {
    while (rig.clock.seconds < seconds || rig.Model().Time().Second() < seconds) rig.Tick();
}

TEST(ReadingSchedule, FirstTickPlacesTheGridAndTheFirstReadingFallsOnIt) {
    Rig rig;
    AddDataFolder(rig);
    rig.clock.seconds = At(2010, 3, 5, 10, 17, 5);
    rig.Tick();
    MainWindow& w = *rig.w;
    EXPECT_EQ(w.Model().Schedule().IntervalUnderWay(), At(2010, 3, 5, 10, 0, 0));
    EXPECT_EQ(w.Model().LatestReading().index, 0);
    EXPECT_EQ(w.Model().Countdown(), 12 * 60 + 55);
    EXPECT_EQ(rig.controls.label("Time2GoNumber").text, "13");
    EXPECT_EQ(rig.controls.label("Time2GoUnit").text, "minutes");

    rig.PassTo(At(2010, 3, 5, 10, 29, 59));
    rig.Tick();
    EXPECT_EQ(w.Model().LatestReading().index, 0);
    EXPECT_EQ(w.Model().Countdown(), 1);

    TickUntil(rig, At(2010, 3, 5, 10, 30, 0));
    EXPECT_EQ(w.Model().LatestReading().index, 1);
    EXPECT_EQ(w.Model().LatestReading().seconds, At(2010, 3, 5, 10, 30, 0));
    EXPECT_EQ(w.Model().Schedule().IntervalUnderWay(), At(2010, 3, 5, 10, 30, 0));
    EXPECT_EQ(w.Model().Messages().Next(), "");
    EXPECT_EQ(w.Model().Table().At(0, cells::kReadingsSkipped), 0);
    EXPECT_EQ(w.Model().LatestReading().date, "5 Mar 10");
    EXPECT_EQ(w.Model().LatestReading().time, "10:30:00");
    EXPECT_EQ(rig.controls.label("Time2GoLabel").text, "Saving Data ...");
    // One monitor in the range: its reading is written in the same tick.
    EXPECT_EQ(w.Model().SavingMonitor(), 0);
    EXPECT_EQ(rig.files.lines("VIGSystem4 Data/Monitor1.txt").size(), 1u);

    // The next new second counts down again.
    TickUntil(rig, At(2010, 3, 5, 10, 30, 1));
    EXPECT_EQ(w.Model().Countdown(), 1799);
    EXPECT_EQ(rig.controls.label("Time2GoLabel").text, "Next Reading in:");
    EXPECT_EQ(rig.controls.label("Time2GoNumber").text, "30");
}

// Every interval the operator can choose, ticked at 40 ms from part-way through an interval to
// past the next day's first boundary, across an ordinary midnight, the end of a leap year's
// February and a year's end: exactly one reading on every boundary of the interval's grid, taken
// in the boundary's own second, stamped with it (date and time, in the window and in the file),
// none between and none late or skipped.
TEST(ReadingSchedule, OneReadingOnEveryBoundaryOfEveryIntervalAcrossMidnight) {
    const struct {
        const char* name;
        std::int64_t midnight;
        const char* day_before;
        const char* day_after;
    } days[] = {
        {"midnight", At(2010, 3, 6, 0, 0, 0), "5 Mar 10", "6 Mar 10"},
        {"leap day", At(2012, 2, 29, 0, 0, 0), "28 Feb 12", "29 Feb 12"},
        {"year end", At(2011, 1, 1, 0, 0, 0), "31 Dec 10", "1 Jan 11"},
    };
    for (const auto& day : days) {
        for (const int n : kReadingIntervals) {
            SCOPED_TRACE(std::string(day.name) + ", interval " + std::to_string(n));
            ModelRig rig;
            AddDataFolder(rig);
            Acquisition& model = rig.Model();
            model.EditSettings().UpdateInt = n;
            // The grid is laid at the first tick, half an interval before the boundary that
            // precedes midnight; the boundaries due are that one, midnight and the one after.
            rig.clock.seconds = day.midnight - n - std::max(n / 2, 1);
            const std::vector<std::int64_t> due = {day.midnight - n, day.midnight,
                                                   day.midnight + n};
            std::vector<std::int64_t> taken;
            int index = 0;
            // On to the last tick before the next boundary, so that a reading between would show.
            while (rig.clock.seconds * 1000 + rig.clock.WallMs() + 40 < (due.back() + n) * 1000) {
                rig.Tick();
                if (model.LatestReading().index == index) continue;
                ASSERT_EQ(model.LatestReading().index, index + 1) << "two readings in one tick";
                index = model.LatestReading().index;
                taken.push_back(model.LatestReading().seconds);
                EXPECT_EQ(model.LatestReading().seconds, rig.clock.seconds)
                    << "taken in another second";
                EXPECT_EQ(model.Messages().Next(), "")
                    << "reading at " << model.LatestReading().time;
            }
            EXPECT_EQ(taken, due);
            EXPECT_EQ(model.Table().At(0, cells::kReadingsSkipped), 0);

            // The stamps in the file, one line (counts per monitor) a reading.
            std::vector<std::string> stamps, expected;
            for (const std::string& line : rig.files.lines("VIGSystem4 Data/Monitor1.txt")) {
                const auto a = line.find('\t');
                const auto b = line.find('\t', a + 1);
                const auto c = line.find('\t', b + 1);
                stamps.push_back(line.substr(a + 1, c - a - 1));
            }
            for (const std::int64_t s : due) {
                const std::int64_t of_day = ((s - day.midnight) % 86400 + 86400) % 86400;
                char text[64];
                std::snprintf(text, sizeof text, "%s\t%02d:%02d:%02d",
                              s < day.midnight ? day.day_before : day.day_after,
                              static_cast<int>(of_day / 3600), static_cast<int>(of_day / 60 % 60),
                              static_cast<int>(of_day % 60));
                expected.push_back(text);
            }
            EXPECT_EQ(stamps, expected);
        }
    }
}

struct LateCase {
    const char* name;
    std::int64_t resume;  // first per-second step after 10:29:59
    const char* banner;
    int skipped;
};

TEST(ReadingSchedule, LateAndSkippedReadings) {
    const LateCase cases[] = {
        {"on time", At(2010, 3, 5, 10, 30, 0), "", 0},
        {"first tick delayed", At(2010, 3, 5, 10, 30, 1), "Late reading", 0},
        {"stall across an interval", At(2010, 3, 5, 11, 0, 2), "Skipped reading", 1},
        {"stall to the boundary", At(2010, 3, 5, 11, 0, 0), "Skipped reading", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ModelRig rig;
        AddDataFolder(rig);
        Acquisition& model = rig.Model();
        rig.clock.seconds = At(2010, 3, 5, 10, 17, 5);
        rig.Tick();
        rig.PassTo(At(2010, 3, 5, 10, 29, 59));
        rig.Tick();
        model.Passes().Of(1).reading_status = 1;
        model.Values().Live(1).counts[4][0] =
            77;                // everything since the last freeze goes into the one reading
        rig.PassTo(c.resume);  // the program held up until then
        rig.Tick();
        EXPECT_EQ(model.LatestReading().index, 1);
        EXPECT_EQ(model.LatestReading().seconds, c.resume);
        EXPECT_EQ(model.Messages().Next(), c.banner);
        EXPECT_EQ(model.Table().At(0, cells::kReadingsSkipped), c.skipped);
        EXPECT_EQ(model.Values().Frozen(1).counts[4][0], 77);
        EXPECT_EQ(model.Values().Live(1).counts[4][0], 0);
        // No second reading in the same interval.
        rig.Ticks(30);
        EXPECT_EQ(model.LatestReading().index, 1);
    }
}

// Clock changes as a lab meets them: the wall clock stepped by a time server or an operator,
// daylight saving, a flat battery, a shorter interval chosen mid-interval, a suspended machine.
struct ClockEvent {
    // kHold: the tick that begins the second comes `value` ms late (the machine busy).
    enum What { kStep, kDaylightSaving, kSuspend, kInterval, kHold } what;
    int at;  // seconds of running: the event comes with the tick that begins that second
    int value;
};

struct ClockCase {
    const char* name;
    std::int64_t start;  // wall clock at the first tick
    int dst;             // daylight saving in the wall clock at the start
    bool standard;       // "Time Stamps: Standard"
    int interval;
    std::vector<ClockEvent> events;
    int run;                            // seconds of running
    std::vector<std::string> readings;  // the time text of every reading, in order
    int skipped;
    std::vector<std::string> log;  // every clock and summer-time entry of the log, in order
};

std::vector<ClockCase> ClockCases() {
    using E = ClockEvent;
    return {
        {"step back 1 h",
         At(2010, 3, 5, 10, 0, 30),
         0,
         false,
         60,
         {{E::kStep, 110, -3600}},  // at 10:02:20
         300,
         {"10:01:00", "10:02:00", "09:03:00", "09:04:00", "09:05:00"},
         0,
         {"Clock set back 3600 s"}},
        {"step forward 1 h",
         At(2010, 3, 5, 10, 0, 30),
         0,
         false,
         60,
         {{E::kStep, 110, 3600}},
         300,
         {"10:01:00", "10:02:00", "11:03:00", "11:04:00", "11:05:00"},
         0,
         {"Clock set forward 3600 s"}},
        {"step back 30 s, forward again 10 s later",
         At(2010, 3, 5, 10, 0, 30),
         0,
         false,
         60,
         {{E::kStep, 110, -30}, {E::kStep, 120, 30}},
         240,
         {"10:01:00", "10:02:00", "10:03:00", "10:04:00"},
         0,
         {"Clock set back 30 s", "Clock set forward 30 s"}},
        {"autumn change, local time",
         At(2026, 10, 25, 1, 45, 0),
         3600,
         false,
         600,
         {{E::kDaylightSaving, 900, -3600}},  // at 02:00 BST the clock reads 01:00 GMT
         3600,
         // The reading of 02:00 BST falls on the first 01:00 GMT, then the hour repeats.
         {"01:50:00", "01:00:00", "01:10:00", "01:20:00", "01:30:00", "01:40:00"},
         0,
         {"Clock set back 3600 s", "Summer time ended after reading 1"}},
        {"spring change, local time",
         At(2026, 3, 29, 0, 45, 0),
         0,
         false,
         600,
         {{E::kDaylightSaving, 900, 3600}},  // at 01:00 GMT the clock reads 02:00 BST
         3600,
         {"00:50:00", "02:00:00", "02:10:00", "02:20:00", "02:30:00", "02:40:00"},
         0,
         {"Clock set forward 3600 s", "Summer time began after reading 1"}},
        {"spring change, local time, a tick held up just before",
         At(2026, 3, 29, 0, 45, 0),
         0,
         false,
         600,
         // Measured on the elapsed clock alone, this step comes out a second long.
         // The tick that begins 00:59:59 comes 0.6 s late, the one of the change on time.
         {{E::kHold, 899, 600}, {E::kDaylightSaving, 900, 3600}},
         3600,
         {"00:50:00", "02:00:00", "02:10:00", "02:20:00", "02:30:00", "02:40:00"},
         0,
         {"Clock set forward 3600 s", "Summer time began after reading 1"}},
        {"autumn change, standard time",
         At(2026, 10, 25, 1, 45, 0),
         3600,
         true,
         600,
         {{E::kDaylightSaving, 900, -3600}},
         3600,
         {"00:50:00", "01:00:00", "01:10:00", "01:20:00", "01:30:00", "01:40:00"},
         0,
         {"Summer time ended after reading 1"}},
        {"spring change, standard time",
         At(2026, 3, 29, 0, 45, 0),
         0,
         true,
         600,
         {{E::kDaylightSaving, 900, 3600}},
         3600,
         {"00:50:00", "01:00:00", "01:10:00", "01:20:00", "01:30:00", "01:40:00"},
         0,
         {"Summer time began after reading 1"}},
        {"clock in 1998",
         At(1998, 6, 1, 10, 0, 30),
         0,
         false,
         60,
         {},
         200,
         {"10:01:00", "10:02:00", "10:03:00"},
         0,
         {"Clock before 2000"}},
        {"interval shortened mid-interval",
         At(2010, 3, 5, 10, 17, 5),
         0,
         false,
         1800,
         {{E::kInterval, 205, 60}},  // at 10:20:30
         200 + 180,
         {"10:21:00", "10:22:00", "10:23:00"},
         0,
         {}},
        {"suspended for 2 h",
         At(2010, 3, 5, 10, 0, 30),
         0,
         false,
         600,
         {{E::kSuspend, 1200, 7200}},  // asleep from 10:20:30 to 12:20:30
         2400,
         {"10:10:00", "10:20:00", "12:20:30", "12:30:00", "12:40:00"},
         1,
         {}},
    };
}

TEST(ReadingSchedule, ClockChangesNeverStopSkipOrFalsifyReadings) {
    for (const ClockCase& c : ClockCases()) {
        SCOPED_TRACE(c.name);
        ModelRig rig;
        AddDataFolder(rig);
        Acquisition& model = rig.Model();
        model.EditSettings().UpdateInt = c.interval;
        model.EditSettings().TimeStampsStandard = c.standard;
        rig.clock.seconds = c.start;
        rig.clock.dst = c.dst;
        std::vector<std::string> readings;
        // The grid is laid at the first tick; the 25th tick of every second begins the next.
        std::int64_t previous_ms = rig.clock.elapsed_ms + 40;
        int step = 0;
        const auto apply = [&](int second) {
            for (const ClockEvent& e : c.events) {
                if (e.at != second) continue;
                if (e.what == ClockEvent::kStep) rig.clock.seconds += e.value;
                if (e.what == ClockEvent::kDaylightSaving) {
                    rig.clock.seconds += e.value;
                    rig.clock.dst += e.value;
                }
                if (e.what == ClockEvent::kSuspend) rig.clock.Advance(e.value * 1000LL);
                if (e.what == ClockEvent::kInterval) model.EditSettings().UpdateInt = e.value;
                if (e.what == ClockEvent::kHold) rig.clock.Advance(e.value);
                if (e.what != ClockEvent::kInterval && e.what != ClockEvent::kHold) {
                    step = std::max(step, std::abs(e.value));
                }
            }
        };
        int turned = 0;  // wall-clock seconds begun by a tick
        for (int second = 0; second < c.run; ++second) {
            for (int t = 0; t < 25; ++t) {
                // The change lands between two ticks, as it does in the real clock: the tick that
                // begins the second already reads the changed clock.
                if (rig.clock.WallMs() + 40 >= 1000) apply(++turned);
                const int index = model.LatestReading().index;
                rig.Tick();
                if (model.LatestReading().index == index) continue;
                readings.push_back(model.LatestReading().time);
                // Dwell and rest of the reading are the seconds that really passed since the
                // previous one, whatever the wall clock did meanwhile.
                const std::int64_t real_ms = rig.clock.elapsed_ms - previous_ms;
                previous_ms = rig.clock.elapsed_ms;
                EXPECT_LE(std::llabs(model.Values().Frozen(1).dwell[1][0] * 1000LL - real_ms), 1000)
                    << "reading " << model.LatestReading().time;
                EXPECT_EQ(model.Values().Frozen(1).dwell[1][0],
                          model.Values().Frozen(1).dwell[1][1]);
                // No interval is longer than the interval plus the step (or the suspension).
                EXPECT_LE(real_ms, (c.interval + step) * 1000LL + 1000)
                    << "reading " << model.LatestReading().time;
            }
        }
        EXPECT_EQ(readings, c.readings);
        EXPECT_EQ(model.Table().At(0, cells::kReadingsSkipped), c.skipped);
        std::vector<std::string> log;
        for (const std::string& line : rig.files.lines("VIGSystem4 Log.txt")) {
            auto at = line.find("Clock ");
            if (at == std::string::npos) at = line.find("Summer time ");
            if (at != std::string::npos) log.push_back(line.substr(at));
        }
        EXPECT_EQ(log, c.log);
    }
}

// A saving pass of 32 monitors at one a tick (1.28 s) does not fit in a 1 s interval: the pass
// writes several monitors a tick instead, and every second still gets its reading.
TEST(ReadingSchedule, ThirtyTwoMonitorsAtOneSecondKeepTheInterval) {
    ModelRig rig;
    AddDataFolder(rig);
    Acquisition& model = rig.Model();
    model.EditSettings().UpdateInt = 1;
    model.EditSettings().MonitorMin = 1;
    model.EditSettings().MonitorMax = 32;
    std::vector<std::int64_t> reading_times;
    std::vector<std::string> banners;
    std::vector<int> pass_ticks;  // ticks from the one that took a reading to the end of its pass
    int index = 0;
    int taken_at = -1;
    for (int i = 0; i < 25 * 9; ++i) {
        rig.Tick();
        if (model.LatestReading().index != index) {
            index = model.LatestReading().index;
            reading_times.push_back(model.LatestReading().seconds);
            banners.push_back(model.Messages().Next());
            taken_at = i;
        }
        if (taken_at >= 0 && model.SavingMonitor() == 0) {
            pass_ticks.push_back(i - taken_at + 1);
            taken_at = -1;
        }
    }
    ASSERT_GE(reading_times.size(), 8u);
    for (std::size_t i = 1; i < reading_times.size(); ++i) {
        EXPECT_EQ(reading_times[i] - reading_times[i - 1], 1);
        EXPECT_EQ(banners[i], "");
    }
    EXPECT_EQ(model.Table().At(0, cells::kReadingsSkipped), 0);
    for (int ticks : pass_ticks) EXPECT_LE(ticks, 12);
    EXPECT_EQ(rig.files.lines("VIGSystem4 Data/Monitor32.txt").size(), pass_ticks.size());
    EXPECT_EQ(rig.files.lines("VIGSystem4 Data/Monitor1.txt").size(), reading_times.size());
}

// A disk so slow that a pass of one monitor a tick cannot keep up still loses no interval: a
// reading that falls due while the pass is under way finishes it first.
TEST(ReadingSchedule, PassUnderWayIsFinishedWhenTheNextReadingFallsDue) {
    ModelRig rig;
    AddDataFolder(rig);
    Acquisition& model = rig.Model();
    model.EditSettings().UpdateInt = 2;
    model.EditSettings().MonitorMin = 1;
    model.EditSettings().MonitorMax = 32;
    while (model.LatestReading().index == 0 || model.SavingMonitor() > 0) rig.Tick();
    ASSERT_EQ(model.LatestReading().index, 1);
    const int first = model.LatestReading().seconds;
    // The program is held up: the pass stands half done when the next boundary comes.
    model.BeginSavingPass();
    model.SetSavingMonitor(17);
    rig.PassTo(first + 2);
    rig.Tick();
    EXPECT_EQ(model.LatestReading().index, 2);
    EXPECT_EQ(model.LatestReading().seconds, first + 2);
    EXPECT_EQ(model.Table().At(0, cells::kReadingsSkipped), 0);
    // Monitors 17..32 were written for the first reading before the second was frozen.
    EXPECT_EQ(rig.files.lines("VIGSystem4 Data/Monitor32.txt").size(), 2u);
}

// Monitor 1's readings as "number time status count", one a line of its file (a line that is
// not 42 fields long shows whole, so the comparison fails on it).
std::vector<std::string> ReadingsOfMonitor1(fake::FakeMachine& rig) {
    std::vector<std::string> readings;
    for (const auto& line : rig.files.lines("VIGSystem4 Data/Monitor1.txt")) {
        std::vector<std::string> f;
        for (std::size_t pos = 0, tab = 0; tab != std::string::npos; pos = tab + 1) {
            tab = line.find('\t', pos);
            f.push_back(line.substr(pos, tab - pos));
        }
        readings.push_back(f.size() == 42 ? f[0] + " " + f[2] + " " + f[3] + " " + f[10] : line);
    }
    return readings;
}

// A normal stop keeps what came in since the last reading: one more reading, stamped with the
// stop's second and marked 2, so that readers of whole intervals pass it over. A stop on or
// after a boundary closes that interval as a whole reading instead.
TEST(ReadingSchedule, StopWritesThePartIntervalOnce) {
    const struct {
        const char* name;
        std::int64_t stop;  // the wall clock at the stop (the last tick ran at 07:04:40)
        int status;         // of monitor 1 over the part interval
        std::vector<std::string> readings;  // "number time status count"
    } cases[] = {
        {"mid-interval", At(2010, 3, 5, 7, 4, 40), 1, {"1 07:04:40 2 7"}},
        {"a missed pass stays flagged", At(2010, 3, 5, 7, 4, 40), 51, {"1 07:04:40 51 7"}},
        {"no pass ended since", At(2010, 3, 5, 7, 4, 40), 0, {"1 07:04:40 0 7"}},
        {"on a boundary no tick saw", At(2010, 3, 5, 7, 5, 0), 1, {"1 07:05:00 1 7"}},
        {"past a boundary", At(2010, 3, 5, 7, 5, 3), 1, {"1 07:05:03 1 7"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig;
        AddDataFolder(rig);
        MainWindow& w = *rig.w;
        w.Model().EditSettings().UpdateInt = 60;
        rig.clock.seconds = At(2010, 3, 5, 7, 4, 0);
        TickUntil(rig, At(2010, 3, 5, 7, 4, 40));
        w.Model().Values().Live(1).counts[1][0] = 7;
        w.Model().Passes().Of(1).reading_status = c.status;
        rig.PassTo(c.stop);
        w.Event_Close();
        EXPECT_EQ(ReadingsOfMonitor1(rig), c.readings);
    }
}

// A stop in the very second of a reading keeps what came in after it, stamped with the next
// second (where that part ends), so that the file never holds one stamp twice.
TEST(ReadingSchedule, StopInTheSecondOfAReadingKeepsItStampedWithTheNextSecond) {
    Rig rig;
    AddDataFolder(rig);
    MainWindow& w = *rig.w;
    w.Model().EditSettings().UpdateInt = 60;
    rig.clock.seconds = At(2010, 3, 5, 7, 4, 50);
    TickUntil(rig, At(2010, 3, 5, 7, 5, 0));
    ASSERT_EQ(w.Model().LatestReading().index, 1);
    rig.Ticks(12);  // half a second on, the same second still
    ASSERT_EQ(rig.clock.seconds, At(2010, 3, 5, 7, 5, 0));
    w.Model().Values().Live(1).counts[1][0] = 9;
    w.Model().Passes().Of(1).reading_status = 1;
    w.Event_Close();
    EXPECT_EQ(w.Model().LatestReading().index, 2);
    const std::vector<std::string> readings = ReadingsOfMonitor1(rig);
    ASSERT_EQ(readings.size(), 2u);
    EXPECT_EQ(readings[0].substr(0, 11), "1 07:05:00 ");
    EXPECT_EQ(readings[1], "2 07:05:01 2 9");
}

// The countdown as the operator sees it, second by second after a reading.
std::string Shown(Rig& rig) {
    return rig.controls.label("Time2GoNumber").text + " " + rig.controls.label("Time2GoUnit").text;
}

TEST(Countdown, SequencesAfterAReading) {
    struct Expect {
        int t;
        const char* shown;
    };
    struct Case {
        int interval;
        std::vector<Expect> expect;
    };
    const Case cases[] = {
        {45,
         {{44, "44 seconds"},
          {43, "44 seconds"},
          {41, "44 seconds"},
          {40, "40 seconds"},
          {31, "40 seconds"},
          {30, "30 seconds"},
          {21, "30 seconds"},
          {20, "20 seconds"},
          {11, "20 seconds"},
          {10, "10 seconds"},
          {1, "10 seconds"}}},
        {1800,
         {{1799, "30 minutes"},
          {1741, "30 minutes"},
          {1740, "29 minutes"},
          {61, "2 minutes"},
          {60, "1 minute"},
          {51, "1 minute"},
          {50, "50 seconds"},
          {41, "50 seconds"},
          {40, "40 seconds"},
          {1, "10 seconds"}}},
        {20, {{19, "19 seconds"}, {11, "19 seconds"}, {10, "10 seconds"}, {1, "10 seconds"}}},
        {60, {{59, "59 seconds"}, {51, "59 seconds"}, {50, "50 seconds"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.interval);
        Rig rig;
        MainWindow& w = *rig.w;
        w.ShowTime2Go(0);
        EXPECT_EQ(rig.controls.label("Time2GoLabel").text, "Saving Data ...");
        EXPECT_EQ(Shown(rig), " ");
        std::size_t next = 0;
        for (int t = c.interval - 1; t >= 1 && next < c.expect.size(); --t) {
            w.ShowTime2Go(t);
            if (c.expect[next].t == t) {
                EXPECT_EQ(Shown(rig), c.expect[next].shown) << "at " << t;
                EXPECT_EQ(rig.controls.label("Time2GoLabel").text, "Next Reading in:");
                ++next;
            }
        }
        EXPECT_EQ(next, c.expect.size());
    }
}

TEST(Countdown, UnchangedTextsAreNotRewritten) {
    Rig rig;
    MainWindow& w = *rig.w;
    w.ShowTime2Go(1790);
    auto& number = rig.controls.label("Time2GoNumber");
    auto& unit = rig.controls.label("Time2GoUnit");
    const int number_writes = number.text_writes, unit_writes = unit.text_writes;
    for (int t = 1789; t > 1741; --t) {
        w.ShowTime2Go(t);
    }
    EXPECT_EQ(number.text_writes, number_writes);
    EXPECT_EQ(unit.text_writes, unit_writes);
}

// Whatever the monitor's status over the interval, what arrived is frozen as it stands: a missed
// pass or a silent unit leave the counts that did come, and the status says why they may be few.
TEST(FreezeMonitorData, EveryStatusKeepsWhatArrived) {
    for (const int status : {1, 51, 50, 0}) {
        SCOPED_TRACE(status);
        ModelRig rig;
        Acquisition& model = rig.Model();
        model.EditSettings().MonitorMin = 3;
        model.EditSettings().MonitorMax = 4;
        for (int m : {2, 3, 4, 5}) {
            model.Passes().Of(m).reading_status = status;
            for (int t = 1; t <= 16; ++t) {
                model.Values().Live(m).position[t] = model.Values().Live(m).move_position[t] = t;
                model.Values().Live(m).rest[t] = 100 + t;
                for (int b = 0; b <= 17; ++b) {
                    model.Values().Live(m).counts[t][b] = 1000 + b;
                    model.Values().Live(m).moves[t][b] = 2000 + b;
                    model.Values().Live(m).dwell[t][b] = 3000 + b;
                }
            }
            model.Values().Frozen(m).counts[1][1] = -7;  // left over from an earlier reading
        }
        model.FreezeMonitorData();
        for (int m : {3, 4}) {
            EXPECT_EQ(model.Passes().Of(m).frozen_status, status);
            EXPECT_EQ(model.Passes().Of(m).reading_status, 0);
            for (int t : {1, 16}) {
                EXPECT_EQ(model.Values().Frozen(m).position[t], t);
                EXPECT_EQ(model.Values().Frozen(m).move_position[t], t);
                EXPECT_EQ(model.Values().Frozen(m).rest[t], 100 + t);
                EXPECT_EQ(model.Values().Live(m).position[t], t);
                EXPECT_EQ(model.Values().Live(m).rest[t], 100 + t);
                for (int b : {0, 1, 17}) {
                    EXPECT_EQ(model.Values().Frozen(m).counts[t][b], 1000 + b);
                    EXPECT_EQ(model.Values().Frozen(m).moves[t][b], 2000 + b);
                    EXPECT_EQ(model.Values().Frozen(m).dwell[t][b], 3000 + b);
                    EXPECT_EQ(model.Values().Live(m).counts[t][b], 0);
                    EXPECT_EQ(model.Values().Live(m).moves[t][b], 0);
                    EXPECT_EQ(model.Values().Live(m).dwell[t][b], 0);
                }
            }
        }
        // Addresses outside the range keep everything.
        for (int m : {2, 5}) {
            EXPECT_EQ(model.Values().Frozen(m).counts[1][1], -7);
            EXPECT_EQ(model.Values().Live(m).counts[1][1], 1001);
            EXPECT_EQ(model.Passes().Of(m).reading_status, status);
        }
    }
}

TEST(SetCurrentPrevious, ColoursAndUnderlines) {
    struct Case {
        bool current;
        int screen;
        platform::Colour current_colour, previous_colour, info_colour;
    };
    const Case cases[] = {
        {true, kScreenCounts, platform::kBlack, platform::kGrey, platform::kGrey},
        {false, kScreenCounts, platform::kGrey, platform::kBlack, platform::kBlack},
        // On the Preferences screen the two choices keep their colours.
        {false, kScreenPrefs, 0x123456, 0x123456, platform::kBlack},
    };
    for (const auto& c : cases) {
        Rig rig;
        MainWindow& w = *rig.w;
        auto& cur = rig.controls.label("CurrentText");
        auto& prev = rig.controls.label("PreviousText");
        cur.colour = prev.colour = 0x123456;
        w.Model().ShowScreen(c.screen);
        w.ShowCurrent = c.current;
        w.RefreshDataFlag = false;
        w.SetCurrentPrevious();
        EXPECT_EQ(cur.colour, c.current_colour);
        EXPECT_EQ(prev.colour, c.previous_colour);
        EXPECT_EQ(cur.underline, c.current);
        EXPECT_EQ(prev.underline, !c.current);
        for (const char* name : {"DateLabel", "DateofReading", "TimeLabel", "TimeofReading",
                                 "IndexLabel", "IndexText"}) {
            EXPECT_EQ(rig.controls.label(name).colour, c.info_colour) << name;
        }
        EXPECT_TRUE(w.RefreshDataFlag);
    }
}

TEST(ShowReadingInfo, WritesOnlyWhatChanged) {
    Rig rig;
    MainWindow& w = *rig.w;
    w.Model().LatestReading().seconds = static_cast<int>(At(2010, 3, 5, 7, 4, 9));
    w.Model().LatestReading().index = 1;
    w.Model().StampReading();
    w.ShowReadingInfo();
    EXPECT_EQ(w.Model().LatestReading().date, "5 Mar 10");
    EXPECT_EQ(w.Model().LatestReading().time, "07:04:09");
    auto& date = rig.controls.label("DateofReading");
    auto& time = rig.controls.label("TimeofReading");
    auto& index = rig.controls.label("IndexText");
    EXPECT_EQ(date.text, "5 Mar 10");
    EXPECT_EQ(time.text, "07:04:09");
    EXPECT_EQ(index.text, "1");
    const int date_writes = date.text_writes, time_writes = time.text_writes;
    w.Model().LatestReading().seconds += 1800;
    w.Model().LatestReading().index = 2;
    w.Model().StampReading();
    w.ShowReadingInfo();
    EXPECT_EQ(date.text_writes, date_writes);
    EXPECT_EQ(time.text_writes, time_writes + 1);
    EXPECT_EQ(time.text, "07:34:09");
    EXPECT_EQ(index.text, "2");
}

}  // namespace
}  // namespace vig
