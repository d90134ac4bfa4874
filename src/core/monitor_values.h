// What a monitor has collected in an interval, tube by tube: the values the window shows live
// and the data files are written from once frozen.
#pragma once

#include "core/sizes.h"

namespace vig {

// Tubes 1..16 (index 0 unused); beams 1..17, index 0 of the beams the tube's total.
struct MonitorValues {
    Array2<int, kTubes, kBeams> counts{};
    Array2<int, kTubes, kBeams> moves{};
    Array2<int, kTubes, kBeams> dwell{};
    Array1<int, kTubes> position{};       // where the animal is (0: not reported yet)
    Array1<int, kTubes> move_position{};  // where it was at its last move
    Array1<int, kTubes> rest{};           // seconds since it last moved

    bool operator==(const MonitorValues&) const = default;
};

}  // namespace vig
