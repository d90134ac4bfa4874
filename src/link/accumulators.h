// The accumulators of every monitor and tube: counts and moves from the tube blocks of the counts
// frames, dwell and rest from the seconds that pass, and the copy frozen at each reading that the
// data files are written from. Nothing here knows of frames, clocks or files: the caller hands in
// a decoded block, a number of seconds, a monitor to freeze.
#pragma once

#include "core/monitor_values.h"
#include "core/sizes.h"
#include "link/tube_block.h"

namespace vig {

// How one tube is moving, beyond the values shown and written.
struct TubeMotion {
    bool up = false;                 // the direction of its last counted move
    bool moved = false;              // a move was counted since the last second of dwell
    Array1<bool, kBeams> counted{};  // beams that counted since its last counted move

    bool operator==(const TubeMotion&) const = default;
};

class Accumulators {
  public:
    // One tube block of a counts frame: monitor m 1..254, tube t 1..16. Counts add up (capped),
    // the position is taken, and a change of position may count a move. Returns the monitor's
    // live values.
    const MonitorValues& AddTubeBlock(int m, int t, const TubeBlock& block);
    // Seconds that passed, for monitors first..last: dwell where each tube stands, rest where
    // none moved. A negative count adds nothing (a clock set back simply waits).
    void AddSeconds(int first, int last, int seconds);
    // A reading: monitor m's live values become its frozen ones; its counts, moves and dwell
    // start again from zero, while positions and rest go on.
    void Freeze(int m);
    // A monitor entering the range starts afresh (its frozen values stay until it is frozen).
    void Clear(int m);

    const MonitorValues& Live(int m) const { return live_[AddressSlot(m)]; }
    const MonitorValues& Frozen(int m) const { return frozen_[AddressSlot(m)]; }
    const TubeMotion& Motion(int m, int t) const { return motion_[AddressSlot(m)][Tube(t)]; }
    // Values set from outside: a test seeds the state it starts from.
    MonitorValues& Live(int m) { return live_[AddressSlot(m)]; }
    MonitorValues& Frozen(int m) { return frozen_[AddressSlot(m)]; }
    TubeMotion& Motion(int m, int t) { return motion_[AddressSlot(m)][Tube(t)]; }

  private:
    static std::size_t Tube(int t) { return t < 0 ? 0 : t > 16 ? 16 : static_cast<std::size_t>(t); }

    Array1<MonitorValues, kAddresses> live_{};
    Array1<MonitorValues, kAddresses> frozen_{};
    Array2<TubeMotion, kAddresses, kTubes> motion_{};
};

}  // namespace vig
