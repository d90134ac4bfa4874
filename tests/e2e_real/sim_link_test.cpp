// The built program and the built simulator on a pseudo-terminal, in real time: the program finds
// the unit by its name in the ports folder, records readings of monitors that answered, loses the
// unit when its plug is pulled and takes it up again by itself when it is back.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "e2e_real/real_process.h"

namespace {

using namespace vig::realtest;

std::vector<std::string> Split(const std::string& text, const std::string& sep) {
    std::vector<std::string> out;
    std::size_t pos = 0;
    while (pos <= text.size()) {
        const std::size_t end = text.find(sep, pos);
        if (end == std::string::npos) {
            if (pos < text.size()) out.push_back(text.substr(pos));
            break;
        }
        out.push_back(text.substr(pos, end - pos));
        pos = end + sep.size();
    }
    return out;
}

struct Reading {
    int index;
    int status;
};

// The counts lines of a monitor's data file: reading number and the monitor's status code.
std::vector<Reading> Readings(const std::string& file) {
    std::vector<Reading> out;
    for (const std::string& line : Split(ReadFile(file), "\r\n")) {
        const auto fields = Split(line, "\t");
        if (fields.size() != 42 || fields[7] != "Ct") continue;
        out.push_back({std::atoi(fields[0].c_str()), std::atoi(fields[3].c_str())});
    }
    return out;
}

TEST(RealProgramWithSimulator, OpensRecordsLosesThePlugAndReconnects) {
    const std::string sim_program = VIG_SIM_PROGRAM;
    if (sim_program.empty()) GTEST_SKIP() << "hbox-sim is not built";
    Folder folder("vig_sim_e2e_");
    const std::string& dir = folder.path;
    InstallProgram(dir,
                   "VIGSystem4 Settings File\r\nUpdate Interval: 10\r\nMonitor Min: 1\r\n"
                   "Monitor Max: 4\r\nComm Port: OrbelanHBOX\r\n"
                   "Output File Checkboxes: 100000\r\nEnd of File\r\n");
    const std::string link = dir + "/VIGSystem4 Ports/SLAB_USBtoUART";
    const std::string sim_out = dir + "/hbox-sim.out";
    // The plug comes out after 30 s, enough for two readings of monitors that answered.
    const pid_t sim =
        Spawn({sim_program, "--link", link, "--monitors", "1-4", "--seed", "2", "--time-of-day",
               "08:00", "--report", "1", "--pull-plug-after", "30", "--pull-plug-for", "5"},
              sim_out, dir);
    ASSERT_GT(sim, 0);
    ASSERT_TRUE(WaitUntil(10, [&] { return fs::is_symlink(link); })) << ReadFile(sim_out);

    const pid_t program = Spawn({dir + "/vigsystem4"}, dir + "/vigsystem4.out", dir);
    ASSERT_GT(program, 0);
    const std::string data = dir + "/VIGSystem4 Data/Monitor1.txt";
    auto count_status = [&](int status, int after_index) {
        int n = 0;
        for (const Reading& r : Readings(data)) n += r.status == status && r.index > after_index;
        return n;
    };

    // The port opens and frames flow: readings record the monitor as answering (status 1).
    const bool answered = WaitUntil(30, [&] { return count_status(1, 0) >= 1; });
    EXPECT_TRUE(answered) << ReadFile(dir + "/VIGSystem4 Log.txt") << ReadFile(sim_out);

    // The plug is pulled: the link goes, the passes stop, a reading records the silence (50).
    EXPECT_TRUE(WaitUntil(40, [&] {
        return ReadFile(sim_out).find("plug pulled") != std::string::npos;
    })) << ReadFile(sim_out);
    EXPECT_TRUE(WaitUntil(20, [&] { return count_status(50, 0) >= 1; }))
        << ReadFile(dir + "/VIGSystem4 Log.txt");
    int silent_reading = 0;
    for (const Reading& r : Readings(data)) {
        if (r.status == 50) silent_reading = std::max(silent_reading, r.index);
    }

    // The plug is back under the same link: the program searches again by itself (about every
    // 10 s) and records answering monitors again.
    EXPECT_TRUE(WaitUntil(15, [&] {
        return ReadFile(sim_out).find("plug back") != std::string::npos;
    })) << ReadFile(sim_out);
    EXPECT_TRUE(WaitUntil(45, [&] { return count_status(1, silent_reading) >= 1; }))
        << ReadFile(dir + "/VIGSystem4 Log.txt") << ReadFile(sim_out);

    const int program_status = Stop(program, 30);
    const int sim_status = Stop(sim, 10);
    ASSERT_NE(program_status, -1) << "the program did not end after SIGTERM";
    EXPECT_TRUE(WIFEXITED(program_status) && WEXITSTATUS(program_status) == 0) << program_status;
    ASSERT_NE(sim_status, -1) << "hbox-sim did not end after SIGTERM";
    EXPECT_TRUE(WIFEXITED(sim_status) && WEXITSTATUS(sim_status) == 0) << sim_status;
    EXPECT_FALSE(fs::exists(fs::symlink_status(link))) << "hbox-sim removes its link on exit";

    // The simulator served requests after the plug came back.
    const std::string out = ReadFile(sim_out);
    const std::size_t back = out.find("plug back");
    ASSERT_NE(back, std::string::npos);
    auto requests_in = [](const std::string& line) {
        const std::size_t p = line.find("requests=");
        return p == std::string::npos ? -1LL : std::atoll(line.c_str() + p + 9);
    };
    long long at_back = -1, at_end = -1;
    bool seen_back = false;
    for (const std::string& line : Split(out, "\n")) {
        seen_back = seen_back || line.find("plug back") != std::string::npos;
        const long long r = requests_in(line);
        if (r < 0) continue;
        if (!seen_back) at_back = r;
        at_end = r;
    }
    EXPECT_GT(at_end, at_back + 100) << out;

    // The lost link is in the log, but only once or twice, not once per error repeat.
    int port_errors = 0;
    for (const std::string& line : Split(ReadFile(dir + "/VIGSystem4 Log.txt"), "\r\n")) {
        port_errors += line.find("Serial port error") != std::string::npos;
    }
    EXPECT_LE(port_errors, 2);
}

// Given the program's folder, the simulator makes the ports folder and puts its link there under
// the name the program offers as OrbelanHBOX, so the two need no more than the same --folder.
TEST(RealProgramWithSimulator, TheSameFolderIsAllTheyShare) {
    const std::string sim_program = VIG_SIM_PROGRAM;
    if (sim_program.empty()) GTEST_SKIP() << "hbox-sim is not built";
    Folder folder("vig_sim_folder_");
    const std::string lab = folder.path + "/lab";  // not made yet
    const std::string version_out = folder.path + "/version.out";
    const pid_t version = Spawn({sim_program, "--version"}, version_out, folder.path);
    ASSERT_GT(version, 0);
    EXPECT_TRUE(ExitedWithZero(WaitExit(version, 10)));
    EXPECT_EQ(ReadFile(version_out), "hbox-sim " VIG_VERSION "\n");

    const std::string sim_out = folder.path + "/hbox-sim.out";
    const pid_t sim =
        Spawn({sim_program, "--folder", lab, "--monitors", "1"}, sim_out, folder.path);
    ASSERT_GT(sim, 0);
    const std::string link = lab + "/VIGSystem4 Ports/SLAB_USBtoUART";
    ASSERT_TRUE(WaitUntil(10, [&] { return fs::is_symlink(link); })) << ReadFile(sim_out);
    {
        std::ofstream settings(lab + "/VIGSystem4 Settings.txt", std::ios::binary);
        settings << SettingsFor(2, 1, 1, "100000");
    }
    const std::string err = folder.path + "/vigsystem4.err";
    const pid_t program = Spawn({VIG_PROGRAM, "--headless", "--folder", lab}, err, folder.path);
    ASSERT_GT(program, 0);
    const bool answered =
        WaitUntil(30, [&] { return ReadFile(err).find(" M1 1\n") != std::string::npos; });
    EXPECT_TRUE(ExitedWithZero(Stop(program, 30)));
    EXPECT_TRUE(ExitedWithZero(Stop(sim, 10)));
    EXPECT_TRUE(answered) << ReadFile(err) << ReadFile(lab + "/VIGSystem4 Log.txt");
    EXPECT_FALSE(fs::exists(fs::symlink_status(link))) << "hbox-sim removes its link on exit";
}

}  // namespace
