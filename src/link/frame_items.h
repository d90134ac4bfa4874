// The status items a frame carries, and the column of its monitor's status table each goes to:
// every frame brings one item (column 2 for the unit's frames, 3 for a monitor's); a counts frame
// of tube group w (0..7, its tube byte halved) brings one more for column 4 + w, and two when w
// is even (columns 4 + w and 5 + w).
#pragma once

#include <array>

#include "core/sizes.h"

namespace vig {

struct FrameItem {
    int monitor = 0;
    int column = 0;
    int address = 0;
    int value = 0;
};

struct FrameItems {
    std::array<FrameItem, 3> items{};
    int count = 0;
};

FrameItems ItemsOf(const FrameBytes& frame);

}  // namespace vig
