// The Dump screen's plot as numbers: what a dump frame holds, and which short lines one frame
// adds to the sweep. Nothing here draws; the window hands the segments to its canvas, so the
// plot's arithmetic can be checked without one.
#pragma once

#include <array>

#include "link/frame_layout.h"

namespace vig {

// Channels 1..5 of a dump frame; [0] is unused.
struct DumpSamples {
    int position = 0;            // 0..31, the beam whose samples these are, less one
    std::array<int, 6> value{};  // a low byte plus 128 times four high bits
    std::array<bool, 6> flag{};  // the unit's flag of the sample
    std::array<bool, 6> mark{};  // the beam flag of the channel
};

template <class Bytes>
DumpSamples DecodeDumpSamples(const Bytes& frame) {
    DumpSamples s;
    s.position = frame[frame::kDumpPosition] & 31;
    for (int k = 1; k <= 5; ++k) {
        const int high = frame[frame::SampleHighAt(k)];
        s.value[k] = frame[frame::SampleLowAt(k)] + 128 * (high & 15);
        s.flag[k] = (high & 64) != 0;
        s.mark[k] = (frame[frame::kDumpFlags] & (1 << (5 - k))) != 0;
    }
    return s;
}

// A line of the plot in the colour of channel `channel` (1..5).
struct DumpSegment {
    int channel = 1;
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    bool operator==(const DumpSegment&) const = default;
};

// One frame's column: the position mark, then per channel its trace, its beam-flag mark and its
// flag mark with, on the frame that turns the flag on, a spike. At most 1 + 5 * 4 segments.
struct DumpColumn {
    std::array<DumpSegment, 21> segments{};
    int count = 0;
};

// The column after `x` on a canvas `width` wide: the sweep starts again at 1 when it would reach
// the last column (also when the canvas has shrunk under it).
int NextDumpColumn(int x, int width);

// The segments of column `x` on a canvas `height` high. `offsets[k]` lifts trace k's zero
// (clamped to +-2000). What carries over from column to column, each trace's last height and
// whether its flag was on, goes in as the column before left it and comes out as this one leaves
// it.
DumpColumn PlotDumpColumn(const DumpSamples& s, int x, int height,
                          const std::array<int, 6>& offsets, std::array<int, 6>& last_y,
                          std::array<bool, 6>& flag_was_on);

}  // namespace vig
