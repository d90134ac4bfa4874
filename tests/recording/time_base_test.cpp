// The entries that tell a reader of the files which hour a stamp names.
#include "recording/time_base.h"

#include <gtest/gtest.h>

#include <string>

#include "support/fake_platform.h"

namespace vig {
namespace {

// Offsets and savings are in seconds, east of UTC positive: 5 * 3600 + 1800 = 19800 gives
// UTC+5:30. Standard time leaves out the zone and the saving, so London in summer still reads
// UTC+0. Local time names the zone if there is one, then says daylight saving when the saving is
// not 0, and otherwise gives the offset.
TEST(TimeBase, EntryNamesTheStampsAndTheZone) {
    const struct {
        bool standard;
        const char* zone;
        std::int64_t offset, saving;
        const char* entry;
    } cases[] = {
        {true, "Europe/London", 0, 3600, "Time stamps: standard time, UTC+0"},
        {true, "Europe/Berlin", 3600, 0, "Time stamps: standard time, UTC+1"},
        {true, "America/New_York", -5 * 3600, 0, "Time stamps: standard time, UTC-5"},
        {true, "Asia/Kolkata", 5 * 3600 + 1800, 0, "Time stamps: standard time, UTC+5:30"},
        {true, "America/St_Johns", -(3 * 3600 + 1800), 0, "Time stamps: standard time, UTC-3:30"},
        {false, "Europe/London", 0, 3600,
         "Time stamps: local time, Europe/London, daylight saving"},
        {false, "Europe/London", 0, 0, "Time stamps: local time, Europe/London, UTC+0"},
        {false, "", 3600, 0, "Time stamps: local time, UTC+1"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TimeStampsEntry(c.standard, c.zone, c.offset, c.saving), c.entry);
    }
    // The number is the last reading before the change; at 0 there is none yet, so the text names
    // reading 1 instead.
    EXPECT_EQ(SummerTimeEntry(false, 14), "Summer time ended after reading 14");
    EXPECT_EQ(SummerTimeEntry(true, 0), "Summer time began before reading 1");
}

// Cuts each matching log line down to the entry, in log order. The search minds case, so the
// settings key, with its capital S, does not match.
std::vector<std::string> StampEntries(const fake::FakeMachine& rig) {
    std::vector<std::string> out;
    for (const auto& line : rig.files.lines("VIGSystem4 Log.txt")) {
        const auto at = line.find("Time stamps: ");
        if (at != std::string::npos) out.push_back(line.substr(at));
    }
    return out;
}

// Every start says which stamps are in use, after the settings have chosen them; a change on the
// Preferences screen says it again, and the next start keeps it.
TEST(TimeBase, StartAndOperatorChangeAreLogged) {
    fake::Rig rig(false);
    rig.clock.dst = 3600;  // summer in London
    rig.files.files["/prog/VIGSystem4 Settings.txt"] =
        "VIGSystem4 Settings File\r\nUpdate Interval: 60\r\nEnd of File\r\n";
    rig.Open();
    EXPECT_FALSE(rig.w->Model().CurrentSettings().TimeStampsStandard);
    EXPECT_EQ(StampEntries(rig),
              std::vector<std::string>{"Time stamps: local time, Europe/London, daylight saving"});
    EXPECT_EQ(rig.w->TimeStampsText->Text(), "Local time");

    auto* text = dynamic_cast<fake::FakeLabel*>(rig.w->TimeStampsText);
    // Stops the test before a label of another type or an unset handler is used in the next line.
    ASSERT_TRUE(text && text->down);
    text->down(10, 5);
    EXPECT_TRUE(rig.w->Model().CurrentSettings().TimeStampsStandard);
    EXPECT_TRUE(rig.w->Model().SettingsUnsaved());
    EXPECT_EQ(rig.w->TimeStampsText->Text(), "Standard time");
    // Summer time is still on, yet the offset is 0, since standard time ignores the saving. The
    // start-up entry stands before this one.
    EXPECT_EQ(StampEntries(rig).back(), "Time stamps: standard time, UTC+0");
    rig.w->Model().ReadWriteSettingFile(true);

    fake::Rig again(false);
    again.files.files["/prog/VIGSystem4 Settings.txt"] =
        rig.files.files["/prog/VIGSystem4 Settings.txt"];
    again.Open();
    // Exactly one entry, so the start does not announce another time base before the file has been
    // read.
    EXPECT_EQ(StampEntries(again), std::vector<std::string>{"Time stamps: standard time, UTC+0"});
}

}  // namespace
}  // namespace vig
