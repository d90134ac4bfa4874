// The fault log alone, on the fake files and clock, without a model: what it writes for the
// entries and faults handed to it.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "recording/fault_log.h"
#include "support/fake_platform.h"

namespace vig {
namespace {

// Sixty ticks to the second, so an hour is 60 * 60 * 60 = 216000 ticks.
constexpr std::int32_t kHourTicks = 60 * 60 * 60;

struct LogAlone : ::testing::Test {
    fake::FakeFiles files;
    fake::FakeClock clock;
    // The log reads this through a lambda each time it needs a stamp, so a test can move time on
    // by assigning to it.
    std::string stamp = "t0 ";
    std::vector<std::pair<std::string, std::string>> told;
    // Declared last because members are built in order and destroyed in reverse: the log is given
    // the files and clock, and its lambdas reach stamp and told, so all four must outlive it.
    FaultLog log{files, clock, [this] { return stamp; },
                 [this](const std::string& s, const std::string& e) { told.emplace_back(s, e); }};

    std::vector<std::string> Lines() const { return files.lines("VIGSystem4 Log.txt"); }
};

TEST_F(LogAlone, HeldEntriesKeepTheirOrderAndAreStampedWhenWritten) {
    log.HoldEntries();
    log.WriteFaultLog("System 1 startup");
    log.WriteFaultLog("Folder: /prog");
    EXPECT_TRUE(Lines().empty());
    EXPECT_TRUE(told.empty());
    stamp = "t1 ";
    // The stamp changed while both entries were held, so "t1 " on them shows that it is taken at
    // writing, not at the call. The listener, too, hears of them only now.
    log.WriteWaitingEntries();
    log.WriteFaultLog("after");
    EXPECT_EQ(Lines(),
              (std::vector<std::string>{"t1 System 1 startup", "t1 Folder: /prog", "t1 after"}));
    EXPECT_EQ(told.size(), 3u);
    EXPECT_EQ(told[1], std::make_pair(std::string("t1 "), std::string("Folder: /prog")));
    EXPECT_EQ(log.Count(), 3);
}

TEST_F(LogAlone, CapClosesTheLogOnceAndLetsTheRunsEndsThrough) {
    log.NewRun();
    // Entries 1 to 1000 are written, the 1001st call gives the closing line in place of its text,
    // and the 1002nd is dropped. The shutdown entry then makes 1002 lines, while the count stays
    // at 1001.
    for (int i = 1; i <= 1002; ++i) log.WriteFaultLog("entry " + std::to_string(i));
    log.WriteFaultLog("System 1 shutdown");
    const auto lines = Lines();
    ASSERT_EQ(lines.size(), 1002u);
    EXPECT_EQ(lines[999], "t0 entry 1000");
    EXPECT_EQ(lines[1000], "t0 *** End of Log ***");
    EXPECT_EQ(lines[1001], "t0 System 1 shutdown");
    EXPECT_EQ(log.Count(), 1001);
    log.NewRun();  // a new run counts afresh
    log.WriteFaultLog("again");
    EXPECT_EQ(Lines().back(), "t0 again");
    EXPECT_EQ(log.Count(), 1);
}

TEST_F(LogAlone, RepeatedFaultIsToldHourlyAndWhenItStops) {
    for (int i = 0; i < 3; ++i) log.ReportFault("Port", "Port: gone", " (ports seen: none)");
    EXPECT_EQ(Lines(), std::vector<std::string>{"t0 Port: gone (ports seen: none)"});
    // Exactly one hour is enough for a summary. The next report is the fourth: "3 more times"
    // covers the second to the fourth, while the clearing entry counts all four.
    clock.ticks += kHourTicks;
    log.ReportFault("Port", "Port: gone", " (ports seen: none)");
    log.ClearFault("Port");
    EXPECT_EQ(Lines(), (std::vector<std::string>{"t0 Port: gone (ports seen: none)",
                                                 "t0 Port: gone: 3 more times (ports seen: none)",
                                                 "t0 Port: gone: cleared after 4 times"}));
}

TEST_F(LogAlone, MonitorsWithTheSameFaultShareItsEntriesAtTheEndOfThePass) {
    log.ReportFault("M1", "M1: File write error");
    log.ReportFault("M2", "M2: File write error");
    EXPECT_TRUE(Lines().empty()) << "a monitor's entry waits for the end of the pass";
    // The two texts differ only in their source, so they are joined under the range M1-M2. Each
    // fault happened once, so clearing them adds no entry.
    log.WriteHeldFaults();
    log.ClearFault("M1");
    log.ClearFault("M2");
    log.WriteHeldFaults();
    EXPECT_EQ(Lines(), std::vector<std::string>{"t0 M1-M2: File write error"})
        << "begun and ended once: the first entry tells it all";
}

TEST_F(LogAlone, TakeHandsRequestsOnInOrderAndReturnsTheEntriesTheyMade) {
    const std::vector<LogRequest> search = {
        LogRequest::Report("Port search", "Port not found: p; searching", " (no ports seen)"),
        LogRequest::Report("Port search", "Port not found: p; searching", " (no ports seen)"),
        LogRequest::Write("Port open: p (/dev/p)"),
        LogRequest::Clear("Port search"),
    };
    // Four requests make three entries: the second report is a silent repeat, and the clear sums
    // up the two reports.
    const std::vector<std::string> made = log.Take(search);
    const std::vector<std::string> lines = Lines();
    ASSERT_EQ(made.size(), lines.size());
    // The returned texts carry no stamp; only the lines in the file do.
    for (std::size_t i = 0; i < made.size(); ++i) EXPECT_EQ("t0 " + made[i], lines[i]);
    ASSERT_EQ(made.size(), 3u);
    EXPECT_EQ(made[0], "Port not found: p; searching (no ports seen)");
    EXPECT_EQ(made[1], "Port open: p (/dev/p)");

    // A fault that comes back within its hour makes no entry, so nothing is returned for it.
    log.Take({LogRequest::Report("Port", "Port: gone")});
    EXPECT_TRUE(log.Take({LogRequest::Report("Port", "Port: gone")}).empty());

    // Entries written outside a Take are not returned by the next one; entries held or dropped
    // past the cap are (the request made them, whether or not the file has them yet).
    log.WriteFaultLog("outside");
    log.HoldEntries();
    EXPECT_EQ(log.Take({LogRequest::Write("held")}), std::vector<std::string>{"held"});
    log.WriteWaitingEntries();
    // 1001 calls pass the cap of 1000 by themselves, whatever the earlier steps have counted.
    for (int i = 0; i < 1001; ++i) log.WriteFaultLog("x");
    EXPECT_EQ(log.Take({LogRequest::Write("past the cap")}),
              std::vector<std::string>{"past the cap"});
    EXPECT_NE(Lines().back(), "t0 past the cap");
}

}  // namespace
}  // namespace vig
