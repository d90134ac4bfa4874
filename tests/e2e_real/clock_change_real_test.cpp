// The built program recording two simulated monitors every 2 s while its wall clock is put back
// an hour and then forward again (libfaketime, the elapsed clock left alone): readings keep
// coming at their interval through both steps, the fault log names each step once, and no
// reading holds dwell that did not pass.
#include <gtest/gtest.h>

#include "e2e_inprocess/data_file_check.h"
#include "e2e_real/real_process.h"

namespace vig::realtest {
namespace {

void SetOffset(const std::string& file, const char* offset) {
    std::ofstream out(file, std::ios::trunc);
    out << offset << "\n";
}

// The readings of a file, their time of day in seconds.
std::vector<int> SecondsOfDay(const datafile::Checked& file) {
    std::vector<int> out;
    for (const auto& r : file.readings) {
        out.push_back(std::stoi(r.time.substr(0, 2)) * 3600 + std::stoi(r.time.substr(3, 2)) * 60 +
                      std::stoi(r.time.substr(6, 2)));
    }
    return out;
}

TEST(RealProgramClock, StepsBackAndForwardKeepTheReadingsComing) {
    const std::string sim_program = VIG_SIM_PROGRAM;
    if (sim_program.empty()) GTEST_SKIP() << "hbox-sim is not built";
    const std::string faketime = FakeTimeLibrary();
    if (faketime.empty()) GTEST_SKIP() << "libfaketime is not installed (Debian's faketime)";
    Folder folder("vig_clock_e2e_");
    ASSERT_FALSE(folder.path.empty());
    const std::string& dir = folder.path;
    InstallProgram(dir,
                   "VIGSystem4 Settings File\r\nUpdate Interval: 2\r\nMonitor Min: 1\r\n"
                   "Monitor Max: 2\r\nComm Port: OrbelanHBOX\r\n"
                   "Output File Checkboxes: 111111\r\nEnd of File\r\n");
    const std::string link = dir + "/VIGSystem4 Ports/SLAB_USBtoUART";
    const std::string sim_out = dir + "/hbox-sim.out";
    const pid_t sim =
        Spawn({sim_program, "--link", link, "--monitors", "1-2", "--seed", "3"}, sim_out, dir);
    ASSERT_GT(sim, 0);
    ASSERT_TRUE(WaitUntil(10, [&] { return fs::is_symlink(link); })) << ReadFile(sim_out);

    const std::string offset = dir + "/faketime.offset";
    SetOffset(offset, "+0");
    const char* asan = std::getenv("ASAN_OPTIONS");
    const pid_t program =
        Spawn({dir + "/vigsystem4"}, dir + "/vigsystem4.out", dir,
              {{"LD_PRELOAD", faketime},
               {"FAKETIME_TIMESTAMP_FILE", offset},
               {"FAKETIME_NO_CACHE", "1"},
               {"FAKETIME_DONT_FAKE_MONOTONIC", "1"},
               {"TZ", "Europe/London"},
               // The sanitizer runtime would insist on being loaded before the preloaded library.
               {"ASAN_OPTIONS", std::string(asan ? asan : "") + ":verify_asan_link_order=0"}});
    ASSERT_GT(program, 0);
    const std::string data = dir + "/VIGSystem4 Data/Monitor1.txt";
    const auto readings = [&] {
        return datafile::CheckAllKindsFile(ReadFile(data), 1).readings.size();
    };
    const std::string log_path = dir + "/VIGSystem4 Log.txt";
    // Each step is seen (the log names it) and a few readings come after it, however slow the
    // machine: the first of them may be due to the wall clock before the step.
    const auto stepped = [&](const char* entry, std::size_t from) {
        return WaitUntil(60, [&] {
            return ReadFile(log_path).find(entry) != std::string::npos && readings() >= from + 4;
        });
    };
    const bool started = WaitUntil(60, [&] { return readings() >= 3; });

    // An hour back, then, a few readings later, forward again.
    bool stepped_back = false, stepped_forward = false;
    std::size_t before_back = 0, after_back = 0;
    if (started) {
        SetOffset(offset, "-3600");
        before_back = readings();
        stepped_back = stepped("Clock set back 3600 s", before_back);
    }
    if (stepped_back) {
        after_back = readings();
        SetOffset(offset, "+0");
        stepped_forward = stepped("Clock set forward 3600 s", after_back);
    }

    const int program_status = Stop(program, 30);
    Stop(sim, 10);
    const std::string log = ReadFile(log_path);
    ASSERT_TRUE(started) << "no 3 readings within a minute\n"
                         << ReadFile(dir + "/vigsystem4.out") << log;
    EXPECT_TRUE(ExitedWithZero(program_status)) << program_status << "\n"
                                                << ReadFile(dir + "/vigsystem4.out") << log;
    // Readings go on through both steps, each of which the log names once.
    EXPECT_TRUE(stepped_back) << "no 4 readings after the step back within a minute\n" << log;
    EXPECT_TRUE(stepped_forward) << "no 4 readings after the step forward within a minute\n" << log;
    const auto entries = [&log](const std::string& entry) {
        int n = 0;
        for (auto at = log.find(entry); at != std::string::npos; at = log.find(entry, at + 1)) ++n;
        return n;
    };
    EXPECT_EQ(entries("Clock set back 3600 s"), 1) << log;
    EXPECT_EQ(entries("Clock set forward 3600 s"), 1) << log;

    for (int m = 1; m <= 2; ++m) {
        SCOPED_TRACE("Monitor" + std::to_string(m) + ".txt");
        const datafile::Checked file = datafile::CheckAllKindsFile(
            ReadFile(dir + "/VIGSystem4 Data/Monitor" + std::to_string(m) + ".txt"), m);
        EXPECT_EQ(file.problem_count, 0u) << file.Problems();
        const std::vector<int> times = SecondsOfDay(file);
        int back = 0, forward = 0;
        for (std::size_t k = 1; k < times.size(); ++k) {
            const int gap = (times[k] - times[k - 1] + 86400) % 86400;
            // One interval apart, or an hour less or more at a step. A machine this loaded
            // (sanitizers, tests in parallel) may hold the program up past a boundary now and
            // then: that reading comes a second late, marked so, and the next one is on time.
            if (gap > 43200) {
                ++back;
            } else if (gap > 3000) {
                ++forward;
            } else {
                EXPECT_GE(gap, 1) << file.readings[k].time;
                EXPECT_LE(gap, 3) << file.readings[k].time;
            }
            // Dwell is the time that passed, never the hour the clock jumped.
            EXPECT_LE(file.readings[k].dwell_hi, 4) << file.readings[k].time;
        }
        EXPECT_EQ(back, 1);
        EXPECT_EQ(forward, 1);
    }
}

}  // namespace
}  // namespace vig::realtest
