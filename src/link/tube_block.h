// What one tube's block of a counts frame says, apart from what the program makes of it: the
// counts each beam registered since the unit's frame before, and where the tube stands now.
// Pure and bounded whatever the bytes are, so that a decoder test or a fuzzer can hold it alone.
#pragma once

#include <array>

#include "link/frame_layout.h"

namespace vig {

struct TubeBlock {
    std::array<int, 18> increments{};  // beams 1..17, each 0..3; [0] stays 0
    int position = 1;                  // 1..17
};

// `frame` is any indexable run of the 64 frame bytes (0..255 each); `block` is 0..3.
template <class Bytes>
TubeBlock DecodeTubeBlock(const Bytes& frame, int block) {
    const int o = frame::BlockAt(block);
    TubeBlock t;
    // Beams 1..16 come four to a byte, highest bit pair first; beam 17 rides in the top pair of
    // the position byte.
    for (int b = 1; b <= 16; ++b) {
        const int byte = frame[o + frame::kBlockBeams + (b - 1) / 4];
        t.increments[b] = (byte >> (6 - 2 * ((b - 1) % 4))) & 3;
    }
    const int last = frame[o + frame::kBlockBeam17];
    t.increments[17] = (last >> 6) & 3;
    // Five bits reach 32, a tube has 17 beams: a position beyond the last beam is the last beam.
    t.position = (last & frame::kPositionMask) + 1;
    if (t.position > 17) t.position = 17;
    return t;
}

}  // namespace vig
