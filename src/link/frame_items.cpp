#include "link/frame_items.h"

#include "link/frame_layout.h"

namespace vig {

FrameItems ItemsOf(const FrameBytes& frame) {
    FrameItems out;
    const int m = frame[frame::kMonitor];
    // A valid frame never holds 255 after its start, so the address is 0..254; anything else
    // has no table to go to.
    if (m < 0 || m > 254) return out;
    auto add = [&](int column, int address, int value) {
        out.items[static_cast<std::size_t>(out.count++)] = {m, column, address, value};
    };
    add(m == 0 ? 2 : 3, frame[frame::kItemAddress], frame[frame::kItemValue]);
    int w = frame[frame::kTube] / 2;
    if (m != 0 && frame[frame::kKind] == 128 && w >= 0 && w <= 7) {
        if (w % 2 == 0) {
            add(4 + w, frame[frame::kSecondItemAddress], frame[frame::kSecondItemValue]);
            ++w;
        }
        add(4 + w, frame[frame::kThirdItemAddress], frame[frame::kThirdItemValue]);
    }
    return out;
}

}  // namespace vig
