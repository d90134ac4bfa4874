/*
 * Turns the text of an experiment sheet into checked rows, and writes dates and CSV text back out.
 * ReadSheet loads the bytes and hands them to ParseSheet, which splits them into records, checks
 * the header and then each row against the rows already kept. Problems are gathered as text in the
 * sheet's errors, so one pass can report many of them, and a row is kept when it added none.
 * CheckSheetMonitors adds to the same list and so needs a sheet that has been parsed.
 * SheetTemplate goes the other way, from readings to a sheet to fill in, on the same column order.
 */
#include "plot_sheet.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>

#include "recording/civil_date.h"

namespace vig::plot {

namespace {

// A sheet is typed by a person: a few thousand rows at most. Anything far larger is not one.
constexpr std::size_t kLargestSheet = 16 << 20;

// Both characters must be ASCII digits, so a sign or a blank is refused; value is left as it was
// on failure.
bool TwoDigits(std::string_view s, int& value) {
    if (s.size() != 2 || s[0] < '0' || s[0] > '9' || s[1] < '0' || s[1] > '9') return false;
    value = (s[0] - '0') * 10 + (s[1] - '0');
    return true;
}

// Nine digits at most keep the sum below 1,000,000,000, so the int cannot overflow before it is
// compared with most. Leading zeros pass: "007" gives 7. On failure value may already be changed:
// "25x" leaves 25 in it.
bool Whole(std::string_view s, int& value, int most) {
    if (s.empty() || s.size() > 9) return false;
    value = 0;
    for (const char c : s) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + (c - '0');
    }
    return value <= most;
}

// The result is a view into the caller's characters and lives no longer than they do. Line ends
// are not stripped.
std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

// A value fit to print in a message: at most 40 characters, control bytes as '?'.
std::string Shown(std::string_view s) {
    std::string out = "\"";
    for (const char c : s.substr(0, 40)) {
        const auto u = static_cast<unsigned char>(c);
        // Without the unsigned cast, bytes above 127 would be negative where char is signed, and
        // UTF-8 letters would turn into '?'.
        out += u >= 32 && u != 127 ? c : '?';
    }
    if (s.size() > 40) out += "...";
    return out + "\"";
}

std::string DateText(std::int64_t time, bool seconds) {
    const std::int64_t day = DayOf(time);
    // Seconds into the day. For 29100 the hour is 29100 / 3600 = 8 and the minute 29100 / 60 % 60
    // = 485 % 60 = 5, so the text ends in 08:05. The form without seconds cuts them off and does
    // not round.
    const std::int64_t s = time - day * kDay;
    // The day number here counts from 2000, while the calendar function takes days counted from
    // 1970.
    const civil::Date date = civil::FromDays(day + civil::kDays1970To2000);
    char text[48];
    if (seconds) {
        std::snprintf(text, sizeof text, "%04lld-%02d-%02d %02d:%02d:%02d",
                      static_cast<long long>(date.year), date.month, date.day,
                      static_cast<int>(s / 3600), static_cast<int>(s / 60 % 60),
                      static_cast<int>(s % 60));
    } else {
        std::snprintf(text, sizeof text, "%04lld-%02d-%02d %02d:%02d",
                      static_cast<long long>(date.year), date.month, date.day,
                      static_cast<int>(s / 3600), static_cast<int>(s / 60 % 60));
    }
    return text;
}

// One record of the CSV: its fields and the line each began on.
struct Record {
    std::uint64_t line = 0;
    std::vector<std::string> fields;
    bool blank = false;
};

// Splits the text into records. A quote opens a quoted field only at the start of a field; an
// unclosed quote at the end is an error of the line it opened on.
std::vector<Record> Records(std::string_view text, std::string& error, std::uint64_t& error_line) {
    std::vector<Record> out;
    std::uint64_t line = 1;
    std::size_t i = 0;
    if (text.substr(0, 3) == "\xEF\xBB\xBF") i = 3;  // a spreadsheet's byte-order mark
    while (i < text.size()) {
        Record r;
        // Taken before the fields are read, because line ends inside quoted fields move `line` on.
        r.line = line;
        std::string field;
        // Set by a quoted field, by a comma or by text other than blanks. A line of commas alone
        // is therefore a record with empty fields and not a blank line.
        bool any = false;
        while (true) {
            if (i < text.size() && text[i] == '"' && field.empty()) {
                const std::uint64_t opened = line;
                ++i;
                while (true) {
                    if (i >= text.size()) {
                        error = "a quote opened here is never closed";
                        error_line = opened;
                        // The record being read is dropped, and the complete ones before it are
                        // still returned for checking.
                        return out;
                    }
                    if (text[i] == '"') {
                        // A doubled quote stands for one: "a""b" in quotes yields a"b, and the
                        // field goes on.
                        if (i + 1 < text.size() && text[i + 1] == '"') {
                            field += '"';
                            i += 2;
                            continue;
                        }
                        ++i;
                        break;
                    }
                    if (text[i] == '\n') ++line;
                    field += text[i++];
                }
                any = true;
            }
            // Up to the next comma or line end.
            while (i < text.size() && text[i] != ',' && text[i] != '\n') field += text[i++];
            if (!field.empty() && field.back() == '\r' && (i >= text.size() || text[i] == '\n')) {
                field.pop_back();
            }
            // Trimming also reaches what stood inside quotes, so blanks at the ends of a field are
            // lost either way.
            any = any || !Trim(field).empty();
            r.fields.emplace_back(Trim(field));
            field.clear();
            if (i < text.size() && text[i] == ',') {
                ++i;
                any = true;
                // Going round again even at the end of the text makes "a," two fields, the second
                // empty.
                continue;
            }
            break;
        }
        if (i < text.size()) ++i, ++line;  // the line end
        r.blank = !any;
        out.push_back(std::move(r));
    }
    return out;
}

// Constant darkness has no ON-OFF form, so it is caught before ParseLights. The match is exact.
std::optional<Lights> SheetLights(std::string_view text) {
    if (text == "DD") return Lights{0, 0, true};
    return ParseLights(text);
}

}  // namespace

