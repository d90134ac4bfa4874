// The beam levels a levels frame holds: one frame per tube of the monitor shown on the Levels
// screen, the level of beam i (0..16) in two bytes.
#pragma once

#include <array>

#include "link/frame_layout.h"

namespace vig {

template <class Bytes>
std::array<int, 17> DecodeLevels(const Bytes& frame) {
    std::array<int, 17> levels{};
    for (int i = 0; i <= 16; ++i) {
        levels[i] = 16 * frame[frame::LevelHighAt(i)] + frame[frame::LevelLowAt(i)];
    }
    return levels;
}

}  // namespace vig
