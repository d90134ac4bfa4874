// Counts, moves and positions of four tubes per frame.
#include <algorithm>
#include <cstdlib>
#include <string>

#include "core/acquisition.h"
#include "link/frame_layout.h"
#include "link/tube_block.h"

namespace vig {

void Acquisition::RcvCountsData(const FrameBytes& frame) {
    const int m = frame[frame::kMonitor];
    const int g = frame[frame::kTube];
    // The group byte names the first of four tubes; a group past 12 would reach tubes beyond 16,
    // which no monitor has, so such a payload is ignored whole (its status items are already in).
    if (m < 1 || m > 254 || g < 0 || g > 12) return;
    // Tubes already seen in this pass mean a new pass has begun: the unit's frame that closed
    // the last one was lost on the link. That pass is closed now, so that a monitor which lost
    // frames in it is not made whole by the frames of the next.
    const auto tubes = static_cast<std::uint16_t>(0xF << g);
    if ((CountsTubesSeen[m] & tubes) != 0) {
        ClosePollingPass(false);
        ActiveMonitor[m] = true;  // this frame opens the new pass
    }
    CountsTubesSeen[m] |= tubes;

    for (int block = 0; block < frame::kTubeBlocks; ++block) {
        const TubeBlock decoded = DecodeTubeBlock(frame, block);
        const int t = g + 1 + block;
        auto& counts = Counts[m][t];
        auto& flags = MoveCountFlag[m][t];

        long long sum = 0;
        for (int b = 1; b <= 17; ++b) {
            const int k = decoded.increments[b];
            if (k > 0) {  // most beams count nothing in a frame
                flags[b] = true;
                counts[b] = CapAdd(counts[b], k);
            }
            sum += counts[b];
        }
        const int p = decoded.position;
        Position[m][t] = p;
        // The total is taken again from the beams rather than added to, so that it can never
        // drift from them.
        counts[0] = static_cast<int>(std::min<long long>(kCap, sum));

        // Moves. A step back by one beam is taken as jitter at a beam's edge, not a move.
        int& q = PositionM[m][t];
        q = std::clamp(q, 0, 17);  // only ever 0..17; kept so for the walk below
        if (p != q) {
            const bool up = p > q;
            bool counted = true;
            if (up != MoveUpFlag[m][t]) {
                if (std::abs(p - q) < 2) {
                    counted = false;
                } else {
                    MoveUpFlag[m][t] = !MoveUpFlag[m][t];
                }
            }
            if (counted) {
                const int s = up ? 1 : -1;
                auto& moves = Moves[m][t];
                int n = 0;
                for (int b = q + s;; b += s) {
                    // The first beam passed always scores; the others only if they counted.
                    if (b == q + s || flags[b]) {
                        moves[b] = CapAdd(moves[b], 1);
                        ++n;
                    }
                    if (b == p) break;
                }
                moves[0] = CapAdd(moves[0], n);
                q = p;
                ActiveMove[m][t] = true;
                for (int b = 1; b <= 17; ++b) flags[b] = false;
            }
        }

        // Whoever shows live values gets each tube as it is decoded.
        Tell(&AcquisitionListener::TubeDecoded, m, t, counts, p, Moves[m][t], q);
    }
}

}  // namespace vig
