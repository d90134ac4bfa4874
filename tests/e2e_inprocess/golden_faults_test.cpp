// The second golden run: what the first one has no entry for, held byte for byte the same way
// (golden.h). A settings file a person edited badly (a number with a word after it, a range of
// more than the allowed monitors, a key the program does not know, a line without a colon, a
// seventh box, a time base it does not know); the status table saved to the log from the Status
// screen; the frame log filled on the Frame screen and a stored frame asked for; a full disk for
// two monitors' files (one with no room at all, one with room for a little); the data folder
// replaced by a file for five minutes and put back. The window is looked at every minute and after
// each click.
//
// When a change of output is intended, renew the table (golden.h says how) and say why in the
// commit message.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "e2e_inprocess/golden.h"

namespace vig::simtest {
namespace {

using golden::Recorded;

constexpr std::int64_t kStopAt = 40 * 60 + 17;

// The outputs as the program wrote them when this was recorded.
const std::vector<Recorded> kRecorded = {
    {"VIGSystem4 Data/Monitor1.txt", 216445, "636112135a98ae92"},
    {"VIGSystem4 Data/Monitor2.txt", 216823, "60d28e3fb4472f6e"},
    {"VIGSystem4 Data/Monitor3.txt", 216798, "c266f239d9b0a1ed"},
    {"VIGSystem4 Data/Monitor4.txt", 216850, "ef9f8d01183ff71b"},
    {"VIGSystem4 Log.txt", 4153, "207e6a7599feb5f8"},
    {"VIGSystem4 Settings.txt", 256, "646af3bc0dccbff0"},
    {"golden-readings.txt", 2656, "7190cb6cb8936a5c"},
    {"golden-window.txt", 677830, "baca6683d5f0b793"},
    {"golden-wire.bin", 725076, "7ad5f3bbf1298aed"},
};

sim::Options Unit() {
    sim::Options o;
    o.SetAnswering(1, 4);
    o.drop_rate = 0.00005;
    o.seed = 20261214;
    o.start_time_of_day = 7 * 3600 + 4 * 60 + 9;  // the rig's clock: 07:04:09
    return o;
}

// Comment lines do not count towards the 15 lines read for settings. The second Monitor Max
// stands, so the first is not told.
const char* const kSettings =
    "VIGSystem4 Settings File\r\n"
    "# edited by hand\r\n"
    "Update Interval: 1 minute\r\n"
    "Update Interval: 60\r\n"
    "Monitor Min: 1\r\n"
    "Monitor Max: 40\r\n"
    "Monitor Max: 4 \r\n"
    "Comm Port: OrbelanHBOX\r\n"
    "Output File Checkboxes: 1111111\r\n"
    "Colour: blue\r\n"
    "Time Stamps: Summer\r\n"
    "the end\r\n"
    "End of File\r\n";

struct Scenario : golden::Scenario {
    Scenario() : golden::Scenario(Unit()) {
        const auto path = rig.files.Resolve("VIGSystem4 Settings.txt");
        rig.files.files[*path] = kSettings;
        rig.w->Event_Open();
        Listen();
    }
};

TEST(GoldenRun, FaultsAndEngineersToolsAreAsRecorded) {
    Scenario run;
    SimRig& rig = run.rig;
    MainWindow& w = *rig.w;
    const std::string folder = rig.files.program_folder + "/VIGSystem4 Data";
    ASSERT_EQ(w.Model().CurrentSettings().MonitorMin, 1);
    ASSERT_EQ(w.Model().CurrentSettings().MonitorMax, 4);
    ASSERT_EQ(w.Model().CurrentSettings().UpdateInt, 60);

    // The status table to the log, then the frame log, a stored frame shown, the log again.
    run.To(240);
    run.Click("PrefsText");
    run.Type("tulip\r");
    run.Click("StatusText");
    run.To(300);
    run.Click("SaveStatusText");
    run.Click("FrameText");
    run.To(330);
    w.ChTextT_MouseDown(1 + 2 * 21 + 3, 5, 5);  // the frame stored in row 2, column 3
    rig.Tick();
    run.Look();
    run.Click("FrameText");  // the frame log starts again
    run.To(360);
    run.Click("CountsText");

    // A full disk: no room at all for monitor 2's file, room for a little of monitor 3's.
    run.To(600);
    rig.files.room[folder + "/Monitor2.txt"] = 0;
    rig.files.room[folder + "/Monitor3.txt"] = 1500;
    run.To(900);
    rig.files.room.clear();

    // The data folder moved away and a file put in its place; five minutes later, put back.
    run.To(1200);
    rig.files.folders.erase(folder);
    rig.files.files[folder] = "not a folder";
    rig.files.create_folder_fails = true;  // as the system refuses a folder where a file stands
    run.To(1500);
    rig.files.files.erase(folder);
    rig.files.folders.insert(folder);
    rig.files.create_folder_fails = false;

    run.To(kStopAt);
    w.Event_Close();
    run.Look();

    const std::map<std::string, std::string> outputs = run.Outputs();

    // The run went through what it is meant to.
    const std::string log = outputs.at("VIGSystem4 Log.txt");
    for (const char* entry :
         {"Prefs: line 3", "Prefs: line 9", "Prefs: line 10", "Prefs: line 11", "Prefs: line 12",
          "Monitor 1 Status:", "Monitor 4 Status:", "M2-M3: File write error: No space left",
          "M1-M4: Unable to create data folder", "System 1 shutdown"}) {
        EXPECT_NE(log.find(entry), std::string::npos) << entry;
    }

    golden::ExpectAsRecorded(outputs, kRecorded);

    // Apart from the table: the readings held back by the full disk and the missing folder
    // reached their files once these came back. Not every crossing the unit delivered is in
    // them: while the frame log fills, frames are stored instead of decoded, and their
    // crossings are written nowhere.
    golden::ExpectFilesHoldTheLedger(
        run, outputs, 1, 4, [](int) { return false; }, [](int) { return true; });
}

}  // namespace
}  // namespace vig::simtest
