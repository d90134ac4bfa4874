// The command line and the choice of folder, on real folders: what is parsed, which folder is
// used, and the one-line reason when none can be.
#include "app/command_line.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "e2e_real/real_process.h"
#include "recording/settings_file.h"

namespace vig {
namespace {

namespace fs = std::filesystem;

using TempFolder = realtest::Folder;

bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

TEST(CommandLine, ParsesEachOptionAndRefusesAnythingElse) {
    using Action = app::Options::Action;
    struct Case {
        std::vector<std::string> args;
        Action action;
        bool headless;
        const char* folder;
        std::vector<std::string> text_has;
    };
    const Case cases[] = {
        {{"vigsystem4"}, Action::kRun, false, "", {}},
        {{"vigsystem4", "--headless"}, Action::kRun, true, "", {}},
        {{"vigsystem4", "--folder", "/data/lab"}, Action::kRun, false, "/data/lab", {}},
        {{"vigsystem4", "--folder=rel dir", "--headless"}, Action::kRun, true, "rel dir", {}},
        {{"vigsystem4", "--help"},
         Action::kHelp,
         false,
         "",
         {"Usage: vigsystem4 [options]\n", "--folder <DIR>", "--headless"}},
        {{"vigsystem4", "-h"}, Action::kHelp, false, "", {"Usage:"}},
        {{"vigsystem4", "--version"}, Action::kVersion, false, "", {"vigsystem4 1.2.3\n"}},
        {{"vigsystem4", "--help"}, Action::kHelp, false, "", {"--write-settings"}},
        // The example is printed whatever folder is named: it touches none.
        {{"vigsystem4", "--write-settings"}, Action::kWriteSettings, false, "", {}},
        {{"vigsystem4", "--folder", "/data/lab", "--write-settings"},
         Action::kWriteSettings,
         false,
         "",
         {}},
        {{"vigsystem4", "--write-settings", "stray"},
         Action::kError,
         false,
         "",
         {"Unexpected argument 'stray'.\n"}},
        {{"vigsystem4", "--bogus"},
         Action::kError,
         false,
         "",
         {"Unknown option 'bogus'.\n", "Usage:"}},
        {{"vigsystem4", "stray"},
         Action::kError,
         false,
         "",
         {"Unexpected argument 'stray'.\n", "Usage:"}},
        {{"vigsystem4", "--folder"},
         Action::kError,
         false,
         "",
         {"Missing value after '--folder'.\n"}},
        {{"vigsystem4", "--folder="},
         Action::kError,
         false,
         "",
         {"--folder is empty.\n", "Usage:"}},
        // Qt's own options are not the program's: they are refused like any other.
        {{"vigsystem4", "-platform", "xcb"}, Action::kError, false, "", {"Unknown option"}},
        {{}, Action::kRun, false, "", {}},
    };
    for (const Case& c : cases) {
        std::string name;
        for (const auto& a : c.args) name += a + " ";
        SCOPED_TRACE(name);
        const app::Options o = app::ParseCommandLine(c.args, "1.2.3");
        EXPECT_EQ(o.action, c.action) << o.text;
        if (c.action == Action::kRun) {
            EXPECT_EQ(o.headless, c.headless);
            EXPECT_EQ(o.folder, c.folder);
        }
        for (const std::string& part : c.text_has) EXPECT_TRUE(Contains(o.text, part)) << o.text;
        if (c.action == Action::kWriteSettings) {
            EXPECT_EQ(o.text, SettingsExample());
        }
        if (c.action == Action::kError) {
            // The reason is the first line; the usage follows it.
            EXPECT_NE(o.text.find('\n'), std::string::npos);
            EXPECT_FALSE(Contains(o.text.substr(0, o.text.find('\n')), "Usage:"));
        }
    }
}

TEST(CommandLine, ListenTakesAnAddressAndPortOrOff) {
    using Action = app::Options::Action;
    struct Case {
        std::vector<std::string> args;
        Action action;
        const char* address;  // kRun; empty: off
        int port;
        const char* text_has;
    };
    const Case cases[] = {
        {{"vigsystem4"}, Action::kRun, "127.0.0.1", app::kDefaultStatusPort, ""},
        {{"vigsystem4", "--listen", "off"}, Action::kRun, "", 0, ""},
        {{"vigsystem4", "--listen", "0.0.0.0:9000"}, Action::kRun, "0.0.0.0", 9000, ""},
        {{"vigsystem4", "--listen=192.168.1.20:80"}, Action::kRun, "192.168.1.20", 80, ""},
        {{"vigsystem4", "--listen", "[::1]:65535"}, Action::kRun, "::1", 65535, ""},
        {{"vigsystem4", "--listen", "[::]:0"}, Action::kRun, "::", 0, ""},
        {{"vigsystem4", "--help"}, Action::kHelp, "", 0, "--listen <ADDR:PORT|off>"},
        {{"vigsystem4", "--listen", "Off"}, Action::kError, "", 0, "ADDR:PORT or off"},
        {{"vigsystem4", "--listen", "8464"}, Action::kError, "", 0, "ADDR:PORT or off"},
        {{"vigsystem4", "--listen", "localhost:8464"}, Action::kError, "", 0, "not 'localhost'"},
        {{"vigsystem4", "--listen", "::1:8464"}, Action::kError, "", 0, "in brackets"},
        {{"vigsystem4", "--listen", "1.2.3.256:80"}, Action::kError, "", 0, "IPv4"},
        {{"vigsystem4", "--listen", "127.0.0.1:65536"}, Action::kError, "", 0, "0 to 65535"},
        {{"vigsystem4", "--listen", "127.0.0.1:-1"}, Action::kError, "", 0, "0 to 65535"},
        {{"vigsystem4", "--listen", "127.0.0.1:80x"}, Action::kError, "", 0, "not '80x'"},
        {{"vigsystem4", "--listen", "127.0.0.1:"}, Action::kError, "", 0, "0 to 65535"},
        {{"vigsystem4", "--listen"}, Action::kError, "", 0, "Missing value after '--listen'"},
        // The rig's name on the page goes with the server's options.
        {{"vigsystem4", "--rig-name", "Incubator 3"}, Action::kRun, "127.0.0.1", 8464, ""},
        {{"vigsystem4", "--rig-name", ""}, Action::kError, "", 0, "1 to 64 characters"},
        {{"vigsystem4", "--rig-name", std::string(65, 'x')}, Action::kError, "", 0, "1 to 64"},
    };
    for (const Case& c : cases) {
        std::string name;
        for (const auto& a : c.args) name += a + " ";
        SCOPED_TRACE(name);
        const app::Options o = app::ParseCommandLine(c.args, "1.2.3");
        EXPECT_EQ(o.action, c.action) << o.text;
        if (c.action == Action::kRun) {
            EXPECT_EQ(o.listen_address, c.address);
            if (!o.listen_address.empty()) {
                EXPECT_EQ(o.listen_port, c.port);
            }
        }
        EXPECT_TRUE(Contains(o.text, c.text_has)) << o.text;
        if (c.action == Action::kError) {
            EXPECT_TRUE(Contains(o.text, "Usage:")) << o.text;
        }
    }
}

TEST(CommandLine, ListenNameIsRepeatableAndTakesOnlyHostNames) {
    using Action = app::Options::Action;
    struct Case {
        std::vector<std::string> args;  // after the program's name
        Action action;
        std::vector<std::string> names;  // kRun
        const char* text_has;
    };
    const std::string label63(63, 'a');
    const std::string long_name = label63 + "." + label63 + "." + label63 + "." + label63;
    const Case cases[] = {
        {{}, Action::kRun, {}, ""},
        {{"--listen-name", "rig-1.lab.example"}, Action::kRun, {"rig-1.lab.example"}, ""},
        {{"--listen-name", "Rig-1", "--listen-name=10.0.0.7", "--listen-name", "[fe80::1]"},
         Action::kRun,
         {"Rig-1", "10.0.0.7", "[fe80::1]"},
         ""},
        {{"--listen-name", label63 + ".example"}, Action::kRun, {label63 + ".example"}, ""},
        {{"--help"}, Action::kHelp, {}, "--listen-name <NAME>"},
        {{"--listen-name", ""}, Action::kError, {}, "not ''"},
        {{"--listen-name", "rig-1:8464"}, Action::kError, {}, "without port"},
        {{"--listen-name", "[::1]:8464"}, Action::kError, {}, "not '[::1]:8464'"},
        {{"--listen-name", "::1"}, Action::kError, {}, "in brackets"},
        {{"--listen-name", "rig 1"}, Action::kError, {}, "not 'rig 1'"},
        {{"--listen-name", "rig_1"}, Action::kError, {}, "host name"},
        {{"--listen-name", "-rig"}, Action::kError, {}, "host name"},
        {{"--listen-name", "rig-"}, Action::kError, {}, "host name"},
        {{"--listen-name", "rig..lab"}, Action::kError, {}, "host name"},
        {{"--listen-name", "rig.lab."}, Action::kError, {}, "host name"},
        {{"--listen-name", ".rig"}, Action::kError, {}, "host name"},
        {{"--listen-name", label63 + "a.example"}, Action::kError, {}, "host name"},
        {{"--listen-name", long_name}, Action::kError, {}, "host name"},
        {{"--listen-name", "r\xC3\xAFg"}, Action::kError, {}, "host name"},
        {{"--listen-name", "ok", "--listen-name", "not/ok"}, Action::kError, {}, "not 'not/ok'"},
        {{"--listen-name"}, Action::kError, {}, "Missing value after '--listen-name'"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"vigsystem4"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        std::string name;
        for (const auto& a : args) name += a + " ";
        SCOPED_TRACE(name);
        const app::Options o = app::ParseCommandLine(args, "1.2.3");
        EXPECT_EQ(o.action, c.action) << o.text;
        if (c.action == Action::kRun) {
            EXPECT_EQ(o.listen_names, c.names);
        }
        EXPECT_TRUE(Contains(o.text, c.text_has)) << o.text;
        if (c.action == Action::kError) {
            // One line of reason, then the usage.
            EXPECT_TRUE(Contains(o.text.substr(o.text.find('\n') + 1), "Usage:")) << o.text;
            EXPECT_FALSE(Contains(o.text.substr(0, o.text.find('\n')), "Usage:")) << o.text;
        }
    }
}

TEST(CommandLine, FolderGivenIsMadeWhenMissingAndMustTakeFiles) {
    TempFolder tmp("vig_cmdline_");
    ASSERT_FALSE(tmp.path.empty());
    std::ofstream(tmp.path + "/a file") << "x";
    struct Case {
        const char* name;
        std::string option;
        std::string folder;  // expected, or empty
        const char* error;   // part of the reason
    };
    const Case cases[] = {
        {"exists", tmp.path, tmp.path, ""},
        {"missing, two levels", tmp.path + "/new/deeper", tmp.path + "/new/deeper", ""},
        {"trailing separator and dots", tmp.path + "/x/../y/", tmp.path + "/y", ""},
        {"a file", tmp.path + "/a file", "", "it is not a folder"},
        {"below a file", tmp.path + "/a file/sub", "", "cannot create folder"},
        // No file can be made here, not even by root.
        {"not writable", "/proc", "", "cannot write in folder /proc"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const app::FolderChoice choice = app::ChooseFolder(c.option, "/unused", "/unused");
        EXPECT_EQ(choice.folder, c.folder);
        EXPECT_TRUE(Contains(choice.error, c.error)) << choice.error;
        EXPECT_EQ(choice.error.find('\n'), std::string::npos);
        if (!c.folder.empty()) {
            EXPECT_TRUE(fs::is_directory(c.folder));
            // The check that files can be made leaves nothing behind.
            EXPECT_TRUE(fs::is_empty(c.folder) || c.folder == tmp.path);
        }
    }
    EXPECT_FALSE(fs::exists(tmp.path + "/a file/sub"));
}

TEST(CommandLine, RelativeFolderIsTakenFromTheWorkingFolder) {
    TempFolder tmp("vig_cmdline_");
    ASSERT_FALSE(tmp.path.empty());
    const fs::path before = fs::current_path();
    fs::current_path(tmp.path);
    const app::FolderChoice choice = app::ChooseFolder("lab data", "/unused", "/unused");
    fs::current_path(before);
    EXPECT_EQ(choice.folder, tmp.path + "/lab data");
    EXPECT_TRUE(fs::is_directory(tmp.path + "/lab data"));
}

TEST(CommandLine, DefaultIsBesideTheProgramElseTheHomeFolder) {
    TempFolder tmp("vig_cmdline_");
    ASSERT_FALSE(tmp.path.empty());
    const std::string program = tmp.path + "/bin";
    const std::string home = tmp.path + "/home";
    fs::create_directory(program);
    fs::create_directory(home);
    std::ofstream(tmp.path + "/a file") << "x";
    struct Case {
        const char* name;
        std::string program_folder;
        std::string home;
        std::string folder;
        const char* error;
    };
    const Case cases[] = {
        {"beside the program", program, home, program, ""},
        {"program folder read-only: home", "/proc", home, home + "/VIGSystem4", ""},
        {"program folder unknown: home", "", home + "/", home + "/VIGSystem4", ""},
        {"no home", "/proc", "", "", "use --folder"},
        {"home unusable", "/proc", tmp.path + "/a file", "", "cannot create folder"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const app::FolderChoice choice = app::ChooseFolder("", c.program_folder, c.home);
        EXPECT_EQ(choice.folder, c.folder);
        EXPECT_TRUE(Contains(choice.error, c.error)) << choice.error;
        if (!c.folder.empty()) {
            EXPECT_TRUE(fs::is_directory(c.folder));
        }
    }
    // Nothing was left beside the program by the check.
    EXPECT_TRUE(fs::is_empty(program));
}

TEST(CommandLine, ProgramFolderIsTheFolderOfTheRunningProgram) {
    const std::string folder = app::ProgramFolder();
    ASSERT_FALSE(folder.empty());
    EXPECT_TRUE(fs::exists(fs::path(folder) / fs::read_symlink("/proc/self/exe").filename()));
}

}  // namespace
}  // namespace vig
