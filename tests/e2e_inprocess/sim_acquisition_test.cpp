// The program core and the simulated unit together, on simulated time: hours of acquisition in
// seconds. What the unit sent must be exactly what the program holds, live or in its readings.
#include <gtest/gtest.h>

#include <vector>

#include "support/sim_serial.h"

namespace vig::simtest {
namespace {

constexpr std::int64_t kTicksPerSecond = 25;

// Counts as the program holds them: the frozen copy of every reading seen, plus the live sums.
// Without readings the live sums hold everything.
class Recorded {
  public:
    explicit Recorded(const MainWindow& w)
        : w_(w), last_reading_(w.Model().LatestReading().index) {}

    // Call after every tick: a reading freezes and clears the live sums within one tick.
    void Observe() {
        if (w_.Model().LatestReading().index == last_reading_) return;
        last_reading_ = w_.Model().LatestReading().index;
        ++readings_;
        for (int m = w_.Model().CurrentSettings().MonitorMin;
             m <= w_.Model().CurrentSettings().MonitorMax; ++m) {
            for (int t = 1; t <= 16; ++t) {
                for (int b = 1; b <= 17; ++b)
                    frozen_[Index(m, t, b)] += w_.Model().Values().Frozen(m).counts[t][b];
            }
        }
    }
    std::uint64_t Counts(int m, int t, int b) const {
        return frozen_[Index(m, t, b)] +
               static_cast<std::uint64_t>(w_.Model().Values().Live(m).counts[t][b]);
    }
    int readings() const { return readings_; }

