// The built program, started in an empty folder of its own and ended by a signal: it logs its
// start and its orderly shutdown beside itself and exits with 0.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "e2e_real/real_process.h"

namespace vig::realtest {
namespace {

// The log's lines; a last line without its CR LF is marked so that it cannot pass for a whole one.
std::vector<std::string> LogLines(const std::string& path) {
    const std::string text = ReadFile(path);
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
        Folder folder("vig_e2e_");
        ASSERT_FALSE(folder.path.empty());
        InstallProgram(folder.path);
        const pid_t pid =
            Spawn({folder.path + "/vigsystem4"}, folder.path + "/vigsystem4.out", folder.path);
        ASSERT_GT(pid, 0);
        // The port search has run once the log says no port is chosen: the event loop is
        // turning, and the quit signals are watched.
        const std::string log = folder.path + "/VIGSystem4 Log.txt";
        const bool running = WaitForText(log, "No port chosen", 30);
        const int status = Stop(pid, 30, sig);
        ASSERT_TRUE(running) << ReadFile(log) << ReadFile(folder.path + "/vigsystem4.out");
        ASSERT_NE(status, -1) << "the program did not end after the signal";
        ASSERT_TRUE(WIFEXITED(status)) << "status " << status;
        EXPECT_EQ(WEXITSTATUS(status), 0);

        const auto lines = LogLines(log);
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
}  // namespace vig::realtest