// The length picks the form: 10 characters for a date, 16 with minutes, 19 with seconds. Any other
// length gives nullopt.
std::optional<std::int64_t> ParseDateTime(std::string_view text, bool* date_only) {
    const auto day = ParseIsoDay(text.substr(0, 10));
    if (!day) return std::nullopt;
    // Written as soon as the day is good, so it may be set even when the time of day then fails.
    if (date_only != nullptr) *date_only = text.size() == 10;
    if (text.size() == 10) return *day * kDay;
    int h = 0, m = 0, s = 0;
    // The length is tested first because characters 10 and 13 may be read only when the text
    // reaches that far.
    if ((text.size() != 16 && text.size() != 19) || (text[10] != ' ' && text[10] != 'T') ||
        !TwoDigits(text.substr(11, 2), h) || text[13] != ':' || !TwoDigits(text.substr(14, 2), m) ||
        h > 23 || m > 59) {
        return std::nullopt;
    }
    if (text.size() == 19 && (text[16] != ':' || !TwoDigits(text.substr(17, 2), s) || s > 59)) {
        return std::nullopt;
    }
    // For 08:30:15 this adds 28800 + 1800 + 15 = 30615 seconds to the start of the day.
    return *day * kDay + h * 3600 + m * 60 + s;
}

std::string MinuteText(std::int64_t time) {
    return DateText(time, false);
}

std::string SecondText(std::int64_t time) {
    return DateText(time, true);
}

// The reverse of the unquoting in Records: 5" tube becomes "5"" tube", with the inner quote
// doubled.
std::string CsvField(std::string_view value) {
    if (value.find_first_of(",\"\r\n") == std::string_view::npos) return std::string(value);
    std::string out = "\"";
    for (const char c : value) {
        if (c == '"') out += '"';
        out += c;
    }
    return out + "\"";
}

// No line end is added; the caller appends it where it needs one.
std::string CsvLine(const std::vector<std::string>& fields) {
    std::string out;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i > 0) out += ',';
        out += CsvField(fields[i]);
    }
    return out;
}

