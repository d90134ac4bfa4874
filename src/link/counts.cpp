// Counts, moves and positions of four tubes per frame.
#include <algorithm>
#include <cstdlib>
#include <string>

#include "core/main_window.h"
#include "link/frame_layout.h"

namespace vig {

void MainWindow::RcvCountsData() {
    const int m = RcvMonitor;
    const int g = RcvTube;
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

    const bool on_grid = ShowCurrent && m == MonitorShow;
    for (int block = 0; block < 4; ++block) {
        const int o = frame::BlockAt(block);
        const int t = g + 1 + block;
        auto& counts = Counts[m][t];
        auto& flags = MoveCountFlag[m][t];

        // 1. Beam counts: two bits a beam, highest pair first; beam 17 in the top pair of o + 5.
        long long sum = 0;
        for (int b = 1; b <= 17; ++b) {
            const int byte = b <= 16 ? MyFrame[o + frame::kBlockBeams + (b - 1) / 4]
                                     : MyFrame[o + frame::kBlockBeam17];
            const int shift = b <= 16 ? 6 - 2 * ((b - 1) % 4) : 6;
            const int k = (byte >> shift) & 3;
            if (k > 0) {  // most beams count nothing in a frame
                flags[b] = true;
                counts[b] = CapAdd(counts[b], k);
            }
            sum += counts[b];
        }

        // 2. Position, 1..17.
        const int p = std::min(17, (MyFrame[o + frame::kBlockBeam17] & frame::kPositionMask) + 1);
        Position[m][t] = p;

        // 3. The total is taken again from the beams, not added to.
        counts[0] = static_cast<int>(std::min<long long>(kCap, sum));

        // 4. Moves. A step back by one beam is taken as jitter at a beam's edge, not a move.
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

        // 5. The live grid of the monitor on show.
        if (!on_grid) continue;
        auto show = [this, t](int column, int value, bool red) {
            Label* cell = ChText[t][column];
            if (cell == nullptr) return;
            cell->SetText(std::to_string(value));
            cell->SetTextColour(red ? platform::kRed : platform::kBlack);
        };
        if (ShowSelect == kScreenCounts) {
            for (int b = 0; b <= 17; ++b) show(b + 2, counts[b], b == p);
            if (ChText[t][1] != nullptr) ChText[t][1]->SetText(std::to_string(p));
        } else if (ShowSelect == kScreenMoves) {
            for (int b = 0; b <= 17; ++b) show(b + 2, Moves[m][t][b], b == q);
            if (ChText[t][1] != nullptr) ChText[t][1]->SetText(std::to_string(q));
        } else if (ShowSelect == kScreenDwell) {
            if (ChText[t][1] != nullptr) ChText[t][1]->SetText(std::to_string(q));
        }
    }
}

}  // namespace vig
