#include <gtest/gtest.h>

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

}  // namespace
}  // namespace vig
