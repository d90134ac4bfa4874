// The status board made from the acquisition model of a running rig (the simulated unit on
// simulated time): what the page, the JSON and the metrics show agrees with the model, the data
// files and the log, through a silent monitor, a full disk, a clock set back and a pulled plug.
#include "status/status_board.h"

#include <gtest/gtest.h>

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

    SimRig rig{TwoOfThree()};
    status::StatusBoard board{*rig.w, "9.9", "rig-A", [](const std::string&) {
                                  return std::optional<std::uint64_t>(123456789);
                              }};
};

TEST_F(StatusBoardRig, AgreesWithTheModelTheFilesAndTheLog) {
    Seconds(200);  // three readings and more
    const StatusSnapshot s = board.Snapshot();
    ASSERT_EQ(s.monitors.size(), 3u);
    EXPECT_EQ(s.rig_name, "rig-A");
    EXPECT_TRUE(s.link_open);
    EXPECT_EQ(s.port_name, "OrbelanHBOX");
    EXPECT_EQ(s.reading_index, rig.w->ReadingIndex);
    EXPECT_GE(s.reading_index, 3);
    EXPECT_EQ(s.reading_stamp, rig.w->ReadingStringDate + " " + rig.w->ReadingStringTime);
    ASSERT_TRUE(s.reading_wall_time.has_value());
    EXPECT_EQ(*s.reading_wall_time, rig.w->ReadingTime + kUnix2000);  // the fake zone is UTC
    EXPECT_EQ(s.data_folder_free_bytes, std::optional<std::uint64_t>(123456789));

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
            EXPECT_EQ(mon.counts[t], rig.w->CountsP[m][t + 1][0]);
            all += sums[t];
        }
        EXPECT_GT(all, 0u);
    }
    const auto& silent = Monitor(s, 3);
    EXPECT_EQ(silent.status, 51);
    EXPECT_FALSE(silent.seconds_since_answer.has_value());
    EXPECT_GT(silent.missed_passes, 100u);

    // The log's entries as the file has them, the last ones in order.
    const auto log = Lines(rig.FileText("VIGSystem4 Log.txt"));
    EXPECT_EQ(s.faults_logged, log.size());
    ASSERT_FALSE(s.fault_log_tail.empty());
    EXPECT_EQ(s.fault_log_tail.back(), log.back());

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

    // The wall clock set back an hour: the age of the last reading runs on the elapsed clock, and
    // the next reading's time is the new clock's.
    const std::int64_t before = *board.Snapshot().reading_wall_time;
    const double age = *board.Snapshot().reading_age_seconds;
    rig.clock.seconds -= 3600;
    Seconds(5);
    s = board.Snapshot();
    EXPECT_NEAR(*s.reading_age_seconds, age + 5.0, 0.2);
    Seconds(60);
    s = board.Snapshot();
    EXPECT_LT(*s.reading_wall_time, before);
    EXPECT_EQ(*s.reading_wall_time, rig.w->ReadingTime + kUnix2000);

    // The plug pulled: the link goes down within the search's 10 s and the monitors fall silent.
    rig.unit.ForcePlug(false);
    Seconds(15);
    s = board.Snapshot();
    EXPECT_FALSE(s.link_open);
    EXPECT_GE(*Monitor(s, 1).seconds_since_answer, 14.0);
    EXPECT_TRUE(Has(status::RenderMetrics(s), "vigsystem4_link_open 0\n"));
}

}  // namespace
}  // namespace vig::simtest
