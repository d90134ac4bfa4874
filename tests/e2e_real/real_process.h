// Running the built programs from a test: a temporary folder of their own, start with output to
// a file, wait for a condition, stop by SIGTERM, read back what they wrote.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace vig::realtest {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

inline std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// A fresh folder under the temporary folder, removed with everything in it at the end.
struct Folder {
    explicit Folder(const std::string& prefix = "vig_real_") {
        std::string pattern = (fs::temp_directory_path() / (prefix + "XXXXXX")).string();
        if (mkdtemp(pattern.data()) != nullptr) path = pattern;
    }
    ~Folder() {
        // VIG_KEEP_FOLDERS keeps every folder (with its programs' output) to look into afterwards.
        if (std::getenv("VIG_KEEP_FOLDERS") != nullptr) return;
        std::error_code ec;
        if (!path.empty()) fs::remove_all(path, ec);
    }
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;
    std::string path;
};

// Starts argv[0] offscreen with stdout and stderr going to out_path, with the given variables
// added to its environment; the child's pid, or -1. The tests run copies of vigsystem4 side by
// side, so each serves its status page on a free port of its own unless the test says where.
inline pid_t Spawn(std::vector<std::string> argv, const std::string& out_path,
                   const std::string& runtime_dir,
                   const std::vector<std::pair<std::string, std::string>>& env = {}) {
    const bool vigsystem4 = fs::path(argv.at(0)).filename() == "vigsystem4";
    const bool listen_given = std::any_of(
        argv.begin(), argv.end(), [](const std::string& a) { return a.rfind("--listen", 0) == 0; });
    if (vigsystem4 && !listen_given) {
        argv.emplace_back("--listen");
        argv.emplace_back("127.0.0.1:0");
    }
    const pid_t pid = fork();
    if (pid == 0) {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        setenv("XDG_RUNTIME_DIR", runtime_dir.c_str(), 1);
        for (const auto& [name, value] : env) setenv(name.c_str(), value.c_str(), 1);
        const int fd = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd >= 0) {
            dup2(fd, 1);
            dup2(fd, 2);
        }
        std::vector<char*> args;
        for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execv(args[0], args.data());
        _exit(127);
    }
    return pid;
}

// Waits for the process to end: the wait status, or -1 when it has not ended within `seconds`
// (it is then killed).
inline int WaitExit(pid_t pid, int seconds) {
    const auto until = Clock::now() + std::chrono::seconds(seconds);
    while (Clock::now() < until) {
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid) return status;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    return -1;
}

// Sends a quit signal (SIGTERM unless told) and waits as WaitExit does.
inline int Stop(pid_t pid, int seconds, int sig = SIGTERM) {
    kill(pid, sig);
    return WaitExit(pid, seconds);
}

// Makes `dir` the program's own folder: a copy of the built program (it keeps its files beside
// itself), an empty ports folder and, unless empty, the given settings file text.
inline void InstallProgram(const std::string& dir, const std::string& settings = "") {
    fs::copy_file(VIG_PROGRAM, dir + "/vigsystem4");
    fs::create_directory(dir + "/VIGSystem4 Ports");
    if (!settings.empty()) {
        std::ofstream out(dir + "/VIGSystem4 Settings.txt", std::ios::binary);
        out << settings;
    }
}

// A settings file that chooses the unit's port, monitors `min` to `max`, a reading every
// `interval` seconds and the given output boxes.
inline std::string SettingsFor(int interval, int min, int max, const std::string& boxes) {
    return "VIGSystem4 Settings File\r\nUpdate Interval: " + std::to_string(interval) +
           "\r\nMonitor Min: " + std::to_string(min) + "\r\nMonitor Max: " + std::to_string(max) +
           "\r\nComm Port: OrbelanHBOX\r\nOutput File Checkboxes: " + boxes + "\r\nEnd of File\r\n";
}

// True as soon as done() holds, false if it still does not after `seconds`.
inline bool WaitUntil(int seconds, const std::function<bool()>& done) {
    const auto until = Clock::now() + std::chrono::seconds(seconds);
    while (Clock::now() < until) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    return done();
}

// True as soon as the file at `path` holds `text` (an entry of the fault log, a line of a
// program's output), false if it still does not after `seconds`. A test waits for what it needs
// to have happened rather than for a time that is enough on a quiet machine.
inline bool WaitForText(const std::string& path, const std::string& text, int seconds) {
    return WaitUntil(seconds, [&] { return ReadFile(path).find(text) != std::string::npos; });
}

// Seconds from now to the next full hour of the local wall clock, in the machine's time zone
// (a zone half an hour or 45 minutes off UTC has its hours at other UTC minutes).
inline int SecondsToLocalHour() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    if (localtime_r(&now, &local) == nullptr) return 3600;
    return 3600 - (local.tm_min * 60 + std::min(local.tm_sec, 59));
}

// Debian's libfaketime, which moves a program's wall clock from a file the test writes; "" when
// it is not installed.
inline std::string FakeTimeLibrary() {
    for (const char* path : {"/usr/lib/x86_64-linux-gnu/faketime/libfaketimeMT.so.1",
                             "/usr/lib/aarch64-linux-gnu/faketime/libfaketimeMT.so.1",
                             "/usr/lib/faketime/libfaketimeMT.so.1"}) {
        if (fs::exists(path)) return path;
    }
    return "";
}

inline bool ExitedWithZero(int status) {
    return status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace vig::realtest
