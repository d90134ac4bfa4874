// The schedule alone: seconds in, readings due and countdowns out.
#include "core/reading_schedule.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace vig {
namespace {

// What the schedule says second after second, a reading taken whenever one falls due.
struct Said {
    int second;
    bool due;
    std::optional<int> countdown;
};

std::vector<Said> RunSeconds(ReadingSchedule& s, int from, int to, int interval) {
    std::vector<Said> said;
    for (int second = from; second <= to; ++second) {
        const ReadingSchedule::Step step = s.AtSecond(second, interval, false);
        said.push_back({second, step.due, step.countdown});
        if (step.due) s.Take(interval);
    }
    return said;
}

TEST(ReadingSchedule, TheFirstSecondLaysTheGridAndEachBoundaryIsDueOnce) {
    ReadingSchedule s;
    s.Start();
    // A 10 s grid from 2000: the run starts at 23, mid-interval, which is not a reading of its own.
    const auto said = RunSeconds(s, 23, 41, 10);
    for (const Said& x : said) {
        const bool boundary = x.second % 10 == 0;
        EXPECT_EQ(x.due, boundary) << x.second;
        if (!boundary) {
            ASSERT_TRUE(x.countdown) << x.second;
            EXPECT_EQ(*x.countdown, 10 - x.second % 10) << x.second;
        }
    }
}

TEST(ReadingSchedule, GridsBeforeTwoThousandAndIntervalChanges) {
    EXPECT_EQ(IntervalStart(-1, 60), -60);
    EXPECT_EQ(IntervalStart(-60, 60), -60);
    EXPECT_EQ(IntervalStart(59, 60), 0);
    ReadingSchedule s;
    s.Start();
    RunSeconds(s, 100, 125, 60);  // laid at 100 in the interval from 60; a reading at 120
    EXPECT_EQ(s.IntervalUnderWay(), 120);
    // A shorter interval takes effect at the next boundary of its own grid after the change
    // (130): the interval under way is not closed at once as if readings had been skipped.
    const auto said = RunSeconds(s, 126, 131, 5);
    for (const Said& x : said) EXPECT_EQ(x.due, x.second == 130) << x.second;
}

TEST(ReadingSchedule, AReadingWaitsMovesWithTheClockAndSkipsAreSeen) {
    ReadingSchedule s;
    s.Start();
    s.AtSecond(5, 10, false);
    ASSERT_TRUE(s.AtSecond(10, 10, false).due);
    // The pass under way holds it; the same second stamped does not make it due twice.
    EXPECT_TRUE(s.Due());
    EXPECT_FALSE(s.AtSecond(11, 10, false).countdown) << "no countdown while a reading waits";
    // The clock is set forward 3600 s while it waits: its stamp and interval move with the clock.
    s.ClockStepped(3611, 3600, 10);
    ReadingSchedule::Taken t = s.Take(10);
    EXPECT_EQ(t.second, 3610);
    EXPECT_EQ(t.start, 3610);
    EXPECT_FALSE(t.skipped) << "a clock set forward skips nothing";
    // Two whole intervals with no reading (the program held up): the next one says so.
    ASSERT_TRUE(s.AtSecond(3640, 10, false).due);
    t = s.Take(10);
    EXPECT_TRUE(t.skipped);
    // A second that already carries a reading's stamp is not due again.
    EXPECT_FALSE(s.AtSecond(3650, 10, true).due);
    // A stop between boundaries: due now, stamped with the stop's second.
    s.DueNow(3653, 10);
    t = s.Take(10);
    EXPECT_EQ(t.second, 3653);
    EXPECT_EQ(t.start, 3650);
    EXPECT_FALSE(s.FallsDue(3659, 10));
    EXPECT_TRUE(s.FallsDue(3660, 10));
}

}  // namespace
}  // namespace vig
