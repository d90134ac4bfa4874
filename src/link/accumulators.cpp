// Counts, moves and positions of a tube block; dwell and rest by the second; the freeze of a
// reading.
#include "link/accumulators.h"

#include <algorithm>
#include <cstdlib>

namespace vig {

const MonitorValues& Accumulators::AddTubeBlock(int m, int t, const TubeBlock& block) {
    MonitorValues& v = Live(m);
    TubeMotion& motion = Motion(m, t);
    const std::size_t tube = Tube(t);
    auto& counts = v.counts[tube];
    auto& flags = motion.counted;

    long long sum = 0;
    for (int b = 1; b <= 17; ++b) {
        const int k = block.increments[b];
        if (k > 0) {  // most beams count nothing in a frame
            flags[b] = true;
            counts[b] = CapAdd(counts[b], k);
        }
        sum += counts[b];
    }
    const int p = block.position;
    v.position[tube] = p;
    // The total is taken again from the beams rather than added to, so that it can never drift
    // from them.
    counts[0] = static_cast<int>(std::min<long long>(kCap, sum));

    // Moves. A step back by one beam is taken as jitter at a beam's edge, not a move.
    int& q = v.move_position[tube];
    q = std::clamp(q, 0, 17);  // only ever 0..17; kept so for the walk below
    if (p == q) return v;
    const bool up = p > q;
    if (up != motion.up) {
        if (std::abs(p - q) < 2) return v;
        motion.up = !motion.up;
    }
    const int s = up ? 1 : -1;
    auto& moves = v.moves[tube];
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
    motion.moved = true;
    flags.fill(false);
    return v;
}

void Accumulators::AddSeconds(int first, int last, int seconds) {
    const int dt = std::max(0, seconds);
    const int lo = std::max(1, first);
    const int hi = std::min(254, last);
    for (int m = lo; m <= hi; ++m) {
        MonitorValues& v = Live(m);
        for (std::size_t t = 1; t <= 16; ++t) {
            v.position[t] = std::clamp(v.position[t], 1, 17);
            const int w = v.move_position[t] = std::clamp(v.move_position[t], 1, 17);
            // The whole elapsed time goes to where the tube stands now.
            auto& dwell = v.dwell[t];
            dwell[static_cast<std::size_t>(w)] = CapAdd(dwell[static_cast<std::size_t>(w)], dt);
            dwell[0] = CapAdd(dwell[0], dt);
            TubeMotion& motion = motion_[static_cast<std::size_t>(m)][t];
            if (motion.moved) {
                v.rest[t] = 0;
                motion.moved = false;
            } else {
                v.rest[t] = CapAdd(v.rest[t], dt);
            }
        }
    }
}

void Accumulators::Freeze(int m) {
    // Counts that arrived are real crossings even when the monitor missed a polling pass: they
    // are kept, and the frozen status written with every line tells a reader that the interval
    // may be incomplete.
    MonitorValues& live = Live(m);
    Frozen(m) = live;
    live.counts = {};
    live.moves = {};
    live.dwell = {};
}

void Accumulators::Clear(int m) {
    Live(m) = {};
    motion_[AddressSlot(m)] = {};
}

}  // namespace vig
