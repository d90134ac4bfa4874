// The experiment sheet of vigsystem4-plot: a CSV that travels with the data files and says which
// tube of which monitor holds which animal, from when to when, under which lights, and which tubes
// the lab left out. Read on the standard library alone; every line that cannot be taken is an
// error naming its line and column, and nothing is guessed.
//
// Times are seconds since 2000 in the zone's standard time, the time line the readings are placed
// on (PlaceOnStandardTime).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "plot_data.h"

namespace vig::plot {

// The columns of a sheet, in this order; any after `notes` are the lab's own, kept and carried to
// every table.
inline constexpr std::array<std::string_view, 12> kSheetColumns = {
    "experiment", "monitor", "tubes", "genotype", "treatment", "sex",
    "age_days",   "start",   "end",   "lights",   "exclude",   "notes"};
enum SheetColumn : int {
    kColExperiment = 0,
    kColMonitor,
    kColTubes,
    kColGenotype,
    kColTreatment,
    kColSex,
    kColAgeDays,
    kColStart,
    kColEnd,
    kColLights,
    kColExclude,
    kColNotes,
};

// One row: tubes of one monitor over one window.
struct SheetRow {
    std::uint64_t line = 0;           // in the file, from 1 (the header is line 1)
    std::vector<std::string> fields;  // every column as written, in the header's order
    int monitor = 0;
    std::array<bool, kTubes + 1> tubes{};
    std::int64_t start = 0, end = 0;  // the window: readings whose interval began in [start, end)
    std::optional<Lights> lights;     // none: no lights given (days start at midnight)
    const std::string& Field(int column) const { return fields[static_cast<std::size_t>(column)]; }
    bool Excluded() const { return !Field(kColExclude).empty(); }
};

struct Sheet {
    std::string file;                  // as named in the messages
    std::vector<std::string> columns;  // the header: the twelve, then the lab's own
    std::vector<SheetRow> rows;
    // "FILE:LINE:COLUMN: what", in the order of the file. A sheet with any is not used.
    std::vector<std::string> errors;
};

// Parses the bytes of a sheet (CSV: commas, double quotes around a field that holds commas,
// quotes or line ends, "" for a quote inside; CR LF or LF; blank lines skipped).
Sheet ParseSheet(std::string_view text, const std::string& name);
// Reads one from a file; a file that cannot be read is an error of line 0.
Sheet ReadSheet(const std::string& path);
// Every monitor of the sheet has a file among those read (`monitors`); the rows of one that has
// none are errors of their monitor column.
void CheckSheetMonitors(Sheet& sheet, const std::set<int>& monitors);

// "2026-03-03" or "2026-03-03 08:00" (or with a T between them, or with seconds) into seconds
// since 2000; `date_only` says which of the two it was.
std::optional<std::int64_t> ParseDateTime(std::string_view text, bool* date_only = nullptr);
// "2026-03-03 08:00", "2026-03-03 08:00:00".
std::string MinuteText(std::int64_t time);
std::string SecondText(std::int64_t time);

// A field as CSV writes it: quoted when it holds a comma, a quote or a line end.
std::string CsvField(std::string_view value);
// The fields joined by commas, each as CsvField writes it.
std::string CsvLine(const std::vector<std::string>& fields);

// A sheet to fill in for the files read: one row per monitor, tubes 1-16, start and end from the
// first and last whole reading (start rounded up and end down to the minute), the rest empty.
std::string SheetTemplate(const std::vector<const MonitorData*>& files);

}  // namespace vig::plot
