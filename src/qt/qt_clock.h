// The clocks on the machine's boot-time clock (monotonic, counting through suspend) and its local
// wall-clock time.
#pragma once

#include <ctime>

#include "platform/clock.h"

namespace vig::qt {

class QtClock : public platform::Clock {
  public:
    QtClock();
    // 60 a second, counted from 60 at the start of the program; never 0 or negative, and far
    // enough from the 32-bit limit that differences and small offsets cannot overflow.
    std::int32_t Ticks() override;
    static std::int32_t TicksAfter(std::int64_t ms);
    std::int64_t ElapsedMilliseconds() override;
    std::int64_t LocalSecondsSince2000() override;
    std::int64_t StandardSecondsSince2000() override;
    std::string ZoneName() override;
    std::int64_t StandardOffsetSeconds() override;

    // Seconds since 1 January 2000 of a civil date and time, without any time-zone step.
    static std::int64_t CivilSecondsSince2000(std::int64_t year, int month, int day, int hour,
                                              int minute, int second);
    // Offset from UTC of the zone's standard time in force at `when`, in seconds east.
    static long StandardOffsetAt(std::time_t when);

  private:
    std::int64_t start_ms_;
};

}  // namespace vig::qt
