// The clocks alone, on the fake clock: what a tick reads, and what the wall clock did.
#include "core/clocks.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "support/fake_platform.h"

namespace vig {
namespace {

// Ticks of 40 ms; the per-second work runs as the model runs it.
struct Ticking {
    fake::FakeClock clock;
    Clocks clocks;
    std::vector<Clocks::WallNews> news;  // every tick's news that said something
    long long seconds_handed = 0;

    void Tick(std::int64_t ms = 40) {
        clock.Advance(ms);
        const Clocks::WallNews n = clocks.Read(clock, false);
        if (n.before_2000 || n.step || n.saving) news.push_back(n);
        if (clocks.NewSecond()) seconds_handed += clocks.ElapsedSeconds();
    }
    void Run(int ticks) {
        for (int i = 0; i < ticks; ++i) Tick();
    }
};

TEST(Clocks, StepsAreSaidOnceWithTheirSizeAndALateTickIsNoStep) {
    struct Case {
        const char* what;
        std::int64_t wall_step;  // seconds the wall clock is set by
        std::int64_t held_ms;    // a tick held up this long
        bool said;
        std::int64_t step;
    };
    for (const Case& c :
         {Case{"set forward an hour", 3600, 40, true, 3600},
          Case{"set back a day", -86400, 40, true, -86400}, Case{"set forward 5 s", 5, 40, true, 5},
          Case{"a tick held up 1.9 s", 0, 1900, false, 0},
          Case{"a tick held up 10 s", 0, 10000, false, 0}}) {
        Ticking t;
        t.clock.seconds = 10 * 86400;
        t.Run(100);
        t.clock.seconds += c.wall_step;
        t.Tick(c.held_ms);
        t.Run(100);
        ASSERT_EQ(t.news.size(), c.said ? 1u : 0u) << c.what;
        if (c.said) {
            EXPECT_EQ(*t.news[0].step, c.step) << c.what;
        }
    }
}

TEST(Clocks, DaylightSavingIsAStepOfExactlyItsChangeAndSaidAsSuch) {
    Ticking t;
    t.clock.seconds = 10 * 86400;
    t.Run(60);
    // Summer time begins: local time jumps an hour ahead of standard time, as a tick held up.
    t.clock.dst = 3600;
    t.clock.seconds += 3600;
    t.Tick(1100);
    t.Run(60);
    ASSERT_EQ(t.news.size(), 1u);
    EXPECT_EQ(*t.news[0].step, 3600);
    ASSERT_TRUE(t.news[0].saving);
    EXPECT_TRUE(*t.news[0].saving);
    // And ends.
    t.clock.dst = 0;
    t.clock.seconds -= 3600;
    t.Run(60);
    ASSERT_EQ(t.news.size(), 2u);
    EXPECT_EQ(*t.news[1].step, -3600);
    EXPECT_FALSE(*t.news[1].saving);
}

TEST(Clocks, SecondsHandedOutFollowTheElapsedClockAndTheLongestGapIsKept) {
    Ticking t;
    t.clock.seconds = -5;  // a clock before 2000: said once
    const std::int64_t start_ms = t.clock.elapsed_ms;
    for (int i = 0; i < 3000; ++i) t.Tick(i % 7 == 0 ? 130 : 35);
    // Whatever the ticks, the whole seconds handed out stay within a second of real time.
    const std::int64_t real_ms = t.clock.elapsed_ms - start_ms;
    EXPECT_LE(std::llabs(t.seconds_handed * 1000 - real_ms), 1000) << real_ms;
    ASSERT_FALSE(t.news.empty());
    EXPECT_TRUE(t.news[0].before_2000);
    int said_before_2000 = 0;
    for (const auto& n : t.news) said_before_2000 += n.before_2000;
    EXPECT_EQ(said_before_2000, 1);
    // 130 ms is 7.8 ticks of the 60-a-second clock: the longest gap, then none until more ticks.
    EXPECT_EQ(t.clocks.TakeLongestGap(), 130 * 60 / 1000 + 1);
    EXPECT_EQ(t.clocks.TakeLongestGap(), 0);
}

}  // namespace
}  // namespace vig
