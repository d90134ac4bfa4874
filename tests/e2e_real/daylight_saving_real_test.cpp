// The built program across the end of summer time in London (libfaketime puts its wall clock a
// little before 02:00 BST on 25 October 2026; the elapsed clock is left alone), beside a copy
// whose lab kept local stamps. A new lab's folder, set up from the commented example the program
// prints, stamps in standard time: its readings run on through the change without repeating an
// hour. A lab's older settings file without the "Time Stamps:" line keeps local stamps, which go
// an hour back. Both logs name the stamps in use and the reading after which summer time ended.
#include <gtest/gtest.h>

#include <ctime>

#include "e2e_inprocess/data_file_check.h"
#include "e2e_real/real_process.h"
#include "recording/settings_file.h"

namespace vig::realtest {
namespace {

int SecondOfDay(const std::string& time) {
    return std::stoi(time.substr(0, 2)) * 3600 + std::stoi(time.substr(3, 2)) * 60 +
           std::stoi(time.substr(6, 2));
}

std::string Edited(std::string text, const std::string& from, const std::string& to) {
    const auto at = text.find(from);
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

struct Lab {
    const char* name;
    bool standard;
    std::string settings;
    Folder folder{"vig_dst_e2e_"};
    pid_t sim = -1, program = -1;
};

TEST(RealProgramDaylightSaving, NewLabStampsRunOnThroughTheAutumnChange) {
    const std::string sim_program = VIG_SIM_PROGRAM;
    if (sim_program.empty()) GTEST_SKIP() << "hbox-sim is not built";
    const std::string faketime = FakeTimeLibrary();
    if (faketime.empty()) GTEST_SKIP() << "libfaketime is not installed (Debian's faketime)";

    // A new lab starts from the example and chooses its port, its monitors, 2 s readings and
    // every kind of line.
    std::string example = SettingsExample();
    example = Edited(example, "Update Interval: 1800", "Update Interval: 2");
    example = Edited(example, "Monitor Max: 1", "Monitor Max: 2");
    example = Edited(example, "Comm Port: ", "Comm Port: OrbelanHBOX");
    example = Edited(example, "Checkboxes: 100000", "Checkboxes: 111111");
    Lab labs[] = {
        {"new lab", true, example},
        {"older lab file", false, SettingsFor(2, 1, 2, "111111")},
    };

    // 00:59:25 UTC (01:59:25 BST): the clocks go back at 01:00 UTC, half a minute later.
    std::tm when{};
    when.tm_year = 2026 - 1900, when.tm_mon = 9, when.tm_mday = 25;
    when.tm_hour = 0, when.tm_min = 59, when.tm_sec = 25;
    const std::string offset = std::to_string(static_cast<long long>(timegm(&when)) -
                                              static_cast<long long>(std::time(nullptr)));
    const char* asan = std::getenv("ASAN_OPTIONS");
    for (Lab& lab : labs) {
        const std::string& dir = lab.folder.path;
        ASSERT_FALSE(dir.empty());
        InstallProgram(dir, lab.settings);
        const std::string link = dir + "/VIGSystem4 Ports/SLAB_USBtoUART";
        lab.sim = Spawn({sim_program, "--link", link, "--monitors", "1-2", "--seed", "5"},
                        dir + "/hbox-sim.out", dir);
        ASSERT_GT(lab.sim, 0);
        ASSERT_TRUE(WaitUntil(10, [&] { return fs::is_symlink(link); }));
        {
            std::ofstream out(dir + "/faketime.offset", std::ios::trunc);
            out << (offset[0] == '-' ? "" : "+") << offset << "\n";
        }
        lab.program =
            Spawn({dir + "/vigsystem4", "--headless"}, dir + "/vigsystem4.out", dir,
                  {{"LD_PRELOAD", faketime},
                   {"FAKETIME_TIMESTAMP_FILE", dir + "/faketime.offset"},
                   {"FAKETIME_NO_CACHE", "1"},
                   {"FAKETIME_DONT_FAKE_MONOTONIC", "1"},
                   {"TZ", "Europe/London"},
                   {"ASAN_OPTIONS", std::string(asan ? asan : "") + ":verify_asan_link_order=0"}});
        ASSERT_GT(lab.program, 0);
    }
    // Until some readings after the change are in both files.
    const auto readings_after_change = [&](const Lab& lab) {
        const auto file = datafile::CheckAllKindsFile(
            ReadFile(lab.folder.path + "/VIGSystem4 Data/Monitor1.txt"), 1);
        return ReadFile(lab.folder.path + "/VIGSystem4 Log.txt").find("Summer time ended") !=
                       std::string::npos
                   ? file.readings.size()
                   : 0;
    };
    EXPECT_TRUE(WaitUntil(90, [&] {
        return readings_after_change(labs[0]) >= 20 && readings_after_change(labs[1]) >= 20;
    }));

    for (Lab& lab : labs) {
        SCOPED_TRACE(lab.name);
        const std::string& dir = lab.folder.path;
        const int status = Stop(lab.program, 30);
        Stop(lab.sim, 10);
        const std::string log = ReadFile(dir + "/VIGSystem4 Log.txt");
        EXPECT_TRUE(ExitedWithZero(status)) << ReadFile(dir + "/vigsystem4.out") << log;
        EXPECT_NE(
            log.find(lab.standard ? "Time stamps: standard time, UTC+0"
                                  : "Time stamps: local time, Europe/London, daylight saving"),
            std::string::npos)
            << log;
        // The step is measured against the elapsed clock; a program held up by a loaded machine
        // may see it a second off.
        const auto step_at = log.find("Clock set back ");
        EXPECT_EQ(step_at != std::string::npos, !lab.standard) << log;
        if (step_at != std::string::npos) {
            EXPECT_NEAR(std::stoi(log.substr(step_at + 15)), 3600, 2) << log;
        }

        const datafile::Checked file =
            datafile::CheckAllKindsFile(ReadFile(dir + "/VIGSystem4 Data/Monitor1.txt"), 1);
        EXPECT_EQ(file.problem_count, 0u) << file.Problems();
        // The entry names the last reading before the change: the one where standard stamps
        // pass 01:00:00 and local ones go back from 01:59 to 01:00.
        const auto at = log.find("Summer time ended after reading ");
        ASSERT_NE(at, std::string::npos) << log;
        const int last = std::stoi(log.substr(at + 32));
        // (The reading written at the stop is stamped with its second, off the grid.)
        const std::vector<datafile::Reading> readings = datafile::WholeIntervals(file.readings);
        int before = -1, after = -1;
        for (std::size_t k = 0; k + 1 < readings.size(); ++k) {
            const auto& r = readings[k];
            EXPECT_EQ(r.date, "25 Oct 26");
            const int gap = SecondOfDay(readings[k + 1].time) - SecondOfDay(r.time);
            if (r.index == last) {
                before = SecondOfDay(r.time), after = SecondOfDay(readings[k + 1].time);
                continue;
            }
            // Elsewhere one interval apart (a second more when the loaded machine held the
            // program up at a boundary).
            EXPECT_GE(gap, 1) << r.time;
            EXPECT_LE(gap, 3) << r.time;
        }
        ASSERT_GE(before, 0) << "reading " << last << " is not followed by another";
        if (lab.standard) {
            EXPECT_LT(before, 3600);
            EXPECT_GE(after, 3600);
            EXPECT_LE(after - before, 3);
        } else {
            EXPECT_GE(before, 7200 - 3);
            EXPECT_LT(before, 7200);
            EXPECT_GE(after, 3600);
            EXPECT_LE(after, 3600 + 3);
        }
    }
}

}  // namespace
}  // namespace vig::realtest
