// The machine's clocks as the program reads them: civil seconds from 2000, the tick count over
// months of running, the elapsed clock, and standard time in zones with daylight saving.
#include "qt/qt_clock.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <string>

namespace vig {
namespace {

TEST(QtClock, CivilSecondsAndTicks) {
    struct Case {
        int year, month, day, hour, minute, second;
        std::int64_t expected;
    };
    const Case cases[] = {
        {2000, 1, 1, 0, 0, 0, 0},
        {2000, 3, 1, 0, 0, 0, 60 * 86400},  // 2000 is a leap year
        {2010, 3, 5, 7, 4, 9, 3716 * 86400LL + 7 * 3600 + 4 * 60 + 9},
        {1999, 12, 31, 23, 59, 59, -1},
        {2100, 3, 1, 0, 0, 0, 36584LL * 86400},  // 2100 is not
    };
    for (const Case& c : cases) {
        EXPECT_EQ(
            qt::QtClock::CivilSecondsSince2000(c.year, c.month, c.day, c.hour, c.minute, c.second),
            c.expected)
            << c.year << "-" << c.month << "-" << c.day;
    }
    qt::QtClock clock;
    const std::int32_t first = clock.Ticks();
    EXPECT_GT(first, 0);
    usleep(120 * 1000);
    const std::int32_t later = clock.Ticks();
    EXPECT_GE(later - first, 6);  // at least 100 ms at 60 a second
    // Months and years of running: the count stays positive and far from the 32-bit limit.
    constexpr std::int64_t kDayMs = 86400LL * 1000;
    EXPECT_EQ(qt::QtClock::TicksAfter(0), 60);
    EXPECT_EQ(qt::QtClock::TicksAfter(kDayMs), 60 + 86400 * 60);
    for (std::int64_t days : {100, 206, 207, 208, 414, 415, 1000, 3650}) {
        const std::int32_t t = qt::QtClock::TicksAfter(days * kDayMs);
        EXPECT_GE(t, 60) << days;
        EXPECT_LT(t, (1 << 30) + 60) << days;
    }
    // Local wall-clock time read as if it were UTC gives the same count from 2000.
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    const std::int64_t expected = static_cast<std::int64_t>(timegm(&local)) - 946684800;
    EXPECT_LE(std::llabs(clock.LocalSecondsSince2000() - expected), 2);
}

// Runs the body with TZ set to a zone, then puts the old zone back.
class InZone {
  public:
    explicit InZone(const char* zone) {
        if (const char* old = std::getenv("TZ")) old_ = old;
        setenv("TZ", zone, 1);
        tzset();
    }
    ~InZone() {
        if (old_.empty()) {
            unsetenv("TZ");
        } else {
            setenv("TZ", old_.c_str(), 1);
        }
        tzset();
    }

  private:
    std::string old_;
};

TEST(QtClock, StandardOffsetIgnoresDaylightSaving) {
    struct Case {
        const char* zone;
        long standard;  // seconds east of UTC
    };
    const Case cases[] = {
        {"Europe/London", 0},
        {"Europe/Berlin", 3600},
        {"America/New_York", -5 * 3600},
        {"Australia/Sydney", 10 * 3600},  // saves in the other half of the year
        {"Asia/Tokyo", 9 * 3600},         // never saves
    };
    std::tm winter{}, summer{};
    winter.tm_year = 2026 - 1900, winter.tm_mon = 0, winter.tm_mday = 15, winter.tm_hour = 12;
    summer = winter;
    summer.tm_mon = 6;
    const std::time_t january = timegm(&winter), july = timegm(&summer);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.zone);
        InZone zone(c.zone);
        EXPECT_EQ(qt::QtClock::StandardOffsetAt(january), c.standard);
        EXPECT_EQ(qt::QtClock::StandardOffsetAt(july), c.standard);
        // Now, in whatever season: standard time lies behind local time by the saving, if any.
        qt::QtClock clock;
        // What the log names the stamps by.
        EXPECT_EQ(clock.ZoneName(), c.zone);
        EXPECT_EQ(clock.StandardOffsetSeconds(), c.standard);
        const std::int64_t saving =
            clock.LocalSecondsSince2000() - clock.StandardSecondsSince2000();
        // (The two reads may straddle a second.)
        EXPECT_TRUE(std::llabs(saving) <= 1 || std::llabs(saving - 3600) <= 1) << saving;
    }
}

TEST(QtClock, ElapsedClockRunsWithTheTicks) {
    qt::QtClock clock;
    const std::int64_t ms = clock.ElapsedMilliseconds();
    const std::int32_t ticks = clock.Ticks();
    usleep(200 * 1000);
    const std::int64_t later_ms = clock.ElapsedMilliseconds();
    EXPECT_GE(later_ms - ms, 200);
    EXPECT_LT(later_ms - ms, 5000);
    EXPECT_NEAR(clock.Ticks() - ticks, (later_ms - ms) * 60 / 1000, 2);
}

}  // namespace
}  // namespace vig
