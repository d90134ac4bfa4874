// The status board made from the acquisition model of a running rig (the simulated unit on
// simulated time): what the page, the JSON and the metrics show agrees with the model, the data
// files and the log, through a silent monitor, a full disk, a clock set back and a pulled plug.
#include "status/status_board.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <sstream>
#include <string>
#include <vector>

#include "status/status_render.h"
#include "support/sim_serial.h"

namespace vig::simtest {
namespace {

using status::StatusSnapshot;

constexpr int kTicksPerSecond = 25;
constexpr std::int64_t kUnix2000 = 946684800;

sim::Options TwoOfThree() {
    sim::Options o;
    o.SetAnswering(1, 2);  // monitor 3 of the range never answers
    o.seed = 11;
    o.start_time_of_day = 7 * 3600 + 4 * 60 + 9;
    return o;
}

// Tube totals per monitor summed over every counts line of a data file (fields 11 to 26).
std::vector<std::uint64_t> TubeSums(const std::string& text) {
    std::vector<std::uint64_t> sums(16, 0);
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string field;
        for (int f = 1; f <= 26 && std::getline(fields, field, '\t'); ++f) {
            if (f >= 11) sums[f - 11] += std::stoull(field);
        }
    }
    return sums;
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

bool Has(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

class StatusBoardRig : public ::testing::Test {
  protected:
    StatusBoardRig() {
        rig.output_boxes = "100000";
        rig.Open(1, 3, 60);
    }
    void Seconds(int s) { rig.Ticks(static_cast<std::int64_t>(s) * kTicksPerSecond); }
    const status::MonitorSnapshot& Monitor(const StatusSnapshot& s, int address) {
        return s.monitors.at(static_cast<std::size_t>(address - 1));
    }

    // The faults of the rig now, by name.
    static std::vector<std::string> FaultNames(const StatusSnapshot& s) {
        std::vector<std::string> names;
        for (const auto& f : s.faults) names.emplace_back(status::RigFaultName(f.kind));
        return names;
    }
    static const status::RigFault* FaultOf(const StatusSnapshot& s, status::RigFaultKind kind) {
        for (const auto& f : s.faults) {
            if (f.kind == kind) return &f;
        }
        return nullptr;
    }
    std::int64_t UnixNow() const { return rig.clock.seconds + kUnix2000; }  // the fake zone is UTC

    SimRig rig{TwoOfThree()};
    std::optional<std::uint64_t> free_bytes = 123456789000;
    status::StatusBoard board{rig.w->Model(), "9.9", "rig-A",
                              [this](const std::string&) { return free_bytes; }};
};

using Names = std::vector<std::string>;

TEST_F(StatusBoardRig, AgreesWithTheModelTheFilesAndTheLog) {
    Seconds(200);  // three readings and more
    const StatusSnapshot s = board.Snapshot();
    ASSERT_EQ(s.monitors.size(), 3u);
    EXPECT_EQ(s.rig_name, "rig-A");
    EXPECT_TRUE(s.link_open);
    EXPECT_EQ(s.port_name, "OrbelanHBOX");
    EXPECT_EQ(s.reading_index, rig.w->Model().LatestReading().index);
    EXPECT_GE(s.reading_index, 3);
    EXPECT_EQ(s.reading_stamp,
              rig.w->Model().LatestReading().date + " " + rig.w->Model().LatestReading().time);
    ASSERT_TRUE(s.reading_wall_time.has_value());
    EXPECT_EQ(*s.reading_wall_time,
              rig.w->Model().LatestReading().seconds + kUnix2000);  // the fake zone is UTC
    EXPECT_EQ(s.data_folder_free_bytes, std::optional<std::uint64_t>(123456789000));

    for (int m = 1; m <= 2; ++m) {
        SCOPED_TRACE(m);
        const auto& mon = Monitor(s, m);
        EXPECT_EQ(mon.status, 1);
        ASSERT_TRUE(mon.seconds_since_answer.has_value());
        EXPECT_LT(*mon.seconds_since_answer, 1.0);
        EXPECT_EQ(mon.missed_passes, 0u);
        // Every crossing counted since the start is one the data file holds.
        const auto sums =
            TubeSums(rig.FileText("VIGSystem4 Data/Monitor" + std::to_string(m) + ".txt"));
        std::uint64_t all = 0;
        for (int t = 0; t < 16; ++t) {
            EXPECT_EQ(mon.crossings_total[t], sums[t]) << "tube " << t + 1;
            EXPECT_EQ(mon.counts[t], rig.w->Model().Values().Frozen(m).counts[t + 1][0]);
            all += sums[t];
        }
        EXPECT_GT(all, 0u);
    }
    const auto& silent = Monitor(s, 3);
    EXPECT_EQ(silent.status, 51);
    EXPECT_FALSE(silent.seconds_since_answer.has_value());
    EXPECT_GT(silent.missed_passes, 100u);
    // It has status 51 as a monitor that misses a pass would, but never answered at all; it
    // missed every pass of the last reading (60 s of 40 ms passes).
    EXPECT_EQ(silent.state, status::MonitorState::kNeverAnswered);
    EXPECT_NEAR(static_cast<double>(silent.passes_missed_last_reading), 1500, 60);
    EXPECT_FALSE(silent.last_crossing.has_value());
    EXPECT_NEAR(silent.crossing_silence_seconds, s.uptime_seconds, 0.001);
    for (int m = 1; m <= 2; ++m) {
        SCOPED_TRACE(m);
        const auto& mon = Monitor(s, m);
        EXPECT_EQ(mon.state, status::MonitorState::kAnswering);
        EXPECT_EQ(mon.passes_missed_last_reading, 0u);
        // The animals move by day: the last crossing is recent, and at a time the wall clock
        // gives.
        ASSERT_TRUE(mon.last_crossing.has_value());
        EXPECT_LT(mon.crossing_silence_seconds, 60);
        EXPECT_NEAR(static_cast<double>(*mon.last_crossing),
                    static_cast<double>(UnixNow()) - mon.crossing_silence_seconds, 1.0);
        // Every crossing since the start is in the hour under way (the run began at 07:04:09):
        // those of the readings taken and those of the interval under way.
        std::uint64_t taken = 0;
        for (int t = 0; t < 16; ++t) {
            taken += mon.crossings_total[t] +
                     static_cast<std::uint64_t>(rig.w->Model().Values().Live(m).counts[t + 1][0]);
        }
        EXPECT_EQ(mon.crossings_per_hour.back(), taken);
        for (int h = 0; h + 1 < status::kHistoryHours; ++h) {
            EXPECT_EQ(mon.crossings_per_hour[static_cast<std::size_t>(h)], 0u) << h;
        }
    }
    // The first hour of the history is 23 hours before 07:00 of the day.
    EXPECT_EQ(s.history_start, fake::At(2010, 3, 4, 8, 0, 0) + kUnix2000);
    EXPECT_EQ(FaultNames(s), Names{});
    // Routine entries are told apart from faults.
    bool created = false;
    for (const auto& line : s.fault_log_tail) {
        if (Has(line.text, "Create data folder")) {
            created = true;
            EXPECT_EQ(line.kind, status::LogKind::kRoutine);
        }
    }
    EXPECT_TRUE(created);

    // The log's entries as the file has them, the last ones in order.
    const auto log = Lines(rig.FileText("VIGSystem4 Log.txt"));
    EXPECT_EQ(s.faults_logged, log.size());
    ASSERT_FALSE(s.fault_log_tail.empty());
    EXPECT_EQ(s.fault_log_tail.back().text, log.back());

    const std::string metrics = status::RenderMetrics(s);
    EXPECT_TRUE(Has(metrics, "vigsystem4_monitor_status{monitor=\"3\"} 51\n")) << metrics;
    EXPECT_TRUE(Has(metrics, "vigsystem4_link_open 1\n"));
    const std::string json = status::RenderStatusJson(s);
    EXPECT_TRUE(Has(json, "\"rig\":\"rig-A\"")) << json;
}

TEST_F(StatusBoardRig, FullDiskClockSetBackAndPulledPlug) {
    Seconds(70);
    ASSERT_EQ(Monitor(board.Snapshot(), 1).write_buffer_bytes, 0u);

    // A full disk: monitor 1's lines wait, and the board says how many bytes.
    rig.files.room["/prog/VIGSystem4 Data/Monitor1.txt"] = 0;
    Seconds(60);
    StatusSnapshot s = board.Snapshot();
    // The band: readings unwritten and a full disk, since the failed write (the reading at
    // 07:06:00, the next whole minute after the room went).
    EXPECT_EQ(FaultNames(s), (Names{"files_waiting", "disk_full"}));
    ASSERT_NE(FaultOf(s, status::RigFaultKind::kFilesWaiting), nullptr);
    EXPECT_EQ(FaultOf(s, status::RigFaultKind::kFilesWaiting)->text,
              "Readings unwritten: M1 waiting, 1 reading, No space left on device");
    EXPECT_NEAR(static_cast<double>(FaultOf(s, status::RigFaultKind::kDiskFull)->since),
                static_cast<double>(*s.reading_wall_time), 2.0);
    EXPECT_EQ(s.readings_waiting, 1u);
    EXPECT_GT(Monitor(s, 1).write_buffer_bytes, 0u);
    EXPECT_EQ(Monitor(s, 2).write_buffer_bytes, 0u);
    EXPECT_TRUE(
        Has(status::RenderMetrics(s), "vigsystem4_write_buffer_bytes{monitor=\"1\"} " +
                                          std::to_string(Monitor(s, 1).write_buffer_bytes)));
    // ... and why, in the system's words, on the JSON as on the reading line.
    EXPECT_EQ(s.files_waiting, "M1 waiting, 1 reading, No space left on device");
    EXPECT_TRUE(Has(status::RenderStatusJson(s),
                    "\"files_waiting\":\"M1 waiting, 1 reading, No space left on device\""));
    rig.files.room.clear();
    Seconds(60);
    s = board.Snapshot();
    EXPECT_EQ(Monitor(s, 1).write_buffer_bytes, 0u);
    EXPECT_EQ(s.files_waiting, "");
    EXPECT_EQ(FaultNames(s), Names{});
    EXPECT_EQ(s.readings_waiting, 0u);

    // A data folder mounted read-only: the folder's fault as well, in the system's words.
    for (int m = 1; m <= 3; ++m) {
        rig.files.no_stream.insert("/prog/VIGSystem4 Data/Monitor" + std::to_string(m) + ".txt");
    }
    rig.files.no_stream_error = EROFS;
    Seconds(60);
    s = board.Snapshot();
    EXPECT_EQ(FaultNames(s), (Names{"files_waiting", "folder_read_only"}));
    EXPECT_EQ(FaultOf(s, status::RigFaultKind::kFolderReadOnly)->text,
              "Data folder refuses writes (Read-only file system): /prog/VIGSystem4 Data");
    rig.files.no_stream.clear();
    Seconds(60);
    EXPECT_EQ(FaultNames(board.Snapshot()), Names{});

    // Free space under the limit, then none: looked at every 10 s whether or not anyone asks.
    free_bytes = status::kLowSpaceBytes - 1;
    Seconds(11);
    free_bytes = 0;
    Seconds(11);
    s = board.Snapshot();
    EXPECT_EQ(FaultNames(s), (Names{"disk_full", "low_space"}));
    EXPECT_GE(FaultOf(s, status::RigFaultKind::kLowSpace)->for_seconds, 10.0);
    EXPECT_LT(FaultOf(s, status::RigFaultKind::kDiskFull)->for_seconds, 11.0);
    free_bytes = 123456789;  // under the limit, not full
    Seconds(11);
    s = board.Snapshot();
    EXPECT_EQ(FaultNames(s), (Names{"low_space"}));
    EXPECT_EQ(FaultOf(s, status::RigFaultKind::kLowSpace)->text,
              "Free space under 1 GB: 123.5 MB left");
    free_bytes = status::kLowSpaceBytes;
    Seconds(11);
    EXPECT_EQ(FaultNames(board.Snapshot()), Names{});

    // The wall clock set back an hour: the age of the last reading runs on the elapsed clock, and
    // the next reading's time is the new clock's.
    const std::int64_t before = *board.Snapshot().reading_wall_time;
    const double age = *board.Snapshot().reading_age_seconds;
    rig.clock.seconds -= 3600;
    Seconds(5);
    s = board.Snapshot();
    EXPECT_NEAR(*s.reading_age_seconds, age + 5.0, 0.2);
    // The band tells the step as the log does, since the step, on the clock as it now stands.
    EXPECT_EQ(FaultNames(s), (Names{"clock_stepped"}));
    EXPECT_EQ(FaultOf(s, status::RigFaultKind::kClockStepped)->text, "Clock set back 3600 s");
    EXPECT_NEAR(static_cast<double>(FaultOf(s, status::RigFaultKind::kClockStepped)->since),
                static_cast<double>(UnixNow() - 5), 1.0);
    Seconds(60);
    s = board.Snapshot();
    EXPECT_LT(*s.reading_wall_time, before);
    EXPECT_EQ(*s.reading_wall_time, rig.w->Model().LatestReading().seconds + kUnix2000);

    // The plug pulled: the link goes down within the search's 10 s and the monitors fall silent.
    rig.unit.ForcePlug(false);
    const std::int64_t pulled = UnixNow();
    Seconds(15);
    s = board.Snapshot();
    EXPECT_FALSE(s.link_open);
    EXPECT_GE(*Monitor(s, 1).seconds_since_answer, 14.0);
    EXPECT_TRUE(Has(status::RenderMetrics(s), "vigsystem4_link_open 0\n"));
    // Those that answered are silent since the plug came out; the third never answered.
    for (int m = 1; m <= 2; ++m) {
        SCOPED_TRACE(m);
        EXPECT_EQ(Monitor(s, m).state, status::MonitorState::kSilent);
        ASSERT_TRUE(Monitor(s, m).silent_since.has_value());
        EXPECT_NEAR(static_cast<double>(*Monitor(s, m).silent_since), static_cast<double>(pulled),
                    1.0);
    }
    EXPECT_EQ(Monitor(s, 3).state, status::MonitorState::kNeverAnswered);
    EXPECT_EQ(FaultNames(s), (Names{"link_closed", "clock_stepped"}));
    EXPECT_EQ(FaultOf(s, status::RigFaultKind::kLinkClosed)->text,
              "Link closed: no port open (searching for OrbelanHBOX)");
}

}  // namespace
}  // namespace vig::simtest

namespace vig::simtest {
namespace {

// A monitor that misses one pass in twenty: its readings have status 51 as a silent one's would,
// but it answers, and the board says how many passes it missed.
TEST(StatusBoardStates, AFlakyMonitorMissesPassesAndIsNotSilent) {
    sim::Options o;
    o.SetAnswering(1, 2);
    o.flaky[2] = 0.05;
    o.seed = 5;
    SimRig rig{o};
    status::StatusBoard board{rig.w->Model(), "9.9", "rig-B"};
    rig.output_boxes = "100000";
    rig.Open(1, 3, 60);
    rig.Ticks(150 * kTicksPerSecond);
    const StatusSnapshot s = board.Snapshot();
    ASSERT_EQ(s.monitors.size(), 3u);
    EXPECT_EQ(s.monitors[0].state, status::MonitorState::kAnswering);
    EXPECT_EQ(s.monitors[1].status, 51);
    EXPECT_EQ(s.monitors[1].state, status::MonitorState::kMissedPasses);
    // One in twenty of the 1500 passes of a minute, give or take.
    EXPECT_GT(s.monitors[1].passes_missed_last_reading, 30u);
    EXPECT_LT(s.monitors[1].passes_missed_last_reading, 150u);
    EXPECT_LT(s.monitors[1].passes_missed_last_reading, s.monitors[1].missed_passes);
    EXPECT_EQ(s.monitors[2].status, 51);
    EXPECT_EQ(s.monitors[2].state, status::MonitorState::kNeverAnswered);
    const std::string metrics = status::RenderMetrics(s);
    EXPECT_TRUE(
        Has(metrics, "vigsystem4_monitor_state{monitor=\"2\",state=\"missed_passes\"} 1\n"));
    EXPECT_TRUE(Has(metrics, "vigsystem4_monitor_passes_missed_last_reading{monitor=\"2\"} " +
                                 std::to_string(s.monitors[1].passes_missed_last_reading) + "\n"));
}

// The history's hours begin on the wall clock's full hours; hours slept through (a suspended
// machine) come back empty, and a day of them empties the whole history.
TEST(StatusBoardStates, CrossingsPerHourRollOverOnTheFullHour) {
    sim::Options o;
    o.SetAnswering(1, 1);
    o.seed = 3;
    SimRig rig{o};
    rig.clock.seconds = fake::At(2010, 3, 5, 7, 59, 0);
    status::StatusBoard board{rig.w->Model(), "9.9", "rig-C"};
    rig.output_boxes = "100000";
    rig.Open(1, 1, 60);
    rig.Ticks(120 * kTicksPerSecond);  // to 08:01:00
    StatusSnapshot s = board.Snapshot();
    ASSERT_EQ(s.monitors.size(), 1u);
    const auto& hours = s.monitors[0].crossings_per_hour;
    EXPECT_EQ(s.history_start, fake::At(2010, 3, 4, 9, 0, 0) + kUnix2000);
    std::uint64_t taken = 0;
    for (int t = 1; t <= 16; ++t) {
        taken += s.monitors[0].crossings_total[t - 1] +
                 static_cast<std::uint64_t>(rig.w->Model().Values().Live(1).counts[t][0]);
    }
    EXPECT_GT(hours[22], 0u);  // 07:59 to 08:00
    EXPECT_GT(hours[23], 0u);  // since 08:00
    EXPECT_EQ(std::uint64_t{hours[22]} + hours[23], taken);

    // Two hours asleep: the hour before them moves back two places, and those slept are empty.
    const std::uint32_t before = hours[22], now = hours[23];
    rig.clock.Advance(2 * 3600 * 1000);
    rig.ms += 2 * 3600 * 1000;
    rig.unit.SetStill(true);
    rig.Ticks(2 * kTicksPerSecond);
    s = board.Snapshot();
    EXPECT_EQ(s.monitors[0].crossings_per_hour[20], before);
    EXPECT_EQ(s.monitors[0].crossings_per_hour[21], now);
    EXPECT_EQ(s.monitors[0].crossings_per_hour[22], 0u);
    EXPECT_EQ(s.history_start, fake::At(2010, 3, 4, 11, 0, 0) + kUnix2000);

    // A day asleep: nothing left of them.
    rig.clock.Advance(25 * 3600 * 1000);
    rig.ms += 25 * 3600 * 1000;
    rig.Ticks(2 * kTicksPerSecond);
    s = board.Snapshot();
    for (const std::uint32_t n : s.monitors[0].crossings_per_hour) EXPECT_EQ(n, 0u);
}

TEST(StatusBoardLog, EntriesAreFaultsUnlessRoutineOrCleared) {
    struct Case {
        const char* entry;
        status::LogKind kind;
    };
    const Case cases[] = {
        {"System 1 startup", status::LogKind::kRoutine},
        {"System 1 shutdown", status::LogKind::kRoutine},
        {"Folder: /home/lab/VIGSystem4", status::LogKind::kRoutine},
        {"Create data folder", status::LogKind::kRoutine},
        {"Time stamps: standard time, UTC+0", status::LogKind::kRoutine},
        {"Port open: OrbelanHBOX (/dev/ttyUSB0)", status::LogKind::kRoutine},
        {"Summer time began after reading 14", status::LogKind::kRoutine},
        {"Monitor 3 Status:", status::LogKind::kRoutine},
        {"M1-M8: File write error: cleared after 3 times", status::LogKind::kCleared},
        {"M1-M8: File write error: Read-only file system", status::LogKind::kFault},
        {"M1-M8: File write error: 3600 more times", status::LogKind::kFault},
        {"Port not found: OrbelanHBOX; searching", status::LogKind::kFault},
        {"Clock set back 3600 s", status::LogKind::kFault},
        {"Startup: Unable to access data folder", status::LogKind::kFault},
        {"Create data folder again", status::LogKind::kFault},
        {"", status::LogKind::kFault},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(status::KindOfLogEntry(c.entry), c.kind) << c.entry;
    }
}

}  // namespace
}  // namespace vig::simtest
