// The three clocks as the tick reads them: the tick clock (60 a second, for the banner, held
// buttons and the longest gap between ticks), the elapsed clock (milliseconds that really passed,
// for dwell and rest) and the wall clock (the second that names readings). Each tick reads them
// once; what the wall clock did since the last tick (a step, a date before 2000, a change of
// daylight saving) comes back as a value for the model to log and act on.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/clock.h"

namespace vig {

class Clocks {
  public:
    // The wall clock's second in the run's time base (standard time, or the local wall clock's),
    // counted from 2000 and held within the 32-bit range of the stamps.
    static int WallSecond(platform::Clock& clock, bool standard);
    // How far local time stands ahead of standard time now, in whole minutes.
    static std::int64_t SavingNow(platform::Clock& clock);

    // What the wall clock did, as this tick saw it.
    struct WallNews {
        bool before_2000 = false;          // it reads before 2000 (said once a run)
        std::optional<std::int64_t> step;  // it was set forward (> 0) or back by these seconds
        std::optional<bool> saving;        // daylight saving began (true) or ended (false)
    };
    // The tick's reading of the three clocks.
    WallNews Read(platform::Clock& clock, bool standard);
    // A stop reads the wall clock once more, outside a tick.
    void ReadWall(platform::Clock& clock, bool standard) { second_ = WallSecond(clock, standard); }
    // True at the first tick of each new wall-clock second, once: the per-second work runs.
    bool NewSecond();
    // Whole elapsed seconds since the last call, to the nearest, the remainder carried: the
    // seconds handed out never stray more than half a second from the elapsed clock.
    int ElapsedSeconds();
    // The longest gap between two ticks (tick-clock counts) since the last call.
    int TakeLongestGap();

    std::int32_t Ticks() const { return ticks_; }
    std::int64_t ElapsedMs() const { return elapsed_ms_; }
    int Second() const { return second_; }

  private:
    std::optional<std::int64_t> WatchSteps(platform::Clock& clock);
    std::optional<bool> WatchSaving(platform::Clock& clock);

    std::int32_t ticks_ = 0;
    std::int32_t ticks_before_ = 0;
    bool tick_seen_ = false;  // a previous tick exists, so a gap between ticks can be taken
    int longest_gap_ = 0;
    std::int64_t elapsed_ms_ = 0;
    std::int64_t elapsed_handed_ms_ = 0;  // how far of it went out as whole seconds
    int second_ = 0;
    int second_before_ = 0;
    bool second_seen_ = false;  // a per-second step has run
    // Where the wall clock stood at a known moment of the elapsed clock; the two disagreeing by
    // more than 2 s means the wall clock was stepped.
    int anchor_ = 0;
    std::int64_t anchor_ms_ = 0;
    bool before_2000_said_ = false;
    // Daylight saving at the last second looked at, so that its beginning and end are said with
    // the last reading before them.
    std::optional<std::int64_t> saving_seen_;
    int saving_checked_second_ = 0;
};

}  // namespace vig
