// The program core on the simulated unit for hours of simulated time, writing its monitor data
// files with every kind of line: read back as an analysis would, the files hold one whole reading
// for every interval, in the format, and exactly the beam crossings the unit sent.
#include <gtest/gtest.h>

#include "e2e_inprocess/data_file_check.h"

namespace vig::simtest {
namespace {

TEST(DataFilesEndToEnd, SixHoursOfEightMonitorsWithEveryKindLoseAndInventNothing) {
    sim::Options o;
    o.SetAnswering(1, 8);
    o.seed = 17;
    o.start_time_of_day = 7 * 3600 + 4 * 60 + 9;  // the rig's clock: 07:04:09
    SimRig rig(o);
    rig.output_boxes = "111111";
    rig.Open(1, 8, 60);
    MainWindow& w = *rig.w;
    // The boxes come from the settings file, ticked boxes filled grey.
    for (const bool kind : w.Model().CurrentSettings().OutputKinds) ASSERT_TRUE(kind);

    const datafile::RunResult run = datafile::RunAndCheck(rig, 6 * 3600);
    EXPECT_EQ(run.mismatches, 0u) << run.report;
    EXPECT_GE(run.intervals, 6 * 60 + 2);
    EXPECT_GT(run.counts_sent, 50000u) << "a busy morning gives many crossings";

    // Nothing went wrong on the way: the log holds the start (and the stamps in use), the port
    // opened once and the data folder made at the first reading, nothing else.
    int folder_made = 0;
    int port_opened = 0;
    for (const std::string& line : rig.files.lines("VIGSystem4 Log.txt")) {
        const bool made = line.find("Create data folder") != std::string::npos;
        const bool opened =
            line.find("Port open: OrbelanHBOX (SLAB_USBtoUART)") != std::string::npos;
        folder_made += made;
        port_opened += opened;
        EXPECT_TRUE(made || opened || line.find("System 1 startup") != std::string::npos ||
                    line.find("Time stamps: ") != std::string::npos)
            << line;
    }
    EXPECT_EQ(folder_made, 1);
    EXPECT_EQ(port_opened, 1);
}

// Daylight saving and a time server's correction within an hour: the autumn change at 02:00, the
// clock put back 90 s in the middle of an interval, then a change as in spring.
TEST(DataFilesEndToEnd, ClockChangesLoseNoCountAndNoSecondOfDwell) {
    sim::Options o;
    o.SetAnswering(1, 3);
    o.seed = 31;
    o.start_time_of_day = 1 * 3600 + 50 * 60;
    SimRig rig(o);
    rig.clock.seconds = fake::At(2026, 10, 25, 1, 50, 0);
    rig.clock.dst = 3600;
    rig.output_boxes = "111111";
    rig.Open(1, 3, 60);
    const std::vector<datafile::ClockChange> changes = {
        {fake::At(2026, 10, 25, 2, 0, 0), -3600, -3600},  // 02:00 BST is 01:00 GMT
        {fake::At(2026, 10, 25, 1, 20, 30), -90, 0},      // back to 01:19:00
        {fake::At(2026, 10, 25, 1, 40, 0), 3600, 3600},   // as if spring came: on to 02:40
    };
    const datafile::RunResult run = datafile::RunThroughClockChanges(rig, 3600, changes);
    EXPECT_EQ(run.mismatches, 0u) << run.report;
    EXPECT_GE(run.intervals, 60);
    EXPECT_GT(run.counts_sent, 1000u);
    EXPECT_EQ(rig.w->Model().Table().At(0, cells::kReadingsSkipped), 0) << "nothing was skipped";
    std::vector<std::string> clock_entries;
    for (const std::string& line : rig.files.lines("VIGSystem4 Log.txt")) {
        const auto at = line.find("Clock ");
        if (at != std::string::npos) clock_entries.push_back(line.substr(at));
    }
    EXPECT_EQ(clock_entries,
              (std::vector<std::string>{"Clock set back 3600 s", "Clock set back 90 s",
                                        "Clock set forward 3600 s"}));
}

// A stop keeps everything that came in since the last reading, whatever the moment of the
// interval, with the animals moving up to a fifth of a second before it (the time a pass and its
// frames take to arrive), and no two readings of a file share a stamp. The stops in the very
// second of a reading are the ones a stamp could repeat on.
TEST(DataFilesEndToEnd, StopKeepsEveryCrossingWhateverItsMomentInTheInterval) {
    const struct {
        const char* name;
        int interval;
        int moving_ticks;  // after the reading was taken, before the animals keep still
        bool in_reading_second;
    } cases[] = {
        {"0.4 s after a reading", 2, 5, true},
        {"two thirds of a second after a reading", 2, 12, true},
        {"in the second after a reading", 5, 30, false},
        {"in the last second of an interval", 5, 95, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        sim::Options o;
        o.SetAnswering(1, 8);
        o.seed = 41;
        o.start_time_of_day = 8 * 3600;  // lights-on, the busiest hour
        SimRig rig(o);
        rig.output_boxes = "111111";
        rig.Open(1, 8, c.interval);
        MainWindow& w = *rig.w;
        const auto sent = [&rig] {
            std::uint64_t n = 0;
            for (int m = 1; m <= 8; ++m) {
                for (int t = 1; t <= 16; ++t) n += rig.unit.Sent(m, t, 0);
            }
            return n;
        };
        // Three readings in, the stop comes at the case's moment after the next one.
        while (w.Model().LatestReading().index < 4) rig.Tick();
        const int last_stamp = w.Model().LatestReading().seconds;
        const std::uint64_t sent_before_stop_part = sent();
        rig.Ticks(c.moving_ticks);
        rig.unit.SetStill(true);
        rig.Ticks(5);
        ASSERT_EQ(w.Model().LatestReading().index, 4) << "no other reading before the stop";
        ASSERT_EQ(rig.clock.seconds == last_stamp, c.in_reading_second);
        const std::int64_t stop_second = rig.clock.seconds;
        w.Event_Close();
        EXPECT_GT(sent(), sent_before_stop_part) << "crossings came in after the last reading";

        for (int m = 1; m <= 8; ++m) {
            const std::string text =
                rig.FileText("VIGSystem4 Data/Monitor" + std::to_string(m) + ".txt");
            const datafile::Checked file = datafile::CheckAllKindsFile(text, m);
            EXPECT_EQ(file.problem_count, 0u) << file.Problems();
            ASSERT_EQ(file.readings.size(), 5u) << "monitor " << m;
            const datafile::Reading& last = file.readings.back();
            EXPECT_EQ(last.status, 2) << "monitor " << m;
            std::string date;
            const std::string time =
                datafile::MarchTimeText(c.in_reading_second ? stop_second + 1 : stop_second, date);
            EXPECT_EQ(last.date + " " + last.time, date + " " + time) << "monitor " << m;
            for (std::size_t k = 1; k < file.readings.size(); ++k) {
                const auto& a = file.readings[k - 1];
                const auto& b = file.readings[k];
                EXPECT_NE(a.date + " " + a.time, b.date + " " + b.time)
                    << "monitor " << m << ": readings " << a.index << " and " << b.index;
            }
            datafile::RunResult counts;
            datafile::CheckCountsAgainstUnit(counts, rig, m, file, "monitor " + std::to_string(m));
            EXPECT_EQ(counts.mismatches, 0u) << counts.report;
        }
    }
}

// The check above can fail: a lost line, a changed count, a partial last line, a reading of
// one monitor missing.
TEST(DataFilesEndToEnd, CheckFindsDamagedFiles) {
    sim::Options o;
    o.SetAnswering(1, 2);
    o.seed = 5;
    o.start_time_of_day = 7 * 3600 + 4 * 60 + 9;
    SimRig rig(o);
    rig.output_boxes = "111111";
    rig.Open(1, 2, 60);
    const datafile::Ran ran = datafile::RunThenSettle(rig, 300);
    const datafile::RunResult clean = datafile::CheckAgainstUnit(rig, ran);
    ASSERT_EQ(clean.mismatches, 0u) << clean.report;
    const std::string path = rig.files.program_folder + "/VIGSystem4 Data/Monitor2.txt";
    const std::string good = rig.files.files[path];
    const std::size_t line2 = good.find("\r\n") + 2;
    const std::size_t line3 = good.find("\r\n", line2) + 2;
    const std::size_t reading2 = [&] {
        std::size_t p = 0;
        for (int i = 0; i < 51; ++i) p = good.find("\r\n", p) + 2;
        return p;
    }();
    const std::string counted = good.substr(line2, line3 - line2);  // Ct tube 1 of reading 1
    std::string more = counted;
    const std::size_t beam_field = [&] {
        std::size_t p = 0;
        for (int i = 0; i < 12; ++i) p = more.find('\t', p) + 1;
        return p;
    }();
    more.insert(beam_field, "1");  // field 13: beam 1 now counts 10 times more, or 1 if it was 0
    const std::vector<std::pair<const char*, std::string>> damaged = {
        {"lost line", good.substr(0, line2) + good.substr(line3)},
        {"changed count", good.substr(0, line2) + more + good.substr(line3)},
        {"partial last line", good.substr(0, good.size() - 2)},
        {"missing reading", good.substr(reading2)},
    };
    for (const auto& [what, text] : damaged) {
        rig.files.files[path] = text;
        const datafile::RunResult again = datafile::CheckAgainstUnit(rig, ran);
        EXPECT_GT(again.mismatches, 0u) << what;
    }
}

}  // namespace
}  // namespace vig::simtest