Sheet ParseSheet(std::string_view text, const std::string& name) {
    Sheet sheet;
    sheet.file = name;
    // Columns are counted from 0 in the code and from 1 in the message.
    const auto error = [&](std::uint64_t line, std::size_t column, const std::string& what) {
        sheet.errors.push_back(name + ":" + std::to_string(line) + ":" +
                               std::to_string(column + 1) + ": " + what);
    };
    if (text.size() > kLargestSheet) {
        sheet.errors.push_back(name + ": larger than " + std::to_string(kLargestSheet >> 20) +
                               " MiB: not an experiment sheet");
        return sheet;
    }
    std::string csv_error;
    std::uint64_t csv_line = 0;
    std::vector<Record> records = Records(text, csv_error, csv_line);
    // Done before the header is picked, so empty lines may stand above it. Each record carries its
    // own line number, which keeps the messages right.
    std::erase_if(records, [](const Record& r) { return r.blank; });
    if (records.empty()) {
        sheet.errors.push_back(name + ":1: no header: the first line names the columns " +
                               CsvLine({kSheetColumns.begin(), kSheetColumns.end()}));
        return sheet;
    }
    // The header: the twelve names in order, then the lab's own, each named once.
    const Record& head = records.front();
    bool header_ok = true;
    for (std::size_t c = 0; c < kSheetColumns.size(); ++c) {
        if (c >= head.fields.size()) {
            error(head.line, c, "column " + std::string(kSheetColumns[c]) + " is missing");
            header_ok = false;
            break;
        }
        if (head.fields[c] != kSheetColumns[c]) {
            error(head.line, c,
                  "unknown column " + Shown(head.fields[c]) + ": column " + std::to_string(c + 1) +
                      " is " + std::string(kSheetColumns[c]));
            header_ok = false;
            // One misplaced name shifts those behind it, so the first mismatch ends the check.
            break;
        }
    }
    if (!header_ok) return sheet;
    // Starting from the fixed names makes a lab column called "sex" a duplicate too. Unlike above,
    // each fault among the lab's columns is told before giving up.
    std::set<std::string> names(kSheetColumns.begin(), kSheetColumns.end());
    for (std::size_t c = kSheetColumns.size(); c < head.fields.size(); ++c) {
        if (head.fields[c].empty()) {
            error(head.line, c, "a column without a name");
            header_ok = false;
        } else if (!names.insert(head.fields[c]).second) {
            error(head.line, c, "column " + Shown(head.fields[c]) + " stands twice");
            header_ok = false;
        }
    }
    if (!header_ok) return sheet;
    sheet.columns = head.fields;

    for (std::size_t k = 1; k < records.size(); ++k) {
        const Record& rec = records[k];
        // The count at the start of the row; a higher count later means that this row has an
        // error.
        const std::size_t before = sheet.errors.size();
        if (rec.fields.size() != sheet.columns.size()) {
            // Points at the first missing or first surplus field: 10 fields under a header of 12
            // give 10, printed as column 11.
            const std::size_t at = std::min(rec.fields.size(), sheet.columns.size());
            error(rec.line, at,
                  std::to_string(rec.fields.size()) + " columns, the header has " +
                      std::to_string(sheet.columns.size()));
            continue;
        }
        SheetRow row;
        row.line = rec.line;
        row.fields = rec.fields;
        // What the sheet says is printed and carried to every table: a control byte (an escape
        // sequence to a terminal) has no place in it; a line end may stand in notes only.
        for (std::size_t c = 0; c < row.fields.size(); ++c) {
            const std::string& f = row.fields[c];
            const bool bad = std::any_of(f.begin(), f.end(), [&](char ch) {
                const auto u = static_cast<unsigned char>(ch);
                // A tab inside a field counts as a control byte as well.
                return (u < 32 || u == 127) && !(c == kColNotes && (ch == '\n' || ch == '\r'));
            });
            if (bad) {
                error(rec.line, c,
                      "column " + sheet.columns[c] + " holds a control character " + Shown(f));
            }
        }
        if (!Whole(row.Field(kColMonitor), row.monitor, 254) || row.monitor < 1) {
            error(rec.line, kColMonitor,
                  "monitor " + Shown(row.Field(kColMonitor)) + ": want an address, 1 to 254");
        }
        if (const auto tubes = ParseTubes(row.Field(kColTubes))) {
            row.tubes = *tubes;
        } else {
            error(rec.line, kColTubes,
                  "tubes " + Shown(row.Field(kColTubes)) +
                      ": want tubes 1 to 16 such as 1-8 or "
                      "9,11-16");
        }
        // The number is only checked; the age stays in the row as text. An empty field passes.
        int age = 0;
        if (!row.Field(kColAgeDays).empty() && !Whole(row.Field(kColAgeDays), age, 100000)) {
            error(rec.line, kColAgeDays,
                  "age_days " + Shown(row.Field(kColAgeDays)) + ": want a whole number of days");
        }
        // The order of start and end can be judged only when both were read, so each has its own
        // flag.
        bool start_ok = false, end_ok = false;
        for (const int c : {kColStart, kColEnd}) {
            bool date_only = false;
            const auto t = ParseDateTime(row.Field(c), &date_only);
            // A date alone would parse as midnight, so it is refused here.
            if (!t || date_only) {
                error(rec.line, static_cast<std::size_t>(c),
                      std::string(kSheetColumns[static_cast<std::size_t>(c)]) + " " +
                          Shown(row.Field(c)) + ": want a date and time YYYY-MM-DD HH:MM");
                continue;
            }
            (c == kColStart ? row.start : row.end) = *t;
            (c == kColStart ? start_ok : end_ok) = true;
        }
        if (start_ok && end_ok && row.end <= row.start) {
            error(rec.line, kColEnd,
                  "end " + Shown(row.Field(kColEnd)) + " is not after start " +
                      Shown(row.Field(kColStart)));
        }
        if (!row.Field(kColLights).empty()) {
            row.lights = SheetLights(row.Field(kColLights));
            if (!row.lights) {
                error(rec.line, kColLights,
                      "lights " + Shown(row.Field(kColLights)) +
                          ": want ON-OFF such as 08:00-20:00, or DD for constant darkness");
            }
        }
        // A row with errors leaves here, so the overlap check works on complete windows and tubes.
        if (sheet.errors.size() != before) continue;
        // One tube holds one animal at a time: rows of one monitor may share tubes only in
        // windows apart.
        for (const SheetRow& other : sheet.rows) {
            // Windows are half open: one that ends at 08:00 and one that starts at 08:00 may share
            // a tube.
            if (other.monitor != row.monitor || other.end <= row.start || row.end <= other.start) {
                continue;
            }
            for (int t = 1; t <= kTubes; ++t) {
                if (!other.tubes[t] || !row.tubes[t]) continue;
                error(rec.line, kColTubes,
                      "tube " + std::to_string(t) + " of monitor " + std::to_string(row.monitor) +
                          " is also on line " + std::to_string(other.line) + " (" +
                          MinuteText(other.start) + " to " + MinuteText(other.end) +
                          "): the windows overlap");
                // The first shared tube stands for the rest, and the test below stops at the first
                // row that clashes.
                break;
            }
            if (sheet.errors.size() != before) break;
        }
        if (sheet.errors.size() == before) sheet.rows.push_back(std::move(row));
    }
    // Told after the rows, since the open quote lies on a later line than the records before it or
    // on the line where the last one ended.
    if (!csv_error.empty()) error(csv_line, 0, csv_error);
    if (sheet.errors.empty() && sheet.rows.empty()) {
        sheet.errors.push_back(name + ": no rows under the header");
    }
    return sheet;
}

