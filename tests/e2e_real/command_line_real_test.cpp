// The built program's command line: refusals end with a status of their own (2 a bad command line,
// 3 a folder that cannot be used) and a reason before anything is made, --help and --version answer
// without a display, and --headless runs acquisition with no display at all, a line on stderr per
// reading.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "e2e_real/real_process.h"
#include "e2e_real/status_client.h"
#include "recording/settings_file.h"

namespace {

using namespace vig::realtest;

int Lines(const std::string& text, const std::regex& line) {
    int n = 0;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string::npos) end = text.size();
        n += std::regex_match(text.substr(pos, end - pos), line);
        pos = end + 1;
    }
    return n;
}

TEST(RealCommandLine, AnswersOrRefusesBeforeTouchingAnything) {
    Folder tmp("vig_cmdline_");
    ASSERT_FALSE(tmp.path.empty());
    { std::ofstream(tmp.path + "/a file") << "x"; }
    struct Case {
        const char* name;
        std::vector<std::string> args;
        int status;
        std::vector<std::string> output_has;
    };
    const std::vector<Case> cases = {
        {"unknown option",
         {"--bogus"},
         2,
         {"vigsystem4: Unknown option 'bogus'.\nTry 'vigsystem4 --help'.\n"}},
        {"bad status name",
         {"--headless", "--listen-name", "evil.example:80"},
         2,
         {"vigsystem4: bad --listen-name 'evil.example:80': wants a host name",
          "without port\nTry 'vigsystem4 --help'.\n"}},
        // A setting the settings file would not take: refused before any file is read or made.
        {"bad interval",
         {"--headless", "--interval", "45", "--monitors", "1-8"},
         2,
         {"vigsystem4: bad --interval '45': Update Interval '45' is not one of 1, 2, 3, 4, 5, 6, "
          "10,",
          "3600\nTry 'vigsystem4 --help'.\n"}},
        {"bad range", {"--monitors", "1-40"}, 2, {"Monitor Max '40' with Monitor Min 1 is more"}},
        {"folder below a file",
         {"--folder", tmp.path + "/a file/data"},
         3,
         {"vigsystem4: cannot create folder " + tmp.path + "/a file/data: "}},
        {"folder is a file",
         {"--headless", "--folder", tmp.path + "/a file"},
         3,
         {"vigsystem4: cannot use folder " + tmp.path + "/a file: it is not a folder\n"}},
        {"folder not writable",
         {"--folder", "/proc"},
         3,
         {"vigsystem4: cannot write in folder /proc: "}},
        {"help", {"--help"}, 0, {"Usage:", "--headless", "--folder <DIR>", "--version"}},
        {"version", {"--version"}, 0, {"vigsystem4 " VIG_VERSION "\n"}},
        // The example settings file goes to standard output, whole; no folder is made or used.
        {"example settings",
         {"--write-settings", "--folder", tmp.path + "/a file/data"},
         0,
         {vig::SettingsExample()}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> argv = {VIG_PROGRAM};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        const std::string out = tmp.path + "/out.txt";
        // No display and a platform that needs one: these answers must come before Qt starts.
        const pid_t pid = Spawn(argv, out, tmp.path, {{"QT_QPA_PLATFORM", "xcb"}, {"DISPLAY", ""}});
        ASSERT_GT(pid, 0);
        const int status = WaitExit(pid, 30);
        ASSERT_NE(status, -1);
        ASSERT_TRUE(WIFEXITED(status)) << status;
        EXPECT_EQ(WEXITSTATUS(status), c.status);
        const std::string text = ReadFile(out);
        for (const std::string& part : c.output_has) {
            EXPECT_NE(text.find(part), std::string::npos) << text;
        }
        if (c.status != 0) {
            // A refusal touches nothing: no folder, no lock, no log.
            EXPECT_FALSE(fs::exists(tmp.path + "/a file/data"));
            EXPECT_FALSE(fs::exists(fs::path(VIG_PROGRAM).parent_path() / "VIGSystem4 Log.txt"));
        }
    }
    // Only what the test made is there.
    std::vector<std::string> left;
    for (const auto& e : fs::directory_iterator(tmp.path)) left.push_back(e.path().filename());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"a file", "out.txt"}));
}