  private:
    static std::size_t Index(int m, int t, int b) { return (m * 17 + t) * 18 + b; }
    const MainWindow& w_;
    int last_reading_;
    int readings_ = 0;
    std::vector<std::uint64_t> frozen_ = std::vector<std::uint64_t>(255 * 17 * 18);
};

sim::Options EightMonitors(std::uint64_t seed) {
    sim::Options o;
    o.SetAnswering(1, 8);
    o.seed = seed;
    o.start_time_of_day = 7 * 3600 + 4 * 60 + 9;  // the rig's clock: 07:04:09, the busy morning
    return o;
}

// Runs until the animals have kept still long enough for every count to have been sent and
// decoded: a pass of 8 monitors takes about 0.1 s.
void SettleAndFlush(SimRig& rig, Recorded& rec) {
    rig.unit.SetStill(true);
    for (int i = 0; i < 2 * kTicksPerSecond; ++i) {
        rig.Tick();
        rec.Observe();
    }
}

void ExpectEverySentCountRecorded(const SimRig& rig, const Recorded& rec, int first, int last) {
    std::uint64_t total = 0;
    for (int m = first; m <= last; ++m) {
        for (int t = 1; t <= 16; ++t) {
            EXPECT_EQ(rig.unit.Pending(m, t), 0u);
            for (int b = 1; b <= 17; ++b) {
                ASSERT_EQ(rec.Counts(m, t, b), rig.unit.Sent(m, t, b))
                    << "monitor " << m << " tube " << t << " beam " << b;
            }
            total += rig.unit.Sent(m, t, 0);
        }
    }
    EXPECT_GT(total, 10000u) << "a busy morning gives many counts";
}

TEST(SimAcquisition, AnHourOfEightMonitorsLosesAndInventsNothing) {
    SimRig rig(EightMonitors(3));
    rig.Open(1, 8, 300);
    MainWindow& w = *rig.w;
    Recorded rec(w);
    int not_fine = 0;
    for (std::int64_t i = 0; i < 3600 * kTicksPerSecond; ++i) {
        const int reading = w.Model().LatestReading().index;
        rig.Tick();
        rec.Observe();
        // From the first closed pass on, every monitor answers in every pass, so every reading
        // keeps its counts.
        if (i > kTicksPerSecond) {
            for (int m = 1; m <= 8; ++m) not_fine += w.Model().Passes().Of(m).status != 1;
        }
        if (w.Model().LatestReading().index != reading) {
            for (int m = 1; m <= 8; ++m) ASSERT_EQ(w.Model().Passes().Of(m).frozen_status, 1) << m;
        }
    }
    SettleAndFlush(rig, rec);
    EXPECT_EQ(not_fine, 0);
    EXPECT_EQ(w.Model().Table().At(0, cells::kUnitSilences), 0) << "the unit never fell silent";
    for (int m = 1; m <= 8; ++m) EXPECT_EQ(w.Model().Table().At(m, cells::kPassesMissed), 0) << m;

    ExpectEverySentCountRecorded(rig, rec, 1, 8);
    EXPECT_GE(rec.readings(), 11) << "a reading every 5 minutes";

    // A clean line: no junk, no broken frames, no gap in the numbers.
    EXPECT_EQ(w.Model().Table().At(0, cells::kNoFrameStart), 0);
    EXPECT_EQ(w.Model().Table().At(0, cells::kNextStartNotAFrameOn), 0);
    EXPECT_EQ(w.Model().Table().At(0, cells::kChecksumWrong), 0);
    EXPECT_EQ(w.Model().Table().At(0, cells::kSequenceBroken), 0);
    EXPECT_EQ(rig.serial.opens, 1);
    // The line ran at its pace: never more than a 40 ms share of 23040 bytes a second per read.
    EXPECT_LE(w.Model().Table().At(0, cells::kMostBytesEver), 922);
    // The program shows where each animal is.
    std::int64_t moves = 0;
    for (int m = 1; m <= 8; ++m) {
        for (int t = 1; t <= 16; ++t) {
            EXPECT_EQ(w.Model().Values().Live(m).position[t], rig.unit.AnimalPosition(m, t))
                << m << "/" << t;
            moves +=
                w.Model().Values().Live(m).moves[t][0] + w.Model().Values().Frozen(m).moves[t][0];
        }
    }
    EXPECT_GT(moves, 0);
}

// Frames lost on the line take their counts with them and leave a gap in the numbers; what
// arrives is still all there, and one missing frame of four does not make a monitor absent.
TEST(SimAcquisition, DroppedFramesAreCountedAsGapsAndLoseNothingElse) {
    sim::Options o = EightMonitors(5);
    o.drop_rate = 0.01;
    SimRig rig(o);
    rig.Open(1, 8, 120);
    Recorded rec(*rig.w);
    for (std::int64_t i = 0; i < 600 * kTicksPerSecond; ++i) {
        rig.Tick();
        rec.Observe();
    }
    SettleAndFlush(rig, rec);
    const MainWindow& w = *rig.w;
    ASSERT_GT(rig.unit.stats().dropped_frames, 100u);
    EXPECT_EQ(static_cast<std::uint64_t>(w.Model().Table().At(0, cells::kSequenceBroken)),
              rig.unit.stats().sequence_gaps);
    ExpectEverySentCountRecorded(rig, rec, 1, 8);
    for (int m = 1; m <= 8; ++m) EXPECT_EQ(w.Model().Passes().Of(m).status, 1) << m;
}

TEST(SimAcquisition, MonitorThatMissesPassesGoes51AndCountsItsMisses) {
    sim::Options o = EightMonitors(9);
    o.flaky[3] = 0.3;
    SimRig rig(o);
    rig.Open(1, 8, 60);
    MainWindow& w = *rig.w;
    int seen_51 = 0;
    for (std::int64_t i = 0; i < 180 * kTicksPerSecond; ++i) {
        rig.Tick();
        seen_51 += w.Model().Passes().Of(3).status == 51;
        if (i > kTicksPerSecond) {
            for (int m = 1; m <= 8; ++m) {
                if (m != 3) {
                    ASSERT_EQ(w.Model().Passes().Of(m).status, 1) << m;
                }
            }
        }
    }
    EXPECT_GT(seen_51, 0);
    const int misses = w.Model().Table().At(3, cells::kPassesMissed);
    const auto missed = static_cast<int>(rig.unit.stats().missed_passes[3]);
    EXPECT_GT(misses, 100);
    // The pass under way when the run stopped may not have closed yet.
    EXPECT_TRUE(misses == missed || misses == missed - 1) << misses << " of " << missed;
    EXPECT_EQ(w.Model().Passes().Of(3).frozen_status, 51)
        << "the last reading knows it missed passes";
    EXPECT_EQ(w.Model().Passes().Of(2).frozen_status, 1);
    for (int m = 1; m <= 8; ++m) {
        if (m != 3) {
            EXPECT_EQ(w.Model().Table().At(m, cells::kPassesMissed), 0) << m;
        }
    }
}

// The plug comes out: the program notices the silence, searches again about every 10 s while
// the port cannot be opened, and takes up the link by itself once the plug is back.
TEST(SimAcquisition, PulledPlugIsFoundAgainWithoutHelp) {
    SimRig rig(EightMonitors(4));
    rig.Open(1, 8);
    MainWindow& w = *rig.w;
    rig.Ticks(10 * kTicksPerSecond);
    ASSERT_TRUE(w.Model().Ports().Open());
    ASSERT_EQ(w.Model().Passes().Of(1).status, 1);
    const int searches = w.Model().Table().At(0, cells::kPortSearches);

    rig.unit.ForcePlug(false);
    rig.Ticks(25 * kTicksPerSecond);
    EXPECT_EQ(w.Model().Passes().Of(1).status, 50) << "no pass closes without the unit";
    EXPECT_GE(w.Model().Table().At(0, cells::kPortSearches), searches + 2)
        << "searched at about 10 and 20 s";
    EXPECT_FALSE(w.Model().Ports().Open());
    EXPECT_GE(rig.serial.failed_opens, 2);

    rig.unit.ForcePlug(true);
    rig.Ticks(15 * kTicksPerSecond);
    EXPECT_TRUE(w.Model().Ports().Open());
    EXPECT_EQ(rig.serial.opens, 2);
    for (int m = 1; m <= 8; ++m) EXPECT_EQ(w.Model().Passes().Of(m).status, 1) << m;
    EXPECT_EQ(w.Model().Messages().Next(), "");
}

}  // namespace
}  // namespace vig::simtest