Sheet ReadSheet(const std::string& path) {
    // Binary mode hands the bytes over unchanged, CR included.
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        Sheet sheet;
        sheet.file = path;
        sheet.errors.push_back(path + ": cannot be read: " + std::strerror(errno));
        return sheet;
    }
    std::string text;
    char buffer[1 << 16];
    // The last block is usually short and fails the stream, so gcount decides whether there are
    // still bytes to take.
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
        text.append(buffer, static_cast<std::size_t>(in.gcount()));
        if (text.size() > kLargestSheet) break;  // told as too large
    }
    return ParseSheet(text, path);
}

// Each row of an absent monitor gets its own error. The rows themselves stay in the sheet.
void CheckSheetMonitors(Sheet& sheet, const std::set<int>& monitors) {
    for (const SheetRow& row : sheet.rows) {
        if (monitors.count(row.monitor) > 0) continue;
        sheet.errors.push_back(sheet.file + ":" + std::to_string(row.line) + ":" +
                               std::to_string(kColMonitor + 1) + ": monitor " +
                               std::to_string(row.monitor) + " has no data file among those read");
    }
}

std::string SheetTemplate(const std::vector<const MonitorData*>& files) {
    std::string out = CsvLine({kSheetColumns.begin(), kSheetColumns.end()}) + "\n";
    // Files of the same monitor share one span, and the map's order lists the monitors by rising
    // number.
    std::map<int, std::pair<std::int64_t, std::int64_t>> spans;  // monitor: first, last
    for (const MonitorData* d : files) {
        for (const Reading& r : d->readings) {
            if (r.Flagged()) continue;
            const std::int64_t from = IntervalStart(r, d->interval);
            const auto [at, fresh] = spans.try_emplace(d->monitor, from, r.time);
            if (!fresh) {
                at->second.first = std::min(at->second.first, from);
                at->second.second = std::max(at->second.second, r.time);
            }
        }
    }
    for (const auto& [monitor, span] : spans) {
        // Start 61 becomes (61 + 59) / 60 * 60 = 120 while 60 stays 60; end 185 becomes 180. Both
        // stay inside the span of the readings.
        const std::int64_t start = (span.first + 59) / 60 * 60;
        const std::int64_t end = span.second / 60 * 60;
        // A span without a whole minute would give a row that ParseSheet refuses.
        if (end <= start) continue;
        std::vector<std::string> row(kSheetColumns.size());
        row[kColMonitor] = std::to_string(monitor);
        row[kColTubes] = "1-16";
        row[kColStart] = MinuteText(start);
        row[kColEnd] = MinuteText(end);
        out += CsvLine(row) + "\n";
    }
    return out;
}

}  // namespace vig::plot
