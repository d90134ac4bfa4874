// The 12-byte request sent once per tick.
#include <string>

#include "core/acquisition.h"
#include "link/frame_layout.h"

namespace vig {

void Acquisition::Transmit() {
    // Xvec lives with the window, so a byte this call leaves alone keeps the previous request's
    // value: the Frame screen keeps asking for whatever the screen before it asked for.
    Xvec[0] = 255;
    switch (ShowSelect) {
        case kScreenFrame:
            break;
        case kScreenDump:
            Xvec[1] = MonitorShow;
            Xvec[2] = TubeShow;
            break;
        case kScreenLevels:
            Xvec[1] = MonitorShow;
            Xvec[2] = 1;
            DataRtn = 131;
            break;
        default:
            Xvec[1] = MonitorMin;
            Xvec[2] = MonitorMax;
            DataRtn = 128;
            break;
    }
    Xvec[3] = DataRtn;
    for (int i = 4; i <= 10; ++i) Xvec[i] = 0;

    std::string request;
    request.reserve(12);
    int sum = 0;
    for (int i = 0; i <= 10; ++i) {
        const int byte = Xvec[i] & 0xFF;
        request += static_cast<char>(byte);
        sum += byte;
    }
    request += static_cast<char>(frame::ChecksumOf(sum));

    // A request is never queued behind an unsent one; the next tick builds a fresh one.
    if (Host.serial.BytesLeftToSend() > 0) {
        status_.Count(0, cells::kRequestDropped);
    } else {
        Host.serial.Write(request);
    }
}

}  // namespace vig
