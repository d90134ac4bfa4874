#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "support/fake_platform.h"

namespace vig {
namespace {

using fake::Rig;

const std::string kPath = "/prog/VIGSystem4 Settings.txt";
const std::string kTemporary = kPath + ".new";
const std::string kDefaults =
    "VIGSystem4 Settings File\r\nUpdate Interval: 1800\r\nMonitor Min: 1\r\nMonitor Max: 1\r\n"
    "Comm Port: \r\nOutput File Checkboxes: 100000\r\nEnd of File\r\n";

std::string Boxes(const MainWindow& w) {
    std::string out;
    for (auto* box : w.OFcheckG) out += box->Fill() == platform::kWhite ? "0" : "1";
    return out;
}

std::vector<std::string> PrefsEntries(const Rig& rig) {
    std::vector<std::string> out;
    for (const auto& line : rig.files.lines("VIGSystem4 Log.txt")) {
        const auto at = line.find("Prefs: ");
        if (at != std::string::npos) out.push_back(line.substr(at));
    }
    return out;
}

struct ReadCase {
    const char* name;
    std::optional<std::string> file;  // nullopt: no settings file
    int update, min, max;
    std::string port, boxes;
    std::string failure;  // "" when nothing is logged
};

TEST(SettingsFile, ReadingAtStartUp) {
    const char raw[] = "\xff\x00\x01:\r:\n\x80Monitor Max:\xfe\r\nMonitor Max\x00: 9\r\n";
    const std::string junk(raw, sizeof raw - 1);
    const ReadCase cases[] = {
        {"first start, no file", std::nullopt, 1800, 1, 1, "", "100000", "Settings file not found"},
        {"the defaults as written", kDefaults, 1800, 1, 1, "", "100000", ""},
        {"interval not allowed", "Update Interval: 45\r\n", 1800, 1, 1, "", "100000", ""},
        {"allowed interval", "Update Interval: 60\r\n", 60, 1, 1, "", "100000", ""},
        {"minimum 0", "Monitor Min: 0\r\n", 1800, 1, 1, "", "100000", ""},
        {"minimum 300", "Monitor Min: 300\r\nMonitor Max: 300\r\n", 1800, 254, 254, "", "100000",
         ""},
        {"maximum too far", "Monitor Min: 10\r\nMonitor Max: 200\r\n", 1800, 10, 41, "", "100000",
         ""},
        {"no maximum line", "Monitor Min: 5\r\n", 1800, 5, 5, "", "100000", ""},
        {"maximum below minimum", "Monitor Max: 3\r\nMonitor Min: 9\r\n", 1800, 9, 9, "", "100000",
         ""},
        {"two-character port", "Comm Port: ab\r\n", 1800, 1, 1, "", "100000", ""},
        {"port keeps trailing spaces", "Comm Port:   COM3  \r\n", 1800, 1, 1, "COM3  ", "100000",
         ""},
        {"digits 0101", "Output File Checkboxes: 111111\r\nOutput File Checkboxes: 0101\r\n", 1800,
         1, 1, "", "010111", ""},
        {"digits right after the colon", "Output File Checkboxes:1111\r\n", 1800, 1, 1, "",
         "111000", ""},
        {"any other character unticks", "Output File Checkboxes: 1x1\r\n", 1800, 1, 1, "", "101000",
         ""},
        {"keys in lower case",
         "update interval: 600\r\nmonitor min: 3\r\nMONITOR MAX: 4\r\ncomm port: tty0\r\n"
         "output file checkboxes: 011111\r\n",
         600, 3, 4, "tty0", "011111", ""},
        {"other order and blank lines",
         "\r\nOutput File Checkboxes: 000001\r\n\r\nComm Port: OrbelanHBOX\r\n\r\nMonitor Max: "
         "12\r\nMonitor Min: 11\r\nUpdate Interval: 5\r\n",
         5, 11, 12, "OrbelanHBOX", "000001", ""},
        {"keys after line 15 are not read",
         std::string(15 * 2, '\n') + "Update Interval: 60\r\nMonitor Min: 4\r\n", 1800, 1, 1, "",
         "100000", ""},
        {"seventh digit",
         "Monitor Min: 10\r\nMonitor Max: 200\r\nOutput File Checkboxes: 0111111\r\n", 1800, 10, 41,
         "", "011111", "File read exception"},
        {"seventh digit before the range",
         "Output File Checkboxes: 0000000\r\nMonitor Min: 100\r\n", 1800, 1, 1, "", "000000",
         "File read exception"},
        {"maximum read before a failure is still limited",
         "Monitor Max: 999999\r\nOutput File Checkboxes: 11111111\r\n", 1800, 1, 32, "", "111111",
         "File read exception"},
        {"negative and enormous numbers",
         "Update Interval: -1800\r\nMonitor Min: -5\r\nMonitor Max: 99999999999999999999999\r\n",
         1800, 1, 32, "", "100000", ""},
        {"enormous minimum", "Monitor Min: 4294967297\r\nMonitor Max: -4294967297\r\n", 1800, 254,
         254, "", "100000", ""},
        {"binary junk", junk, 1800, 1, 1, "", "100000", ""},
        {"huge line", "Monitor Min: 7" + std::string(100000, '9') + "\r\n", 1800, 254, 254, "",
         "100000", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig(false);
        if (c.file) rig.files.files[kPath] = *c.file;
        rig.Open();
        const MainWindow& w = *rig.w;
        EXPECT_EQ(w.UpdateInt, c.update);
        EXPECT_EQ(w.MonitorMin, c.min);
        EXPECT_EQ(w.MonitorMax, c.max);
        EXPECT_EQ(w.CommPort, c.port);
        EXPECT_EQ(Boxes(w), c.boxes);
        if (c.failure.empty()) {
            EXPECT_TRUE(PrefsEntries(rig).empty());
        } else {
            EXPECT_EQ(PrefsEntries(rig), std::vector<std::string>{"Prefs: " + c.failure});
            EXPECT_EQ(w.ErrorTextNext, c.failure);
        }
    }
}

TEST(SettingsFile, ReadFailuresOfThePlatform) {
    const struct {
        const char* name;
        std::function<void(Rig&)> make;
        const char* failure;
    } cases[] = {
        {"open raises", [](Rig& r) { r.files.throw_on_open.insert(kPath); },
         "Read stream exception"},
        {"no stream", [](Rig& r) { r.files.no_stream.insert(kPath); }, "Read stream exception"},
        {"no reference", [](Rig& r) { r.files.resolve_fails = true; },
         "Unable to access settings file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig(false);
        rig.files.files[kPath] = "Update Interval: 60\r\n";
        c.make(rig);
        rig.Open();
        EXPECT_EQ(rig.w->UpdateInt, 1800);
        EXPECT_EQ(rig.w->ErrorTextNext, c.failure);
    }
}

TEST(SettingsFile, DefaultsAreWrittenAsSevenLines) {
    Rig rig;
    rig.w->ReadWriteSettingFile(true);
    EXPECT_EQ(rig.files.files[kPath], kDefaults);
    EXPECT_EQ(rig.files.files.count(kTemporary), 0u);
}

TEST(SettingsFile, RoundTrip) {
    Rig rig;
    MainWindow& w = *rig.w;
    w.UpdateInt = 3600;
    w.MonitorMin = 200;
    w.MonitorMax = 231;
    w.CommPort = "SLAB_USBtoUART 2";
    for (int k = 0; k < 6; ++k) w.OFcheckG[k]->SetFill(k % 2 ? platform::kGrey : platform::kWhite);
    w.ReadWriteSettingFile(true);

    Rig again(false);
    again.files.files[kPath] = rig.files.files[kPath];
    again.Open();
    EXPECT_EQ(again.w->UpdateInt, 3600);
    EXPECT_EQ(again.w->MonitorMin, 200);
    EXPECT_EQ(again.w->MonitorMax, 231);
    EXPECT_EQ(again.w->CommPort, "SLAB_USBtoUART 2");
    EXPECT_EQ(Boxes(*again.w), "010101");
    EXPECT_TRUE(PrefsEntries(again).empty());
}

TEST(SettingsFile, TimeStampsInStandardTime) {
    const struct {
        const char* line;
        bool standard;
    } cases[] = {
        {"Time Stamps: Standard\r\n", true}, {"time stamps:   STANDARD  \r\n", true},
        {"Time Stamps: Local\r\n", false},   {"Time Stamps: Standards\r\n", false},
        {"Time Stamps:\r\n", false},         {"", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        Rig rig(false);
        rig.files.files[kPath] =
            kDefaults.substr(0, kDefaults.size() - 13) + c.line + "End of File\r\n";
        rig.Open();
        EXPECT_EQ(rig.w->TimeStampsStandard, c.standard);
        EXPECT_EQ(rig.w->UpdateInt, 1800);  // the other lines are read as before
        EXPECT_TRUE(PrefsEntries(rig).empty());
        // Written back, the choice survives, and a file without it keeps its seven lines.
        rig.w->ReadWriteSettingFile(true);
        const std::string written = rig.files.files[kPath];
        EXPECT_EQ(written.find("Time Stamps: Standard\r\nEnd of File\r\n") != std::string::npos,
                  c.standard);
        if (!c.standard) EXPECT_EQ(written, kDefaults);
    }
}

TEST(SettingsFile, FailedWriteLeavesTheOldFileWhole) {
    const struct {
        const char* name;
        std::function<void(Rig&)> make;
        const char* failure;
    } cases[] = {
        {"write error", [](Rig& r) { r.files.write_error.insert(kTemporary); }, "File write error"},
        {"disk full part way", [](Rig& r) { r.files.partial_write[kTemporary] = 40; },
         "File write error"},
        {"write raises", [](Rig& r) { r.files.throw_on_write.insert(kTemporary); },
         "File write exception"},
        {"no stream", [](Rig& r) { r.files.no_stream.insert(kTemporary); }, "Write buffer"},
        {"create raises", [](Rig& r) { r.files.throw_on_open.insert(kTemporary); },
         "Write stream exception"},
        {"replace fails", [](Rig& r) { r.files.rename_fails = true; }, "Write stream exception"},
        {"not on the disk", [](Rig& r) { r.files.sync_error.insert(kTemporary); },
         "File write error"},
        {"close fails", [](Rig& r) { r.files.close_error.insert(kTemporary); },
         "Write stream exception"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig(false);
        rig.files.files[kPath] = kDefaults;
        rig.Open();
        rig.w->UpdateInt = 60;
        c.make(rig);
        rig.w->ReadWriteSettingFile(true);
        EXPECT_EQ(rig.files.files[kPath], kDefaults);
        EXPECT_EQ(rig.files.files.count(kTemporary), 0u);
        EXPECT_EQ(PrefsEntries(rig), std::vector<std::string>{std::string("Prefs: ") + c.failure});
        EXPECT_EQ(rig.w->ErrorTextNext, c.failure);
    }
}

TEST(SettingsFile, NewFileIsOnTheDiskBeforeAndAfterItReplacesTheOld) {
    Rig rig;
    rig.w->ReadWriteSettingFile(true);
    EXPECT_EQ(rig.files.journal,
              (std::vector<std::string>{"sync " + kTemporary, "rename " + kTemporary + " " + kPath,
                                        "sync folder /prog"}));
}

// A write that fails is tried again at the next occasion, and its fault is logged once.
TEST(SettingsFile, FailedWriteIsTriedAgainAtTheNextOccasion) {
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
        w.UpdateInt = 60;
        w.SaveChanges = true;
        c.make(rig);
        c.occasion(w);
        c.occasion(w);
        EXPECT_TRUE(w.SaveChanges);
        c.clear(rig);
        c.occasion(w);
        EXPECT_FALSE(w.SaveChanges);
        EXPECT_NE(rig.files.files[kPath].find("Update Interval: 60\r\n"), std::string::npos);
        const std::string entry = std::string("Prefs: ") + c.failure;
        std::vector<std::string> expected{"Prefs: Settings file not found", entry};
        // Each quit first tells how often the faults still active came back.
        if (c.quits) expected.push_back(entry + ": 1 more time");
        expected.push_back(entry + ": cleared after 2 times");
        EXPECT_EQ(PrefsEntries(rig), expected);
    }
}

TEST(SettingsFile, CloseWritesTheFileOnlyWhenASettingChanged) {
    for (bool changed : {false, true}) {
        Rig rig;
        rig.w->UpdateInt = 120;
        rig.w->SaveChanges = changed;
        rig.w->Event_Close();
        EXPECT_EQ(rig.files.files.count(kPath), changed ? 1u : 0u);
        if (changed) {
            EXPECT_NE(rig.files.files[kPath].find("Update Interval: 120\r\n"), std::string::npos);
        }
        EXPECT_FALSE(rig.w->SaveChanges);
    }
}

}  // namespace
}  // namespace vig
