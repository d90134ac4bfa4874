// One running copy per folder, with the real program: a second copy started beside a recording
// one says so, ends with status 1 and leaves every file of the folder as the first one has it;
// the first goes on recording. A copy killed outright leaves its lock behind, and that lock
// does not keep the next start from running.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <map>
#include <string>
#include <vector>

#include "e2e_real/real_process.h"

namespace {

using namespace vig::realtest;

struct FileState {
    std::string content;
    timespec mtime{};
};

// Every file under `dir`, by its path relative to it.
std::map<std::string, FileState> Snapshot(const std::string& dir) {
    std::map<std::string, FileState> out;
    for (const auto& e : fs::recursive_directory_iterator(dir)) {
        if (!e.is_regular_file()) continue;
        struct stat st {};
        stat(e.path().c_str(), &st);
        out[fs::relative(e.path(), dir).string()] = {ReadFile(e.path().string()), st.st_mtim};
    }
    return out;
}

bool SameTime(const timespec& a, const timespec& b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// Reading numbers of the counts-per-monitor lines of a data file, in file order.
std::vector<int> ReadingNumbers(const std::string& path) {
    std::vector<int> out;
    const std::string text = ReadFile(path);
    std::size_t pos = 0;
    while (true) {
        const std::size_t end = text.find("\r\n", pos);
        if (end == std::string::npos) break;
        const std::string line = text.substr(pos, end - pos);
        pos = end + 2;
        // Field 7 is 0 and field 8 "Ct" on a monitor's counts line.
        if (line.find("\t0\tCt\t") != std::string::npos) out.push_back(std::atoi(line.c_str()));
    }
    return out;
}

int Count(const std::string& text, const std::string& what) {
    int n = 0;
    for (std::size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) ++n;
    return n;
}

TEST(RealProgramSingleCopy, SecondCopyEndsWithStatusOneAndTouchesNoFile) {
    const std::string sim_program = VIG_SIM_PROGRAM;
    if (sim_program.empty()) GTEST_SKIP() << "hbox-sim is not built";
    Folder folder("vig_single_");
    Folder outside("vig_single_out_");  // outputs of the processes, away from their folder
    ASSERT_FALSE(folder.path.empty());
    ASSERT_FALSE(outside.path.empty());
    const std::string& dir = folder.path;
    InstallProgram(dir, SettingsFor(1, 1, 2, "100000"));
    const std::string link = dir + "/VIGSystem4 Ports/SLAB_USBtoUART";
    const std::string sim_out = outside.path + "/hbox-sim.out";
    const pid_t sim =
        Spawn({sim_program, "--link", link, "--monitors", "1-2"}, sim_out, outside.path);
    ASSERT_GT(sim, 0);
    // The simulator's link in the ports folder shows it serves.
    ASSERT_TRUE(WaitUntil(10, [&] { return fs::is_symlink(link); })) << ReadFile(sim_out);

    const pid_t first = Spawn({dir + "/vigsystem4"}, outside.path + "/first.out", outside.path);
    ASSERT_GT(first, 0);
    const std::string data = dir + "/VIGSystem4 Data/Monitor1.txt";
    ASSERT_TRUE(WaitUntil(30, [&] { return ReadingNumbers(data).size() >= 2; }))
        << ReadFile(dir + "/VIGSystem4 Log.txt") << ReadFile(sim_out);
    ASSERT_TRUE(fs::exists(dir + "/VIGSystem4.lock"));

    const auto before = Snapshot(dir);
    const std::string second_out = outside.path + "/second.out";
    const pid_t second = Spawn({dir + "/vigsystem4"}, second_out, outside.path);
    ASSERT_GT(second, 0);
    const int second_status = WaitExit(second, 30);
    const auto after = Snapshot(dir);

    ASSERT_NE(second_status, -1) << "the second copy did not end";
    ASSERT_TRUE(WIFEXITED(second_status)) << second_status;
    EXPECT_EQ(WEXITSTATUS(second_status), 1);
    const std::string said = ReadFile(second_out);
    EXPECT_NE(said.find("VIGSystem4 is already running in this folder (process " +
                        std::to_string(first) + ")"),
              std::string::npos)
        << said;

    // No file came or went. The settings and the lock are as they were; the log and the data
    // files only grew by what the first copy appended meanwhile.
    std::vector<std::string> names_before, names_after;
    for (const auto& [name, state] : before) names_before.push_back(name);
    for (const auto& [name, state] : after) names_after.push_back(name);
    EXPECT_EQ(names_after, names_before);
    for (const auto& [name, state] : before) {
        SCOPED_TRACE(name);
        const auto it = after.find(name);
        if (it == after.end()) continue;
        if (name == "VIGSystem4 Settings.txt" || name == "VIGSystem4.lock" ||
            name == "vigsystem4") {
            EXPECT_EQ(it->second.content, state.content);
            EXPECT_TRUE(SameTime(it->second.mtime, state.mtime));
        } else {
            EXPECT_EQ(it->second.content.compare(0, state.content.size(), state.content), 0)
                << "not only appended to";
        }
    }
    const std::string log = ReadFile(dir + "/VIGSystem4 Log.txt");
    EXPECT_EQ(Count(log, "System 1 startup"), 1) << log;

    // The first copy goes on recording, one reading after another, none repeated.
    const std::size_t readings_then = ReadingNumbers(data).size();
    EXPECT_TRUE(WaitUntil(20, [&] { return ReadingNumbers(data).size() >= readings_then + 2; }));
    const int first_status = Stop(first, 30);
    EXPECT_TRUE(ExitedWithZero(first_status)) << first_status;
    EXPECT_TRUE(ExitedWithZero(Stop(sim, 10)));
    const std::vector<int> numbers = ReadingNumbers(data);
    for (std::size_t i = 0; i < numbers.size(); ++i) {
        EXPECT_EQ(numbers[i], numbers.front() + static_cast<int>(i)) << "reading " << i;
    }
    EXPECT_FALSE(fs::exists(dir + "/VIGSystem4.lock")) << "the lock goes with the copy";
}

TEST(RealProgramSingleCopy, LockLeftByAKilledCopyDoesNotBlockTheNextStart) {
    Folder folder("vig_single_kill_");
    ASSERT_FALSE(folder.path.empty());
    const std::string& dir = folder.path;
    InstallProgram(dir);
    const std::string log_path = dir + "/VIGSystem4 Log.txt";
    const std::string lock_path = dir + "/VIGSystem4.lock";

    const pid_t killed = Spawn({dir + "/vigsystem4"}, dir + "/killed.out", dir);
    ASSERT_GT(killed, 0);
    ASSERT_TRUE(WaitUntil(20, [&] { return Count(ReadFile(log_path), "System 1 startup") == 1; }));
    const int killed_status = Stop(killed, 10, SIGKILL);
    ASSERT_TRUE(WIFSIGNALED(killed_status)) << killed_status;
    ASSERT_TRUE(fs::exists(lock_path)) << "a killed copy leaves its lock";

    const pid_t next = Spawn({dir + "/vigsystem4"}, dir + "/next.out", dir);
    ASSERT_GT(next, 0);
    EXPECT_TRUE(WaitUntil(20, [&] { return Count(ReadFile(log_path), "System 1 startup") == 2; }))
        << ReadFile(dir + "/next.out");
    EXPECT_EQ(waitpid(next, nullptr, WNOHANG), 0)
        << "the next copy ended: " << ReadFile(dir + "/next.out");
    EXPECT_TRUE(ExitedWithZero(Stop(next, 30)));
    EXPECT_FALSE(fs::exists(lock_path));
}

}  // namespace
