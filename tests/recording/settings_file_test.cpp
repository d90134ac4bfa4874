/*
 * Feeds settings files to the program through a fake machine and checks what comes of them in the
 * settings, the log and the operator's messages. Tests of reading place text or a fault in the
 * rig, then call Open, which runs the start-up read. Tests of writing edit the settings, save them
 * by ReadWriteSettingFile(true) or a screen event, and look at the file or hand it to a second
 * rig. Rigs built with false wait for Open, so files can be placed first.
 */
#include "recording/settings_file.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "support/fake_platform.h"

namespace vig {
namespace {

using fake::ModelRig;
using fake::Rig;

const std::string kPath = "/prog/VIGSystem4 Settings.txt";
// A save goes to this name and is then renamed over kPath, so write faults are planted here and
// read faults on kPath. With another suffix they would hit nothing.
const std::string kTemporary = kPath + ".new";
// Seven lines, with none for Time Stamps, since local time is not written out. Tests cut the last
// 13 characters, the 11 of End of File plus CR LF, to insert a line before it.
const std::string kDefaults =
    "VIGSystem4 Settings File\r\nUpdate Interval: 1800\r\nMonitor Min: 1\r\nMonitor Max: 1\r\n"
    "Comm Port: \r\nOutput File Checkboxes: 100000\r\nEnd of File\r\n";

// Gives the flags in array order, so character k is OutputKinds[k], as in the digits of the Output
// File Checkboxes line.
std::string Boxes(const MainWindow& w) {
    std::string out;
    for (const bool kind : w.Model().CurrentSettings().OutputKinds) out += kind ? "1" : "0";
    return out;
}

// Cuts off whatever stands before the mark, so expectations do not depend on how a log line
// starts. Lines without the mark are left out, and the log's order is kept.
std::vector<std::string> PrefsEntries(const fake::FakeMachine& rig) {
    std::vector<std::string> out;
    for (const auto& line : rig.files.lines("VIGSystem4 Log.txt")) {
        const auto at = line.find("Prefs: ");
        if (at != std::string::npos) out.push_back(line.substr(at));
    }
    return out;
}

// Compared as text, separators included, and holds the same 23 values as the loop in the
// round-trip test. Only membership counts: 45 is refused although 3600 / 45 = 80 exactly.
const std::string kIntervals =
    "1, 2, 3, 4, 5, 6, 10, 12, 15, 20, 30, 60, 120, 180, 240, 300, 360, 600, 720, 900, 1200, "
    "1800, 3600";
// Follows the quoted key of a line that has a colon but an unknown key; a line with no colon gets
// another entry.
const std::string kKeys =
    " is not a key (the keys: Update Interval, Monitor Min, Monitor Max, Comm Port, Output File "
    "Checkboxes, Time Stamps); line skipped";
const std::string kSeeTheLog = "Settings: see the log";

// The values expected are those after the whole file is weighed, so max can differ from what an
// entry says was kept. standard is false by default because a file that does not name a time base
// means local time; a missing file means standard time.
struct ReadCase {
    const char* name;
    std::optional<std::string> file;  // nullopt: no settings file
    int update, min, max;
    std::string port, boxes;
    std::string logged;  // the entries of the read, in order, each ended by "\n"
    bool standard = false;
};

std::string Joined(const std::vector<std::string>& entries) {
    std::string out;
    for (const auto& entry : entries) out += entry + "\n";
    return out;
}

// Each line the reader cannot take as it stands is logged with its number and what became of
// the setting; the other lines are read all the same.
TEST(SettingsFile, ReadingAtStartUp) {
    // Four lines by three kinds of line end: a lone CR, a lone LF, then CR LF twice. The last two
    // keys resemble Monitor Max but carry an extra byte, so they are refused and the maximum stays
    // 1.
    const char raw[] = "\xff\x00\x01:\r:\n\x80Monitor Max:\xfe\r\nMonitor Max\x00: 9\r\n";
    // sizeof keeps the NUL bytes inside, at which a string made from a plain pointer would stop;
    // the 1 is the literal's own terminator.
    const std::string junk(raw, sizeof raw - 1);
    // Makes 23 comment lines, the last without a line end. In the row that uses them, the first of
    // 15 LFs ends that comment and 14 make blank lines, so Update Interval is the 15th counted
    // line, the last that is read.
    std::string comments = "# A comment\r\n  # Update Interval: 5\r\n" + std::string(20, '#');
    for (int i = 0; i < 20; ++i) comments += "\r\n# note " + std::to_string(i);
    const ReadCase cases[] = {
        {"first start, no file: a new lab stamps in standard time", std::nullopt, 1800, 1, 1, "",
         "100000", "Prefs: Settings file not found\n", true},
        {"the defaults as written", kDefaults, 1800, 1, 1, "", "100000", ""},
        {"interval not allowed", "Update Interval: 45\r\n", 1800, 1, 1, "", "100000",
         "Prefs: line 1: Update Interval '45' is not one of " + kIntervals + "; kept 1800\n"},
        {"interval not allowed keeps the earlier value",
         "Update Interval: 60\r\nUpdate Interval: 45\r\n", 60, 1, 1, "", "100000",
         "Prefs: line 2: Update Interval '45' is not one of " + kIntervals + "; kept 60\n"},
        {"text after the interval", "Update Interval: 1 minute\r\n", 1800, 1, 1, "", "100000",
         "Prefs: line 1: Update Interval '1 minute' is not a number of seconds; kept 1800\n"},
        {"misspelt key", "VIGSystem4 Settings File\r\nUpdate Intervall: 60\r\n", 1800, 1, 1, "",
         "100000", "Prefs: line 2: 'Update Intervall'" + kKeys + "\n"},
        {"no colon", "Monitor Max 8\r\n", 1800, 1, 1, "", "100000",
         "Prefs: line 1: 'Monitor Max 8' is not a setting (no colon); line skipped\n"},
        {"allowed interval", "Update Interval: 60\r\n", 60, 1, 1, "", "100000", ""},
        {"spaces around a number", "Update Interval:   60 \t\r\nMonitor Min:3  \r\n", 60, 3, 3, "",
         "100000", ""},
        {"minimum 0", "Monitor Min: 0\r\n", 1800, 1, 1, "", "100000",
         "Prefs: line 1: Monitor Min '0' is not within 1 to 254; became 1\n"},
        {"minimum 300", "Monitor Min: 300\r\nMonitor Max: 300\r\n", 1800, 254, 254, "", "100000",
         "Prefs: line 1: Monitor Min '300' is not within 1 to 254; became 254\n"
         "Prefs: line 2: Monitor Max '300' with Monitor Min 254 is more than 32 monitors; the "
         "range became 254 to 254\n"},
        {"text after the minimum", "Monitor Min: 5 monitors\r\n", 1800, 1, 1, "", "100000",
         "Prefs: line 1: Monitor Min '5 monitors' is not a number; kept 1\n"},
        {"maximum too far", "Monitor Min: 10\r\nMonitor Max: 200\r\n", 1800, 10, 41, "", "100000",
         "Prefs: line 2: Monitor Max '200' with Monitor Min 10 is more than 32 monitors; the "
         "range became 10 to 41\n"},
        {"a range of 1 to 64", "Monitor Min: 1\r\nMonitor Max: 64\r\n", 1800, 1, 32, "", "100000",
         "Prefs: line 2: Monitor Max '64' with Monitor Min 1 is more than 32 monitors; the range "
         "became 1 to 32\n"},
        {"maximum above 254", "Monitor Min: 240\r\nMonitor Max: 260\r\n", 1800, 240, 254, "",
         "100000", "Prefs: line 2: Monitor Max '260' is above 254; became 254\n"},
        {"no maximum line", "Monitor Min: 5\r\n", 1800, 5, 5, "", "100000", ""},
        {"maximum not a number follows the minimum", "Monitor Min: 3\r\nMonitor Max: eight\r\n",
         1800, 3, 3, "", "100000", "Prefs: line 2: Monitor Max 'eight' is not a number; kept 1\n"},
        {"maximum below minimum", "Monitor Max: 3\r\nMonitor Min: 9\r\n", 1800, 9, 9, "", "100000",
         "Prefs: line 1: Monitor Max '3' is below Monitor Min 9; became 9\n"},
        {"two-character port", "Comm Port: ab\r\n", 1800, 1, 1, "", "100000",
         "Prefs: line 1: Comm Port 'ab' is shorter than 3 characters; kept no port\n"},
        {"two-character port keeps the earlier one", "Comm Port: COM3\r\nComm Port: ab\r\n", 1800,
         1, 1, "COM3", "100000",
         "Prefs: line 2: Comm Port 'ab' is shorter than 3 characters; kept 'COM3'\n"},
        {"port keeps trailing spaces", "Comm Port:   COM3  \r\n", 1800, 1, 1, "COM3  ", "100000",
         ""},
        {"digits 0101", "Output File Checkboxes: 111111\r\nOutput File Checkboxes: 0101\r\n", 1800,
         1, 1, "", "010111",
         "Prefs: line 2: Output File Checkboxes '0101' has fewer than six digits (the other boxes "
         "kept); the boxes are now 010111\n"},
        {"digits right after the colon", "Output File Checkboxes:1111\r\n", 1800, 1, 1, "",
         "111000",
         "Prefs: line 1: Output File Checkboxes '1111' has no space after the colon (its first "
         "character was skipped), fewer than six digits (the other boxes kept); the boxes are now "
         "111000\n"},
        {"any other character keeps its box", "Output File Checkboxes: x1x0\r\n", 1800, 1, 1, "",
         "110000",
         "Prefs: line 1: Output File Checkboxes 'x1x0' has characters other than 0 and 1 (those "
         "boxes kept), fewer than six digits (the other boxes kept); the boxes are now 110000\n"},
        {"time stamps not known", "Time Stamps: Summer\r\n", 1800, 1, 1, "", "100000",
         "Prefs: line 1: Time Stamps 'Summer' is not Standard or Local; kept Local\n"},
        {"keys in lower case",
         "update interval: 600\r\nmonitor min: 3\r\nMONITOR MAX: 4\r\ncomm port: tty0\r\n"
         "output file checkboxes: 011111\r\ntime stamps: standard\r\n",
         600, 3, 4, "tty0", "011111", "", true},
        {"other order and blank lines",
         "\r\nOutput File Checkboxes: 000001\r\n\r\nComm Port: OrbelanHBOX\r\n\r\nMonitor Max: "
         "12\r\nMonitor Min: 11\r\nUpdate Interval: 5\r\n",
         5, 11, 12, "OrbelanHBOX", "000001", ""},
        {"keys after line 15 are not read",
         std::string(15 * 2, '\n') + "Update Interval: 60\r\nMonitor Min: 4\r\n", 1800, 1, 1, "",
         "100000",
         "Prefs: line 31: not read, nor any line after it: settings are read from the first 15 "
         "lines only (comment lines not counted)\n"},
        {"comment lines are not counted", comments + std::string(15, '\n') + "Update Interval: 60",
         60, 1, 1, "", "100000", ""},
        {"seventh digit",
         "Monitor Min: 10\r\nMonitor Max: 200\r\nOutput File Checkboxes: 0111111\r\n", 1800, 10, 41,
         "", "011111",
         "Prefs: line 2: Monitor Max '200' with Monitor Min 10 is more than 32 monitors; the "
         "range became 10 to 41\n"
         "Prefs: line 3: Output File Checkboxes '0111111' has more than six digits (only the "
         "first six used); the boxes are now 011111\n"},
        {"seventh digit, the lines after it are read",
         "Output File Checkboxes: 0000000\r\nMonitor Min: 100\r\nTime Stamps: Standard\r\n", 1800,
         100, 100, "", "000000",
         "Prefs: line 1: Output File Checkboxes '0000000' has more than six digits (only the "
         "first six used); the boxes are now 000000\n",
         true},
        {"long maximum and eight digits",
         "Monitor Max: 999999\r\nOutput File Checkboxes: 11111111\r\n", 1800, 1, 32, "", "111111",
         "Prefs: line 1: Monitor Max '999999' with Monitor Min 1 is more than 32 monitors; the "
         "range became 1 to 32\n"
         "Prefs: line 2: Output File Checkboxes '11111111' has more than six digits (only the "
         "first six used); the boxes are now 111111\n"},
        {"negative and enormous numbers",
         "Update Interval: -1800\r\nMonitor Min: -5\r\nMonitor Max: 99999999999999999999999\r\n",
         1800, 1, 32, "", "100000",
         "Prefs: line 1: Update Interval '-1800' is not one of " + kIntervals + "; kept 1800\n" +
             "Prefs: line 2: Monitor Min '-5' is not within 1 to 254; became 1\n"
             "Prefs: line 3: Monitor Max '99999999999999999999999' with Monitor Min 1 is more "
             "than 32 monitors; the range became 1 to 32\n"},
        {"enormous minimum", "Monitor Min: 4294967297\r\nMonitor Max: -4294967297\r\n", 1800, 254,
         254, "", "100000",
         "Prefs: line 1: Monitor Min '4294967297' is not within 1 to 254; became 254\n"
         "Prefs: line 2: Monitor Max '-4294967297' is below Monitor Min 254; became 254\n"},
        {"binary junk", junk, 1800, 1, 1, "", "100000",
         "Prefs: line 1: '\\xFF\\x00\\x01'" + kKeys + "\nPrefs: line 2: ''" + kKeys +
             "\nPrefs: line 3: '\\x80Monitor Max'" + kKeys + "\nPrefs: line 4: 'Monitor Max\\x00'" +
             kKeys + "\n"},
        {"huge line", "Monitor Min: 7" + std::string(100000, '9') + "\r\n", 1800, 254, 254, "",
         "100000",
         "Prefs: line 1: Monitor Min '7" + std::string(39, '9') +
             "...' is not within 1 to 254; became 254\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig(false);
        if (c.file) rig.files.files[kPath] = *c.file;
        rig.Open();
        const MainWindow& w = *rig.w;
        // The whole value must be a number, spaces and tabs around it aside, so '1 minute' is not
        // read as 1. An interval off the list is not moved to a near one; the previous value
        // stays.
        EXPECT_EQ(w.Model().CurrentSettings().UpdateInt, c.update);
        // A minimum out of range moves to the nearer end of 1 to 254, so -5 gives 1 and 300 gives
        // 254. 4294967297 is 2 to the power 32 plus 1: cut to 32 bits it would pass as 1, so 254
        // shows it was not cut.
        EXPECT_EQ(w.Model().CurrentSettings().MonitorMin, c.min);
        // The maximum is judged against the final minimum, even one on a later line: 3 followed by
        // a minimum of 9 becomes 9. The highest value is min + 31, capped at 254, so a minimum of
        // 10 with 200 gives 41. The span is tested before the cap, which decides the wording: 240
        // to 260 is 21 monitors and is reported as above 254. After 'eight' the entry says kept 1,
        // yet the result rises to the minimum, 3.
        EXPECT_EQ(w.Model().CurrentSettings().MonitorMax, c.max);
        // Spaces before the name are dropped but those after it are kept, as in 'COM3  '. A name
        // under 3 characters is refused and the earlier port stays; the empty one in the defaults
        // passes without an entry.
        EXPECT_EQ(w.Model().CurrentSettings().CommPort, c.port);
        // Digits are laid from the left over the boxes already set: 0101 over 111111 gives 010111,
        // and x1x0 over 100000 gives 110000, the x positions being kept. The first character after
        // the colon is skipped even if it is a digit, so 1111 without a space counts as 111 and
        // gives 111000. Digits past the sixth are ignored.
        EXPECT_EQ(Boxes(w), c.boxes);
        EXPECT_EQ(w.Model().CurrentSettings().TimeStampsStandard, c.standard);
        // Comparing the whole list catches extra entries as well as missing ones. Unprintable
        // bytes appear as escapes, and a long value is cut to 40 characters and three dots, in the
        // huge line a 7 and 39 nines.
        EXPECT_EQ(Joined(PrefsEntries(rig)), c.logged);
        // The operator at the window is told to look.
        EXPECT_EQ(w.Model().Messages().Next(), !c.file            ? "Settings file not found"
                                               : c.logged.empty() ? ""
                                                                  : kSeeTheLog);
    }
}

// A garbage file cannot fill the log: a few entries, then how many more lines there were.
TEST(SettingsFile, EntriesOfOneFileAreFew) {
    ModelRig rig(false);
    std::string file;
    for (int i = 1; i <= 40; ++i) file += "garbage " + std::to_string(i) + "\r\n";
    rig.files.files[kPath] = file;
    rig.Open();
    std::vector<std::string> expected;
    for (int i = 1; i <= 10; ++i) {
        expected.push_back("Prefs: line " + std::to_string(i) + ": 'garbage " + std::to_string(i) +
                           "' is not a setting (no colon); line skipped");
    }
    // Lines 11 to 15, and the line after them that is no longer read.
    expected.push_back("Prefs: 6 more lines not understood");
    EXPECT_EQ(PrefsEntries(rig), expected);
    EXPECT_EQ(rig.Model().CurrentSettings().UpdateInt, 1800);
}

TEST(SettingsFile, ReadFailuresOfThePlatform) {
    const struct {
        const char* name;
        std::function<void(fake::FakeMachine&)> make;
        const char* failure;
    } cases[] = {
        {"open raises", [](fake::FakeMachine& r) { r.files.throw_on_open.insert(kPath); },
         "Read stream exception"},
        {"no stream", [](fake::FakeMachine& r) { r.files.no_stream.insert(kPath); },
         "Read stream exception"},
        {"no reference", [](fake::FakeMachine& r) { r.files.resolve_fails = true; },
         "Unable to access settings file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ModelRig rig(false);
        // Asks for 60 so that 1800 afterwards shows the file was not applied; with the default
        // value both outcomes would look alike.
        rig.files.files[kPath] = "Update Interval: 60\r\n";
        c.make(rig);
        rig.Open();
        EXPECT_EQ(rig.Model().CurrentSettings().UpdateInt, 1800);
        EXPECT_EQ(rig.Model().Messages().Next(), c.failure);
    }
}

// A new lab's first file: the defaults, with the standard-time stamps it started with, which the
// next start keeps.
TEST(SettingsFile, FirstFileOfANewLabHoldsTheDefaultsAndStandardTime) {
    ModelRig rig;
    rig.Model().ReadWriteSettingFile(true);
    EXPECT_EQ(rig.files.files[kPath], kDefaults.substr(0, kDefaults.size() - 13) +
                                          "Time Stamps: Standard\r\nEnd of File\r\n");
    EXPECT_EQ(rig.files.files.count(kTemporary), 0u);
    // Stands for the next start: only the file's text is handed over, so the setting must have
    // come from it.
    Rig again(false);
    again.files.files[kPath] = rig.files.files[kPath];
    again.Open();
    EXPECT_TRUE(again.w->Model().CurrentSettings().TimeStampsStandard);
    EXPECT_TRUE(PrefsEntries(again).empty());
}

// Whatever the program wrote reads back exactly, with nothing to log.
TEST(SettingsFile, RoundTripOfTheProgramsOwnFiles) {
    // Includes spans of exactly 32 monitors, such as 223 to 254, both ends of the numbering, and
    // ports with inner or trailing spaces, which must survive the trip.
    const struct {
        int min, max;
        const char* port;
        const char* boxes;
    } settings[] = {
        {1, 1, "", "100000"},
        {1, 32, "OrbelanHBOX", "111111"},
        {200, 231, "SLAB_USBtoUART 2", "010101"},
        {223, 254, "tty  ", "000000"},
        {254, 254, "OrbelanHBOX1", "101010"},
        {17, 40, "/dev/ttyUSB0", "000001"},
    };
    int n = 0;
    // Every interval, each with one of the ranges, ports and boxes, in either time base: the
    // rows go round once in each time base before the next round, so that every row is read
    // back in both.
    std::set<std::pair<int, bool>> combinations;
    for (const int interval : {1,   2,   3,   4,   5,   6,   10,  12,  15,   20,   30,  60,
                               120, 180, 240, 300, 360, 600, 720, 900, 1200, 1800, 3600}) {
        // n from 0 to 5 takes the six rows in local time, 6 to 11 the same rows in standard time,
        // then local again, so n = 11 completes the 12 pairs.
        const int row = n % 6;
        const auto& s = settings[row];
        const bool standard = n / 6 % 2 == 1;
        ++n;
        combinations.insert({row, standard});
        SCOPED_TRACE(std::to_string(interval) + (standard ? " standard" : " local"));
        Rig rig;
        MainWindow& w = *rig.w;
        w.Model().EditSettings().UpdateInt = interval;
        w.Model().EditSettings().MonitorMin = s.min;
        w.Model().EditSettings().MonitorMax = s.max;
        w.Model().EditSettings().CommPort = s.port;
        w.Model().EditSettings().TimeStampsStandard = standard;
        for (int k = 0; k < 6; ++k) {
            w.Model().EditSettings().OutputKinds[k] = s.boxes[k] == '1';
        }
        w.Model().ReadWriteSettingFile(true);

        Rig again(false);
        again.files.files[kPath] = rig.files.files[kPath];
        again.Open();
        EXPECT_EQ(again.w->Model().CurrentSettings().UpdateInt, interval);
        EXPECT_EQ(again.w->Model().CurrentSettings().MonitorMin, s.min);
        EXPECT_EQ(again.w->Model().CurrentSettings().MonitorMax, s.max);
        EXPECT_EQ(again.w->Model().CurrentSettings().CommPort, s.port);
        EXPECT_EQ(Boxes(*again.w), s.boxes);
        EXPECT_EQ(again.w->Model().CurrentSettings().TimeStampsStandard, standard);
        EXPECT_TRUE(PrefsEntries(again).empty());
        EXPECT_EQ(again.w->Model().Messages().Next(), "");

        // What was read, written again, is the same file byte for byte.
        again.files.files.erase(kPath);
        // With the earlier copy erased, a save that wrote nothing could not pass as equal.
        again.w->Model().ReadWriteSettingFile(true);
        EXPECT_EQ(again.files.files[kPath], rig.files.files[kPath]);
    }
    // Fewer than 12 intervals would fail here. A row added to the table needs both sixes above and
    // this 12 changed, or it is not used.
    EXPECT_EQ(combinations.size(), 12u);
}

// The example a person starts from documents every key and reads back to the defaults it shows,
// with nothing logged; edited, it gives what was written in it; once the program writes the file
// again, it holds the plain lines.
TEST(SettingsFile, CommentedExampleReadsBackToItsDefaults) {
    const std::string example = SettingsExample();
    // The CR LF is part of the search, or Monitor Min: 1 would also be found in Monitor Min: 10.
    for (const char* key :
         {"Update Interval: 1800\r\n", "Monitor Min: 1\r\n", "Monitor Max: 1\r\n",
          "Comm Port: \r\n", "Output File Checkboxes: 100000\r\n", "Time Stamps: Standard\r\n"}) {
        EXPECT_NE(example.find(key), std::string::npos) << key;
    }
    // Every allowed interval is named, and each of the six digits.
    std::string prose = example;
    // Undoes the line wrapping of the comments, turning each break and its '# ' into one space, so
    // that the list of intervals can be found as one text.
    for (auto at = prose.find("\r\n# "); at != std::string::npos; at = prose.find("\r\n# ", at)) {
        prose.replace(at, 4, " ");
    }
    EXPECT_NE(prose.find(kIntervals), std::string::npos);
    for (const char* kind :
         {"1  counts per monitor", "2  counts per tube", "3  moves per monitor",
          "4  moves per tube", "5  positions per monitor", "6  dwell per tube"}) {
        EXPECT_NE(example.find(kind), std::string::npos) << kind;
    }
    // Plain ASCII lines of at most 80 characters, each ended by CR LF.
    std::size_t at = 0;
    while (at < example.size()) {
        const std::size_t end = example.find("\r\n", at);
        // Needed before end is used: npos would send the loop below far past the text. Otherwise
        // end - at is the length without CR LF.
        ASSERT_NE(end, std::string::npos);
        EXPECT_LE(end - at, 80u) << example.substr(at, end - at);
        for (std::size_t i = at; i < end; ++i) {
            // Works with signed and unsigned char: byte 0xE9 is either negative or 233, and fails
            // in both cases. Tabs are refused as well.
            EXPECT_TRUE(example[i] >= 0x20 && example[i] < 0x7F) << example.substr(at, end - at);
        }
        at = end + 2;
    }

    Rig rig(false);
    rig.files.files[kPath] = example;
    rig.Open();
    EXPECT_EQ(rig.w->Model().CurrentSettings().UpdateInt, 1800);
    EXPECT_EQ(rig.w->Model().CurrentSettings().MonitorMin, 1);
    EXPECT_EQ(rig.w->Model().CurrentSettings().MonitorMax, 1);
    EXPECT_EQ(rig.w->Model().CurrentSettings().CommPort, "");
    EXPECT_EQ(Boxes(*rig.w), "100000");
    EXPECT_TRUE(rig.w->Model().CurrentSettings().TimeStampsStandard);
    EXPECT_TRUE(PrefsEntries(rig).empty());
    EXPECT_EQ(rig.w->Model().Messages().Next(), "");
    rig.w->Model().ReadWriteSettingFile(true);
    EXPECT_EQ(rig.files.files[kPath], kDefaults.substr(0, kDefaults.size() - 13) +
                                          "Time Stamps: Standard\r\nEnd of File\r\n");

    // Edited by hand: the values written in it, the comments around them as they were.
    std::string edited = example;
    // Changes the first match, so the text must not occur earlier in the comments. A failed ASSERT
    // leaves only the lambda, and the test goes on.
    const auto set = [&edited](const std::string& from, const std::string& to) {
        const auto where = edited.find(from);
        ASSERT_NE(where, std::string::npos) << from;
        edited.replace(where, from.size(), to);
    };
    set("Update Interval: 1800", "Update Interval: 60");
    set("Monitor Min: 1\r\nMonitor Max: 1", "Monitor Min: 9\r\nMonitor Max: 40");
    set("Comm Port: ", "Comm Port: OrbelanHBOX");
    set("Output File Checkboxes: 100000", "Output File Checkboxes: 011111");
    set("Time Stamps: Standard", "Time Stamps: Local");
    Rig lab(false);
    lab.files.files[kPath] = edited;
    lab.Open();
    EXPECT_EQ(lab.w->Model().CurrentSettings().UpdateInt, 60);
    EXPECT_EQ(lab.w->Model().CurrentSettings().MonitorMin, 9);
    EXPECT_EQ(lab.w->Model().CurrentSettings().MonitorMax, 40);
    EXPECT_EQ(lab.w->Model().CurrentSettings().CommPort, "OrbelanHBOX");
    EXPECT_EQ(Boxes(*lab.w), "011111");
    EXPECT_FALSE(lab.w->Model().CurrentSettings().TimeStampsStandard);
    EXPECT_TRUE(PrefsEntries(lab).empty());
}

// The value is matched as a whole, ignoring case and the spaces around it: STANDARD passes,
// Standards does not. An unknown or empty value keeps Local and is logged.
TEST(SettingsFile, TimeStampsInStandardTime) {
    const struct {
        const char* line;
        bool standard;
        const char* logged;  // "" when nothing is
    } cases[] = {
        {"Time Stamps: Standard\r\n", true, ""},
        {"time stamps:   STANDARD  \r\n", true, ""},
        {"Time Stamps: Local\r\n", false, ""},
        {"Time Stamps: Standards\r\n", false,
         "Prefs: line 7: Time Stamps 'Standards' is not Standard or Local; kept Local"},
        {"Time Stamps:\r\n", false,
         "Prefs: line 7: Time Stamps '' is not Standard or Local; kept Local"},
        {"", false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        ModelRig rig(false);
        rig.files.files[kPath] =
            kDefaults.substr(0, kDefaults.size() - 13) + c.line + "End of File\r\n";
        rig.Open();
        EXPECT_EQ(rig.Model().CurrentSettings().TimeStampsStandard, c.standard);
        EXPECT_EQ(rig.Model().CurrentSettings().UpdateInt,
                  1800);  // the other lines are read as before
        EXPECT_EQ(PrefsEntries(rig),
                  *c.logged ? std::vector<std::string>{c.logged} : std::vector<std::string>{});
        // Written back, the choice survives, and a file without it keeps its seven lines.
        rig.Model().ReadWriteSettingFile(true);
        const std::string written = rig.files.files[kPath];
        // Local time is written as no line at all, so a refused spelling is gone from the file
        // after a save.
        EXPECT_EQ(written.find("Time Stamps: Standard\r\nEnd of File\r\n") != std::string::npos,
                  c.standard);
        if (!c.standard) {
            EXPECT_EQ(written, kDefaults);
        }
    }
}

// Each row breaks one step, from creating the temporary to renaming it. The old file must stay as
// it was and the temporary must be gone, even when it was complete and only the rename failed.
TEST(SettingsFile, FailedWriteLeavesTheOldFileWhole) {
    const struct {
        const char* name;
        std::function<void(fake::FakeMachine&)> make;
        const char* failure;
    } cases[] = {
        {"write error", [](fake::FakeMachine& r) { r.files.write_error.insert(kTemporary); },
         "File write error"},
        {"disk full part way", [](fake::FakeMachine& r) { r.files.partial_write[kTemporary] = 40; },
         "File write error"},
        {"write raises", [](fake::FakeMachine& r) { r.files.throw_on_write.insert(kTemporary); },
         "File write exception"},
        {"no stream", [](fake::FakeMachine& r) { r.files.no_stream.insert(kTemporary); },
         "File write error"},
        {"no stream on a read-only file system",
         [](fake::FakeMachine& r) {
             r.files.no_stream.insert(kTemporary);
             // With an error code set, its text follows the message; in the row above, without
             // one, the message stands alone.
             r.files.no_stream_error = EROFS;
         },
         "File write error: Read-only file system"},
        {"create raises", [](fake::FakeMachine& r) { r.files.throw_on_open.insert(kTemporary); },
         "Write stream exception"},
        {"replace fails", [](fake::FakeMachine& r) { r.files.rename_fails = true; },
         "Write stream exception"},
        {"not on the disk", [](fake::FakeMachine& r) { r.files.sync_error.insert(kTemporary); },
         "File write error"},
        {"close fails", [](fake::FakeMachine& r) { r.files.close_error.insert(kTemporary); },
         "Write stream exception"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ModelRig rig(false);
        rig.files.files[kPath] = kDefaults;
        rig.Open();
        // Makes the new content differ, so that an unchanged file shows the save did not reach it.
        rig.Model().EditSettings().UpdateInt = 60;
        c.make(rig);
        rig.Model().ReadWriteSettingFile(true);
        EXPECT_EQ(rig.files.files[kPath], kDefaults);
        EXPECT_EQ(rig.files.files.count(kTemporary), 0u);
        EXPECT_EQ(PrefsEntries(rig), std::vector<std::string>{std::string("Prefs: ") + c.failure});
        EXPECT_EQ(rig.Model().Messages().Next(), c.failure);
    }
}

// If the rename came before the first sync, a power cut could leave the settings name on a file
// whose content never reached the disk. Until the folder is synced, the rename itself can be lost.
TEST(SettingsFile, NewFileIsOnTheDiskBeforeAndAfterItReplacesTheOld) {
    ModelRig rig;
    rig.Model().ReadWriteSettingFile(true);
    EXPECT_EQ(rig.files.journal,
              (std::vector<std::string>{"sync " + kTemporary, "rename " + kTemporary + " " + kPath,
                                        "sync folder /prog"}));
}

// A write that fails is tried again at the next occasion, and its fault is logged once.
TEST(SettingsFile, FailedWriteIsTriedAgainAtTheNextOccasion) {
    // An occasion is an event that saves pending settings. make plants a fault and clear lifts it,
    // so each row fails twice and then succeeds. The folder sync comes after the rename, and when
    // it fails the settings still count as unsaved.
    const struct {
        const char* name;
        std::function<void(Rig&)> make, clear;
        std::function<void(MainWindow&)> occasion;
        const char* failure;
        bool quits;
    } cases[] = {
        {"leaving the Preferences screen, disk full",
         [](Rig& r) { r.files.write_error.insert(kTemporary); },
         [](Rig& r) { r.files.write_error.clear(); }, [](MainWindow& w) { w.SSPrefsM(false); },
         "File write error", false},
        {"quitting, folder not on the disk", [](Rig& r) { r.files.sync_folder_fails = true; },
         [](Rig& r) { r.files.sync_folder_fails = false; }, [](MainWindow& w) { w.Event_Close(); },
         "Write stream exception", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig;
        MainWindow& w = *rig.w;
        w.Model().EditSettings().UpdateInt = 60;  // a change the file does not hold yet
        c.make(rig);
        c.occasion(w);
        c.occasion(w);
        EXPECT_TRUE(w.Model().SettingsUnsaved());
        c.clear(rig);
        c.occasion(w);
        EXPECT_FALSE(w.Model().SettingsUnsaved());
        EXPECT_NE(rig.files.files[kPath].find("Update Interval: 60\r\n"), std::string::npos);
        const std::string entry = std::string("Prefs: ") + c.failure;
        // The first entry is there because the rig starts without a file. The final count of 2
        // covers both failures, while '1 more time' leaves out the one already logged.
        std::vector<std::string> expected{"Prefs: Settings file not found", entry};
        // Each quit first tells how often the faults still active came back.
        if (c.quits) expected.push_back(entry + ": 1 more time");
        expected.push_back(entry + ": cleared after 2 times");
        EXPECT_EQ(PrefsEntries(rig), expected);
    }
}

// With nothing changed, closing creates no file even where none exists; a changed setting is saved
// by the close alone.
TEST(SettingsFile, CloseWritesTheFileOnlyWhenASettingChanged) {
    for (bool changed : {false, true}) {
        Rig rig;
        if (changed) rig.w->Model().EditSettings().UpdateInt = 120;
        rig.w->Event_Close();
        EXPECT_EQ(rig.files.files.count(kPath), changed ? 1u : 0u);
        if (changed) {
            EXPECT_NE(rig.files.files[kPath].find("Update Interval: 120\r\n"), std::string::npos);
        }
        EXPECT_FALSE(rig.w->Model().SettingsUnsaved());
    }
}

}  // namespace
}  // namespace vig
