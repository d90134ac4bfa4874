// What the log says of the time base of the stamps: at every start, when the operator changes it,
// and when daylight saving begins or ends, so that a reader of the files knows which hour a stamp
// names.
#pragma once

#include <cstdint>
#include <string>

namespace vig {

// "UTC+0", "UTC+1", "UTC-5", "UTC+5:30" for an offset east of UTC in seconds.
std::string UtcOffsetText(std::int64_t seconds_east);

// The entry that names the stamps in use:
//   "Time stamps: standard time, UTC+0"
//   "Time stamps: local time, Europe/London, daylight saving"
//   "Time stamps: local time, Europe/London, UTC+0"  (local time outside daylight saving)
// `saving` is how far local time stands ahead of standard time now (0 outside daylight saving).
std::string TimeStampsEntry(bool standard, const std::string& zone, std::int64_t standard_offset,
                            std::int64_t saving);

// "Summer time began after reading 14" / "Summer time ended after reading 14"; before the first
// reading of the run "... before reading 1".
std::string SummerTimeEntry(bool began, int last_reading);

}  // namespace vig
