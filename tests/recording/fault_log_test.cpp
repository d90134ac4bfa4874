#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "support/fake_platform.h"

namespace vig {
namespace {

using fake::ModelRig;

const char* kLog = "VIGSystem4 Log.txt";

// A rig whose settings file exists, so that start-up writes its two entries ("System 1 startup"
// and the time stamps in use) and nothing about a missing settings file.
struct LogRig : ModelRig {
    LogRig() : ModelRig(false) {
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
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "5 Mar 10 07:04:09 System 1 startup",
                         "5 Mar 10 07:04:09 Time stamps: local time, Europe/London, UTC+0"}));
    EXPECT_EQ(rig.Model().Faults().Count(), 2);
    // Every entry ends in CR LF.
    EXPECT_EQ(rig.files.at(kLog).substr(rig.files.at(kLog).size() - 2), "\r\n");
}

TEST(FaultLog, StopsAfterThousandEntriesWithOneClosingLine) {
    LogRig rig;  // the startup entries are calls 1 and 2
    for (int i = 3; i <= 1005; ++i) rig.Model().WriteFaultLog("entry " + std::to_string(i));
    const auto lines = rig.files.lines(kLog);
    ASSERT_EQ(lines.size(), 1001u);
    EXPECT_EQ(lines[999], "5 Mar 10 07:04:09 entry 1000");
    EXPECT_EQ(lines[1000], "5 Mar 10 07:04:09 *** End of Log ***");
    EXPECT_EQ(rig.Model().Faults().Count(), 1001);
}

TEST(FaultLog, UnopenableLogLosesEntriesButStillCounts) {
    ModelRig rig(false);
    rig.files.no_stream.insert("/prog/VIGSystem4 Log.txt");
    rig.Open();
    const int after_startup = rig.Model().Faults().Count();
    ASSERT_GE(after_startup, 1);
    rig.Model().WriteFaultLog("lost");
    EXPECT_EQ(rig.files.at(kLog), "");
    EXPECT_EQ(rig.Model().Faults().Count(), after_startup + 1);
    // Once the file can be opened again, entries reach it.
    rig.files.no_stream.clear();
    rig.Model().WriteFaultLog("kept");
    EXPECT_EQ(rig.files.lines(kLog), std::vector<std::string>{"5 Mar 10 07:04:09 kept"});
}

TEST(FaultLog, RaisedErrorSilencesTheLogForTheRun) {
    LogRig rig;
    rig.files.throw_on_write.insert("/prog/VIGSystem4 Log.txt");
    EXPECT_NO_THROW(rig.Model().WriteFaultLog("boom"));
    EXPECT_EQ(rig.Model().Faults().Count(), 1001);
    rig.files.throw_on_write.clear();
    rig.Model().WriteFaultLog("after");
    EXPECT_EQ(rig.files.lines(kLog).size(), 2u);  // only the startup entries
}

TEST(FaultLog, MultiLineEntryIsStampedOnce) {
    LogRig rig;
    rig.Model().WriteFaultLog("Monitor 3 Status:\r\n1\t2\t\r\n");
    const auto lines = rig.files.lines(kLog);
    // The entry's own CR LF follows the text's last CR LF, which leaves an empty line.
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[2], "5 Mar 10 07:04:09 Monitor 3 Status:");
    EXPECT_EQ(lines[3], "1\t2\t");
    EXPECT_EQ(lines[4], "");
}

// Entries after start-up, without their time stamp (the rig's wall clock stands still).
std::vector<std::string> EntriesAfterStartup(const ModelRig& rig) {
    std::vector<std::string> out;
    const auto lines = rig.files.lines(kLog);
    for (std::size_t i = 2; i < lines.size(); ++i) {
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
        // A saving pass each second.
        for (int s = 0; s < c.seconds; ++s) {
            rig.clock.ticks = 1000 + s * 60;
            rig.Model().ReportFault("M3", e);
            rig.Model().WriteHeldFaults();
        }
        rig.Model().ClearFault("M3");
        rig.Model().ClearFault("M3");  // a fault ends once
        rig.Model().WriteHeldFaults();
        EXPECT_EQ(EntriesAfterStartup(rig), c.entries);
    }
}

TEST(FaultLog, FaultsOfOneSourceFollowEachOtherOthersStayApart) {
    LogRig rig;
    Acquisition& model = rig.Model();
    // Saving passes: monitors 3 and 4 fail alike three times; then monitor 3 fails otherwise, and
    // monitor 4 recovers a pass later.
    for (int i = 0; i < 3; ++i) {
        model.ReportFault("M3", "M3: Write buffer");
        model.ReportFault("M4", "M4: Write buffer");
        model.WriteHeldFaults();
    }
    model.ReportFault("M3", "M3: File write error");
    model.ReportFault("M4", "M4: Write buffer");
    model.WriteHeldFaults();
    model.ReportFault("M3", "M3: File write error");
    model.ClearFault("M4");
    model.WriteHeldFaults();
    model.WriteFaultRepeats();  // at quit: how often since the last entry
    model.WriteFaultRepeats();  // and nothing twice
    EXPECT_EQ(
        EntriesAfterStartup(rig),
        (std::vector<std::string>{"M3-M4: Write buffer", "M3: Write buffer: cleared after 3 times",
                                  "M3: File write error", "M4: Write buffer: cleared after 4 times",
                                  "M3: File write error: 1 more time"}));
}

