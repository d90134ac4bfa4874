// The clocks the program reads.
//
// Elapsed time (how long something took, how many seconds of dwell passed) always comes from the
// elapsed clock, which never steps and keeps counting while the machine sleeps. The wall clock
// only names readings and places their grid: it can be set back or forward at any moment (a time
// server, daylight saving, an operator), and the program must tell such a step from time passing.
#pragma once

#include <cstdint>
#include <string>

namespace vig::platform {

class Clock {
  public:
    virtual ~Clock() = default;
    // A count that grows 60 times a second, on the elapsed clock.
    virtual std::int32_t Ticks() = 0;
    // Milliseconds of a clock that only moves forward, at the rate of real time, suspend included.
    virtual std::int64_t ElapsedMilliseconds() = 0;
    // Local wall-clock time as whole seconds since 1 January 2000 00:00:00 local time.
    virtual std::int64_t LocalSecondsSince2000() = 0;
    // The same in the local zone's standard time all year: never shifted for daylight saving.
    virtual std::int64_t StandardSecondsSince2000() = 0;
    // The local zone's name as the machine gives it ("Europe/London"), "" when it gives none.
    virtual std::string ZoneName() = 0;
    // The offset east of UTC of the local zone's standard time now, in seconds.
    virtual std::int64_t StandardOffsetSeconds() = 0;
};

}  // namespace vig::platform
