// The acquisition model without a window (as `--headless` runs it: no controls at all) records
// exactly what the window's program records from the same unit, and the Reading it hands its
// listeners is the reading its files hold.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "core/acquisition.h"
#include "support/sim_serial.h"

namespace vig::simtest {
namespace {

sim::Options Unit() {
    sim::Options o;
    o.SetAnswering(1, 4);
    o.answering[3] = false;  // a monitor that never answers: status 50 or 0 in every reading
    o.flaky[2] = 0.05;       // one that misses passes: 51 now and then
    o.seed = 77;
    o.start_time_of_day = 7 * 3600 + 4 * 60 + 9;
    return o;
}

const char* const kSettings =
    "VIGSystem4 Settings File\r\nUpdate Interval: 60\r\nMonitor Min: 1\r\nMonitor Max: 4\r\n"
    "Comm Port: OrbelanHBOX\r\nOutput File Checkboxes: 111111\r\nEnd of File\r\n";

// The model on the simulated unit (fake::ModelRig has the fake port instead) and fake files and
// clocks, with no controls anywhere.
struct SimModelRig {
    sim::Unit unit{Unit()};
    SimSerial serial{unit, [this] { return ms * 1000; }};
    fake::FakeFiles files;
    fake::FakeClock clock;
    std::unique_ptr<Acquisition> model;
    std::int64_t ms = 0;

    SimModelRig() {
        clock.seconds = fake::At(2010, 3, 5, 7, 4, 9);
        model = MakeAcquisition({serial, files, clock});
    }
    void Tick() {
        ms += 40;
        clock.Advance(40);
        model->Tick();
    }
};

// Fields 1 to 4 of every line of a data file that starts a reading's lines (the first kind).
std::vector<std::string> ReadingHeads(const std::string& text) {
    std::vector<std::string> heads;
    std::istringstream in(text);
    std::string line, last_index;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string f[4];
        for (auto& field : f) std::getline(fields, field, '\t');
        if (f[0] == last_index) continue;
        last_index = f[0];
        heads.push_back(f[0] + "|" + f[1] + "|" + f[2] + "|" + f[3]);
    }
    return heads;
}

TEST(ModelAlone, RecordsWhatTheWindowsProgramRecords) {
    constexpr int kTicks = 25 * 60 * 12;  // twelve minutes: eleven whole readings and a stop

    SimRig windowed(Unit());
    windowed.output_boxes = "111111";
    windowed.Open(1, 4, 60);
    windowed.Ticks(kTicks);
    windowed.w->Event_Close();

    SimModelRig alone;
    alone.files.files[alone.files.program_folder + "/VIGSystem4 Settings.txt"] = kSettings;
    std::vector<Reading> readings;
    fake::Listen listen(*alone.model);
    listen.reading = [&](const Reading& r) { readings.push_back(r); };
    alone.model->Open();
    for (int i = 0; i < kTicks; ++i) alone.Tick();
    alone.model->Close();

    ASSERT_GE(readings.size(), 12u);
    for (int m = 1; m <= 4; ++m) {
        const std::string file = "VIGSystem4 Data/Monitor" + std::to_string(m) + ".txt";
        SCOPED_TRACE(file);
        const std::string text = alone.files.at(file);
        EXPECT_EQ(text, windowed.FileText(file));

        // Every Reading the listeners heard is a reading of the file: number, stamp, status.
        std::vector<std::string> heard;
        for (const Reading& r : readings) {
            ASSERT_EQ(r.first, 1);
            ASSERT_EQ(r.last, 4);
            ASSERT_EQ(r.status.size(), 4u);
            heard.push_back(std::to_string(r.index) + "|" + r.date + "|" + r.time + "|" +
                            std::to_string(r.status[m - 1]));
        }
        EXPECT_EQ(ReadingHeads(text), heard);
    }
    EXPECT_EQ(alone.files.at("VIGSystem4 Log.txt"), windowed.FileText("VIGSystem4 Log.txt"));
}

}  // namespace
}  // namespace vig::simtest
