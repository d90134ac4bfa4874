#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "support/fake_platform.h"

namespace vig {
namespace {

using fake::At;
using fake::ModelRig;

// A program without a window reports each reading through the hook: once per reading, after its
// statuses are frozen, naming every monitor of the range with the status its lines carry.
TEST(ReadingReport, OneLinePerReadingWithTheFrozenStatusOfEachMonitor) {
    struct Case {
        const char* name;
        int min, max;
        std::vector<int> statuses;  // of monitors min..max over the interval
        const char* line;
    };
    const Case cases[] = {
        {"one monitor answered", 1, 1, {1}, "Reading 1 5 Mar 10 10:30:00 M1 1"},
        {"every status", 2, 5, {1, 51, 50, 0}, "Reading 1 5 Mar 10 10:30:00 M2 1 M3 51 M4 50 M5 0"},
        {"top of the address range",
         253,
         254,
         {51, 1},
         "Reading 1 5 Mar 10 10:30:00 M253 51 M254 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ModelRig rig;
        rig.files.folders.insert("/prog/VIGSystem4 Data");
        Acquisition& model = rig.Model();
        rig.serial.ports = {"ttyUSB0"};
        model.EditSettings().CommPort = "ttyUSB0";
        std::vector<std::string> reports;
        fake::Listen listen(model);
        listen.reading = [&](const Reading&) {
            // The reading is saved only after the listeners: the files must not be ahead of the
            // report.
            reports.push_back(model.ReadingReport());
        };
        model.EditSettings().MonitorMin = c.min;
        model.EditSettings().MonitorMax = c.max;
        rig.clock.seconds = At(2010, 3, 5, 10, 17, 5);
        rig.Tick();
        rig.PassTo(At(2010, 3, 5, 10, 29, 59));
        rig.Tick();
        EXPECT_TRUE(reports.empty()) << "no reading is due yet";
        for (int m = c.min; m <= c.max; ++m) {
            model.Passes().Of(m).reading_status = c.statuses[static_cast<std::size_t>(m - c.min)];
        }
        rig.PassTo(At(2010, 3, 5, 10, 30, 0));
        rig.Ticks(30);  // the reading and its saving pass, then more ticks in the same interval
        ASSERT_EQ(reports.size(), 1u);
        EXPECT_EQ(reports[0], c.line);

        // The next interval's reading is the second line, with the statuses of its own interval.
        for (int m = c.min; m <= c.max; ++m) model.Passes().Of(m).reading_status = 1;
        rig.PassTo(At(2010, 3, 5, 11, 0, 0));
        rig.Ticks(30);
        ASSERT_EQ(reports.size(), 2u);
        EXPECT_EQ(reports[1].rfind("Reading 2 5 Mar 10 11:00:00 M", 0), 0u) << reports[1];
        EXPECT_EQ(reports[1].find(" 51"), std::string::npos) << reports[1];
    }
}

// The reports of `readings` readings an interval apart, on monitors 1 and 2 that answered; the
// rig's data folder exists.
std::vector<std::string> Reports(ModelRig& rig, int readings,
                                 const std::function<void(ModelRig&, int)>& before = {}) {
    rig.files.folders.insert("/prog/VIGSystem4 Data");
    Acquisition& model = rig.Model();
    std::vector<std::string> reports;
    fake::Listen listen(model);
    listen.reading = [&](const Reading&) { reports.push_back(model.ReadingReport()); };
    model.EditSettings().MonitorMin = 1;
    model.EditSettings().MonitorMax = 2;
    rig.clock.seconds = At(2010, 3, 5, 10, 17, 5);
    rig.Tick();
    for (int r = 1; r <= readings; ++r) {
        if (before) before(rig, r);
        rig.PassTo(At(2010, 3, 5, 10, 29, 59) + (r - 1) * 1800);
        rig.Tick();
        model.Passes().Of(1).reading_status = 1;
        model.Passes().Of(2).reading_status = 1;
        model.Watch().SetTicksWithoutPass(0);  // no silence of the unit falls into the reading
        rig.clock.Advance(1000 - rig.clock.WallMs());  // to the start of the reading's second
        rig.Ticks(30);
    }
    return reports;
}

// Without a window, the line of a reading is where a service's user sees that no port is open:
// status 50 alone does not say why.
TEST(ReadingReport, SaysWhenNoPortIsOpen) {
    const struct {
        const char* name;
        std::vector<std::string> ports;
        const char* chosen;
        const char* end;  // of the line, after the statuses
    } cases[] = {
        {"the chosen port is open", {"ttyS0", "ttyUSB0"}, "ttyUSB0", "M2 1"},
        {"the chosen port is not there",
         {"ttyS0"},
         "ttyUSB0",
         "M2 1; no port open (searching for ttyUSB0)"},
        {"no port chosen", {"ttyS0"}, "", "M2 1; no port chosen"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ModelRig rig;
        rig.serial.ports = c.ports;
        rig.Model().EditSettings().CommPort = c.chosen;
        const auto reports = Reports(rig, 1);
        ASSERT_EQ(reports.size(), 1u);
        EXPECT_EQ(reports[0], "Reading 1 5 Mar 10 10:30:00 M1 1 " + std::string(c.end));
    }
}

// While files cannot be written, the line of each reading says which monitors' lines wait, how
// many readings at most, and why, in the system's words; the log names the same reason.
TEST(ReadingReport, SaysWhichLinesWaitForTheirFilesAndWhy) {
    const std::string m1 = "/prog/VIGSystem4 Data/Monitor1.txt";
    const std::string m2 = "/prog/VIGSystem4 Data/Monitor2.txt";
    const struct {
        const char* name;
        std::function<void(ModelRig&)> make;  // before the first reading; M2 fails from the second
        std::function<void(ModelRig&)> clear;
        const char* reason;
        const char* logged;  // what failed, as the log names it
    } cases[] = {
        {"full disk", [](ModelRig& r) { r.files.room["/prog/VIGSystem4 Data/Monitor1.txt"] = 0; },
         [](ModelRig& r) { r.files.room.clear(); }, "No space left on device",
         "File write error: No space left on device"},
        {"failing disk",
         [](ModelRig& r) { r.files.write_error.insert("/prog/VIGSystem4 Data/Monitor1.txt"); },
         [](ModelRig& r) { r.files.write_error.clear(); }, "Input/output error",
         "File write error: Input/output error"},
        {"quota refused at close",
         [](ModelRig& r) { r.files.close_error.insert("/prog/VIGSystem4 Data/Monitor1.txt"); },
         [](ModelRig& r) { r.files.close_error.clear(); }, "Disk quota exceeded",
         "File stream exception: Disk quota exceeded"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ModelRig rig;
        rig.serial.ports = {"ttyUSB0"};
        rig.Model().EditSettings().CommPort = "ttyUSB0";
        const auto reports = Reports(rig, 5, [&](ModelRig& r, int reading) {
            if (reading == 1) c.make(r);
            if (reading == 2) {
                // Monitor 2's file fails the same way.
                auto fail_too = [&](auto& set) {
                    if (set.count(m1) > 0) set.insert(m2);
                };
                fail_too(r.files.write_error);
                fail_too(r.files.close_error);
                if (r.files.room.count(m1) > 0) r.files.room[m2] = 0;
            }
            if (reading == 5) c.clear(r);
        });
        ASSERT_EQ(reports.size(), 5u);
        // A line tells how the files stood when the reading was taken, before it is saved.
        EXPECT_EQ(reports[0], "Reading 1 5 Mar 10 10:30:00 M1 1 M2 1");
        EXPECT_EQ(reports[1],
                  "Reading 2 5 Mar 10 11:00:00 M1 1 M2 1; files: M1 waiting, 1 reading, " +
                      std::string(c.reason));
        EXPECT_EQ(reports[2],
                  "Reading 3 5 Mar 10 11:30:00 M1 1 M2 1; files: M1-M2 waiting, 2 readings, " +
                      std::string(c.reason));
        EXPECT_EQ(reports[3],
                  "Reading 4 5 Mar 10 12:00:00 M1 1 M2 1; files: M1-M2 waiting, 3 readings, " +
                      std::string(c.reason));
        // The disk took everything at the fifth reading: the sixth would say nothing of files.
        EXPECT_EQ(rig.Model().FilesWaiting(), "");
        const auto log = rig.files.lines("VIGSystem4 Log.txt");
        const auto has = [&](const std::string& entry) {
            return std::count_if(log.begin(), log.end(), [&](const std::string& line) {
                return line.ends_with(" " + entry);
            });
        };
        const std::string logged = c.logged;
        EXPECT_EQ(has("M1: " + logged), 1);
        EXPECT_EQ(has("M2: " + logged), 1);
        EXPECT_EQ(has("M1: " + logged + ": cleared after 4 times; M2: " + logged +
                      ": cleared after 3 times"),
                  1);
    }
}

TEST(ReadingReport, StartupNoteFollowsTheStartupEntry) {
    ModelRig rig(false);
    rig.files.files["/prog/VIGSystem4 Settings.txt"] =
        "VIGSystem4 Settings File\r\nUpdate Interval: 1800\r\nMonitor Min: 1\r\n"
        "Monitor Max: 1\r\nComm Port: \r\nOutput File Checkboxes: 100000\r\nEnd of File\r\n";
    rig.Model().SetStartup("Folder: /home/lab/VIGSystem4", {});
    rig.Open();
    const auto lines = rig.files.lines("VIGSystem4 Log.txt");
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "5 Mar 10 07:04:09 System 1 startup");
    EXPECT_EQ(lines[1], "5 Mar 10 07:04:09 Folder: /home/lab/VIGSystem4");
    EXPECT_EQ(lines[2], "5 Mar 10 07:04:09 Time stamps: local time, Europe/London, UTC+0");
}

}  // namespace
}  // namespace vig
