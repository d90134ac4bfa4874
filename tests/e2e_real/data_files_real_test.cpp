// The built program recording three simulated monitors every 2 s with every kind of line, ended
// by SIGTERM at whatever point of a saving pass: its data files hold whole lines only, in the
// format, every reading complete in every file, and every reading after the first from monitors
// that answered every pass.
#include <gtest/gtest.h>

#include <chrono>
#include <random>
#include <thread>

#include "e2e_inprocess/data_file_check.h"
#include "e2e_real/real_process.h"

namespace vig::realtest {
namespace {

TEST(RealProgramDataFiles, WholeLinesInTheFormatAfterSigterm) {
    const std::string sim_program = VIG_SIM_PROGRAM;
    if (sim_program.empty()) GTEST_SKIP() << "hbox-sim is not built";
    Folder folder("vig_data_e2e_");
    ASSERT_FALSE(folder.path.empty());
    const std::string& dir = folder.path;
    InstallProgram(dir,
                   "VIGSystem4 Settings File\r\nUpdate Interval: 2\r\nMonitor Min: 1\r\n"
                   "Monitor Max: 3\r\nComm Port: OrbelanHBOX\r\n"
                   "Output File Checkboxes: 111111\r\nEnd of File\r\n");
    const std::string link = dir + "/VIGSystem4 Ports/SLAB_USBtoUART";
    const std::string sim_out = dir + "/hbox-sim.out";
    const pid_t sim = Spawn(
        {sim_program, "--link", link, "--monitors", "1-3", "--seed", "7", "--time-of-day", "08:00"},
        sim_out, dir);
    ASSERT_GT(sim, 0);
    ASSERT_TRUE(WaitUntil(10, [&] { return fs::is_symlink(link); })) << ReadFile(sim_out);

    const pid_t program = Spawn({dir + "/vigsystem4"}, dir + "/vigsystem4.out", dir);
    ASSERT_GT(program, 0);
    const std::string data = dir + "/VIGSystem4 Data/Monitor";
    // Four readings in the last file of the pass, however slow the start (sanitizers, a busy
    // machine).
    const bool recorded = WaitUntil(60, [&] {
        return datafile::CheckAllKindsFile(ReadFile(data + "3.txt"), 3).readings.size() >= 4;
    });
    // Then the stop at a moment drawn from the interval, so that runs meet every point of a
    // saving pass and of the interval between two.
    const int stop_after_ms = static_cast<int>(std::random_device{}() % 2000);
    SCOPED_TRACE("stopped " + std::to_string(stop_after_ms) + " ms after the 4th reading");
    if (recorded) std::this_thread::sleep_for(std::chrono::milliseconds(stop_after_ms));

    const int program_status = Stop(program, 30);
    const int sim_status = Stop(sim, 10);
    const std::string log = ReadFile(dir + "/VIGSystem4 Log.txt");
    ASSERT_TRUE(recorded) << "no 4 readings within a minute\n"
                          << log << ReadFile(dir + "/vigsystem4.out");
    EXPECT_TRUE(ExitedWithZero(program_status)) << program_status << "\n"
                                                << ReadFile(dir + "/vigsystem4.out") << log;
    EXPECT_TRUE(ExitedWithZero(sim_status)) << sim_status << "\n" << ReadFile(sim_out);

    std::vector<datafile::Reading> first_file;
    for (int m = 1; m <= 3; ++m) {
        SCOPED_TRACE("Monitor" + std::to_string(m) + ".txt");
        const std::string path = data + std::to_string(m) + ".txt";
        ASSERT_TRUE(fs::exists(path)) << log;
        const std::string text = ReadFile(path);
        ASSERT_FALSE(text.empty());
        EXPECT_EQ(text.substr(text.size() - 2), "\r\n") << "the file ends in a whole line";
        const datafile::Checked file = datafile::CheckAllKindsFile(text, m);
        EXPECT_EQ(file.problem_count, 0u) << file.Problems();
        EXPECT_GE(file.readings.size(), 4u) << log;
        // The stop writes the part interval under way last: 2 when every pass of it was
        // answered, 0 when the stop came before any pass of it ended (a stop just after a
        // reading, or one that a loaded machine let fall just after the next).
        ASSERT_FALSE(file.readings.empty());
        const int last = file.readings.back().status;
        EXPECT_TRUE(last == 0 || last == 1 || last == 2) << last;
        for (std::size_t k = 1; k + 1 < file.readings.size(); ++k) {
            EXPECT_EQ(file.readings[k].status, 1) << "reading " << file.readings[k].index << "\n"
                                                  << log;
        }
        // Quitting finishes the saving pass under way: every file holds the same readings.
        if (m == 1) {
            first_file = file.readings;
            continue;
        }
        ASSERT_EQ(file.readings.size(), first_file.size());
        for (std::size_t k = 0; k < first_file.size(); ++k) {
            EXPECT_EQ(file.readings[k].date + " " + file.readings[k].time,
                      first_file[k].date + " " + first_file[k].time)
                << "reading " << k + 1;
        }
    }
}

// A run shorter than its interval: the stop keeps every crossing of it as one reading of part of
// an interval, marked 2, and says so on stderr like any reading.
TEST(RealProgramDataFiles, StopMidIntervalKeepsThePartInterval) {
    const std::string sim_program = VIG_SIM_PROGRAM;
    if (sim_program.empty()) GTEST_SKIP() << "hbox-sim is not built";
    Folder folder("vig_stop_e2e_");
    ASSERT_FALSE(folder.path.empty());
    const std::string& dir = folder.path;
    InstallProgram(dir,
                   "VIGSystem4 Settings File\r\nUpdate Interval: 3600\r\nMonitor Min: 1\r\n"
                   "Monitor Max: 1\r\nComm Port: OrbelanHBOX\r\n"
                   "Output File Checkboxes: 111111\r\nEnd of File\r\n");
    const std::string link = dir + "/VIGSystem4 Ports/SLAB_USBtoUART";
    const pid_t sim = Spawn(
        {sim_program, "--link", link, "--monitors", "1", "--seed", "3", "--time-of-day", "08:00"},
        dir + "/hbox-sim.out", dir);
    ASSERT_GT(sim, 0);
    ASSERT_TRUE(WaitUntil(10, [&] { return fs::is_symlink(link); }));
    // The run must not meet a full hour of the local clock the stamps are in, where the hourly
    // reading would fall due: a run near one waits for it to pass. The margin holds the longest
    // the run may take (the wait for the port, the polling, the stop).
    constexpr int kLongestRun = 30 + 4 + 30;
    if (const int to_hour = SecondsToLocalHour(); to_hour <= kLongestRun + 5) {
        std::this_thread::sleep_for(std::chrono::seconds(to_hour + 1));
    }
    const int hour_ahead = SecondsToLocalHour();
    const auto started = Clock::now();
    const pid_t program = Spawn({dir + "/vigsystem4", "--headless"}, dir + "/vigsystem4.out", dir);
    ASSERT_GT(program, 0);
    const std::string log_path = dir + "/VIGSystem4 Log.txt";
    // Polling runs a few seconds with the port open, the animals moving.
    const bool port_open = WaitForText(log_path, "Port open: ", 30);
    if (port_open) std::this_thread::sleep_for(std::chrono::seconds(4));
    const int program_status = Stop(program, 30);
    Stop(sim, 10);
    const std::string out = ReadFile(dir + "/vigsystem4.out");
    ASSERT_LT(Clock::now() - started, std::chrono::seconds(hour_ahead))
        << "the run met a full hour";
    ASSERT_TRUE(port_open) << ReadFile(log_path) << out;
    ASSERT_TRUE(ExitedWithZero(program_status)) << program_status << "\n" << out;

    const datafile::Checked file =
        datafile::CheckAllKindsFile(ReadFile(dir + "/VIGSystem4 Data/Monitor1.txt"), 1);
    EXPECT_EQ(file.problem_count, 0u) << file.Problems();
    ASSERT_EQ(file.readings.size(), 1u) << out << ReadFile(log_path);
    EXPECT_EQ(file.readings[0].index, 1);
    EXPECT_EQ(file.readings[0].status, 2);
    std::uint64_t crossings = 0;
    for (int t = 1; t <= 16; ++t) crossings += file.counts[t][0];
    EXPECT_GT(crossings, 0u) << "the crossings of the run are kept";
    EXPECT_NE(out.find("Reading 1 "), std::string::npos) << out;
    EXPECT_NE(out.find(" M1 2"), std::string::npos) << out;
}

}  // namespace
}  // namespace vig::realtest
