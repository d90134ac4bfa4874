// One time line for the readings of a file, the zone's standard time: whether a file's stamps are
// the wall clock's (local time, which repeats an hour when summer time ends and skips one when it
// begins) or the zone's standard time all year; where each reading of a local-stamp file falls,
// told by the file's order and reading numbers; and the file restamped in standard time.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "plot_zone.h"

namespace vig::plot {

enum class Stamps { kLocal, kStandard };
const char* StampsName(Stamps stamps);                     // "local time", "standard time"
std::optional<Stamps> ParseStamps(std::string_view text);  // "local", "standard"

// A reading as its place is worked out: its stamp as written (seconds since 2000 of the clock
// that stamped it), its number (field 1) and its line in the file.
struct Stamped {
    std::int64_t wall = 0;
    int index = 0;
    std::uint64_t line = 0;
};

// The commonest step between readings numbered one apart; 0 when there is none.
int CommonStep(const std::vector<Stamped>& readings);

// What tells which stamps a file holds, and how it tells (a reason to print).
struct StampsClue {
    std::optional<Stamps> stamps;
    std::string why;
};

// What the stamps show of themselves in `zone`: they go back where the clock went back between
// two readings numbered one apart, or jump forward by the clock's change where it went forward
// (local); a stamp inside the time the clock skipped (standard). Nothing when they show neither,
// or both (the reason then says so).
StampsClue ClueOfStamps(const std::vector<Stamped>& readings, const ZoneRules& zone, int interval);

// What the settings file beside the data folder says, for a file in "VIGSystem4 Data": a line
// "Time Stamps: Standard" (or Local) says it; a settings file without it is a lab's that began
// with local time; without a settings file, or for a file elsewhere, standard time, which a new
// lab gets.
StampsClue ClueOfSettings(const std::string& data_file);

// The stamps' own clue, else the settings file's.
StampsClue ChooseStamps(const StampsClue& of_stamps, const std::string& data_file);

// Where the readings of a file fall, in the zone's standard time (seconds since 2000).
struct Placement {
    std::vector<std::int64_t> standard;  // one a reading, in the order given
    // Readings whose place nothing in the file decides (a restart inside the repeated hour),
    // placed at the earlier of the two times the stamp can stand for.
    std::vector<std::size_t> undecided;
    std::vector<std::string> notes;  // "LINE: what", to be told
};

// Standard stamps stay as they are. Local stamps are taken in file order: within a run (readings
// numbered one apart) a stamp of the repeated hour is the first time after the reading before it;
// the first reading of a run takes the time that fits the run's steps and the readings around it.
Placement PlaceReadings(const std::vector<Stamped>& readings, const ZoneRules& zone, Stamps stamps,
                        int interval);

// The line to print about the stamps of `file`: what they were read as and why, and the time
// line of the readings.
std::string StampsNote(const std::string& file, const StampsClue& used, const ZoneRules& zone);
// "standard time of Europe/London, UTC+0"
std::string TimeLineText(const std::string& zone, int standard_offset);

// Writes `out` from the data file `in`, every line as it is but for fields 2 and 3, stamped in the
// zone's standard time (all kinds of line; a line without a reading's number and stamp is copied
// as it is). Nothing is written where a reading's place is undecided, and a file that cannot be
// written whole is not left behind: the lines go to a temporary file renamed at the end.
struct Conversion {
    bool written = false;
    std::vector<std::string> messages;  // ready to print
};
Conversion ConvertToStandard(const std::string& in, const std::string& out, const std::string& zone,
                             std::optional<Stamps> given);

}  // namespace vig::plot
