// The layout of a line of the monitor data files on the standard library alone: the
// program writes its lines by it (data_files.cpp) and vigsystem4-plot reads them by it.
//
// A line has 42 fields separated by one tab and ends with CR LF. Fields are numbered from 1, as
// the README numbers them.
#pragma once

#include <string_view>

namespace vig::line {

inline constexpr int kFields = 42;
inline constexpr char kSeparator = '\t';
inline constexpr std::string_view kEnd = "\r\n";

// Fields 1 to 10, the same on every kind of line.
inline constexpr int kReadingIndex = 1;  // number of the reading since the program started
inline constexpr int kDate = 2;          // "5 Mar 10"
inline constexpr int kTime = 3;          // "07:04:09"
inline constexpr int kStatus = 4;        // monitor status over the interval
inline constexpr int kMonitor = 6;       // monitor address
inline constexpr int kTube = 7;          // 0 on a monitor line, the tube 1..16 on a tube line
inline constexpr int kKind = 8;          // kind code, below
// Fields 5, 9 and 10 are 0.

// The first field of the values: on a per-monitor line, fields 11..26 hold tubes 1..16 and
// fields 27..42 are 0.
inline constexpr int kFirstValue = 11;
inline constexpr int kTubes = 16;
inline constexpr int kMonitorLine = 0;  // field 7 of a per-monitor line

// Status values of field 4.
inline constexpr int kStatusComplete = 1;      // answered every polling pass
inline constexpr int kStatusMissedPass = 51;   // missed at least one
inline constexpr int kStatusUnitStopped = 50;  // the interface unit stopped polling
inline constexpr int kStatusNoPass = 0;        // no polling pass ended
// The part of an interval up to a normal stop, written at the stop and stamped with its second
// (off the grid): the monitor answered every polling pass of that part. Readers of whole
// intervals skip it, as they skip every status but 1.
inline constexpr int kStatusPartAtStop = 2;

// The kind codes of field 8.
inline constexpr std::string_view kCounts = "Ct";
inline constexpr std::string_view kMoves = "Mv";
inline constexpr std::string_view kPositions = "Pn";
inline constexpr std::string_view kDwell = "Dw";

inline constexpr bool IsKnownKind(std::string_view code) {
    return code == kCounts || code == kMoves || code == kPositions || code == kDwell;
}

// The largest value of a count, move, dwell or rest field.
inline constexpr int kValueCap = 99999;

}  // namespace vig::line