// A folder in which no file can be made, not even by root: a read-only file system mounted over
// it (as root), else its write permission taken away. Release makes it writable again.
class UnwritableFolder {
  public:
    explicit UnwritableFolder(std::string path) : path_(std::move(path)) {}
    ~UnwritableFolder() {
        if (mounted_) umount2(path_.c_str(), MNT_DETACH);
    }
    UnwritableFolder(const UnwritableFolder&) = delete;
    UnwritableFolder& operator=(const UnwritableFolder&) = delete;
    // False where neither can be done here.
    bool Lock() {
        if (geteuid() != 0) return chmod(path_.c_str(), 0555) == 0;
        if (mount("tmpfs", path_.c_str(), "tmpfs", MS_RDONLY, "size=1m") != 0) return false;
        mounted_ = true;
        return true;
    }
    bool Release() {
        if (!mounted_) return chmod(path_.c_str(), 0755) == 0;
        return mount("tmpfs", path_.c_str(), "tmpfs", MS_REMOUNT, "size=1m") == 0;
    }

  private:
    std::string path_;
    bool mounted_ = false;
};

// A folder that cannot be used may come back (a disk mounted late, a file system set read-only
// after an error and mended): its status is not a bad command line's, so that a service starts
// the program again, and the start after it has come back runs.
TEST(RealCommandLine, UnusableFolderHasItsOwnStatusAndTheStartAfterItComesBackRuns) {
    Folder tmp("vig_cmdline_");
    ASSERT_FALSE(tmp.path.empty());
    const std::string disk = tmp.path + "/disk";
    fs::create_directory(disk);
    UnwritableFolder outage(disk);
    if (!outage.Lock())
        GTEST_SKIP() << "cannot make a folder read-only here: " << std::strerror(errno);
    const std::string dir = disk + "/VIGSystem4";
    struct Case {
        const char* name;
        std::string folder;
        std::string reason;
    };
    const Case cases[] = {
        {"cannot be written", disk, "vigsystem4: cannot write in folder " + disk + ": "},
        {"cannot be made", dir, "vigsystem4: cannot create folder " + dir + ": "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string out = tmp.path + "/out.txt";
        const pid_t pid = Spawn({VIG_PROGRAM, "--headless", "--folder", c.folder}, out, tmp.path);
        ASSERT_GT(pid, 0);
        const int status = WaitExit(pid, 30);
        ASSERT_NE(status, -1);
        ASSERT_TRUE(WIFEXITED(status)) << status;
        EXPECT_EQ(WEXITSTATUS(status), 3);
        const std::string text = ReadFile(out);
        EXPECT_NE(text.find(c.reason), std::string::npos) << text;
    }

    ASSERT_TRUE(outage.Release()) << std::strerror(errno);
    const std::string err = tmp.path + "/vigsystem4.err";
    const pid_t program = Spawn({VIG_PROGRAM, "--headless", "--folder", dir}, err, tmp.path);
    ASSERT_GT(program, 0);
    const std::string log_path = dir + "/VIGSystem4 Log.txt";
    const bool started = WaitUntil(
        30, [&] { return ReadFile(log_path).find("System 1 startup\r\n") != std::string::npos; });
    const int status = Stop(program, 30);
    const std::string text = ReadFile(err);
    EXPECT_TRUE(started) << text;
    EXPECT_TRUE(ExitedWithZero(status)) << status << "\n" << text;
    EXPECT_NE(text.find("VIGSystem4 folder: " + dir + "\n"), std::string::npos) << text;
    EXPECT_NE(ReadFile(log_path).find("System 1 shutdown\r\n"), std::string::npos);
}

TEST(RealCommandLine, HeadlessRunNeedsNoDisplayAndReportsEveryReading) {
    const std::string sim_program = VIG_SIM_PROGRAM;
    if (sim_program.empty()) GTEST_SKIP() << "hbox-sim is not built";
    Folder tmp("vig_headless_");
    ASSERT_FALSE(tmp.path.empty());
    const std::string dir = tmp.path + "/lab";
    fs::create_directories(dir + "/VIGSystem4 Ports");
    {
        std::ofstream settings(dir + "/VIGSystem4 Settings.txt", std::ios::binary);
        settings << SettingsFor(2, 1, 2, "100000");
    }
    const std::string link = dir + "/VIGSystem4 Ports/SLAB_USBtoUART";
    const std::string sim_out = tmp.path + "/hbox-sim.out";
    const pid_t sim = Spawn({sim_program, "--link", link, "--monitors", "1-2"}, sim_out, tmp.path);
    ASSERT_GT(sim, 0);
    ASSERT_TRUE(WaitUntil(10, [&] { return fs::is_symlink(link); })) << ReadFile(sim_out);

    const std::string err = tmp.path + "/vigsystem4.err";
    const pid_t program = Spawn({VIG_PROGRAM, "--headless", "--folder", dir}, err, tmp.path,
                                {{"QT_QPA_PLATFORM", "xcb"}, {"DISPLAY", ""}});
    ASSERT_GT(program, 0);
    const std::regex reading(
        R"(Reading [1-9][0-9]* \d{1,2} [A-Z][a-z]{2} \d\d \d\d:\d\d:\d\d M1 (1|51|50|0|2) M2 (1|51|50|0|2)(; .+)?)");
    const std::regex answered(R"(Reading [1-9][0-9]* .* M1 1 M2 1)");
    const bool three = WaitUntil(30, [&] { return Lines(ReadFile(err), answered) >= 3; });
    const int status = Stop(program, 30);
    Stop(sim, 10);
    const std::string text = ReadFile(err);
    EXPECT_TRUE(three) << text;
    EXPECT_TRUE(ExitedWithZero(status)) << status << "\n" << text;
    EXPECT_NE(text.find("VIGSystem4 folder: " + dir + "\n"), std::string::npos) << text;
    // The offscreen platform's note about size hints means nothing to the user.
    EXPECT_EQ(text.find("propagateSizeHints"), std::string::npos) << text;

    // One line per reading: as many as the readings in the data file.
    const std::string data = ReadFile(dir + "/VIGSystem4 Data/Monitor1.txt");
    int readings = 0;
    for (std::size_t p = data.find("\r\n"); p != std::string::npos; p = data.find("\r\n", p + 2)) {
        ++readings;
    }
    EXPECT_GE(readings, 3);
    EXPECT_EQ(Lines(text, reading), readings) << text;
    EXPECT_TRUE(fs::exists(dir + "/VIGSystem4 Data/Monitor2.txt"));

    const std::string log = ReadFile(dir + "/VIGSystem4 Log.txt");
    const std::size_t startup = log.find("System 1 startup\r\n");
    ASSERT_NE(startup, std::string::npos) << log;
    // The folder is the entry right after the startup one.
    const std::size_t next = startup + std::string("System 1 startup\r\n").size();
    const std::size_t folder_entry = log.find(" Folder: " + dir + "\r\n", next);
    EXPECT_NE(folder_entry, std::string::npos) << log;
    EXPECT_EQ(log.find("\r\n", next), folder_entry + (" Folder: " + dir).size()) << log;
    EXPECT_NE(log.find("System 1 shutdown\r\n"), std::string::npos) << log;
}

// A data folder that turns read-only mid-run (a disk remounted after an error): the log, the
// reading lines and the banner give the system's reason, not the name of the buffer the lines
// wait in, and every reading reaches the file once the folder is writable again.
TEST(RealCommandLine, ReadOnlyDataFolderIsLoggedWithTheSystemsReason) {
    const std::string sim_program = VIG_SIM_PROGRAM;
    if (sim_program.empty()) GTEST_SKIP() << "hbox-sim is not built";
    if (geteuid() != 0) GTEST_SKIP() << "mounting a read-only file system needs root";
    Folder tmp("vig_readonly_");
    ASSERT_FALSE(tmp.path.empty());
    const std::string dir = tmp.path + "/lab";
    const std::string data = dir + "/VIGSystem4 Data";
    fs::create_directories(dir + "/VIGSystem4 Ports");
    {
        std::ofstream settings(dir + "/VIGSystem4 Settings.txt", std::ios::binary);
        settings << SettingsFor(2, 1, 2, "100000");
    }
    const std::string link = dir + "/VIGSystem4 Ports/SLAB_USBtoUART";
    const pid_t sim = Spawn({sim_program, "--link", link, "--monitors", "1-2"},
                            tmp.path + "/hbox-sim.out", tmp.path);
    ASSERT_GT(sim, 0);
    ASSERT_TRUE(WaitUntil(10, [&] { return fs::is_symlink(link); }));
    const std::string err = tmp.path + "/vigsystem4.err";
    const pid_t program = Spawn({VIG_PROGRAM, "--headless", "--folder", dir}, err, tmp.path);
    ASSERT_GT(program, 0);
    const std::regex answered(R"(Reading [1-9][0-9]* .* M1 1 M2 1)");
    const std::regex waiting(
        R"(Reading [1-9][0-9]* .*; files: M1-M2 waiting, [0-9]+ readings?, Read-only file system)");
    bool recording = WaitUntil(30, [&] { return Lines(ReadFile(err), answered) >= 2; });
    bool said = false;
    if (recording) {
        UnwritableFolder outage(data);  // unmounted when it goes
        ASSERT_TRUE(outage.Lock()) << std::strerror(errno);
        said = WaitUntil(30, [&] { return Lines(ReadFile(err), waiting) >= 2; });
    }
    // Caught up: a reading line with nothing waiting (nothing after "M2 1") once the folder is
    // back.
    const std::size_t before = ReadFile(err).size();
    const bool caught_up =
        WaitUntil(30, [&] { return Lines(ReadFile(err).substr(before), answered) >= 1; });
    const int status = Stop(program, 30);
    Stop(sim, 10);
    const std::string text = ReadFile(err);
    EXPECT_TRUE(recording) << text;
    EXPECT_TRUE(said) << text;
    EXPECT_TRUE(caught_up) << text;
    EXPECT_TRUE(ExitedWithZero(status)) << status << "\n" << text;

    const std::string log = ReadFile(dir + "/VIGSystem4 Log.txt");
    // One entry for both monitors, or one each when the folder went read-only between their
    // saves.
    const std::string fault = ": File write error: Read-only file system\r\n";
    const bool both = log.find(" M1-M2" + fault) != std::string::npos;
    EXPECT_TRUE(both || (log.find(" M1" + fault) != std::string::npos &&
                         log.find(" M2" + fault) != std::string::npos))
        << log;
    EXPECT_EQ(log.find("Write buffer\r\n"), std::string::npos) << log;
    // Every reading reported reached the file once, in order: one line a reading, numbered on.
    const std::string file = ReadFile(data + "/Monitor1.txt");
    std::vector<int> numbers;
    for (std::size_t p = 0, end; (end = file.find("\r\n", p)) != std::string::npos; p = end + 2) {
        numbers.push_back(std::stoi(file.substr(p, file.find('\t', p) - p)));
    }
    ASSERT_FALSE(numbers.empty());
    for (std::size_t i = 1; i < numbers.size(); ++i) EXPECT_EQ(numbers[i], numbers[i - 1] + 1);
    EXPECT_EQ(static_cast<int>(numbers.size()), Lines(text, std::regex(R"(Reading [1-9].*)")))
        << text;
}

// Two rigs given the same status port: the second may not record unwatched, so it ends with a
// status of its own, which its service starts again after, and says why in one line; the first
// serves on. A second copy touches no file of its folder.
TEST(RealCommandLine, StatusPortOfListenTakenEndsTheSecondCopyWithItsOwnStatus) {
    Folder tmp("vig_listen_");
    ASSERT_FALSE(tmp.path.empty());
    const std::string first_dir = tmp.path + "/rig-1", second_dir = tmp.path + "/rig-2";
    const std::string first_err = tmp.path + "/rig-1.err", second_err = tmp.path + "/rig-2.err";
    const pid_t first = Spawn({VIG_PROGRAM, "--headless", "--folder", first_dir, "--listen",
                               "127.0.0.1:0", "--rig-name", "rig-1"},
                              first_err, tmp.path);
    ASSERT_GT(first, 0);
    int port = 0;
    const std::regex page("Status page: http://127\\.0\\.0\\.1:([0-9]+)/\n");
    const bool serving = WaitUntil(30, [&] {
        std::smatch m;
        const std::string text = ReadFile(first_err);
        if (!std::regex_search(text, m, page)) return false;
        port = std::stoi(m[1].str());
        return true;
    });
    int second_status = -1;
    if (serving) {
        const std::string where = "127.0.0.1:" + std::to_string(port);
        const pid_t second = Spawn({VIG_PROGRAM, "--headless", "--folder", second_dir, "--listen",
                                    where, "--rig-name", "rig-2"},
                                   second_err, tmp.path);
        ASSERT_GT(second, 0);
        second_status = WaitExit(second, 30);
        const std::string said = ReadFile(second_err);
        EXPECT_NE(said.find("vigsystem4: the status port " + where +
                            " is in use by another program (The bound address is already in use)"
                            "\n"),
                  std::string::npos)
            << said;
        // Nothing of the run was begun: no log, no settings, no data.
        EXPECT_FALSE(fs::exists(second_dir + "/VIGSystem4 Log.txt"));
        EXPECT_FALSE(fs::exists(second_dir + "/VIGSystem4 Settings.txt"));
        EXPECT_FALSE(fs::exists(second_dir + "/VIGSystem4 Data"));
    }
    // The first serves on, as rig-1.
    const Answer metrics = serving ? Get(port, "/metrics") : Answer{};
    const int first_status = Stop(first, 30);
    EXPECT_TRUE(serving) << ReadFile(first_err);
    ASSERT_NE(second_status, -1) << ReadFile(second_err);
    ASSERT_TRUE(WIFEXITED(second_status)) << second_status;
    EXPECT_EQ(WEXITSTATUS(second_status), 4);
    EXPECT_EQ(metrics.status, 200) << metrics.head;
    EXPECT_NE(metrics.body.find("rig_name=\"rig-1\""), std::string::npos) << metrics.body;
    EXPECT_TRUE(ExitedWithZero(first_status)) << first_status << "\n" << ReadFile(first_err);
}

// On every address the program says where a browser reaches it, not "0.0.0.0", and a request
// without the token is told where the rig keeps it.
TEST(RealCommandLine, EveryAddressIsPrintedAndTheRefusalNamesTheTokenFile) {
    Folder tmp("vig_any_");
    ASSERT_FALSE(tmp.path.empty());
    const std::string err = tmp.path + "/vigsystem4.err";
    const pid_t program = Spawn(
        {VIG_PROGRAM, "--headless", "--folder", tmp.path, "--listen", "0.0.0.0:0"}, err, tmp.path);
    ASSERT_GT(program, 0);
    int port = 0;
    const std::regex loopback(
        "Status page: http://127\\.0\\.0\\.1:([0-9]+)/\\?token=\\.\\.\\. \\(see VIGSystem4 "
        "Token\\.txt\\)\n");
    const bool serving = WaitUntil(30, [&] {
        std::smatch m;
        const std::string text = ReadFile(err);
        if (!std::regex_search(text, m, loopback)) return false;
        port = std::stoi(m[1].str());
        return true;
    });
    const Answer refused = serving ? Get(port, "/metrics") : Answer{};
    const int status = Stop(program, 30);
    const std::string text = ReadFile(err);
    EXPECT_TRUE(serving) << text;
    EXPECT_EQ(text.find("0.0.0.0"), std::string::npos) << text;
    EXPECT_EQ(refused.status, 401) << refused.head;
    EXPECT_NE(refused.body.find("\"" + tmp.path + "/VIGSystem4 Token.txt\" on the rig"),
              std::string::npos)
        << refused.body;
    EXPECT_TRUE(ExitedWithZero(status)) << status << "\n" << text;
}

// A rig set up from the command line alone, in a folder with no settings file: the port, the
// interval, the monitors and the kinds of line are saved in the settings file at the start, as
// the Preferences screen saves them, and are the ones in use.
TEST(RealCommandLine, SettingsOptionsAreSavedAtTheStartAndUsed) {
    const std::string sim_program = VIG_SIM_PROGRAM;
    if (sim_program.empty()) GTEST_SKIP() << "hbox-sim is not built";
    Folder tmp("vig_setup_");
    ASSERT_FALSE(tmp.path.empty());
    const std::string dir = tmp.path + "/new rig";
    fs::create_directories(dir + "/VIGSystem4 Ports");
    const std::string link = dir + "/VIGSystem4 Ports/HBOX-rig-1";
    const pid_t sim = Spawn({sim_program, "--link", link, "--monitors", "1-3"},
                            tmp.path + "/hbox-sim.out", tmp.path);
    ASSERT_GT(sim, 0);
    ASSERT_TRUE(WaitUntil(10, [&] { return fs::is_symlink(link); }));

    const std::string err = tmp.path + "/vigsystem4.err";
    const pid_t program = Spawn({VIG_PROGRAM, "--headless", "--folder", dir, "--port", "HBOX-rig-1",
                                 "--interval", "2", "--monitors", "2-3", "--kinds", "110000"},
                                err, tmp.path);
    ASSERT_GT(program, 0);
    const std::string settings_path = dir + "/VIGSystem4 Settings.txt";
    // Saved at the start, while the program runs, not only at its end.
    const bool saved = WaitUntil(30, [&] { return fs::exists(settings_path); });
    const std::string settings = ReadFile(settings_path);
    const std::regex answered(R"(Reading [1-9][0-9]* .* M2 1 M3 1)");
    const bool three = WaitUntil(30, [&] { return Lines(ReadFile(err), answered) >= 3; });
    const int status = Stop(program, 30);
    Stop(sim, 10);
    const std::string text = ReadFile(err);
    EXPECT_TRUE(saved) << text;
    EXPECT_TRUE(three) << text;
    EXPECT_TRUE(ExitedWithZero(status)) << status << "\n" << text;
    EXPECT_EQ(settings,
              "VIGSystem4 Settings File\r\nUpdate Interval: 2\r\nMonitor Min: 2\r\n"
              "Monitor Max: 3\r\nComm Port: HBOX-rig-1\r\nOutput File Checkboxes: 110000\r\n"
              "Time Stamps: Standard\r\nEnd of File\r\n");
    EXPECT_EQ(ReadFile(settings_path), settings);
    const std::string log = ReadFile(dir + "/VIGSystem4 Log.txt");
    EXPECT_NE(log.find("Prefs: from the command line: Update Interval 2, Monitor Min 2, Monitor "
                       "Max 3, Comm Port HBOX-rig-1, Output File Checkboxes 110000\r\n"),
              std::string::npos)
        << log;

    // Monitors 2 and 3 only, each reading a counts line for the monitor and one per tube.
    EXPECT_FALSE(fs::exists(dir + "/VIGSystem4 Data/Monitor1.txt"));
    const int readings = Lines(text, std::regex(R"(Reading [1-9][0-9]* .* M2 [0-9]+ M3 [0-9]+.*)"));
    EXPECT_GE(readings, 3) << text;
    for (const char* file : {"Monitor2.txt", "Monitor3.txt"}) {
        SCOPED_TRACE(file);
        const std::string data = ReadFile(dir + "/VIGSystem4 Data/" + file);
        int lines = 0, counts = 0;
        std::stringstream in(data);
        for (std::string line; std::getline(in, line);) {
            ++lines;
            counts += line.find("\tCt\t") != std::string::npos;
        }
        EXPECT_EQ(lines, 17 * readings) << data.substr(0, 400);
        EXPECT_EQ(counts, lines);
    }
    // Readings 2 s apart: the interval given is the one in use.
    const std::regex stamp(R"(Reading ([0-9]+) \S+ \S+ \S+ (\d\d):(\d\d):(\d\d) M2)");
    std::vector<int> seconds;
    for (std::sregex_iterator it(text.begin(), text.end(), stamp), end; it != end; ++it) {
        seconds.push_back(std::stoi((*it)[2]) * 3600 + std::stoi((*it)[3]) * 60 +
                          std::stoi((*it)[4]));
    }
    ASSERT_GE(seconds.size(), 3U) << text;
    // The first reading covers the seconds since the start, the last the part up to the stop.
    EXPECT_EQ((seconds[2] - seconds[1] + 86400) % 86400, 2) << text;
}

// A port that is not there is never silent: a service's user reads the journal and the log, not
// the red label of a window nobody sees.
TEST(RealCommandLine, HeadlessRunSaysWhenItsPortIsNotThere) {
    if (fs::exists("/dev/ttyUSB0")) GTEST_SKIP() << "this machine has a ttyUSB0";
    Folder tmp("vig_noport_");
    ASSERT_FALSE(tmp.path.empty());
    const std::string dir = tmp.path + "/lab";
    fs::create_directories(dir + "/VIGSystem4 Ports");
    {
        std::ofstream settings(dir + "/VIGSystem4 Settings.txt", std::ios::binary);
        settings << "VIGSystem4 Settings File\r\nUpdate Interval: 2\r\nMonitor Min: 1\r\n"
                    "Monitor Max: 2\r\nComm Port: ttyUSB0\r\nOutput File Checkboxes: 100000\r\n"
                    "End of File\r\n";
    }
    const std::string err = tmp.path + "/vigsystem4.err";
    const pid_t program = Spawn({VIG_PROGRAM, "--headless", "--folder", dir}, err, tmp.path,
                                {{"QT_QPA_PLATFORM", "xcb"}, {"DISPLAY", ""}});
    ASSERT_GT(program, 0);
    const std::regex reading(
        R"(Reading [1-9][0-9]* .* M1 (50|0) M2 (50|0); no port open \(searching for ttyUSB0\))");
    const bool two = WaitUntil(30, [&] { return Lines(ReadFile(err), reading) >= 2; });
    const int status = Stop(program, 30);
    const std::string text = ReadFile(err);
    EXPECT_TRUE(two) << text;
    EXPECT_TRUE(ExitedWithZero(status)) << status << "\n" << text;

    const std::string missing = "Port not found: ttyUSB0; searching (";
    const std::regex news(
        R"(Port not found: ttyUSB0; searching \((ports seen: .+|no ports seen)\))");
    // Said once (the search comes back every 10 s), on stderr as in the log.
    EXPECT_EQ(Lines(text, news), 1) << text;
    const std::string log = ReadFile(dir + "/VIGSystem4 Log.txt");
    std::size_t at = log.find(missing);
    ASSERT_NE(at, std::string::npos) << log;
    EXPECT_EQ(log.find(missing, at + 1), std::string::npos) << log;
    const std::string entry = log.substr(at, log.find("\r\n", at) - at);
    EXPECT_NE(text.find(entry + "\n"), std::string::npos) << entry << "\n" << text;
}

}  // namespace
