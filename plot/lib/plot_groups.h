// From tubes to groups, for vigsystem4-plot: which tubes are dead or empty (and from when), the
// sleep measures of every animal by day, the group means, and the rows of the tables and of the
// metadata the field's R scripts take. Standard library only.
//
// Sleep is the 5-minute rule counted in time, never in readings: a run of whole readings without
// a crossing, consecutive and lasting 5 minutes or more, is sleep for all its length.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "plot_data.h"
#include "plot_sheet.h"

namespace vig::plot {

enum class TubeStatus { kKept, kDead, kEmpty, kExcluded };
const char* StatusName(TubeStatus status);  // "kept", "dead", "empty", "excluded"

// What became of a tube over a window.
struct TubeFate {
    TubeStatus status = TubeStatus::kKept;
    // Why it is left out ("no crossing from 2026-03-04 00:10 to the end (3 d 8 h): dead"); empty
    // for a tube kept.
    std::string reason;
    // Dead: the end of the reading that held its last crossing. Kept: the end of the window read.
    std::int64_t alive_until = 0;
};

inline constexpr int kDeadAfterHours = 24;

// Judges tube 0..15 over the readings whose interval began in [from, to): empty without a crossing
// there; dead from its last crossing when the whole readings after it cover `dead_after` seconds
// or more up to the end of the window (or of the readings, when they end first). Readings that
// are flagged are not counted as quiet: their zeros may be a monitor that did not answer.
TubeFate JudgeTube(const MonitorData& data, int tube, std::int64_t from, std::int64_t to,
                   std::int64_t dead_after);

// A sleep bout: [begin, end), seconds since 2000.
struct Bout {
    std::int64_t begin = 0, end = 0;
};

// The measures of one animal over one day or all days. Values that cannot be told are empty:
// light and dark without lights, bouts' means without a bout, latency without lights-off or
// without a bout after it.
struct Measures {
    double window_minutes = 0;  // of the day inside the animal's window
    double sleep = 0, sleep_light = 0, sleep_dark = 0;
    bool has_phases = false;  // lights given: light and dark told apart
    double bouts = 0;
    std::optional<double> mean_bout, longest_bout, latency, activity;
    double unread = 0;  // minutes of the window without a whole reading
};

struct AnimalDays {
    std::int64_t first_day_start = 0;  // the start of day 1: lights-on, else midnight
    std::vector<Measures> days;        // day 1, 2, ...
    // The mean per whole day (a day all inside the window) of the per-day measures; the bouts'
    // mean and longest over the bouts that began on those days; of all days when none is whole.
    Measures all;
    std::vector<Bout> bouts;
    // By half hour from day 1's start ([day * kHalfHours + b]): crossings of whole readings,
    // seconds asleep and seconds of whole readings, for the group figures.
    std::vector<std::int32_t> crossings, asleep, read;
};
inline constexpr int kHalfHours = 48;

// The measures of tube 0..15 over the readings whose interval began in [from, to), by day; the
// window is cut to the span of those readings.
AnimalDays MeasureAnimal(const MonitorData& data, int tube, std::int64_t from, std::int64_t to,
                         const std::optional<Lights>& lights);

// One animal of the sheet: a tube of a row.
struct Animal {
    const SheetRow* row = nullptr;
    const MonitorData* data = nullptr;
    int tube = 0;  // 1..16
    TubeFate fate;
    AnimalDays days;  // up to its death for a dead one; nothing for an empty or excluded one
    int group = -1;   // into Analysis::groups
};

struct Group {
    std::vector<std::string> key;  // the values of Analysis::group_columns
    std::string label;             // those values joined by ";"
};

struct Analysis {
    const Sheet* sheet = nullptr;
    std::vector<std::string> group_columns;  // genotype, treatment, sex, age_days, lights, own
    std::vector<int> group_column_index;     // into the sheet's columns
    std::vector<Group> groups;               // in the order the sheet first names them
    std::vector<Animal> animals;             // in the sheet's order, tube by tube
    // "Monitor1 tube 5 (ctrl): no crossing ... : dead, left out", one per animal left out.
    std::vector<std::string> left_out;
};

// Every tube of every row, judged and measured over the row's window cut to [from, to).
// `files` by monitor address (a sheet checked by CheckSheetMonitors names no other).
Analysis Analyse(const Sheet& sheet, const std::vector<const MonitorData*>& files,
                 std::int64_t dead_after, std::optional<std::int64_t> from,
                 std::optional<std::int64_t> to);

// The names of the measures, in the order of the tables.
inline constexpr std::array<const char*, 10> kMeasureNames = {
    "sleep_min",     "sleep_light_min",  "sleep_dark_min", "sleep_bouts",
    "mean_bout_min", "longest_bout_min", "latency_min",    "crossings_per_waking_min",
    "unread_min",    "window_min"};
// A measure by its place in kMeasureNames; empty when it cannot be told.
std::optional<double> MeasureValue(const Measures& m, std::size_t which);

// animals.csv: one row per animal and day and one for all days ("all").
std::string AnimalsTable(const Analysis& a);
// groups.csv: one row per group and day and for all days: n kept, n left out, mean and SEM of
// every measure over the kept animals.
std::string GroupsTable(const Analysis& a);
// The metadata of the field's R scripts: one row per tube, excluded ones left out, dead and
// empty ones kept with their status: file, start_datetime, stop_datetime, region_id, then every
// column of the sheet, then status.
std::string MetadataTable(const Analysis& a);

// The sleep profile of group g: by half hour from lights-on (from midnight without lights), the
// mean over its kept animals of each one's percentage of the time asleep (over its days with
// whole readings there), the SEM and how many animals; an animal without a whole reading in a
// half hour does not count there.
struct GroupProfile {
    std::array<double, kHalfHours> mean{}, sem{};
    std::array<int, kHalfHours> n{};
};
GroupProfile SleepProfile(const Analysis& a, int g);
// The averaged actogram of group g: by day and half hour from day 1's start, the mean crossings of
// its kept animals with whole readings there (-1: none).
std::vector<double> GroupActogram(const Analysis& a, int g, int& days);

// The all-days values of a measure of the kept animals of group g (those that have it).
std::vector<double> GroupValues(const Analysis& a, int g, std::size_t which);

// A number as the tables write it: `places` decimals, no "-0.0".
std::string Fixed(double v, int places);

}  // namespace vig::plot
