// Which monitors answered the polling pass under way, and what that makes of their status: the
// status of the last pass (shown live), the status of the interval so far (written with the next
// reading) and the status frozen with the last reading. The caller says what happened (a frame
// came, tubes came, a pass closed or was given up on, a reading was taken); nothing here reads a
// clock or a frame.
#pragma once

#include <bitset>
#include <cstdint>

#include "core/sizes.h"

namespace vig {

// One monitor's place in the polling.
struct MonitorPass {
    bool answered = false;            // a frame of it came in the pass under way
    std::uint16_t tubes_seen = 0;     // tubes whose counts came in it (bit 0: tube 1)
    int status = 0;                   // of the last pass: 1 answered, 51 missed, 50 unit stopped
    int reading_status = 0;           // of the interval under way: the worst pass so far
    int frozen_status = 0;            // as frozen with the last reading
    std::int64_t last_frame_ms = -1;  // the elapsed clock at its last frame; -1: none yet

    bool operator==(const MonitorPass&) const = default;
};

class PassTracker {
  public:
    using Monitors = std::bitset<kAddresses>;

    // A frame of monitor m came at now_ms of the elapsed clock: it answers the pass under way.
    void FrameCame(int m, std::int64_t now_ms);
    // Marks m as answering the pass under way without a time (a frame that opens a new pass).
    void Answered(int m) { Of(m).answered = true; }
    // Counts frames for `tubes` (one bit a tube) of monitor m. False, and nothing noted, when
    // some of them came in this pass already: a new pass has begun and the unit's frame that
    // closed the last one was lost. The caller closes that pass and hands the tubes on again.
    bool TubesCame(int m, std::uint16_t tubes);
    // The pass under way ended, for monitors first..last: each either answered it whole or
    // missed it (a monitor whose counts came for some tubes only lost the others, and their
    // crossings with them). Returns the monitors that missed it.
    Monitors Close(int first, int last);
    // The pass under way is given up on (the unit fell silent, or a reading could wait no
    // longer): monitors first..last read 50, and what came of the pass goes to the next.
    void GiveUp(int first, int last);
    // Whether some monitor of first..last answered the pass under way before it ended.
    bool Open(int first, int last) const;
    // A stop: a monitor of first..last caught in the pass under way has missed its end (a whole
    // interval) ...
    void MissedAtStop(int first, int last);
    // ... or the reading holds part of an interval (every pass whole so far reads 2).
    void PartAtStop(int first, int last);
    // A reading: the status of m's interval is frozen and the next interval starts at 0.
    void Freeze(int m);
    // A monitor entering the range starts afresh; at the start of a run, no pass is under way.
    void Clear(int m);
    void Start();

    const MonitorPass& Of(int m) const { return monitors_[AddressSlot(m)]; }
    // Values set from outside: a test seeds the state it starts from.
    MonitorPass& Of(int m) { return monitors_[AddressSlot(m)]; }

  private:
    static int First(int first) { return first < 1 ? 1 : first; }
    static int Last(int last) { return last > 254 ? 254 : last; }

    Array1<MonitorPass, kAddresses> monitors_{};
};

}  // namespace vig
