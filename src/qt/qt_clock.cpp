#include "qt/qt_clock.h"

#include <time.h>

#include <QByteArray>
#include <QTimeZone>
#include <initializer_list>

#include "recording/civil_date.h"

namespace vig::qt {

namespace {

std::int64_t BootMilliseconds() {
    // CLOCK_BOOTTIME goes on counting while the machine is suspended, so intervals slept through
    // are seen as the time they really were; CLOCK_MONOTONIC would hide them.
    timespec ts{};
    if (clock_gettime(CLOCK_BOOTTIME, &ts) != 0) clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<std::int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

std::int64_t SecondsSince2000Of(const std::tm& t) {
    return QtClock::CivilSecondsSince2000(t.tm_year + 1900LL, t.tm_mon + 1, t.tm_mday, t.tm_hour,
                                          t.tm_min, t.tm_sec);
}

}  // namespace

QtClock::QtClock() : start_ms_(BootMilliseconds()) {}

std::int32_t QtClock::TicksAfter(std::int64_t ms) {
    // The cycle subtracts tick values and adds small offsets to them in 32-bit arithmetic, so the
    // count folds back to 60 every 2^30 ticks (about 207 days of running) instead of ever coming
    // near the 32-bit limit. At the fold one interval reads as negative: a held stepper stops
    // repeating until released and a pending quit confirmation lapses, nothing worse.
    constexpr std::int64_t kPeriod = std::int64_t{1} << 30;
    return static_cast<std::int32_t>(60 + (ms * 60 / 1000) % kPeriod);
}

std::int32_t QtClock::Ticks() {
    return TicksAfter(ElapsedMilliseconds());
}

std::int64_t QtClock::ElapsedMilliseconds() {
    return BootMilliseconds() - start_ms_;
}

std::int64_t QtClock::CivilSecondsSince2000(std::int64_t year, int month, int day, int hour,
                                            int minute, int second) {
    return civil::SecondsSince2000(year, month, day, hour, minute, second);
}

std::int64_t QtClock::LocalSecondsSince2000() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    if (!localtime_r(&now, &local)) return 0;
    return SecondsSince2000Of(local);
}

long QtClock::StandardOffsetAt(std::time_t when) {
    std::tm local{};
    if (!localtime_r(&when, &local)) return 0;
    if (local.tm_isdst <= 0) return local.tm_gmtoff;
    // In daylight saving now: the standard offset is the one in force a few months away, on
    // either side (southern zones save in the other half of the year).
    constexpr std::time_t kMonth = 30L * 86400;
    for (const std::time_t away : {3 * kMonth, -3 * kMonth, 6 * kMonth, -6 * kMonth}) {
        const std::time_t then = when + away;
        std::tm other{};
        if (localtime_r(&then, &other) && other.tm_isdst == 0) {
            return other.tm_gmtoff;
        }
    }
    // A zone that never leaves daylight saving: saving is one hour almost everywhere.
    return local.tm_gmtoff - 3600;
}

std::int64_t QtClock::StandardSecondsSince2000() {
    const std::time_t now = std::time(nullptr);
    const std::time_t standard = now + StandardOffsetAt(now);
    std::tm t{};
    if (!gmtime_r(&standard, &t)) return 0;
    return SecondsSince2000Of(t);
}

std::string QtClock::ZoneName() {
    // TZ, /etc/timezone or the link /etc/localtime, as Qt reads them; "UTC" for a machine that
    // sets none of them.
    const QByteArray id = QTimeZone::systemTimeZoneId();
    return id.toStdString();
}

std::int64_t QtClock::StandardOffsetSeconds() {
    return StandardOffsetAt(std::time(nullptr));
}

}  // namespace vig::qt
