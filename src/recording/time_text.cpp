// The short date-and-time text: "5 Mar 10,07:04:09," (day, month, two-digit year, comma, time,
// comma). Pure integer calendar maths on local wall-clock seconds, so any count can be tested.
#include "recording/time_text.h"

#include <cstdint>
#include <cstdio>
#include <string>

#include "recording/civil_date.h"

namespace vig {

namespace {

std::string TwoDigits(std::int64_t value) {
    char buf[32];
    if (value < 0) {
        std::snprintf(buf, sizeof buf, "-%02lld", static_cast<long long>(-value));
    } else {
        std::snprintf(buf, sizeof buf, "%02lld", static_cast<long long>(value));
    }
    return buf;
}

}  // namespace

std::string Seconds2String(int seconds) {
    static constexpr const char* kMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const std::int64_t total = static_cast<std::int64_t>(seconds);
    std::int64_t days = total / 86400;
    std::int64_t rest = total % 86400;
    if (rest < 0) {
        rest += 86400;
        days -= 1;
    }
    const civil::Date date = civil::FromDays(days + civil::kDays1970To2000);
    const int hour = static_cast<int>(rest / 3600);
    const int minute = static_cast<int>(rest / 60 % 60);
    const int second = static_cast<int>(rest % 60);
    return std::to_string(date.day) + " " + kMonths[date.month - 1] + " " +
           TwoDigits(date.year - 2000) + "," + TwoDigits(hour) + ":" + TwoDigits(minute) + ":" +
           TwoDigits(second) + ",";
}

}  // namespace vig
