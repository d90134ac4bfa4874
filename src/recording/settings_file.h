// The settings file as a person first writes it: every key with what it means, its unit and the
// values it takes, around the default settings.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/sizes.h"
#include "platform/files.h"

namespace vig {

// The operator's choices, as the settings file keeps them.
struct Settings {
    int UpdateInt = 1800;  // seconds from one reading to the next
    int MonitorMin = 1;    // the range of monitors read, by address
    int MonitorMax = 1;
    std::string CommPort;  // the port's name as the Preferences screen lists it; empty: none
    // The kinds of line each reading writes (the six "Output Data Type" boxes, in the order of
    // the settings file's digits): counts, counts per tube, moves, moves per tube, positions,
    // dwell per tube.
    Array1<bool, 6> OutputKinds{true, false, false, false, false, false};
    // Readings stamped and placed in the zone's standard time all year ("Time Stamps:
    // Standard"), so that a data file never repeats or skips an hour.
    bool TimeStampsStandard = false;
};

// What the operator's controls keep, whatever the file said: the minimum within 1..254, the
// maximum from it to at most 31 above it and 254.
void LimitRange(Settings& settings);

// What a read of the settings file gave: the settings, starting from those given and changed by
// every line taken, with the range always within 1..254 and at most 32 addresses; the entries
// for the log of the lines not taken as they stand (with their numbers and what was kept); and
// why the file could not be read, empty when it could ("Settings file not found": a new lab,
// whose stamps are then standard time).
struct SettingsRead {
    Settings settings;
    std::vector<std::string> entries;
    std::string failure;
};
// What the files raise when asked whether the file exists goes to the caller.
SettingsRead ReadSettingsFile(platform::Files& files, const std::string& path, Settings settings);

// Writes the settings to the file at `path` in one step (a temporary file put on the disk, then
// renamed over it): empty when it was written, else why not. What the files raise at the rename
// goes to the caller.
std::string WriteSettingsFile(platform::Files& files, const std::string& path,
                              const Settings& settings);

// Lines of the settings file ("Update Interval: 60") taken into `settings` as a read of the file
// takes them, the range then kept within its limits as after a read: what is wrong with each line
// that was not taken as it stands, in the order of the lines, without what a read would have kept
// or made of it instead; empty when every line was taken. The command line's settings go through
// here, so that they follow the file's rules and no others.
std::vector<std::string> TakeSettingLines(Settings& settings,
                                          const std::vector<std::string>& lines);

// The reading intervals allowed, as the file and the help list them: "1, 2, 3, ..., 3600".
std::string ReadingIntervalList();

// Settings chosen outside the file (on the command line), each replacing the file's when given.
struct SettingsChoice {
    std::optional<int> UpdateInt;
    std::optional<std::pair<int, int>> Range;  // Monitor Min, Monitor Max
    std::optional<std::string> CommPort;
    std::optional<Array1<bool, 6>> OutputKinds;
};

// A settings file holding the default settings, each key after comment lines ("# ...") that
// describe it; lines end in CR LF, as in the files the program writes. Read back, it gives the
// defaults and nothing to log.
std::string SettingsExample();

}  // namespace vig