// Monitors with the same fault share its entries, each monitor's count standing with it.
TEST(FaultLog, MonitorsWithTheSameFaultShareItsEntries) {
    const std::string e = "File write error";
    const struct {
        const char* name;
        std::map<int, int> from;  // monitor -> the second from which it fails, every second
        int seconds;              // then all recover together
        std::vector<std::string> entries;
    } cases[] = {
        {"32 monitors for two and a half hours",
         [] {
             std::map<int, int> all;
             for (int m = 1; m <= 32; ++m) all[m] = 0;
             return all;
         }(),
         9000,
         {"M1-M32: " + e, "M1-M32: " + e + ": 3600 more times",
          "M1-M32: " + e + ": 3600 more times", "M1-M32: " + e + ": cleared after 9000 times"}},
        {"gaps in the range, one monitor later",
         {{1, 0}, {2, 0}, {3, 0}, {4, 0}, {6, 0}, {8, 1800}},
         3601,
         {"M1-M4,M6: " + e, "M8: " + e,
          "M1-M4,M6: " + e + ": 3600 more times; M8: " + e + ": 1800 more times",
          "M1-M4,M6: " + e + ": cleared after 3601 times; M8: " + e +
              ": cleared after 1801 times"}},
        {"one monitor keeps its own entries",
         {{7, 0}},
         3601,
         {"M7: " + e, "M7: " + e + ": 3600 more times", "M7: " + e + ": cleared after 3601 times"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LogRig rig;
        Acquisition& model = rig.Model();
        // A saving pass each second, one monitor a tick.
        for (int s = 0; s < c.seconds; ++s) {
            rig.clock.ticks = 1000 + s * 60;
            for (const auto& [m, from] : c.from) {
                ++rig.clock.ticks;
                const std::string source = "M" + std::to_string(m);
                if (s >= from) model.ReportFault(source, source + ": " + e);
            }
            model.WriteHeldFaults();
        }
        for (const auto& [m, from] : c.from) model.ClearFault("M" + std::to_string(m));
        model.WriteHeldFaults();
        model.WriteFaultRepeats();
        EXPECT_EQ(EntriesAfterStartup(rig), c.entries);
    }
}

// How many times the entries of one fault say it happened: its first entry once, "N more times"
// N more, "cleared after N times" N in all since its first entry.
int TimesLogged(const std::vector<std::string>& entries, const std::string& text) {
    int before = 0, now = 0;
    for (const std::string& entry : entries) {
        if (entry == text) {
            before += now;
            now = 1;
        } else if (entry.rfind(text + ": ", 0) == 0) {
            const std::string rest = entry.substr(text.size() + 2);
            if (rest.rfind("cleared after ", 0) == 0) {
                now = std::stoi(rest.substr(14));
            } else {
                now += std::stoi(rest);
            }
        }
    }
    return before + now;
}

// A fault that comes and goes all day (a flaky link, a disk that fills and empties) gives a few
// entries an hour, and they still tell how often it happened.
TEST(FaultLog, FaultThatComesAndGoesGivesAFewEntriesAnHour) {
    const struct {
        const char* name;
        int every;  // seconds from one occurrence to the next; it is gone in between
        int hours;
        int at_most;  // entries
    } cases[] = {
        {"every 30 s for 10 hours", 30, 10, 2 * 10 + 2},
        {"every 5 minutes for 10 hours", 300, 10, 2 * 10 + 2},
        {"every 2 hours for 10 hours", 7200, 10, 5},
    };
    const std::string e = "Serial port error: Resource error on ttyUSB0";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LogRig rig;
        int happened = 0;
        for (int s = 0; s < c.hours * 3600; s += c.every) {
            rig.clock.ticks = 1000 + s * 60;
            rig.Model().ReportFault("Port", e);
            ++happened;
            rig.clock.ticks += 60;
            rig.Model().ClearFault("Port");
        }
        rig.Model().WriteFaultRepeats();
        const auto entries = EntriesAfterStartup(rig);
        EXPECT_LE(static_cast<int>(entries.size()), c.at_most);
        EXPECT_EQ(TimesLogged(entries, e), happened);
    }
}

// Past the limit, what a reader of the data files cannot do without is still written: where a run
// began and ended, readings that were lost, and steps of the clock.
TEST(FaultLog, LossesAndClockStepsAreWrittenPastTheLimit) {
    const struct {
        std::string text;
        bool written;
    } cases[] = {
        {"M3: Write buffer overflow, 12 readings dropped", true},
        {"M3: Write buffer overflow, 1 reading dropped", true},
        {"M32: 2 readings not saved before shutdown", true},
        {"Clock set forward 3600 s", true},
        {"Clock set back 90 s", true},
        {"M3: File write error", false},
        {"M1-M32: File write error: cleared after 9000 times", false},
        {"Clock before 2000", true},
        {"Port open exception", false},
    };
    LogRig rig;
    for (int i = 2; i <= 1005; ++i) rig.Model().WriteFaultLog("entry");
    ASSERT_EQ(rig.Model().Faults().Count(), 1001);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const std::size_t before = rig.files.lines(kLog).size();
        rig.Model().WriteFaultLog(c.text);
        const auto lines = rig.files.lines(kLog);
        ASSERT_EQ(lines.size(), before + (c.written ? 1 : 0));
        if (c.written) {
            EXPECT_EQ(lines.back(), "5 Mar 10 07:04:09 " + c.text);
        }
        EXPECT_EQ(rig.Model().Faults().Count(), 1001);
    }
}

