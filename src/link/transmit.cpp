// The request sent once per tick.
#include <string>

#include "core/acquisition.h"

namespace vig {

void Acquisition::Transmit() {
    const std::string request =
        request_.Next({ShowSelect, MonitorShow, TubeShow, MonitorMin, MonitorMax});
    // A request is never queued behind an unsent one; the next tick builds a fresh one.
    if (Host.serial.BytesLeftToSend() > 0) {
        status_.Count(0, cells::kRequestDropped);
    } else {
        Host.serial.Write(request);
    }
}

}  // namespace vig
