// The grid of reading intervals and the reading that falls due on it. Seconds are the wall
// clock's, counted from 2000 in the run's time base; interval starts are multiples of the interval
// from 2000. Nothing here reads a clock: the model hands in the second, the interval chosen and
// what the clock did, and gets back what falls due.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace vig {

// The latest reading taken: its number (0: none yet this run), the second it is named by, and that
// second as the data files write it ("5 Mar 10", "10:30:00").
struct ReadingStamp {
    int index = 0;
    int seconds = 0;
    std::string date;
    std::string time;
};

// The start of the interval that `seconds` falls in (floor division: right before 2000 too).
int IntervalStart(int seconds, int interval);

class ReadingSchedule {
  public:
    // A new run: no grid laid, nothing due.
    void Start();

    // What a new second means: a reading falls due (it waits for the polling pass under way, and
    // keeps the stamp of the second it fell due in), or the countdown to the next one. The first
    // second only lays the grid: the interval under way is not a whole one. A new interval takes
    // effect at the next boundary of its own grid. `stamped`: a reading already carries this
    // second's stamp, so none falls due in it again.
    struct Step {
        bool due = false;
        std::optional<int> countdown;  // seconds to the next reading, while none is due
    };
    Step AtSecond(int second, int interval, bool stamped);
    // The wall clock was set by `step` seconds and now reads `second`. A changed clock is not
    // elapsed time: the interval under way goes on and ends at the next boundary of the new
    // clock (or now, when the new clock stands on one); a reading due moves with the clock.
    void ClockStepped(int second, std::int64_t step, int interval);
    // A stop: the interval under way is due now unless a reading already is.
    void DueNow(int second, int interval);

    // Taking the reading that is due: the second it is stamped with, the start of the interval
    // it closes, and whether whole intervals went by without a reading.
    struct Taken {
        int second = 0;
        int start = 0;
        bool skipped = false;
    };
    Taken Take(int interval);

    // Whether `second` closes the interval that began at `since` (by default the one under way).
    bool FallsDue(int second, int interval) const { return FallsDue(second, interval, start_); }
    bool FallsDue(int second, int interval, int since) const;

    bool Placed() const { return placed_; }
    bool Due() const { return due_; }
    int DueStart() const { return due_start_; }
    int IntervalUnderWay() const { return start_; }  // its start

  private:
    // The grid has been laid (the start alone cannot say so: 0 is a valid start, and any start
    // before 2000 is negative), and the interval it was laid with.
    bool placed_ = false;
    int interval_ = 0;
    int start_ = 0;  // of the interval under way
    bool due_ = false;
    int due_second_ = 0;
    int due_start_ = 0;
};

}  // namespace vig
