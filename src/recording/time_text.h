// The short date-and-time text of the data files and the log.
#pragma once

#include <string>

namespace vig {

// "5 Mar 10,07:04:09," (day, month, two-digit year, comma, time, comma) for `seconds` of local
// wall-clock time counted from 2000.
std::string Seconds2String(int seconds);

}  // namespace vig
