// The command line and the choice of folder, on real folders: what is parsed, which folder is
// used, and the one-line reason when none can be.
#include "app/command_line.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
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

// A plain substring search. An empty part is found in every text, so a table row whose expected
// text is "" passes this check whatever was printed.
bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// A refusal is one line of reason and the hint, as other tools give it, never the whole help.
void ExpectRefusal(const std::string& text) {
    // The leading newline ends the reason's line and the trailing one ends the hint, so the hint
    // accounts for both line ends that a whole refusal may have.
    const std::string hint = "\nTry 'vigsystem4 --help'.\n";
    // This must hold before the substr below: with a shorter text the unsigned subtraction would
    // wrap and substr would throw. Strictly greater also means that some reason stands before the
    // hint. A failed ASSERT leaves this helper only, and the calling test goes on with its next
    // row.
    ASSERT_GT(text.size(), hint.size()) << text;
    EXPECT_EQ(text.substr(text.size() - hint.size()), hint) << text;
    // Exactly two newlines, both from the hint, prove that the reason itself holds none, even
    // where it quotes a value that had a line break.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 2) << text;
    EXPECT_FALSE(Contains(text, "Usage:")) << text;
}

// Runs a table of whole command lines through the parser and compares the chosen action, the
// values that go with a run, and pieces of the text to print.
TEST(CommandLine, ParsesEachOptionAndRefusesAnythingElse) {
    using Action = app::Options::Action;
    // One command line, program name first, and what it should give. The headless and folder
    // values are compared for kRun rows; in the others they just fill the place.
    struct Case {
        std::vector<std::string> args;
        Action action;
        bool headless;
        const char* folder;
        std::vector<std::string> text_has;
    };
    // Rows that look alike differ on purpose: "--folder" without a value and "--folder=" with an
    // empty one are both refused, but with different reasons. The last row has not even a program
    // name and must still parse as a plain run, so the parser has to cope with an empty list.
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
        {{"vigsystem4", "--help"},
         Action::kHelp,
         false,
         "",
         {"--write-settings", "--port <NAME>", "--interval <SECONDS>", "--monitors <MIN-MAX>",
          "--kinds <DIGITS>", "1, 2, 3, 4, 5, 6, 10,"}},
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
         {"Unknown option 'bogus'.\n", "Try 'vigsystem4 --help'."}},
        {{"vigsystem4", "stray"},
         Action::kError,
         false,
         "",
         {"Unexpected argument 'stray'.\n", "Try 'vigsystem4 --help'."}},
        {{"vigsystem4", "--folder"},
         Action::kError,
         false,
         "",
         {"Missing value after '--folder'.\n"}},
        {{"vigsystem4", "--folder="},
         Action::kError,
         false,
         "",
         {"bad --folder '': the folder's name is empty\n"}},
        // Qt's own options are not the program's: they are refused like any other.
        {{"vigsystem4", "-platform", "xcb"}, Action::kError, false, "", {"Unknown option"}},
        {{}, Action::kRun, false, "", {}},
    };
    for (const Case& c : cases) {
        // The arguments joined into one label for SCOPED_TRACE. All rows share the same assertion
        // lines, so without it a failure would not tell which command line it came from.
        std::string name;
        for (const auto& a : c.args) name += a + " ";
        SCOPED_TRACE(name);
        // The version is handed in by the caller, which is why the --version row can expect
        // exactly "vigsystem4 1.2.3" whatever the real program's version is.
        const app::Options o = app::ParseCommandLine(c.args, "1.2.3");
        EXPECT_EQ(o.action, c.action) << o.text;
        // Folder and headless say something about a run, so they are left unchecked when the
        // action is help, version, the settings example or an error.
        if (c.action == Action::kRun) {
            EXPECT_EQ(o.headless, c.headless);
            EXPECT_EQ(o.folder, c.folder);
        }
        // Each piece is searched for by itself, so neither their order nor the wording between
        // them is fixed. An empty list checks nothing.
        for (const std::string& part : c.text_has) EXPECT_TRUE(Contains(o.text, part)) << o.text;
        // Here the whole text must match, not just a piece: the option prints the settings example
        // with nothing before or after it, with or without a folder named.
        if (c.action == Action::kWriteSettings) {
            EXPECT_EQ(o.text, SettingsExample());
        }
        if (c.action == Action::kError) ExpectRefusal(o.text);
    }
}

