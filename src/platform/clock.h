// The two clocks the program reads.
#pragma once

#include <cstdint>

namespace vig::platform {

class Clock {
public:
    virtual ~Clock() = default;
    // A count that grows 60 times a second.
    virtual std::int32_t Ticks() = 0;
    // Local wall-clock time as whole seconds since 1 January 2000 00:00:00 local time.
    virtual std::int64_t LocalSecondsSince2000() = 0;
};

}  // namespace vig::platform