// The settings file chooses the time base of the stamps; the entries of the start-up are stamped
// in it like the rest of the run, in their order: start-up, folder, what reading the settings met.
TEST(FaultLog, StartupEntriesTakeTheTimeBaseOfTheSettings) {
    for (const bool standard : {false, true}) {
        SCOPED_TRACE(standard ? "standard time" : "the wall clock's time");
        ModelRig rig(false);
        rig.clock.seconds = fake::At(2010, 7, 5, 7, 4, 9);  // summer time
        rig.clock.dst = 3600;
        // Seven digits for six boxes: an entry of the read, after the time base was read.
        rig.files.files["/prog/VIGSystem4 Settings.txt"] =
            "VIGSystem4 Settings File\r\n" +
            std::string(standard ? "Time Stamps: Standard\r\n" : "") +
            "Output File Checkboxes: 1000001\r\nEnd of File\r\n";
        rig.Model().SetStartup("Folder: /prog", {});
        rig.Open();
        rig.Model().WriteFaultLog("later");
        const std::string stamp = standard ? "5 Jul 10 06:04:09 " : "5 Jul 10 07:04:09 ";
        EXPECT_EQ(
            rig.files.lines(kLog),
            (std::vector<std::string>{
                stamp + "System 1 startup", stamp + "Folder: /prog",
                stamp + "Prefs: line " + (standard ? "3" : "2") +
                    ": Output File Checkboxes '1000001' has more than six digits (only the first "
                    "six used); the boxes are now 100000",
                stamp + (standard ? "Time stamps: standard time, UTC+0"
                                  : "Time stamps: local time, Europe/London, daylight saving"),
                stamp + "later"}));
        EXPECT_EQ(rig.Model().Faults().Count(), 5);
    }
}

// A detail (the ports a search saw) follows the text of a fault's first and hourly entries as
// it stands then, but a changed detail is still the same fault: it starts no new entry.
TEST(FaultLog, DetailFollowsTheTextAndLeavesTheFaultTheSame) {
    LogRig rig;
    Acquisition& model = rig.Model();
    const std::string e = "Port not found: ttyUSB0; searching";
    model.ReportFault("Port search", e, " (ports seen: ttyS0)");
    rig.clock.ticks += 600;
    model.ReportFault("Port search", e, " (ports seen: ttyS0, ttyUSB1)");
    rig.clock.ticks += kHour;
    model.ReportFault("Port search", e, " (ports seen: ttyUSB1)");
    rig.clock.ticks += 600;
    model.ReportFault("Port search", e, " (no ports seen)");
    model.WriteFaultRepeats();  // at quit
    model.ClearFault("Port search");
    EXPECT_EQ(EntriesAfterStartup(rig),
              (std::vector<std::string>{
                  e + " (ports seen: ttyS0)", e + ": 2 more times (ports seen: ttyUSB1)",
                  e + ": 1 more time (no ports seen)", e + ": cleared after 4 times"}));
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
        rig.Model().ReportFault("Prefs", "Prefs: File write error");
        rig.clock.ticks = c.second;
        rig.Model().ReportFault("Prefs", "Prefs: File write error");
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
             for (int i = 2; i <= 1005; ++i) r.Model().WriteFaultLog("entry");
         }},
        {"silenced by an error",
         [](LogRig& r) {
             r.files.throw_on_write.insert("/prog/VIGSystem4 Log.txt");
             r.Model().WriteFaultLog("boom");
             r.files.throw_on_write.clear();
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LogRig rig;
        c.close(rig);
        ASSERT_EQ(rig.Model().Faults().Count(), 1001);
        const std::size_t before = rig.files.lines(kLog).size();
        rig.Model().WriteFaultLog("Port open exception");
        rig.Model().Close();
        rig.Model().WriteFaultLog("System 1 startup");
        const auto lines = rig.files.lines(kLog);
        ASSERT_EQ(lines.size(), before + 2);
        EXPECT_EQ(lines[before], "5 Mar 10 07:04:09 System 1 shutdown");
        EXPECT_EQ(lines[before + 1], "5 Mar 10 07:04:09 System 1 startup");
        EXPECT_EQ(rig.Model().Faults().Count(), 1001);
    }
}

}  // namespace
}  // namespace vig
