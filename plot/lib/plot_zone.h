// The clock changes of a time zone, for vigsystem4-plot: which instants a wall-clock stamp can
// stand for (one; two in the hour repeated when the clock goes back; none in the hour skipped
// when it goes forward) and the zone's standard time. Read from the C library's zone database,
// with TZ set inside the process while the rules are read: this compiler's standard library has
// no time zones.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vig::plot {

// A stretch of time with one offset from UTC. Instants are seconds since 2000 UTC, offsets
// seconds east of UTC: the wall clock reads the instant plus the offset.
struct ZonePeriod {
    std::int64_t begin = 0;  // the first period stands for all time before the second
    int offset = 0;          // in force
    int standard = 0;        // of the zone's standard time then
};

// A change of the offset, at the instant `at`.
struct ClockChange {
    std::int64_t at = 0;
    int before = 0, after = 0;
    bool Back() const { return after < before; }
    // The wall-clock times read twice (the clock went back) or never (it went forward).
    std::int64_t WallFrom() const { return at + (Back() ? after : before); }
    std::int64_t WallTo() const { return at + (Back() ? before : after); }
};

struct ZoneRules {
    std::string name;                 // as given, or the machine's
    std::vector<ZonePeriod> periods;  // by begin; never empty
    const ZonePeriod& At(std::int64_t instant) const;
    // The instants at which the wall clock read `wall`, earliest first.
    std::vector<std::int64_t> InstantsOf(std::int64_t wall) const;
    // Where the offset changes, in order.
    std::vector<ClockChange> Changes() const;
    // The instant as the zone's standard time reads it, seconds since 2000.
    std::int64_t StandardOf(std::int64_t instant) const { return instant + At(instant).standard; }
    // Some period's offset is not its standard one: local and standard stamps differ.
    bool Saves() const;
    // The standard offset of the latest period.
    int StandardOffset() const { return periods.back().standard; }
};

// "UTC+0", "UTC+1", "UTC-3:30".
std::string OffsetText(int seconds_east);

// Whether `name` is a zone of the database (a name such as Europe/London); else why not.
bool ZoneExists(const std::string& name, std::string& why);
// The machine's zone: TZ, else the zone /etc/localtime links to.
std::string MachineZoneName();

// The rules of zone `name` (empty: the machine's) over the wall-clock times from `from` to `to`
// (seconds since 2000), a few days added either side; nullopt with `why` for an unknown name.
std::optional<ZoneRules> LoadZone(const std::string& name, std::int64_t from, std::int64_t to,
                                  std::string& why);

}  // namespace vig::plot
