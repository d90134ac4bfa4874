// Status items and sequence numbers carried by every frame, and the frame log of the Frame screen
// (FrameLog) told to the listeners.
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

    status_.FoldSequence(number);
}

void Acquisition::RcvFrameData(const FrameBytes& frame) {
    const FrameLog::Outcome out = frame_log_.Take(frame);
    if (out.kind == FrameLog::Outcome::Kind::kStored) {
        Tell(&AcquisitionListener::FrameLogged, out.row, out.column, frame[frame::kMonitor],
             frame[frame::kTube]);
    } else if (out.kind == FrameLog::Outcome::Kind::kAsked) {
        Tell(&AcquisitionListener::StoredFrameAsked, out.row, out.column);
    }
}

}  // namespace vig
