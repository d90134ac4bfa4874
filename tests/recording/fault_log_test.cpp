#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "support/fake_platform.h"

namespace vig {
namespace {

using fake::Rig;

const char* kLog = "VIGSystem4 Log.txt";

// A rig whose settings file exists, so that start-up writes its one "System 1 startup" entry and
// nothing about a missing settings file.
struct LogRig : Rig {
    LogRig() : Rig(false) {
        files.files["/prog/VIGSystem4 Settings.txt"] =
            "VIGSystem4 Settings File\r\nUpdate Interval: 1800\r\nMonitor Min: 1\r\n"
            "Monitor Max: 1\r\nComm Port: \r\nOutput File Checkboxes: 100000\r\nEnd of File\r\n";
        Open();
    }
};

TEST(FaultLog, StartupEntryIsFirstAndStamped) {
    LogRig rig;  // 5 March 2010 07:04:09
    const auto lines = rig.files.lines(kLog);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front(), "5 Mar 10 07:04:09 System 1 startup");
    EXPECT_EQ(rig.w->FaultLogCount, 1);
    // Every entry ends in CR LF.
    EXPECT_EQ(rig.files.at(kLog).substr(rig.files.at(kLog).size() - 2), "\r\n");
}

TEST(FaultLog, StopsAfterThousandEntriesWithOneClosingLine) {
    LogRig rig;  // the startup entry is call 1
    for (int i = 2; i <= 1005; ++i) rig.w->WriteFaultLog("entry " + std::to_string(i));
    const auto lines = rig.files.lines(kLog);
    ASSERT_EQ(lines.size(), 1001u);
    EXPECT_EQ(lines[999], "5 Mar 10 07:04:09 entry 1000");
    EXPECT_EQ(lines[1000], "5 Mar 10 07:04:09 *** End of Log ***");
    EXPECT_EQ(rig.w->FaultLogCount, 1001);
}

TEST(FaultLog, UnopenableLogLosesEntriesButStillCounts) {
    Rig rig(false);
    rig.files.no_stream.insert("/prog/VIGSystem4 Log.txt");
    rig.Open();
    const int after_startup = rig.w->FaultLogCount;
    ASSERT_GE(after_startup, 1);
    rig.w->WriteFaultLog("lost");
    EXPECT_EQ(rig.files.at(kLog), "");
    EXPECT_EQ(rig.w->FaultLogCount, after_startup + 1);
    // Once the file can be opened again, entries reach it.
    rig.files.no_stream.clear();
    rig.w->WriteFaultLog("kept");
    EXPECT_EQ(rig.files.lines(kLog), std::vector<std::string>{"5 Mar 10 07:04:09 kept"});
}

TEST(FaultLog, RaisedErrorSilencesTheLogForTheRun) {
    LogRig rig;
    rig.files.throw_on_write.insert("/prog/VIGSystem4 Log.txt");
    EXPECT_NO_THROW(rig.w->WriteFaultLog("boom"));
    EXPECT_EQ(rig.w->FaultLogCount, 1001);
    rig.files.throw_on_write.clear();
    rig.w->WriteFaultLog("after");
    EXPECT_EQ(rig.files.lines(kLog).size(), 1u);  // only the startup entry
}

TEST(FaultLog, MultiLineEntryIsStampedOnce) {
    LogRig rig;
    rig.w->WriteFaultLog("Monitor 3 Status:\r\n1\t2\t\r\n");
    const auto lines = rig.files.lines(kLog);
    // The entry's own CR LF follows the text's last CR LF, which leaves an empty line.
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[1], "5 Mar 10 07:04:09 Monitor 3 Status:");
    EXPECT_EQ(lines[2], "1\t2\t");
    EXPECT_EQ(lines[3], "");
}

// Entries after start-up, without their time stamp (the rig's wall clock stands still).
std::vector<std::string> EntriesAfterStartup(const Rig& rig) {
    std::vector<std::string> out;
    const auto lines = rig.files.lines(kLog);
    for (std::size_t i = 1; i < lines.size(); ++i) {
        out.push_back(lines[i].substr(std::string("5 Mar 10 07:04:09 ").size()));
    }
    return out;
}

constexpr std::int32_t kHour = 60 * 60 * 60;  // clock ticks

