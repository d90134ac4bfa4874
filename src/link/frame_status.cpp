// Status items and sequence numbers carried by every frame, and the frame log of the Frame screen.
#include <string>

#include "core/acquisition.h"
#include "link/frame_layout.h"

namespace vig {

void Acquisition::FrameStatus(const FrameBytes& frame) {
    const int m = frame[frame::kMonitor];
    int w = frame[frame::kTube] / 2;
    const int kind = frame[frame::kKind];
    const int number = frame[frame::kSequence];

    // One status item into a column of one monitor's table.
    auto item = [this](int monitor, int column, int address, int value) {
        const int row = status_.Fold(monitor, column, address, value);
        Tell(&AcquisitionListener::StatusItemChanged, monitor, row, column);
    };

    // A valid frame never holds 255 after its start, so the address is 0..254; anything else
    // has no table to go to.
    if (m >= 0 && m <= 254) {
        item(m, m == 0 ? 2 : 3, frame[frame::kItemAddress], frame[frame::kItemValue]);
        if (m != 0 && kind == 128 && w >= 0 && w <= 7) {
            if (w % 2 == 0) {
                item(m, 4 + w, frame[frame::kSecondItemAddress], frame[frame::kSecondItemValue]);
                ++w;
            }
            item(m, 4 + w, frame[frame::kThirdItemAddress], frame[frame::kThirdItemValue]);
        }
    }

    // Sequence numbers run 0..254 and wrap; any other step is a gap.
    const int step = number - FrameIndexP;
    if (step != 1 && step != -254) status_.Count(0, cells::kSequenceBroken);
    FrameIndexP = number;
}

void Acquisition::RcvFrameData(const FrameBytes& frame) {
    if (FrameLogIndex >= 1) {
        const int n = FrameLogIndex;
        if (n > 320) {
            // Past the last cell of the log: nothing more can be stored.
            FrameLogIndex = 0;
            return;
        }
        const int c = (n - 1) / 16 + 1;
        const int r = n - 16 * (c - 1);
        for (int k = 1; k <= frame::kBytes; ++k) FrameLogData[r][c][k] = frame[k - 1];
        Tell(&AcquisitionListener::FrameLogged, r, c);
        FrameLogIndex = (r < 16 || c < 20) ? FrameLogIndex + 1 : 0;
        return;
    }
    if (FrameLogIndex < 0) {
        // A request to show the frame stored in grid cell (row, column), coded as the negated
        // cell number; the serving frame itself is neither stored nor decoded.
        const long long a = -static_cast<long long>(FrameLogIndex);
        const long long r = a / 21;
        const long long c = a % 21;
        if (r <= 16) {
            Tell(&AcquisitionListener::StoredFrameAsked, static_cast<int>(r), static_cast<int>(c));
        }
        FrameLogIndex = 0;
    }
}

}  // namespace vig
