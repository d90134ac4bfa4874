#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "link/frames.h"
#include "support/fake_platform.h"

namespace vig {
namespace {

using fake::MakeFrame;
using fake::ModelRig;
using fake::Rig;
using testing::CountsFrame;
using testing::NextStart;
using testing::OpenPort;
using testing::TubeBlock;

const char* kLog = "VIGSystem4 Log.txt";

std::string F(int monitor, int sequence = 0) {
    return MakeFrame(monitor, 0, 0, sequence);
}
std::string Stray(int n, int value = 1) {
    return std::string(n, static_cast<char>(value));
}
std::string BadChecksum(int monitor) {
    std::string f = F(monitor);
    const int c = static_cast<unsigned char>(f[63]);
    f[63] = static_cast<char>(c == 254 ? 253 : c + 1);  // never 255: that would be a frame start
    return f;
}

// ---------------------------------------------------------------------------- frame scan

struct ScanCase {
    const char* what;
    std::vector<std::string> reads;           // one read of the port per scan
    std::vector<int> monitors;                // monitors of the frames dispatched, in order
    int no_start, bad_spacing, bad_checksum;  // cells 0,10,1  0,11,1  0,12,1
    std::size_t left;                         // bytes the scanner kept
};

class Scan : public ::testing::TestWithParam<ScanCase> {};

TEST_P(Scan, FramesAndCounters) {
    const auto& c = GetParam();
    ModelRig rig;
    Acquisition& model = rig.Model();
    model.SetFrameLogIndex(1);  // the frame log records the dispatched frames in order
    for (const auto& bytes : c.reads) {
        rig.serial.incoming = bytes;
        fake::ScanPort(model);
    }
    std::vector<int> monitors;
    for (int n = 1; n < model.FramesLogged().Index(); ++n) {
        const int col = (n - 1) / 16 + 1, row = n - 16 * (col - 1);
        monitors.push_back(model.FramesLogged().At(row, col, 2));
    }
    EXPECT_EQ(monitors, c.monitors);
    EXPECT_EQ(model.Table().At(0, cells::kNoFrameStart), c.no_start);
    EXPECT_EQ(model.Table().At(0, cells::kNextStartNotAFrameOn), c.bad_spacing);
    EXPECT_EQ(model.Table().At(0, cells::kChecksumWrong), c.bad_checksum);
    EXPECT_EQ(model.Scanner().Kept().size(), c.left);
}

INSTANTIATE_TEST_SUITE_P(
    Stream, Scan,
    ::testing::Values(
        ScanCase{"100 bytes from a start: not yet", {F(1) + NextStart(35)}, {}, 0, 0, 0, 100},
        ScanCase{"101 bytes", {F(1) + NextStart(36)}, {1}, 0, 0, 0, 37},
        ScanCase{"frame and 36 bytes waits, then one more byte",
                 {F(1) + NextStart(35), Stray(1, 0)},
                 {1},
                 0,
                 0,
                 0,
                 37},
        ScanCase{"three stray bytes", {Stray(3) + F(1) + F(2) + NextStart()}, {1, 2}, 1, 0, 0, 37},
        ScanCase{
            "fifty stray bytes: one count", {Stray(50) + F(1) + NextStart()}, {1}, 1, 0, 0, 37},
        ScanCase{"start and 100 bytes without 255", {NextStart(0) + Stray(100)}, {}, 0, 1, 0, 0},
        ScanCase{"101 bytes without any 255", {Stray(101)}, {}, 1, 0, 0, 0},
        ScanCase{
            "starts 40 apart", {NextStart(39) + F(1) + F(2) + NextStart()}, {1, 2}, 0, 1, 0, 37},
        ScanCase{"checksum off by one",
                 {BadChecksum(1) + F(2) + F(3) + NextStart()},
                 {2, 3},
                 0,
                 0,
                 1,
                 37},
        ScanCase{"several frames in stream order",
                 {F(4) + F(2) + F(9) + F(1) + NextStart()},
                 {4, 2, 9, 1},
                 0,
                 0,
                 0,
                 37},
        ScanCase{"frames split across reads",
                 {F(5).substr(0, 20), F(5).substr(20) + F(6).substr(0, 50),
                  F(6).substr(50) + NextStart()},
                 {5, 6},
                 0,
                 0,
                 0,
                 37}));

TEST(Scan, ReadSizesOfTheSecond) {
    ModelRig rig;
    Acquisition& model = rig.Model();
    for (int n : {70, 3, 200}) {
        rig.serial.incoming = Stray(n);
        fake::ScanPort(model);
    }
    EXPECT_EQ(model.Scanner().Sizes().fewest, 3);
    EXPECT_EQ(model.Scanner().Sizes().most, 200);
}

// ---------------------------------------------------------------------------- dispatch

class Cycle : public ::testing::Test {
  protected:
    void SetUp() override {
        OpenPort(rig);
        ASSERT_TRUE(rig.w->Model().Ports().Open());
        ASSERT_FALSE(rig.w->Model().Watch().SearchAsked());
    }
    // The bytes arrive before the next tick, followed by the start of another frame.
    void Receive(const std::string& bytes) {
        rig.serial.incoming += bytes + NextStart();
        rig.Tick();
        rig.w->Model().Scanner().DropKept();
    }
    Rig rig;
};

TEST_F(Cycle, MonitorFrameOfAnotherKindMarksTheMonitorButIsNotDecoded) {
    auto& w = *rig.w;
    TubeBlock b;
    b.inc.fill(2);
    b.position = 9;
    for (int kind : {0, 130, 129, 200}) {
        std::string f = CountsFrame(5, 0, 0, {b, b, b, b});
        f[3] = static_cast<char>(kind);
        int sum = 0;
        for (int i = 0; i < 63; ++i) sum += static_cast<unsigned char>(f[i]);
        f[63] = static_cast<char>(sum % 256 % 255);
        w.Model().Passes().Of(5).answered = false;
        rig.serial.incoming += f + NextStart();
        fake::ScanPort(w.Model());
        w.Model().Scanner().DropKept();
        EXPECT_TRUE(w.Model().Passes().Of(5).answered) << kind;
        EXPECT_EQ(w.Model().Values().Live(5).counts[1][0], 0) << kind;
        EXPECT_EQ(w.Model().Values().Live(5).position[1], 0) << kind;
    }
}

TEST_F(Cycle, UnitFrameWhileTheLogRecordsClosesNoPass) {
    auto& w = *rig.w;
    w.Model().SetFrameLogIndex(1);
    w.Model().Watch().SetTicksWithoutPass(10);
    Receive(F(0));
    EXPECT_EQ(w.Model().Watch().TicksWithoutPass(), 11);
    EXPECT_EQ(w.Model().Passes().Of(1).status, 0);
    // With nothing else closing a pass, the range turns 50 after more than 62 ticks.
    for (int i = 0; i < 51; ++i) Receive(F(0));
    EXPECT_EQ(w.Model().Watch().TicksWithoutPass(), 62);
    EXPECT_EQ(w.Model().Passes().Of(1).status, 0);
    Receive(F(0));
    EXPECT_EQ(w.Model().Passes().Of(1).status, 50);
    EXPECT_EQ(w.Model().Passes().Of(1).reading_status, 50);
    EXPECT_EQ(w.Model().Table().At(0, cells::kUnitSilences), 1);
    // Logged frames do not count as a pass closed, but they are valid frames.
    EXPECT_EQ(w.Model().Watch().TicksWithoutFrame(), 0);
}

TEST_F(Cycle, UnitFrameEndsTheTickAtOne) {
    auto& w = *rig.w;
    w.Model().Watch().SetTicksWithoutPass(40);
    Receive(F(0));
    EXPECT_EQ(w.Model().Watch().TicksWithoutPass(), 1);
}

struct PassCase {
    int bin_before;
    int bin_after;
};

class SilentMonitor : public ::testing::TestWithParam<PassCase> {
  protected:
    Rig rig;
};

TEST_P(SilentMonitor, IsMarked51) {
    OpenPort(rig);
    auto& w = *rig.w;
    w.Model().EditSettings().MonitorMin = 1;
    w.Model().EditSettings().MonitorMax = 4;
    for (int m = 1; m <= 4; ++m) w.Model().Passes().Of(m).reading_status = GetParam().bin_before;
    rig.serial.incoming = F(1, 1) + F(2, 2) + F(4, 3) + F(0, 4) + NextStart();
    rig.Tick();
    EXPECT_EQ(w.Model().Passes().Of(1).status, 1);
    EXPECT_EQ(w.Model().Passes().Of(2).status, 1);
    EXPECT_EQ(w.Model().Passes().Of(3).status, 51);
    EXPECT_EQ(w.Model().Passes().Of(4).status, 1);
    EXPECT_EQ(w.Model().Table().At(3, cells::kPassesMissed), 1);
    EXPECT_EQ(w.Model().Table().At(1, cells::kPassesMissed), 0);
    EXPECT_EQ(w.Model().Passes().Of(3).reading_status, GetParam().bin_after);
    for (int m = 1; m <= 4; ++m) EXPECT_FALSE(w.Model().Passes().Of(m).answered);
}

INSTANTIATE_TEST_SUITE_P(Bins, SilentMonitor,
                         ::testing::Values(PassCase{0, 51}, PassCase{1, 51}, PassCase{51, 51},
                                           PassCase{50, 50}));

// A pass in which some of a monitor's counts frames were lost on the link is a missed pass: the
// crossings of the lost tubes are gone, and the reading's status must say so.
TEST_F(Cycle, CountsPassWithAGroupMissingIsMissed) {
    struct Case {
        const char* what;
        std::vector<int> groups;  // counts frames of monitor 1, by group byte; -1: the unit's frame
        int status;               // of the last pass
        int missed;               // passes counted as missed
        int bin;                  // the worst state of the interval
    };
    const Case cases[] = {
        {"all four groups", {0, 4, 8, 12, -1}, 1, 0, 1},
        {"in another order", {12, 0, 8, 4, -1}, 1, 0, 1},
        {"one group lost", {0, 4, 12, -1}, 51, 1, 51},
        {"only the first", {0, -1}, 51, 1, 51},
        {"no counts frame, another kind", {-2, -1}, 1, 0, 1},
        // The unit's frame lost: the next pass closes the last one by its first frame.
        {"unit frame lost", {0, 4, 8, 12, 0, 4, 8, 12, -1}, 1, 0, 1},
        {"a group and the unit frame lost", {0, 4, 8, 0, 4, 8, 12, -1}, 1, 1, 51},
        {"a group lost in the next pass", {0, 4, 8, 12, 4, 8, 12, -1}, 51, 1, 51},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Rig fresh;
        OpenPort(fresh);
        auto& w = *fresh.w;
        int sequence = 0;
        std::string bytes;
        for (int g : c.groups) {
            if (g == -1) bytes += F(0, ++sequence);
            if (g == -2) bytes += F(1, ++sequence);
            if (g >= 0) bytes += CountsFrame(1, g, ++sequence);
        }
        fresh.serial.incoming += bytes + NextStart();
        fresh.Tick();
        EXPECT_EQ(w.Model().Passes().Of(1).status, c.status);
        EXPECT_EQ(w.Model().Table().At(1, cells::kPassesMissed), c.missed);
        EXPECT_EQ(w.Model().Passes().Of(1).reading_status, c.bin);
        EXPECT_EQ(w.Model().Passes().Of(1).tubes_seen, 0) << "every pass starts afresh";
    }
}

// A reading of the 60 s grid falls due at 07:05:00 while monitor 1's polling pass is under way.
template <class AnyRig>
void DueMidPass(AnyRig& rig) {
    OpenPort(rig);
    Acquisition& model = rig.Model();
    model.EditSettings().UpdateInt = 60;
    rig.PassTo(fake::At(2010, 3, 5, 7, 4, 58));
    rig.Tick();  // the grid is laid
    rig.serial.incoming += CountsFrame(1, 0, 2) + CountsFrame(1, 4, 3) + NextStart();
    rig.Tick();
    model.Scanner().DropKept();
    ASSERT_TRUE(model.Passes().Of(1).answered);
    rig.PassTo(fake::At(2010, 3, 5, 7, 5, 0));
    rig.Tick();
    EXPECT_EQ(model.LatestReading().index, 0) << "due, but the pass is under way";
    EXPECT_TRUE(model.Schedule().Due());
}

// A reading that falls due in the middle of a polling pass waits for the pass to end, so that its
// status covers every frame in it: as long as the unit is not silent (a long chain or a slow
// converter makes a pass slow), and up to the unit's silence limit, which gives status 50; not
// once the port is gone, when no pass can end.
TEST_F(Cycle, ReadingWaitsForThePollingPassUnderWay) {
    const struct {
        const char* name;
        int ticks;  // ticks before the unit's frame ends the pass; -1: it never does
        int status;
        bool port_lost = false;
    } cases[] = {{"the pass ends", 0, 1},
                 {"a pass of 40 ticks", 40, 1},
                 {"the unit stops", -1, 50},
                 {"the port is lost", -1, 50, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Rig fresh;
        DueMidPass(fresh);
        auto& w = *fresh.w;
        if (c.port_lost) {
            w.Model().Ports().Close();
            fresh.Tick();
        } else if (c.ticks >= 0) {
            fresh.Ticks(c.ticks);
            EXPECT_EQ(w.Model().LatestReading().index, 0);
            fresh.serial.incoming += CountsFrame(1, 8, 4) + CountsFrame(1, 12, 5) + F(0, 6) +
                                     CountsFrame(1, 0, 7) + NextStart();
            fresh.Tick();
        } else {
            fresh.Ticks(70);
        }
        EXPECT_EQ(w.Model().LatestReading().index, 1);
        EXPECT_EQ(w.Model().LatestReading().time, "07:05:00")
            << "stamped with the second it fell due";
        EXPECT_EQ(w.Model().Passes().Of(1).frozen_status, c.status);
        // The frame after the unit's frame opens the next pass and the next interval.
        EXPECT_EQ(w.Model().Passes().Of(1).answered, c.ticks >= 0);
    }
}

// The clock is stepped while a reading waits for its pass: the reading is stamped on the new
// clock, skips nothing, and the readings after it follow the new clock's grid.
TEST_F(Cycle, ClockStepWhileAReadingWaitsForItsPass) {
    const struct {
        const char* name;
        int step;
        const char* stamp;
        const char* next;
    } cases[] = {{"set back an hour", -3600, "06:05:00", "06:06:00"},
                 {"set forward ten minutes", 600, "07:15:00", "07:16:00"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Rig fresh;
        DueMidPass(fresh);
        auto& w = *fresh.w;
        fresh.clock.seconds += c.step;
        fresh.Ticks(3);
        ASSERT_EQ(w.Model().LatestReading().index, 0) << "the pass is still under way";
        fresh.serial.incoming +=
            CountsFrame(1, 8, 4) + CountsFrame(1, 12, 5) + F(0, 6) + NextStart();
        fresh.Tick();
        ASSERT_EQ(w.Model().LatestReading().index, 1);
        EXPECT_EQ(w.Model().LatestReading().time, c.stamp);
        EXPECT_NE(w.Model().Messages().Next(), "Skipped reading");
        EXPECT_EQ(w.Model().Table().At(0, cells::kReadingsSkipped), 0);
        fresh.Ticks(25 * 61);
        EXPECT_EQ(w.Model().LatestReading().index, 2) << "the next reading is not held back";
        EXPECT_EQ(w.Model().LatestReading().time, c.next);
    }
}

TEST_F(Cycle, SearchAfter251TicksWithoutAValidFrame) {
    auto& w = *rig.w;
    Receive(F(0));
    ASSERT_EQ(w.Model().Watch().TicksWithoutFrame(), 0);
    const std::size_t sent = rig.serial.sent.size();
    rig.Ticks(250);
    EXPECT_FALSE(w.Model().Watch().SearchAsked());
    EXPECT_EQ(w.Model().Watch().TicksWithoutFrame(), 250);
    // Requests went out on every tick meanwhile.
    EXPECT_EQ(rig.serial.sent.size(), sent + 250);
    rig.Tick();
    EXPECT_TRUE(w.Model().Watch().SearchAsked());
    // A bad frame is no frame.
    Rig other;
    OpenPort(other);
    other.w->Model().Watch().SetTicksWithoutFrame(250);
    other.serial.incoming = BadChecksum(1) + NextStart();
    other.Tick();
    EXPECT_TRUE(other.w->Model().Watch().SearchAsked());
}

TEST_F(Cycle, SearchTickReadsAndSendsNothing) {
    auto& w = *rig.w;
    // No port chosen: the search comes at once.
    w.Model().EditSettings().CommPort.clear();
    w.Model().SearchPortAgain();
    const int searches = w.Model().Table().At(0, cells::kPortSearches);
    const std::size_t sent = rig.serial.sent.size();
    rig.serial.incoming = F(1) + NextStart();
    rig.Tick();
    EXPECT_EQ(w.Model().Table().At(0, cells::kPortSearches), searches + 1);
    EXPECT_EQ(rig.serial.sent.size(), sent);
    EXPECT_EQ(rig.serial.incoming.size(), 101u);
    EXPECT_FALSE(w.Model().Ports().Open());
    EXPECT_EQ(w.Model().Messages().Next(), "Select Port");
}

TEST(CycleBanner, PortSearchWaitsForTheBannerHold) {
    Rig rig;
    auto& w = *rig.w;
    rig.Tick();  // no port chosen: "Select Port" on the empty banner at once
    ASSERT_EQ(w.ErrorBanner->Text(), "Select Port");
    const int shown_at = w.Model().Messages().ShownAt();
    rig.serial.ports = {"ttyUSB0"};
    w.Model().EditSettings().CommPort = "ttyUSB0";
    w.Model().SearchPortAgain();
    const int searches = w.Model().Table().At(0, cells::kPortSearches);
    int banner_tick = 0;
    for (int i = 0; i < 100 && banner_tick == 0; ++i) {
        rig.Tick();
        if (w.ErrorBanner->Text() == "Port Search") {
            banner_tick = w.Model().Time().Ticks();
        } else {
            EXPECT_LE(w.Model().Time().Ticks() - shown_at, 75);
        }
        EXPECT_EQ(rig.serial.opens, 0);  // no search while the banner still holds
        EXPECT_EQ(w.Model().Table().At(0, cells::kPortSearches), searches);
    }
    ASSERT_NE(banner_tick, 0);
    EXPECT_GT(banner_tick - shown_at, 75);
    EXPECT_LE(banner_tick - shown_at, 78);
    rig.Tick();  // the search comes at the tick after
    EXPECT_EQ(rig.serial.opens, 1);
    EXPECT_TRUE(w.Model().Ports().Open());
    EXPECT_EQ(w.Model().Table().At(0, cells::kPortSearches), searches + 1);
}

TEST(CycleBanner, MessageHeldSeventyFiveClockTicksLastOneWins) {
    Rig rig;
    auto& w = *rig.w;
    rig.Tick();
    w.Model().Messages().Say("");
    rig.Ticks(40);  // "Select Port" gives way to the empty text after its hold
    ASSERT_EQ(w.ErrorBanner->Text(), "");
    w.Model().Messages().Say("Late reading");
    rig.Tick();
    EXPECT_EQ(w.ErrorBanner->Text(), "Late reading");  // an empty banner shows it at once
    const int shown_at = w.Model().Time().Ticks();
    w.Model().Messages().Say("first");
    rig.Tick();
    w.Model().Messages().Say("second");
    std::vector<std::string> seen;
    while (w.ErrorBanner->Text() == "Late reading") {
        rig.Tick();
        if (w.ErrorBanner->Text() == "Late reading") {
            EXPECT_LE(w.Model().Time().Ticks() - shown_at, 75);
        }
    }
    EXPECT_EQ(w.ErrorBanner->Text(), "second");
    EXPECT_GT(w.Model().Time().Ticks() - shown_at, 75);
}

TEST(CycleQuit, ConfirmationTimesOutAfter300ClockTicks) {
    Rig rig;
    auto& w = *rig.w;
    rig.Tick();
    w.QuitText_MouseDown(w.QuitText->Width() / 2 + 1, 1);
    ASSERT_EQ(w.QuitText->Text(), "Quit Now / Cancel");
    const int asked = w.QuitTimer;
    ASSERT_GT(asked, 0);
    while (w.QuitTimer != 0) {
        rig.Tick();
        if (w.QuitTimer != 0) {
            EXPECT_LE(w.Model().Time().Ticks() - asked, 300);
            EXPECT_EQ(w.QuitText->Text(), "Quit Now / Cancel");
        }
    }
    EXPECT_GT(w.Model().Time().Ticks() - asked, 300);
    EXPECT_LE(w.Model().Time().Ticks() - asked, 303);
    EXPECT_EQ(w.QuitText->Text(), "Quit");
    EXPECT_EQ(rig.controls.window.quit_requests, 0);
}

// ---------------------------------------------------------------------------- press and hold

TEST(CycleRepeat, FirstAfterMoreThan34ThenEveryMoreThan4) {
    Rig rig;
    auto& w = *rig.w;
    rig.Tick();
    w.MouseGo = 4;  // held on the monitor stepper
    rig.Tick();
    const int pressed = w.Model().Time().Ticks();
    ASSERT_EQ(w.MouseGoTicks, pressed + 30);
    std::vector<int> repeats;
    int last = pressed;
    for (int i = 0; i < 60; ++i) {
        const int before = w.MouseGoTicks;
        rig.Tick();
        if (w.MouseGoTicks == w.Model().Time().Ticks() && w.MouseGoTicks != before) {
            const int gap = w.Model().Time().Ticks() - last;
            if (repeats.empty()) {
                EXPECT_GT(w.Model().Time().Ticks() - pressed, 34);
                EXPECT_LE(w.Model().Time().Ticks() - pressed, 37);
            } else {
                EXPECT_GT(gap, 4);
                EXPECT_LE(gap, 7);
            }
            repeats.push_back(w.Model().Time().Ticks());
            last = w.Model().Time().Ticks();
        } else if (!repeats.empty()) {
            EXPECT_LE(w.Model().Time().Ticks() - last, 4);
        } else {
            EXPECT_LE(w.Model().Time().Ticks() - pressed, 34);
        }
    }
    EXPECT_GE(repeats.size(), 10u);
    // Released: no more repeats.
    w.MouseGo = 0;
    rig.Tick();
    const int after = w.MouseGoTicks;
    rig.Ticks(30);
    EXPECT_EQ(w.MouseGoTicks, after);
}

TEST(CycleRepeat, ImpossibleCodeIsLoggedOnceAndCleared) {
    Rig rig;
    auto& w = *rig.w;
    rig.Tick();
    w.MouseGo = 101;
    rig.Ticks(60);
    int faults = 0;
    for (const auto& line : rig.files.lines(kLog)) {
        if (line.find("MouseGo State Fault") != std::string::npos) ++faults;
    }
    EXPECT_EQ(faults, 1);
    EXPECT_EQ(w.MouseGo, 0);
}

// ---------------------------------------------------------------------------- clock

TEST_F(Cycle, ClockSetBackKeepsThePerSecondWorkGoing) {
    auto& w = *rig.w;
    rig.Ticks(60);
    ASSERT_GT(w.Model().Values().Live(1).dwell[1][0], 0);
    const int dwell = w.Model().Values().Live(1).dwell[1][0];
    const std::size_t sent = rig.serial.sent.size();
    rig.clock.seconds -= 3600;
    int per_second_steps = 0;
    for (int i = 0; i < 100; ++i) {
        rig.serial.incoming += F(0, i % 255) + NextStart();
        w.Model().Table().Set(0, cells::kLongestTickGap,
                              -7);  // overwritten by every per-second step
        rig.Tick();
        w.Model().Scanner().DropKept();
        ASSERT_EQ(w.Model().Watch().TicksWithoutPass(), 1);  // frames are still taken
        if (w.Model().Table().At(0, cells::kLongestTickGap) != -7) ++per_second_steps;
    }
    // 100 ticks are 4 s of real time: the step at once, then every new second of the new clock;
    // dwell counts the real seconds, not the clock's hour.
    EXPECT_EQ(per_second_steps, 5);
    EXPECT_EQ(w.Model().Values().Live(1).dwell[1][0], dwell + 4);
    EXPECT_EQ(rig.serial.sent.size(), sent + 100);  // requests go on
    int entries = 0;
    for (const auto& line : rig.files.lines(kLog)) {
        if (line.find("Clock set back 3600 s") != std::string::npos) ++entries;
    }
    EXPECT_EQ(entries, 1);
}

// The wall clock shows whole seconds and the ticks fall anywhere within them, yet the log names
// the size of a step exactly.
TEST(CycleClock, StepIsLoggedWithItsSize) {
    for (const int offset_ms : {0, 17, 39}) {
        for (const int ticks_before : {60, 73}) {
            for (const int step : {-3600, 3600, -90, 7}) {
                SCOPED_TRACE(std::to_string(offset_ms) + " ms, " + std::to_string(ticks_before) +
                             " ticks, " + std::to_string(step) + " s");
                ModelRig rig;
                rig.clock.Advance(offset_ms);  // ticks no longer fall where the seconds turn
                rig.Ticks(ticks_before);
                rig.clock.seconds += step;
                rig.Ticks(3);
                const std::string entry = step < 0 ? "Clock set back " + std::to_string(-step)
                                                   : "Clock set forward " + std::to_string(step);
                int found = 0, clock_entries = 0;
                for (const auto& line : rig.files.lines(kLog)) {
                    clock_entries += line.find("Clock set") != std::string::npos;
                    found += line.find(entry + " s") != std::string::npos;
                }
                EXPECT_EQ(found, 1);
                EXPECT_EQ(clock_entries, 1);
            }
        }
    }
}

// ---------------------------------------------------------------------------- start-up

TEST(CycleStart, StateBeforeAndAfterTheFirstTick) {
    Rig rig;
    auto& w = *rig.w;
    const auto lines = rig.files.lines(kLog);
    ASSERT_FALSE(lines.empty());
    EXPECT_NE(lines.front().find("System 1 startup"), std::string::npos);
    EXPECT_EQ(w.Model().Shown().screen, kScreenLevels);
    EXPECT_EQ(w.ShowSelectNext, kScreenCounts);
    EXPECT_FALSE(w.ShowCurrent);
    EXPECT_TRUE(w.ShowCurrentNext);
    EXPECT_TRUE(w.Model().Watch().SearchAsked());
    for (int m = 0; m <= 254; ++m)
        for (int r = 0; r <= 16; ++r)
            for (int c = 0; c <= 20; ++c) ASSERT_EQ(w.Model().Table().TypeAt(m, {r, c}), 4);
    rig.Tick();
    EXPECT_EQ(w.Model().Table().TypeAt(0, cells::kFewestBytesEver), kTypeMinimum);
    EXPECT_EQ(w.Model().Table().TypeAt(0, cells::kFewestBytes), kTypeMinimum);
    EXPECT_EQ(w.Model().Table().TypeAt(0, cells::kMostBytes), kTypeLatest);
    EXPECT_EQ(w.Model().Shown().screen, kScreenCounts);
    EXPECT_TRUE(w.ShowCurrent);
    EXPECT_EQ(w.Model().Table().At(0, cells::kPortSearches),
              1);  // the first search, with no port chosen
    EXPECT_EQ(w.ErrorBanner->Text(), "Select Port");
}

TEST_F(Cycle, PerSecondLinkCounters) {
    auto& w = *rig.w;
    // Reads of 64 and 128 bytes in turn; the second new second publishes a whole second of them.
    int new_seconds = 0;
    for (int i = 0; new_seconds < 2; ++i) {
        rig.serial.incoming = std::string(i % 2 ? 64 : 128, '\x01');
        rig.Tick();
        if (rig.ms % 1000 == 0) ++new_seconds;
    }
    EXPECT_EQ(w.Model().Table().At(0, cells::kFewestBytes), 64);
    EXPECT_EQ(w.Model().Table().At(0, cells::kMostBytes), 128);
    EXPECT_LE(w.Model().Table().At(0, cells::kFewestBytesEver), 64);
    EXPECT_GE(w.Model().Table().At(0, cells::kMostBytesEver), 128);
    EXPECT_EQ(w.Model().Table().At(0, cells::kLongestTickGap),
              3);  // ticks come 2 or 3 clock ticks apart
    EXPECT_GE(w.Model().Table().At(0, cells::kLongestTickGapEver), 3);
}

}  // namespace
}  // namespace vig
