// vigsystem4-plot without the drawing, on the standard library alone: reading the monitor data
// files (the per-monitor counts lines only), binning them into days, the double-plotted rows of
// an actogram, the mean daily profile and the summary with sleep by the 5-minute rule.
//
// Times are seconds since 1 January 2000 00:00:00, as the files stamp them until the readings are
// placed on the zone's standard time (PlaceOnStandardTime); a day is a calendar day of those
// times. A reading covers the interval before its stamp, so its
// crossings belong to the bin in which that interval began (IntervalStart).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "plot_standard.h"

namespace vig::plot {

inline constexpr int kTubes = 16;
inline constexpr std::int64_t kDay = 86400;
// One reading of a per-monitor counts line.
struct Reading {
    std::int64_t time = 0;   // its stamp, seconds since 2000
    int index = 0;           // field 1
    std::uint64_t line = 0;  // in the file
    int status = 0;          // field 4: 1 complete, 2 up to a stop, anything else flagged
    // It covers its whole interval (CoversWholeInterval), as the file reader finds; a reading
    // nobody has judged is taken for partial.
    bool whole = false;
    std::array<int, kTubes> counts{};
    // A gap: a status other than 1, or only part of an interval covered. Its crossings are a
    // lower bound.
    bool Flagged() const;
};

// Whether `reading` covers all of its interval, given the reading before it in the same file
// (nullptr for the first): its status is 1 and that reading is numbered one before it. Any other
// covers part of one: the first reading of a run (from the start of the program), the first
// after a monitor joins or after readings were dropped (the numbers jump), and a stop reading.
bool CoversWholeInterval(const Reading& reading, const Reading* previous);

// When the interval a reading covers began: its stamp less the interval; for a stop reading,
// the line of the grid (the multiples of the interval) before its stamp.
std::int64_t IntervalStart(const Reading& reading, int interval);

struct MonitorData {
    std::string file;               // as given on the command line
    int monitor = 0;                // field 6 of its first counts line
    std::vector<Reading> readings;  // in file order
    // Seconds between readings: the commonest step from a reading to the next one of its run
    // (numbered one more), stop readings left out; 0 when there is no such step.
    int interval = 0;
    // What reading the file said: the messages are ready to print, "FILE:LINE: what".
    std::vector<std::string> messages;
    std::uint64_t bytes = 0, lines = 0, malformed = 0, other_kinds = 0, duplicates = 0;
    bool opened = false;
    // The zone whose standard time the readings were placed on (empty: not placed, the times
    // are the stamps), and its offset.
    std::string zone;
    int standard_offset = 0;
};

// Puts the readings on one time line, the standard time of `zone` (empty: the machine's zone):
// `given` says which stamps the file holds, else the file and its settings file tell
// (ChooseStamps). The order stays the file's, and the interval is measured again. What could not
// be placed for sure is added to `messages`. Gives the line to tell about the stamps when they
// were judged and the zone keeps summer time, else nothing.
std::string PlaceOnStandardTime(MonitorData& data, const std::string& zone,
                                std::optional<Stamps> given);
// "standard time of Europe/London, UTC+0", or empty for readings not placed.
std::string TimeLineOf(const MonitorData& data);

// Parses "5 Mar 10" and "07:04:09" into seconds since 2000; nullopt when either is not such a text.
std::optional<std::int64_t> ParseStamp(std::string_view date, std::string_view time);
// The fields 2 and 3 that stamp a reading taken at `time`: {"5 Mar 10", "07:04:09"}.
std::array<std::string, 2> StampText(std::int64_t time);
// "2026-03-02" (as --from and --to take it) into the day number since 2000.
std::optional<std::int64_t> ParseIsoDay(std::string_view text);
// Day number since 2000 of a time, and the text of a day ("Mon 2 Mar 26" style: "2 Mar 26").
std::int64_t DayOf(std::int64_t time);
std::string DayText(std::int64_t day);

// Reads one file. A folder is refused with one message that names the files to give instead.
// Whole lines only: a last line without its line end (a file still being
// written) is left out with a note. Malformed lines are described in `messages` (the first ones
// of a file; the rest are counted) and skipped. Never throws on any content.
// The file is read in pieces of `piece_bytes`.
MonitorData ReadMonitorFile(const std::string& path, std::size_t piece_bytes = 1 << 20);
// The same on bytes in memory, `name` standing for the file in the messages.
MonitorData ParseMonitorText(std::string_view bytes, const std::string& name);

// A line, its fields separated by tabs, without its CR LF: parses a per-monitor counts line into
// `out`. Gives an empty text when it is one; "other" when it is a well-formed line of another
// kind (tube lines, Mv, Pn, Dw); otherwise what is wrong with it.
std::string ParseLine(std::string_view line, Reading& out, int& monitor);

// Keeps the readings whose interval began on days first..last (day numbers since 2000).
void KeepDays(MonitorData& data, std::optional<std::int64_t> first,
              std::optional<std::int64_t> last);
// Keeps the readings whose interval began in [from, to) (seconds since 2000).
void KeepWindow(MonitorData& data, std::optional<std::int64_t> from,
                std::optional<std::int64_t> to);

// The lights: on from `on` to `off` (seconds after midnight; off < on for lights on over
// midnight); `dark` for constant darkness ("DD" in an experiment sheet), when on and off say
// nothing.
struct Lights {
    int on = 0, off = 0;
    bool dark = false;
    bool IsLight(int second_of_day) const;
};
std::optional<Lights> ParseLights(std::string_view text);  // "08:00-20:00"
// "1,5-8" into the tubes 1..16 ticked; nullopt when it is not such a list.
std::optional<std::array<bool, kTubes + 1>> ParseTubes(std::string_view text);

enum class BinState : std::uint8_t { kMissing = 0, kOk = 1, kFlagged = 2 };

// The bins of one monitor: for each tube, days x bins_per_day sums, day 0 being first_day.
struct Binned {
    std::int64_t first_day = 0;
    int days = 0;
    int bin = 0;  // seconds
    int bins_per_day = 0;
    // [tube 0..15][day * bins_per_day + b]; every crossing of the readings kept lands in one bin,
    // flagged readings' too (as a lower bound); a bin with any flagged reading is flagged.
    std::array<std::vector<std::int64_t>, kTubes> sums;
    std::vector<BinState> state;          // the same for every tube: the status is the monitor's
    std::vector<std::uint16_t> readings;  // readings in each bin
    int interval = 0;                     // of the readings, seconds
    // Every reading of the bin is there and complete.
    bool Complete(int day, int b) const {
        const std::size_t i = static_cast<std::size_t>(day) * bins_per_day + b;
        return state[i] == BinState::kOk &&
               static_cast<std::int64_t>(readings[i]) * interval >= bin;
    }
    std::int64_t At(int tube, int day, int b) const {
        return sums[tube][static_cast<std::size_t>(day) * bins_per_day + b];
    }
    BinState StateAt(int day, int b) const {
        return state[static_cast<std::size_t>(day) * bins_per_day + b];
    }
};

// Bins of `bin_seconds` (0: the reading interval); a bin shorter than the reading interval is
// widened to it, and the bin is cut down to divide a day. Empty (days 0) without readings. At
// most the last 3660 days and 2^20 bins (two years of 1-minute bins) are kept: a stamp far
// from the others (a clock that was wrong) cannot make the bins take all memory.
Binned Bin(const MonitorData& data, int bin_seconds);

// Row r of a double-plotted actogram shows day r on the left and day r + 1 on the right (none
// past the last day): the days shown, -1 for none.
std::array<int, 2> DoublePlotRow(const Binned& binned, int row);

// The mean daily profile of one series: by bin of the day, the mean and standard deviation over
// the days whose bin is complete (all its readings there, all whole), and how many days that
// is.
struct Profile {
    std::vector<double> mean, sd;
    std::vector<int> n;
};
// Tube 0..15, or -1 for the monitor (the mean of the tubes ticked).
Profile DailyProfile(const Binned& binned, int tube, const std::array<bool, kTubes + 1>& tubes);

// Sleep by the 5-minute rule: any run of whole readings (not flagged) without a crossing,
// lasting 5 minutes or more, is sleep for all of its length. A flagged reading, a reading that
// is missing or a crossing ends a run.
struct Sleep {
    double minutes = 0, light_minutes = 0, dark_minutes = 0;
    int bouts = 0;
};
Sleep SleepOf(const MonitorData& data, int tube, const std::optional<Lights>& lights);

// The time axis of an actogram page. Readings that span a day or more are double-plotted, a day
// and the next to a row; a run shorter than a day is drawn zoomed: one row from the start of its
// first bin to the end of its last, with ticks every whole number of minutes from its start.
struct TimeAxis {
    bool zoomed = false;
    std::int64_t from = 0, to = 0;  // zoomed: the ends of the row, seconds since 2000
    int tick = 0;                   // zoomed: seconds between ticks, whole minutes
};
// At most this many ticks after the first along a zoomed row.
inline constexpr int kMostTicks = 12;
TimeAxis ActogramAxis(const MonitorData& data, const Binned& binned);

// What a picture cannot show for lack of data, to be told beside it; empty when it can.
// The actogram: no whole reading, so nothing but gaps. The profile: the mean of a time of day
// over the days whose bin is complete, so it wants two such days or more.
std::string ActogramShortfall(const Binned& binned);
std::string ProfileShortfall(const Binned& binned);

// "1 reading" (no interval: nothing to measure it by), "18 readings every 10 s", "2 readings"
// when no two of them follow each other.
std::string ReadingsText(std::size_t readings, int interval);
// A length of time as a person reads it: "40 s", "3 min", "5 h 20 min", "2 d 3 h".
std::string SpanText(std::int64_t seconds);

// One row of the summary per tube.
struct SummaryRow {
    int monitor = 0, tube = 0;
    std::int64_t first = 0, last = 0;  // stamps of the first and last reading
    // From the start of the first reading's interval to the last reading. Below a day the
    // per-day columns are left empty: minutes are not scaled up to a day.
    double days = 0;
    std::int64_t crossings = 0;
    std::int64_t readings = 0, flagged = 0;
    std::int64_t missing = 0;  // intervals from the first reading's to the last's without one
    bool has_sleep = false;    // readings of 5 minutes or shorter
    bool has_lights = false;   // light and dark sleep columns filled
    Sleep sleep;
    std::string time_line;  // TimeLineOf the readings
    // "kept", or "dead" or "empty" with the reason (JudgeTube over the readings read): a dead or
    // empty tube has no sleep columns, which would count its stillness as sleep.
    std::string status = "kept", reason;
};
// `dead_after`: seconds without a crossing up to the last reading after which a tube is dead.
std::vector<SummaryRow> Summarise(const MonitorData& data,
                                  const std::array<bool, kTubes + 1>& tubes,
                                  const std::optional<Lights>& lights,
                                  std::int64_t dead_after = 24 * 3600);
std::string SummaryHeader();
std::string SummaryLine(const SummaryRow& row);

}  // namespace vig::plot
