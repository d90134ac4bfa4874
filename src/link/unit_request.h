// What each tick asks of the interface unit: a 12-byte request (a start byte, the first and last
// monitor or the monitor and tube, the code of the data wanted back, seven zeros, a checksum),
// built from the screen the operator looks at.
#pragma once

#include <array>
#include <string>

namespace vig {

// What the request depends on, as the tick finds it.
struct RequestAsk {
    int screen = 0;  // the screen shown (core/sizes.h)
    int monitor_show = 1;
    int tube_show = 0;
    int monitor_min = 1;
    int monitor_max = 1;
};

class UnitRequest {
  public:
    // Data codes asked back: counts of the range, the beams' levels of one monitor.
    static constexpr int kCounts = 128;
    static constexpr int kLevels = 131;

    // The request of this tick, checksum included. A byte the screen does not set keeps the
    // previous request's value: the Frame screen keeps asking for whatever the screen before it
    // asked for.
    std::string Next(const RequestAsk& ask);

    // The code of the data asked back (byte 3): counts or levels as the screen decides, or the
    // dump's sample code, 1 to 127, that the operator steps on the Dump screen.
    int DataReturn() const { return data_return_; }
    void SetDataReturn(int code) { data_return_ = code; }

  private:
    std::array<int, 11> bytes_{};  // of the last request, before the checksum
    int data_return_ = 0;
};

}  // namespace vig
