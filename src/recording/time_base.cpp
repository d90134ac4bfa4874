/*
 * Builds the log's time base wording from its arguments alone, keeping nothing between calls;
 * TimeStampsEntry gets its offset text from UtcOffsetText.
 */
#include "recording/time_base.h"

namespace vig {

std::string UtcOffsetText(std::int64_t seconds_east) {
    const char sign = seconds_east < 0 ? '-' : '+';
    // The sign is already taken, so dividing the magnitude keeps hours and minutes non-negative:
    // -19800 gives 330 minutes, then "UTC-5:30".
    const std::int64_t minutes = (seconds_east < 0 ? -seconds_east : seconds_east) / 60;
    std::string text = "UTC" + std::string(1, sign) + std::to_string(minutes / 60);
    if (minutes % 60 != 0) {
        const std::int64_t m = minutes % 60;
        text += (m < 10 ? ":0" : ":") + std::to_string(m);
    }
    return text;
}

std::string TimeStampsEntry(bool standard, const std::string& zone, std::int64_t standard_offset,
                            std::int64_t saving) {
    if (standard) return "Time stamps: standard time, " + UtcOffsetText(standard_offset);
    std::string text = "Time stamps: local time, ";
    if (!zone.empty()) text += zone + ", ";
    // Any non-zero saving, negative included, replaces the offset in the text.
    return text + (saving != 0 ? std::string("daylight saving") : UtcOffsetText(standard_offset));
}

std::string SummerTimeEntry(bool began, int last_reading) {
    const std::string what = began ? "Summer time began " : "Summer time ended ";
    // Zero or less counts as no reading yet.
    if (last_reading <= 0) return what + "before reading 1";
    return what + "after reading " + std::to_string(last_reading);
}

}  // namespace vig
