#include "platform/qt/qt_clock.h"

#include <ctime>

namespace vig::qt {

QtClock::QtClock() : start_(std::chrono::steady_clock::now()) {}

std::int32_t QtClock::TicksAfter(std::int64_t ms) {
    // The cycle subtracts tick values and adds small offsets to them in 32-bit arithmetic, so the
    // count folds back to 60 every 2^30 ticks (about 207 days of running) instead of ever coming
    // near the 32-bit limit. At the fold one interval reads as negative: a held stepper stops
    // repeating until released and a pending quit confirmation lapses, nothing worse.
    constexpr std::int64_t kPeriod = std::int64_t{1} << 30;
    return static_cast<std::int32_t>(60 + (ms * 60 / 1000) % kPeriod);
}

std::int32_t QtClock::Ticks() {
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                        std::chrono::steady_clock::now() - start_)
                        .count();
    return TicksAfter(ms);
}

std::int64_t QtClock::CivilSecondsSince2000(std::int64_t year, int month, int day, int hour,
                                            int minute, int second) {
    // Days from 1 January 1970 of a proleptic Gregorian date (H. Hinnant's days_from_civil).
    const std::int64_t y = year - (month <= 2 ? 1 : 0);
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const std::int64_t yoe = y - era * 400;
    const std::int64_t doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    const std::int64_t days = era * 146097 + doe - 719468;
    // 10957 days lie between 1 January 1970 and 1 January 2000.
    return (days - 10957) * 86400 + hour * 3600 + minute * 60 + second;
}

std::int64_t QtClock::LocalSecondsSince2000() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    if (!localtime_r(&now, &local)) return 0;
    return CivilSecondsSince2000(local.tm_year + 1900LL, local.tm_mon + 1, local.tm_mday,
                                 local.tm_hour, local.tm_min, local.tm_sec);
}

}  // namespace vig::qt
