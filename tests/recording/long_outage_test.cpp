// Runs of weeks: a disk that stays full for a day and a half, or one that fails at every other
// reading, under 32 monitors. The fault log must still show how the outage ended, and what it
// cost.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "support/fake_platform.h"

namespace vig {
namespace {

using fake::ModelRig;

const std::string kFolder = "/prog/VIGSystem4 Data";

std::string PathOf(int m) {
    return kFolder + "/Monitor" + std::to_string(m) + ".txt";
}

// Fault-log entries without their stamps ("5 Mar 10 07:04:09 ").
std::vector<std::string> Entries(const ModelRig& rig) {
    std::vector<std::string> out;
    for (const std::string& line : rig.files.lines("VIGSystem4 Log.txt")) {
        std::size_t at = 0;
        for (int space = 0; space < 4 && at != std::string::npos; ++space) {
            at = line.find(' ', at == 0 ? 0 : at + 1);
        }
        out.push_back(at == std::string::npos ? line : line.substr(at + 1));
    }
    return out;
}

// Readings in a monitor's file.
int ReadingsIn(const ModelRig& rig, int m, int lines_per_reading) {
    const auto it = rig.files.files.find(PathOf(m));
    if (it == rig.files.files.end()) return 0;
    return static_cast<int>(std::count(it->second.begin(), it->second.end(), '\n')) /
           lines_per_reading;
}

// Monitors 1 to 32 in range, the boxes of `kinds` ticked, every value at its cap (the longest
// lines, so a write buffer fills in fewest readings).
void Prepare(ModelRig& rig, std::vector<int> kinds) {
    rig.files.folders.insert(kFolder);
    Acquisition& model = rig.Model();
    model.EditSettings().MonitorMin = 1;
    model.EditSettings().MonitorMax = 32;
    model.EditSettings().OutputKinds.fill(false);
    for (int k : kinds) model.EditSettings().OutputKinds[k] = true;
    model.LatestReading().date = "5 Mar 10";
    model.LatestReading().time = "07:04:09";
    for (int m = 1; m <= 32; ++m) {
        model.Passes().Of(m).frozen_status = 1;
        for (int t = 1; t <= 16; ++t) {
            model.Values().Frozen(m).position[t] = t;
            model.Values().Frozen(m).move_position[t] = t;
            model.Values().Frozen(m).rest[t] = kCap;
            model.Values().Frozen(m).counts[t].fill(kCap);
            model.Values().Frozen(m).moves[t].fill(kCap);
            model.Values().Frozen(m).dwell[t].fill(kCap);
        }
    }
}

// One reading: its saving pass, a monitor a tick as the cycle makes it, then the rest of the
// interval.
void Reading(ModelRig& rig, int interval) {
    Acquisition& model = rig.Model();
    ++model.LatestReading().index;
    model.BeginSavingPass();
    std::int64_t ms = 0;
    for (int calls = 0; model.SavingMonitor() > 0 && calls < 40; ++calls) {
        model.SaveMonitorData();
        rig.clock.Advance(40);
        ms += 40;
    }
    ASSERT_EQ(model.SavingMonitor(), 0);
    rig.clock.Advance(std::max<std::int64_t>(0, interval * 1000LL - ms));
}

void DiskFull(ModelRig& rig, bool full) {
    for (int m = 1; m <= 32; ++m) {
        if (full) {
            rig.files.room[PathOf(m)] = 0;
        } else {
            rig.files.room.erase(PathOf(m));
        }
    }
}

// How often the entries of monitors' shared fault `what` say it happened to each monitor: the
// first entry once, "N more times" N more, "cleared after N times" N since the first entry.
int TimesLogged(const std::vector<std::string>& entries, const std::string& monitors,
                const std::string& what) {
    const std::string started = monitors + ": " + what;
    const std::string shared = monitors + ": " + what + ": ";
    int before = 0, now = 0;
    for (const std::string& entry : entries) {
        if (entry == started) {
            before += now;
            now = 1;
        } else if (entry.rfind(shared, 0) == 0) {
            const std::string rest = entry.substr(shared.size());
            now = rest.rfind("cleared after ", 0) == 0 ? std::stoi(rest.substr(14))
                                                       : now + std::stoi(rest);
        }
    }
    return before + now;
}

// A full disk under 32 monitors for 40 hours, long enough for every write buffer to give up its
// oldest readings. Once the disk has room again, the log tells how many readings each monitor
// lost and that the fault has cleared: the outage did not use up the entries of the run.
TEST(LongOutage, FullDiskForFortyHoursEndsWithItsLossesInTheLog) {
    ModelRig rig;
    Prepare(rig, {0, 1, 2, 3, 4, 5});
    Acquisition& model = rig.Model();
    model.LatestReading().index = 1000;  // numbers of four digits throughout: readings of one size
    DiskFull(rig, true);
    Reading(rig, 0);
    // As many readings in 40 hours as fill a buffer, and three more.
    const std::size_t reading_bytes = static_cast<std::size_t>(model.DataFiles().Buffer(0).pending);
    ASSERT_GT(reading_bytes, 5000u);
    const int outage = static_cast<int>(kWriteBufferBytes / reading_bytes) + 3;
    const int interval = (40 * 3600 + outage - 1) / outage;
    for (int reading = 1; reading < outage; ++reading) Reading(rig, interval);
    DiskFull(rig, false);
    Reading(rig, interval);

    const std::string what = "File write error: No space left on device";
    const auto entries = Entries(rig);
    EXPECT_EQ(std::count(entries.begin(), entries.end(), "*** End of Log ***"), 0);
    EXPECT_LT(entries.size(), 100u);
    EXPECT_EQ(std::count(entries.begin(), entries.end(), "M1-M32: " + what), 1);
    // An entry an hour for all 32 monitors, the last when the disk took the lines again.
    const auto hourly = std::count_if(entries.begin(), entries.end(), [&](const std::string& e) {
        return e.rfind("M1-M32: " + what + ": ", 0) == 0 && e.ends_with(" more times");
    });
    EXPECT_GE(hourly, 38);
    EXPECT_LE(hourly, 40);
    EXPECT_EQ(entries.back(),
              "M1-M32: " + what + ": cleared after " + std::to_string(outage) + " times");
    EXPECT_EQ(TimesLogged(entries, "M1-M32", what), outage);
    // Every monitor's loss, as many readings as are missing from its file.
    for (int m = 1; m <= 32; ++m) {
        SCOPED_TRACE(m);
        const std::string loss = "M" + std::to_string(m) + ": Write buffer overflow, ";
        const auto entry = std::find_if(entries.begin(), entries.end(), [&](const std::string& e) {
            return e.rfind(loss, 0) == 0;
        });
        ASSERT_NE(entry, entries.end());
        const int dropped = std::stoi(entry->substr(loss.size()));
        EXPECT_EQ(*entry, loss + std::to_string(dropped) + " readings dropped");
        EXPECT_GT(dropped, 0);
        EXPECT_EQ(ReadingsIn(rig, m, 51) + dropped, outage + 1);
        EXPECT_EQ(model.DataFiles().Buffer(m - 1).pending, 0);
    }
}

// A disk that fails at every other reading for 40 hours, under 32 monitors: a few entries an hour
// for all of them, which still tell how often it happened; no reading is lost.
TEST(LongOutage, DiskThatFailsAtEveryOtherReadingGivesAFewEntriesAnHour) {
    ModelRig rig;
    Prepare(rig, {0});
    Acquisition& model = rig.Model();
    const int readings = 40 * 60;  // one a minute
    for (int reading = 0; reading < readings; ++reading) {
        DiskFull(rig, reading % 2 == 0);
        Reading(rig, 60);
    }
    model.Close();

    const auto entries = Entries(rig);
    EXPECT_EQ(std::count(entries.begin(), entries.end(), "*** End of Log ***"), 0);
    EXPECT_LE(entries.size(), 2u * 40 + 6);
    EXPECT_EQ(TimesLogged(entries, "M1-M32", "File write error: No space left on device"),
              readings / 2);
    for (const std::string& entry : entries) {
        EXPECT_EQ(entry.find("M1:"), std::string::npos) << entry;
        EXPECT_EQ(entry.find("dropped"), std::string::npos) << entry;
    }
    for (int m = 1; m <= 32; ++m) EXPECT_EQ(ReadingsIn(rig, m, 1), readings) << m;
}

}  // namespace
}  // namespace vig
