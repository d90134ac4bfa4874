/*
 * Builds each request in a buffer that outlives the call, so bytes a screen leaves alone go out
 * again as they were.
 */
#include "link/unit_request.h"

#include "core/sizes.h"
#include "link/frame_layout.h"

namespace vig {

std::string UnitRequest::Next(const RequestAsk& ask) {
    bytes_[0] = 255;
    switch (ask.screen) {
        case kScreenFrame:
            // Neither the monitor bytes nor data_return_ change here, so the previous request is
            // repeated unless SetDataReturn has changed the code.
            break;
        case kScreenDump:
            bytes_[1] = ask.monitor_show;
            bytes_[2] = ask.tube_show;
            break;
        case kScreenLevels:
            bytes_[1] = ask.monitor_show;
            bytes_[2] = 1;
            data_return_ = kLevels;
            break;
        default:
            bytes_[1] = ask.monitor_min;
            bytes_[2] = ask.monitor_max;
            data_return_ = kCounts;
            break;
    }
    bytes_[3] = data_return_;
    for (int i = 4; i <= 10; ++i) bytes_[i] = 0;

    std::string request;
    request.reserve(12);
    int sum = 0;
    for (const int value : bytes_) {
        // The checksum adds the masked byte, the one really sent, not the wider int.
        const int byte = value & 0xFF;
        request += static_cast<char>(byte);
        sum += byte;
    }
    request += static_cast<char>(frame::ChecksumOf(sum));
    return request;
}

}  // namespace vig
