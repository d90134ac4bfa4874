// The built program, started in an empty folder of its own and ended by a signal: it logs its
// start and its orderly shutdown beside itself and exits with 0.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct ProgramFolder {
    ProgramFolder() {
        std::string pattern = (fs::temp_directory_path() / "vig_e2e_XXXXXX").string();
        path = mkdtemp(pattern.data());
        // The program keeps its files beside itself, so it runs from a copy.
        fs::copy_file(VIG_PROGRAM, path + "/vigsystem4");
    }
    ~ProgramFolder() {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
    std::string path;
};

pid_t Start(const std::string& folder) {
    const pid_t pid = fork();
    if (pid == 0) {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);
        const std::string program = folder + "/vigsystem4";
        execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    return pid;
}

// The exit status, or -1 when the program has not ended within `seconds`.
int WaitFor(pid_t pid, int seconds) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < until) {
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid) return status;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    return -1;
}

std::vector<std::string> LogLines(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    const std::string text = s.str();
    std::vector<std::string> lines;
    std::size_t pos = 0;
    while (pos < text.size()) {
        const std::size_t end = text.find("\r\n", pos);
        if (end == std::string::npos) {
            lines.push_back(text.substr(pos) + "<no line end>");
            break;
        }
        lines.push_back(text.substr(pos, end - pos));
        pos = end + 2;
    }
    return lines;
}

TEST(RealProgram, StartsAndShutsDownInOrderOnASignal) {
    for (int sig : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(sig == SIGTERM ? "SIGTERM" : "SIGINT");
        ProgramFolder folder;
        const pid_t pid = Start(folder.path);
        ASSERT_GT(pid, 0);
        std::this_thread::sleep_for(std::chrono::seconds(2));
        ASSERT_EQ(kill(pid, sig), 0);
        const int status = WaitFor(pid, 30);
        ASSERT_NE(status, -1) << "the program did not end after the signal";
        ASSERT_TRUE(WIFEXITED(status)) << "status " << status;
        EXPECT_EQ(WEXITSTATUS(status), 0);

        const auto lines = LogLines(folder.path + "/VIGSystem4 Log.txt");
        ASSERT_GE(lines.size(), 2u);
        const std::regex stamped(
            R"(([1-9]|[12][0-9]|3[01]) (Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) )"
            R"(\d\d ([01]\d|2[0-3]):[0-5]\d:[0-5]\d (.+))");
        for (const std::string& line : lines) {
            EXPECT_TRUE(std::regex_match(line, stamped)) << line;
        }
        std::smatch m;
        ASSERT_TRUE(std::regex_match(lines.front(), m, stamped));
        EXPECT_EQ(m[4].str(), "System 1 startup");
        ASSERT_TRUE(std::regex_match(lines.back(), m, stamped));
        EXPECT_EQ(m[4].str(), "System 1 shutdown");
        int shutdowns = 0;
        for (const std::string& line : lines) {
            shutdowns += line.find("System 1 shutdown") != std::string::npos;
        }
        EXPECT_EQ(shutdowns, 1);
    }
}

}  // namespace
