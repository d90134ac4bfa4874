// The settings file read and written by its functions alone, on the fake files: what they return,
// without a model.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "recording/settings_file.h"
#include "support/fake_platform.h"

namespace vig {
namespace {

// WriteSettingsFile writes to this path with ".new" added and then renames, so the tests below
// check both names.
const std::string kPath = "/prog/VIGSystem4 Settings.txt";

TEST(SettingsAlone, ReadStartsFromTheSettingsGivenAndReturnsWhatItNoted) {
    fake::FakeFiles files;
    files.files[kPath] =
        "VIGSystem4 Settings File\r\nUpdate Interval: 7\r\nMonitor Min: 3\r\n"
        "Monitor Max: 90\r\nComm Port: ttyUSB0\r\nOutput File Checkboxes: 0110\r\nEnd of File\r\n";
    Settings start;
    start.UpdateInt = 60;
    start.OutputKinds = {true, false, false, false, false, true};
    const SettingsRead read = ReadSettingsFile(files, kPath, start);
    EXPECT_EQ(read.failure, "");
    EXPECT_EQ(read.settings.UpdateInt, 60) << "7 is not an interval: the one given is kept";
    EXPECT_EQ(read.settings.MonitorMin, 3);
    // The range counts both ends: from 3, 32 monitors reach 3 + 31 = 34, so 90 is cut to that and
    // not refused as the interval was.
    EXPECT_EQ(read.settings.MonitorMax, 34) << "at most 32 monitors";
    EXPECT_EQ(read.settings.CommPort, "ttyUSB0");
    // The four digits 0110 replace the first four boxes of 100001, and the last two keep their 01,
    // which gives 011001.
    EXPECT_EQ(read.settings.OutputKinds, (Array1<bool, 6>{false, true, true, false, false, true}));
    // The file has no line for time stamps, and the flag comes out false; with no file at all it
    // comes out true.
    EXPECT_FALSE(read.settings.TimeStampsStandard);
    ASSERT_EQ(read.entries.size(), 3u);
    EXPECT_TRUE(read.entries[0].starts_with("Prefs: line 2: Update Interval '7' is not one of"))
        << read.entries[0];
    EXPECT_TRUE(read.entries[1].starts_with("Prefs: line 4: Monitor Max '90' with Monitor Min 3"))
        << read.entries[1];
    EXPECT_EQ(read.entries[2],
              "Prefs: line 6: Output File Checkboxes '0110' has fewer than six digits (the other "
              "boxes kept); the boxes are now 011001");
    EXPECT_TRUE(files.files.count(kPath + ".new") == 0) << "a read writes nothing";
}

// A missing file is told through failure alone; entries are for lines that were read and not taken
// as they stood.
TEST(SettingsAlone, NoFileIsANewLabInStandardTime) {
    fake::FakeFiles files;
    const SettingsRead read = ReadSettingsFile(files, kPath, Settings{});
    EXPECT_EQ(read.failure, "Settings file not found");
    EXPECT_TRUE(read.settings.TimeStampsStandard);
    EXPECT_TRUE(read.entries.empty());
}

// Monitors 9 to 40 are exactly 32, the widest range allowed, so reading back must neither narrow
// it nor note anything.
TEST(SettingsAlone, WrittenThenReadGivesTheSameSettings) {
    fake::FakeFiles files;
    Settings s;
    s.UpdateInt = 120;
    s.MonitorMin = 9;
    s.MonitorMax = 40;
    s.CommPort = "OrbelanHBOX";
    s.OutputKinds = {false, true, false, true, false, true};
    s.TimeStampsStandard = true;
    EXPECT_EQ(WriteSettingsFile(files, kPath, s), "");
    EXPECT_EQ(files.files.count(kPath + ".new"), 0u);
    // Starts from fresh settings, not from s, so the values must come back through the file.
    const SettingsRead read = ReadSettingsFile(files, kPath, Settings{});
    EXPECT_EQ(read.failure, "");
    EXPECT_TRUE(read.entries.empty());
    EXPECT_EQ(read.settings.UpdateInt, 120);
    EXPECT_EQ(read.settings.MonitorMin, 9);
    EXPECT_EQ(read.settings.MonitorMax, 40);
    EXPECT_EQ(read.settings.CommPort, "OrbelanHBOX");
    EXPECT_EQ(read.settings.OutputKinds, s.OutputKinds);
    EXPECT_TRUE(read.settings.TimeStampsStandard);
}

TEST(SettingsAlone, FailedWriteSaysWhyAndLeavesTheOldFile) {
    fake::FakeFiles files;
    files.files[kPath] = "old";
    // Only the temporary file is short of room: the write fails before the rename, so the old
    // settings are never touched.
    files.room[kPath + ".new"] = 10;
    EXPECT_EQ(WriteSettingsFile(files, kPath, Settings{}), "File write error");
    EXPECT_EQ(files.files.at(kPath), "old");
    EXPECT_EQ(files.files.count(kPath + ".new"), 0u) << "the temporary file is removed";
    // Room has to be given back first, or the write would fail again before it reached the rename.
    files.room.clear();
    files.rename_fails = true;
    EXPECT_EQ(WriteSettingsFile(files, kPath, Settings{}), "Write stream exception");
    EXPECT_EQ(files.files.at(kPath), "old");
}

// The minimum is held to 1..254 first, then the maximum to between that minimum and 31 above it,
// never over 254. So 5 and 2 give 5 and 5, while 250 and 300 stop at 254, not 281.
TEST(SettingsAlone, LimitRangeKeepsTheRangeTheControlsAllow) {
    struct Case {
        int min, max, limited_min, limited_max;
    };
    for (const Case c : {Case{0, 0, 1, 1}, Case{5, 2, 5, 5}, Case{1, 300, 1, 32},
                         Case{250, 300, 250, 254}, Case{400, 1, 254, 254}}) {
        Settings s;
        s.MonitorMin = c.min;
        s.MonitorMax = c.max;
        LimitRange(s);
        EXPECT_EQ(s.MonitorMin, c.limited_min) << c.min << " " << c.max;
        EXPECT_EQ(s.MonitorMax, c.limited_max) << c.min << " " << c.max;
    }
}

}  // namespace
}  // namespace vig
