// The data-file lines of one monitor's reading, made from its frozen values alone: what is
// written depends on nothing else, so a reader of this function knows every byte of a line.
#pragma once

#include <string>
#include <string_view>

#include "core/sizes.h"

namespace vig {

// One monitor's frozen values of a reading (tubes 1..16; index 0 of the beams is the tube's
// total).
struct MonitorReading {
    int index = 0;          // the reading's number
    std::string_view date;  // the reading's date and time, as the files have them
    std::string_view time;
    int status = 0;  // of the reading: 1 answered every pass, 51, 50 ...
    int monitor = 0;
    const Array2<int, kTubes, kBeams>& counts;
    const Array2<int, kTubes, kBeams>& moves;
    const Array2<int, kTubes, kBeams>& dwell;
    const Array1<int, kTubes>& position;       // where each animal was at the reading
    const Array1<int, kTubes>& move_position;  // where it was at its last move
    const Array1<int, kTubes>& rest;           // its rests
};

// Appends the lines of the kinds ticked in `kinds` (the Preferences screen's six boxes: counts per
// monitor, counts per tube, moves per monitor, moves per tube, positions, dwell), in that order.
void AppendReadingLines(const MonitorReading& reading, const Array1<bool, 6>& kinds,
                        std::string& out);

}  // namespace vig