TEST(FaultLog, RepeatingFaultIsLoggedAtItsStartHourlyAndWhenItStops) {
    const std::string e = "M3: File write error";
    const struct {
        const char* name;
        int seconds;  // the fault comes back every second for this long, then stops
        std::vector<std::string> entries;
    } cases[] = {
        {"once", 1, {e}},
        {"twice", 2, {e, e + ": cleared after 2 times"}},
        {"just under an hour", 3600, {e, e + ": cleared after 3600 times"}},
        {"two and a half hours",
         9000,
         {e, e + ": 3600 more times", e + ": 3600 more times", e + ": cleared after 9000 times"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LogRig rig;
        for (int s = 0; s < c.seconds; ++s) {
            rig.clock.ticks = 1000 + s * 60;
            rig.w->ReportFault("M3", e);
        }
        rig.w->ClearFault("M3");
        rig.w->ClearFault("M3");  // a fault ends once
        EXPECT_EQ(EntriesAfterStartup(rig), c.entries);
    }
}

TEST(FaultLog, FaultsOfOneSourceFollowEachOtherOthersStayApart) {
    LogRig rig;
    for (int i = 0; i < 3; ++i) {
        rig.w->ReportFault("M3", "M3: Write buffer");
        rig.w->ReportFault("M4", "M4: Write buffer");
    }
    rig.w->ReportFault("M3", "M3: File write error");
    rig.w->ReportFault("M3", "M3: File write error");
    rig.w->ClearFault("M4");
    rig.w->WriteFaultRepeats();  // at quit: how often since the last entry
    rig.w->WriteFaultRepeats();  // and nothing twice
    EXPECT_EQ(EntriesAfterStartup(rig),
              (std::vector<std::string>{
                  "M3: Write buffer", "M4: Write buffer", "M3: Write buffer: cleared after 3 times",
                  "M3: File write error", "M4: Write buffer: cleared after 3 times",
                  "M3: File write error: 1 more time"}));
}

TEST(FaultLog, HourOfRepeatsIsCountedAcrossTheFoldOfTheTickClock) {
    constexpr std::int32_t kLast = (1 << 30) + 59;  // the clock folds back to 60 after this
    const struct {
        std::int32_t first, second;
        bool summed_up;
    } cases[] = {
        {kLast - 100, 60 + kHour - 101, true},
        {kLast - 100, 60 + kHour - 102, false},
        {kLast - 100, kLast, false},
        {60, 60 + kHour, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first);
        SCOPED_TRACE(c.second);
        LogRig rig;
        rig.clock.ticks = c.first;
        rig.w->ReportFault("Prefs", "Prefs: File write error");
        rig.clock.ticks = c.second;
        rig.w->ReportFault("Prefs", "Prefs: File write error");
        EXPECT_EQ(EntriesAfterStartup(rig).size(), c.summed_up ? 2u : 1u);
    }
}

TEST(FaultLog, StartupAndShutdownAreWrittenWhenTheLogIsClosed) {
    const struct {
        const char* name;
        std::function<void(LogRig&)> close;
    } cases[] = {
        {"limit reached",
         [](LogRig& r) {
             for (int i = 2; i <= 1005; ++i) r.w->WriteFaultLog("entry");
         }},
        {"silenced by an error",
         [](LogRig& r) {
             r.files.throw_on_write.insert("/prog/VIGSystem4 Log.txt");
             r.w->WriteFaultLog("boom");
             r.files.throw_on_write.clear();
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LogRig rig;
        c.close(rig);
        ASSERT_EQ(rig.w->FaultLogCount, 1001);
        const std::size_t before = rig.files.lines(kLog).size();
        rig.w->WriteFaultLog("Port open exception");
        rig.w->Event_Close();
        rig.w->WriteFaultLog("System 1 startup");
        const auto lines = rig.files.lines(kLog);
        ASSERT_EQ(lines.size(), before + 2);
        EXPECT_EQ(lines[before], "5 Mar 10 07:04:09 System 1 shutdown");
        EXPECT_EQ(lines[before + 1], "5 Mar 10 07:04:09 System 1 startup");
        EXPECT_EQ(rig.w->FaultLogCount, 1001);
    }
}

}  // namespace
}  // namespace vig
