#include "recording/time_text.h"

#include <gtest/gtest.h>

#include "recording/civil_date.h"
#include "support/fake_platform.h"

namespace vig {
namespace {

TEST(Seconds2String, KnownInstants) {
    struct Case {
        std::int64_t seconds;
        const char* text;
    };
    const Case cases[] = {
        {0, "1 Jan 00,00:00:00,"},
        {86399, "1 Jan 00,23:59:59,"},
        {86400, "2 Jan 00,00:00:00,"},
        {fake::At(2000, 2, 29, 12, 0, 0), "29 Feb 00,12:00:00,"},
        {fake::At(2000, 3, 1, 0, 0, 0), "1 Mar 00,00:00:00,"},
        {fake::At(2010, 3, 5, 7, 4, 9), "5 Mar 10,07:04:09,"},
        {fake::At(2010, 1, 1, 9, 5, 3), "1 Jan 10,09:05:03,"},
        {fake::At(2026, 12, 31, 23, 59, 59), "31 Dec 26,23:59:59,"},
        {2147483647, "19 Jan 68,03:14:07,"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Seconds2String(static_cast<int>(c.seconds)), c.text) << c.seconds;
    }
}

TEST(Seconds2String, FixedPointsOfTheCalendar) {
    // Independent of the helper above: 5 March 2010 07:04:09 is 321087849 s after 2000.
    EXPECT_EQ(fake::At(2010, 3, 5, 7, 4, 9), 321087849);
    EXPECT_EQ(Seconds2String(321087849), "5 Mar 10,07:04:09,");
    // One second before 2000 belongs to 1999.
    EXPECT_EQ(Seconds2String(-1), "31 Dec -01,23:59:59,");
}

// The clocks' count of seconds and the time text are exact inverses on every day the program can
// stamp (a count of seconds in an int: 1 January 2000 to 19 January 2068). The days are walked
// with month lengths and the leap-year rule written out here, not with the calendar code itself.
TEST(Seconds2String, EveryDayRoundTripsThroughTheClockCount) {
    static constexpr const char* kMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    auto days_in = [](int year, int month) {
        static constexpr int kLengths[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
        const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
        return kLengths[month - 1] + (month == 2 && leap ? 1 : 0);
    };
    auto two = [](int n) { return std::string(n < 10 ? "0" : "") + std::to_string(n); };
    std::int64_t previous = -86400;
    int days = 0, mismatches = 0;
    for (int year = 2000; year <= 2068; ++year) {
        for (int month = 1; month <= 12; ++month) {
            for (int day = 1; day <= days_in(year, month); ++day) {
                if (year == 2068 && (month > 1 || day > 18)) break;
                // A time of day that moves through the hours, minutes and seconds.
                const int hour = days % 24, minute = days % 60, second = (days * 7) % 60;
                const std::int64_t count =
                    civil::SecondsSince2000(year, month, day, hour, minute, second);
                const std::int64_t midnight = count - (hour * 3600 + minute * 60 + second);
                const std::string want = std::to_string(day) + " " + kMonths[month - 1] + " " +
                                         two(year % 100) + "," + two(hour) + ":" + two(minute) +
                                         ":" + two(second) + ",";
                if (midnight != previous + 86400 ||
                    Seconds2String(static_cast<int>(count)) != want) {
                    if (++mismatches <= 5) {
                        ADD_FAILURE() << want << " from " << count << " gave "
                                      << Seconds2String(static_cast<int>(count))
                                      << " (the day before began " << previous << ")";
                    }
                }
                previous = midnight;
                ++days;
            }
        }
    }
    EXPECT_EQ(days, 24855);  // 1 January 2000 to 18 January 2068, every day once
    EXPECT_EQ(mismatches, 0);
}

}  // namespace
}  // namespace vig
