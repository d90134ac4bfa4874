// The data-file lines of one monitor's reading, made from its frozen values alone: what is
// written depends on nothing else, so a reader of this function knows every byte of a line.
#pragma once

#include <string>
#include <string_view>

#include "core/monitor_values.h"
#include "core/sizes.h"

namespace vig {

// One monitor's reading: its stamp, its frozen status and its frozen values.
struct MonitorReading {
    int index = 0;          // the reading's number
    std::string_view date;  // the reading's date and time, as the files have them
    std::string_view time;
    int status = 0;  // of the reading: 1 answered every pass, 51, 50 ...
    int monitor = 0;
    const MonitorValues& values;  // as frozen at the reading
};

// Appends the lines of the kinds ticked in `kinds` (the Preferences screen's six boxes: counts per
// monitor, counts per tube, moves per monitor, moves per tube, positions, dwell), in that order.
void AppendReadingLines(const MonitorReading& reading, const Array1<bool, 6>& kinds,
                        std::string& out);

}  // namespace vig
