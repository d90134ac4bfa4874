// The golden run: a fixed stretch of the program's work on the simulated unit and the fake clock,
// with every output held byte for byte against the outputs recorded when the table below was
// last renewed. It guards reworks that must change no behaviour: a difference in any data file,
// the log, the settings file, the requests on the wire, the line of each reading or the window
// fails it, naming the output that differs.
//
// The run: the range 1 to 7 on a unit whose monitors 1 to 6 and 8 answer (monitor 3 misses a
// pass now and then; the line drops a frame or corrupts a byte once in a while), every kind of
// line ticked, a reading a minute; a visit to every screen, the engineers' ones too; the clock
// put back an hour; the plug pulled for 90 s; on the Preferences screen the range moved to 2 to 8
// and the interval to 2 minutes; the machine asleep for 5 minutes; the clock put forward an hour;
// a stop in the middle of an interval. The window is looked at every minute and after each click.
//
// It needs no time zone, real clock or disk: everything runs on the fake platform. A change to
// the simulator or to this run changes the outputs too; renew the table then as well.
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

// The stop, in simulated seconds from the start: 3 h 45 min and a bit, the events in the first
// 2 h 10 min. A simulated hour costs some 13 s of a core in the sanitizer build, more on a busy
// machine: this keeps the run under a minute.
constexpr std::int64_t kStopAt = 3 * 3600 + 45 * 60 + 37;

// The outputs as the program wrote them when this was recorded.
const std::vector<Recorded> kRecorded = {
    {"VIGSystem4 Data/Monitor1.txt", 397424, "28a9b0451d09d951"},
    {"VIGSystem4 Data/Monitor2.txt", 801403, "be64620483879747"},
    {"VIGSystem4 Data/Monitor3.txt", 805662, "21823250345842c6"},
    {"VIGSystem4 Data/Monitor4.txt", 800594, "734beb1b2dff959b"},
    {"VIGSystem4 Data/Monitor5.txt", 801451, "b7efb53b7824576f"},
    {"VIGSystem4 Data/Monitor6.txt", 801186, "af8a124277166bdb"},
    {"VIGSystem4 Data/Monitor7.txt", 800136, "e12c919fbedef545"},
    {"VIGSystem4 Data/Monitor8.txt", 404464, "90b022e30d611fd8"},
    {"VIGSystem4 Log.txt", 659, "08221ae76bd5f082"},
    {"VIGSystem4 Settings.txt", 149, "cfd61396ebab8842"},
    {"golden-readings.txt", 10321, "06fcb6e791421e2d"},
    {"golden-window.txt", 3457862, "e3bca2cfd4ece23e"},
    {"golden-wire.bin", 3946860, "fa53c46ffd6f1e9b"},
};

sim::Options Unit() {
    sim::Options o;
    o.SetAnswering(1, 8);
    o.answering[7] = false;
    o.flaky[3] = 0.02;
    o.drop_rate = 0.00005;
    o.corrupt_rate = 0.000001;
    o.seed = 20100305;
    o.start_time_of_day = 7 * 3600 + 4 * 60 + 9;  // the rig's clock: 07:04:09
    return o;
}

// The run's scenario: the range 1 to 7, every kind of line, a reading a minute.
struct Scenario : golden::Scenario {
    Scenario() : golden::Scenario(Unit()) {
        rig.output_boxes = "111111";
        rig.Open(1, 7, 60);
        Listen();
    }
};

TEST(GoldenRun, EveryOutputIsAsRecorded) {
    Scenario run;
    SimRig& rig = run.rig;
    MainWindow& w = *rig.w;

    // Every screen once, the engineers' ones after the key word has shown them.
    run.To(600);
    run.Click("PrefsText");
    run.Type("tulip\r");
    run.Click("VersionText");
    run.Click("LevelsText");
    run.To(660);
    run.Click("DumpText");
    run.To(720);
    run.Click("FrameText");
    run.To(750);
    run.Click("StatusText");
    run.To(780);
    run.Click("MovesText");
    run.To(810);
    run.Click("DwellText");
    run.To(840);
    run.Click("PreviousText");
    run.To(870);
    run.Click("CurrentText");
    run.Click("CountsText");
    run.Click("MonitorText");  // the upper half: monitor 2, then 3
    run.Click("MonitorText");

    run.To(1500);
    run.StepClock(-3600);

    run.To(3000);
    rig.unit.ForcePlug(false);
    run.To(3090);
    rig.unit.ForcePlug(true);

    // The Preferences screen: the range's lower end up, its upper end up, the interval up; the
    // settings file is written on leaving it.
    run.To(4500);
    run.Click("PrefsText");
    run.Click("MonRangeText", false, false);
    run.Click("MonRangeText", true, false);
    run.Click("UpdIntText");
    run.Click("CountsText");

    run.To(6000);
    run.Sleep(300);

    run.To(7800);
    run.StepClock(3600);

    run.To(kStopAt);  // in the middle of an interval
    w.Event_Close();
    run.Look();

    const std::map<std::string, std::string> outputs = run.Outputs();

    // The run went through what it is meant to: without this a change to the run itself could
    // leave the table guarding less than it says.
    const std::string log = outputs.at("VIGSystem4 Log.txt");
    for (const char* entry :
         {"Clock set back 3600 s", "Clock set forward 3600 s", "System 1 shutdown"}) {
        EXPECT_NE(log.find(entry), std::string::npos) << entry;
    }
    EXPECT_EQ(rig.serial.opens, 2) << "the port was found again after the plug came back";
    EXPECT_EQ(w.Model().CurrentSettings().MonitorMin, 2);
    EXPECT_EQ(w.Model().CurrentSettings().MonitorMax, 8);
    EXPECT_EQ(w.Model().CurrentSettings().UpdateInt, 120);
    for (int m = 1; m <= 8; ++m) {
        EXPECT_EQ(outputs.count("VIGSystem4 Data/Monitor" + std::to_string(m) + ".txt"), 1u) << m;
    }

    // Every output against the table.
    golden::ExpectAsRecorded(outputs, kRecorded);

    // Apart from the table. Monitor 1 leaves the range part-way through an interval: what it
    // delivered since its last reading is written nowhere today (some 30 crossings of this run),
    // so it is held only to nothing invented. Monitor 7 does not answer.
    golden::ExpectFilesHoldTheLedger(
        run, outputs, 1, 8, [](int m) { return m != 1; }, [](int m) { return m != 7; });
}

}  // namespace
}  // namespace vig::simtest
