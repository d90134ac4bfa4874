// Calendar dates of day counts and back, proleptic Gregorian (after H. Hinnant's algorithms), on
// the standard library alone: the clocks count seconds with it, the time text of the data files
// is built with it, and vigsystem4-plot reads it back with it.
#pragma once

#include <cstdint>

namespace vig::civil {

struct Date {
    std::int64_t year;
    int month;  // 1..12
    int day;    // 1..31
};

// The date of a day count from 1 January 1970.
constexpr Date FromDays(std::int64_t z) {
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const std::int64_t doe = z - era * 146097;
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const std::int64_t mp = (5 * doy + 2) / 153;
    const int day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    const int month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    return {yoe + era * 400 + (month <= 2 ? 1 : 0), month, day};
}

// The day count from 1 January 1970 of a date.
constexpr std::int64_t ToDays(std::int64_t y, int m, int d) {
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const std::int64_t yoe = y - era * 400;
    const std::int64_t doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

// Days between 1 January 1970 and 1 January 2000, the program's epoch.
inline constexpr std::int64_t kDays1970To2000 = 10957;

// The program's count of seconds since 1 January 2000 00:00:00 of a date and time of day; the
// clocks give it, and the time text of the data files turns it back into the date and time.
constexpr std::int64_t SecondsSince2000(std::int64_t year, int month, int day, int hour, int minute,
                                        int second) {
    return (ToDays(year, month, day) - kDays1970To2000) * 86400 + hour * 3600 + minute * 60 +
           second;
}

}  // namespace vig::civil