// Checks how --listen is split into address and port, where the limits of the port lie, and that a
// bad value is refused with a reason that fits the part at fault.
TEST(CommandLine, ListenTakesAnAddressAndPortOrOff) {
    using Action = app::Options::Action;
    // One command line and the server address it should give. In error and help rows the address
    // and port are not compared.
    struct Case {
        std::vector<std::string> args;
        Action action;
        const char* address;  // kRun; empty: off
        int port;
        const char* text_has;
    };
    // Brackets are needed around an IPv6 address and are taken off in the result: "[::1]:65535"
    // gives address "::1" and port 65535. Ports 0 and 65535 are the accepted ends, with -1 and
    // 65536 just outside. The word off is matched by case, so "Off" is refused. The first row
    // takes the default port from the constant while the rig name row writes 8464, so a change of
    // the constant needs that row changed too.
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
            // An empty address is how off is reported. The port then has no meaning and is not
            // compared, so the 0 in the off row promises nothing.
            if (!o.listen_address.empty()) {
                EXPECT_EQ(o.listen_port, c.port);
            }
        }
        EXPECT_TRUE(Contains(o.text, c.text_has)) << o.text;
        if (c.action == Action::kError) ExpectRefusal(o.text);
    }
}

// Checks that names from repeated --listen-name options are collected, and that a value which is
// not a host name, an IPv4 address or a bracketed IPv6 address is refused.
TEST(CommandLine, ListenNameIsRepeatableAndTakesOnlyHostNames) {
    using Action = app::Options::Action;
    // One set of options, the names expected from a run, and a piece of the text expected from
    // help or a refusal.
    struct Case {
        std::vector<std::string> args;  // after the program's name
        Action action;
        std::vector<std::string> names;  // kRun
        const char* text_has;
    };
    // The longest label that is accepted, as the row with label63 + ".example" shows. One more
    // letter makes 64 and is refused.
    const std::string label63(63, 'a');
    // Four labels of 63 and three dots make 4 * 63 + 3 = 255 characters. Each label is fine by
    // itself, so this row tests the limit on the whole name and not the one on a label.
    const std::string long_name = label63 + "." + label63 + "." + label63 + "." + label63;
    // Names are kept as typed: "Rig-1" keeps its capital and "[fe80::1]" its brackets, unlike the
    // address of --listen, which loses them. The refused rows cover ports, bare IPv6, empty labels
    // at the start, middle and end, hyphens at either end of a label, and bytes outside ASCII. A
    // good name before a bad one does not save the command line.
    const Case cases[] = {
        {{}, Action::kRun, {}, ""},
        {{"--listen-name", "rig-1.lab.example"}, Action::kRun, {"rig-1.lab.example"}, ""},
        {{"--listen-name", "Rig-1", "--listen-name=10.0.0.7", "--listen-name", "[fe80::1]"},
         Action::kRun,
         {"Rig-1", "10.0.0.7", "[fe80::1]"},
         ""},
        {{"--listen-name", label63 + ".example"}, Action::kRun, {label63 + ".example"}, ""},
        {{"--help"}, Action::kHelp, {}, "--listen-name <NAME>"},
        {{"--listen-name", ""}, Action::kError, {}, "bad --listen-name '': wants a host name"},
        {{"--listen-name", "rig-1:8464"}, Action::kError, {}, "without port"},
        {{"--listen-name", "[::1]:8464"}, Action::kError, {}, "bad --listen-name '[::1]:8464'"},
        {{"--listen-name", "::1"}, Action::kError, {}, "in brackets"},
        {{"--listen-name", "rig 1"}, Action::kError, {}, "bad --listen-name 'rig 1'"},
        {{"--listen-name", "rig_1"}, Action::kError, {}, "host name"},
        {{"--listen-name", "-rig"}, Action::kError, {}, "host name"},
        {{"--listen-name", "rig-"}, Action::kError, {}, "host name"},
        {{"--listen-name", "rig..lab"}, Action::kError, {}, "host name"},
        {{"--listen-name", "rig.lab."}, Action::kError, {}, "host name"},
        {{"--listen-name", ".rig"}, Action::kError, {}, "host name"},
        {{"--listen-name", label63 + "a.example"}, Action::kError, {}, "host name"},
        {{"--listen-name", long_name}, Action::kError, {}, "host name"},
        {{"--listen-name", "r\xC3\xAFg"}, Action::kError, {}, "host name"},
        {{"--listen-name", "ok", "--listen-name", "not/ok"}, Action::kError, {}, "'not/ok'"},
        {{"--listen-name"}, Action::kError, {}, "Missing value after '--listen-name'"},
    };
    for (const Case& c : cases) {
        // The program's name goes in front of every row, so the row with no arguments is a start
        // without options and expects no names.
        std::vector<std::string> args = {"vigsystem4"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        std::string name;
        for (const auto& a : args) name += a + " ";
        SCOPED_TRACE(name);
        const app::Options o = app::ParseCommandLine(args, "1.2.3");
        EXPECT_EQ(o.action, c.action) << o.text;
        if (c.action == Action::kRun) {
            // The vectors are compared element by element, so the names must come out in the order
            // they were given, not just be present.
            EXPECT_EQ(o.listen_names, c.names);
        }
        EXPECT_TRUE(Contains(o.text, c.text_has)) << o.text;
        if (c.action == Action::kError) ExpectRefusal(o.text);
    }
}

// Only an address given is more than best effort: the default one, and off, are not.
TEST(CommandLine, ListenGivenIsToldApartFromTheDefault) {
    const struct {
        std::vector<std::string> args;
        bool given;
    } cases[] = {
        {{"vigsystem4"}, false},
        {{"vigsystem4", "--listen", "off"}, false},
        {{"vigsystem4", "--listen", "127.0.0.1:8464"}, true},
        {{"vigsystem4", "--listen=[::]:0"}, true},
    };
    for (const auto& c : cases) {
        // The last argument is enough to tell these rows apart in a failure.
        SCOPED_TRACE(c.args.back());
        const app::Options o = app::ParseCommandLine(c.args, "1.2.3");
        ASSERT_EQ(o.action, app::Options::Action::kRun) << o.text;
        EXPECT_EQ(o.listen_given, c.given);
    }
}

// --port, --interval, --monitors and --kinds take what the settings file's lines take and
// refuse the rest with the file's own words, without what a read of the file would have kept.
TEST(CommandLine, SettingsOptionsFollowTheSettingsFilesRules) {
    using Action = app::Options::Action;
    using Kinds = Array1<bool, 6>;
    // An empty refusal means the options are taken and the result must equal taken. Otherwise
    // taken stays at its default and is not compared.
    struct Case {
        std::vector<std::string> args;  // after the program's name
        const char* refusal;            // the start of the reason; empty: taken
        SettingsChoice taken;
    };
    // This helper and the three after it build a choice with a single field set and the others at
    // their defaults. Comparing with it therefore also shows that one option leaves the other
    // settings untouched.
    const auto interval = [](int s) {
        SettingsChoice c;
        c.UpdateInt = s;
        return c;
    };
    // A single number stands for a range of one, so the row "5" expects range(5, 5).
    const auto range = [](int min, int max) {
        SettingsChoice c;
        c.Range = std::make_pair(min, max);
        return c;
    };
    const auto port = [](const std::string& name) {
        SettingsChoice c;
        c.CommPort = name;
        return c;
    };
    // Digit and box go by position: "010101" gives false, true, false, true, false, true.
    const auto kinds = [](Kinds k) {
        SettingsChoice c;
        c.OutputKinds = k;
        return c;
    };
    // What the row with all four options together must give, to show that they do not disturb each
    // other.
    SettingsChoice all;
    all.UpdateInt = 10;
    all.Range = std::make_pair(3, 8);
    all.CommPort = "OrbelanHBOX";
    all.OutputKinds = Kinds{true, true, false, false, false, true};
    // The interval must be on a list, not just between its ends: 45 is refused although 1 and 3600
    // are taken. A range may span 32 monitors, counting both ends: 223-254 is 254 - 223 + 1 = 32,
    // while 1-33 is one too many. A leading minus belongs to the number, so "-1-4" has the minimum
    // -1, and "1-2-3" splits after the 1 and leaves "2-3" as the maximum. The line break in a port
    // name is printed as \x0A, which keeps the refusal on one line.
    const Case cases[] = {
        {{}, "", {}},
        {{"--interval", "60"}, "", interval(60)},
        {{"--interval=1"}, "", interval(1)},
        {{"--interval", "3600"}, "", interval(3600)},
        {{"--interval", "45"},
         "bad --interval '45': Update Interval '45' is not one of 1, 2, 3",
         {}},
        {{"--interval", "0"}, "bad --interval '0': Update Interval '0' is not one of", {}},
        {{"--interval", "7200"}, "bad --interval '7200': Update Interval '7200' is not one of", {}},
        {{"--interval", "60s"}, "bad --interval '60s': Update Interval '60s' is not a number", {}},
        {{"--interval", ""}, "bad --interval '': Update Interval '' is not a number", {}},
        {{"--monitors", "1-8"}, "", range(1, 8)},
        {{"--monitors", "5"}, "", range(5, 5)},
        {{"--monitors", "1-32"}, "", range(1, 32)},
        {{"--monitors", "223-254"}, "", range(223, 254)},
        {{"--monitors", "1-33"},
         "bad --monitors '1-33': Monitor Max '33' with Monitor Min 1 is more than 32 monitors",
         {}},
        {{"--monitors", "8-1"}, "bad --monitors '8-1': Monitor Max '1' is below Monitor Min 8", {}},
        {{"--monitors", "0-3"}, "bad --monitors '0-3': Monitor Min '0' is not within 1 to 254", {}},
        {{"--monitors", "-1-4"}, "bad --monitors '-1-4': Monitor Min '-1' is not within", {}},
        {{"--monitors", "250-255"}, "bad --monitors '250-255': Monitor Max '255' is above 254", {}},
        {{"--monitors", "1-"}, "bad --monitors '1-': Monitor Max '' is not a number", {}},
        {{"--monitors", "a-b"},
         "bad --monitors 'a-b': Monitor Min 'a' is not a number; Monitor Max 'b' is not a number",
         {}},
        {{"--monitors", "1-2-3"}, "bad --monitors '1-2-3': Monitor Max '2-3' is not a number", {}},
        {{"--port", "OrbelanHBOX"}, "", port("OrbelanHBOX")},
        {{"--port", "ttyUSB0"}, "", port("ttyUSB0")},
        {{"--port", "  ttyS0"}, "", port("ttyS0")},  // leading spaces dropped, as in the file
        {{"--port", "ab"}, "bad --port 'ab': Comm Port 'ab' is shorter than 3 characters", {}},
        {{"--port", ""}, "bad --port '': wants the port's name", {}},
        {{"--port", "tty\nUSB0"},
         "bad --port 'tty\\x0AUSB0': a port's name holds no line break",
         {}},
        {{"--kinds", "100000"}, "", kinds(Kinds{true, false, false, false, false, false})},
        {{"--kinds", "010101"}, "", kinds(Kinds{false, true, false, true, false, true})},
        {{"--kinds", "000000"}, "", kinds(Kinds{})},
        {{"--kinds", "10000"},
         "bad --kinds '10000': Output File Checkboxes '10000' has fewer than six digits",
         {}},
        {{"--kinds", "1000001"}, "has more than six digits", {}},
        {{"--kinds", "10x000"}, "has characters other than 0 and 1", {}},
        {{"--kinds", "12"}, "has characters other than 0 and 1, fewer than six digits", {}},
        {{"--port", "OrbelanHBOX", "--interval", "10", "--monitors", "3-8", "--kinds", "110001"},
         "",
         all},
        // One bad value refuses the whole command line, whatever else is good.
        {{"--interval", "10", "--monitors", "3-40"}, "bad --monitors '3-40'", {}},
        {{"--interval"}, "Missing value after '--interval'.", {}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"vigsystem4", "--headless"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        std::string name;
        for (const auto& a : args) name += a + " ";
        SCOPED_TRACE(name);
        const app::Options o = app::ParseCommandLine(args, "1.2.3");
        // The row's refusal text picks the branch: the taken rows end at the continue, and the
        // checks after it are for refusals.
        if (std::string(c.refusal).empty()) {
            ASSERT_EQ(o.action, Action::kRun) << o.text;
            // All four fields are compared in every taken row, including those the row does not
            // name, so a setting that appears without its option fails here.
            EXPECT_EQ(o.settings.UpdateInt, c.taken.UpdateInt);
            EXPECT_EQ(o.settings.Range, c.taken.Range);
            EXPECT_EQ(o.settings.CommPort, c.taken.CommPort);
            EXPECT_EQ(o.settings.OutputKinds, c.taken.OutputKinds);
            continue;
        }
        ASSERT_EQ(o.action, Action::kError) << o.text;
        // The text is searched anywhere, not just at its start, which lets a row give a middle
        // piece such as "has more than six digits".
        EXPECT_TRUE(Contains(o.text, c.refusal)) << o.text;
        ExpectRefusal(o.text);
        // What a read of the file would have done instead is no part of a refusal.
        for (const char* outcome : {"kept", "became", "the boxes are now", "skipped"}) {
            EXPECT_FALSE(Contains(o.text, outcome)) << o.text;
        }
    }
}

// Covers a folder named by the user: an existing one is used, an absent one is made with its
// parents, and one that cannot take files gives a reason and no folder.
TEST(CommandLine, FolderGivenIsMadeWhenMissingAndMustTakeFiles) {
    TempFolder tmp("vig_cmdline_");
    // With an empty path the rows below would name folders at the root of the disk, such as
    // "/new/deeper", so the test stops here instead.
    ASSERT_FALSE(tmp.path.empty());
    std::ofstream(tmp.path + "/a file") << "x";
    // One value for the option and its outcome: either a folder or a piece of the reason.
    struct Case {
        const char* name;
        std::string option;
        std::string folder;  // expected, or empty
        const char* error;   // part of the reason
    };
    // The result is a tidied path: "/x/../y/" comes back as "/y", without the dots and the last
    // separator. The plain file made above serves twice, once named as the folder itself and once
    // as the parent of one.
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
        // The other two arguments are the program's folder and the home folder. The refused rows
        // expect an empty folder, which shows that a bad --folder does not fall back to either of
        // them.
        const app::FolderChoice choice = app::ChooseFolder(c.option, "/unused", "/unused");
        EXPECT_EQ(choice.folder, c.folder);
        EXPECT_TRUE(Contains(choice.error, c.error)) << choice.error;
        // The reason is a single line without a line end.
        EXPECT_EQ(choice.error.find('\n'), std::string::npos);
        // The first row uses the temporary folder itself, which already holds "a file" and so
        // can't be empty. That is why the emptiness check below lets it pass.
        if (!c.folder.empty()) {
            EXPECT_TRUE(fs::is_directory(c.folder));
            // The check that files can be made leaves nothing behind.
            EXPECT_TRUE(fs::is_empty(c.folder) || c.folder == tmp.path);
        }
    }
    // The refused row must not have left anything under the plain file.
    EXPECT_FALSE(fs::exists(tmp.path + "/a file/sub"));
}

TEST(CommandLine, RelativeFolderIsTakenFromTheWorkingFolder) {
    TempFolder tmp("vig_cmdline_");
    ASSERT_FALSE(tmp.path.empty());
    // The working folder belongs to the whole process, so it is remembered here and put back right
    // after the call, before the checks, so that later tests do not start from the temporary
    // folder.
    const fs::path before = fs::current_path();
    fs::current_path(tmp.path);
    const app::FolderChoice choice = app::ChooseFolder("lab data", "/unused", "/unused");
    fs::current_path(before);
    // The result is a full path, so it still names the same folder after the working folder has
    // changed back.
    EXPECT_EQ(choice.folder, tmp.path + "/lab data");
    EXPECT_TRUE(fs::is_directory(tmp.path + "/lab data"));
}

// Without --folder, the program's own folder is tried first, then a VIGSystem4 folder in the home
// folder, and a reason is given when neither can be used.
TEST(CommandLine, DefaultIsBesideTheProgramElseTheHomeFolder) {
    TempFolder tmp("vig_cmdline_");
    ASSERT_FALSE(tmp.path.empty());
    const std::string program = tmp.path + "/bin";
    const std::string home = tmp.path + "/home";
    fs::create_directory(program);
    fs::create_directory(home);
    std::ofstream(tmp.path + "/a file") << "x";
    // The program folder and home folder passed in, with the folder or the piece of the reason
    // expected from them.
    struct Case {
        const char* name;
        std::string program_folder;
        std::string home;
        std::string folder;
        const char* error;
    };
    // Files cannot be made in "/proc", so it plays a read-only program folder and forces the
    // second choice. The home given with a trailing "/" must not lead to a doubled separator in
    // the result. In the last row home is a plain file, so no folder can be made below it.
    const Case cases[] = {
        {"beside the program", program, home, program, ""},
        {"program folder read-only: home", "/proc", home, home + "/VIGSystem4", ""},
        {"program folder unknown: home", "", home + "/", home + "/VIGSystem4", ""},
        {"no home", "/proc", "", "", "use --folder"},
        {"home unusable", "/proc", tmp.path + "/a file", "", "cannot create folder"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The empty option is what selects the default rule.
        const app::FolderChoice choice = app::ChooseFolder("", c.program_folder, c.home);
        EXPECT_EQ(choice.folder, c.folder);
        EXPECT_TRUE(Contains(choice.error, c.error)) << choice.error;
        // VIGSystem4 is not made by this test, so finding it in the home rows shows that the call
        // itself creates it.
        if (!c.folder.empty()) {
            EXPECT_TRUE(fs::is_directory(c.folder));
        }
    }
    // Nothing was left beside the program by the check.
    EXPECT_TRUE(fs::is_empty(program));
}

TEST(CommandLine, ProgramFolderIsTheFolderOfTheRunningProgram) {
    const std::string folder = app::ProgramFolder();
    // An empty folder joined with a file name would give a relative path, and the check below
    // would then look in the working folder.
    ASSERT_FALSE(folder.empty());
    // On Linux, /proc/self/exe links to the running executable. Its file name is looked up in the
    // reported folder, which avoids writing the test program's name here.
    EXPECT_TRUE(fs::exists(fs::path(folder) / fs::read_symlink("/proc/self/exe").filename()));
}

}  // namespace
}  // namespace vig
