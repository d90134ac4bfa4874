// The settings file "VIGSystem4 Settings.txt" beside the program: seven lines of "key: value",
// and an eighth, "Time Stamps: Standard", for a lab that keeps its readings in standard time.
// A person may edit it and add comment lines ("# ..."). Reading takes what it can: a line it
// cannot take as it stands (an unknown key, a value that is not allowed, text after a number) is
// logged with its number and what was kept, and the rest of the file is still read. Whatever the
// file holds, the monitor range comes out within 1..254 and at most 32 addresses, because the
// write buffers and the status boxes depend on it. Writing goes to a temporary file that is put
// on the disk and then replaces the old one in one step, so a crash, a power cut or a full disk
// never leaves half a settings file.
#include "recording/settings_file.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/rules.h"
#include "recording/line_layout.h"
#include "recording/system_reason.h"

namespace vig {

namespace {

// A failure whose text the operator sees.
struct SettingsFailure {
    std::string text;
};

// The lines read for settings: the keys stand within the first 15, comment lines not counted.
constexpr int kSettingsLines = 15;
// A garbage file must not fill the fault log: after this many entries only their number is told.
constexpr std::size_t kMostEntries = 10;
// How much of a text from the file an entry shows.
constexpr std::size_t kShownChars = 40;

constexpr std::string_view kKeys =
    "Update Interval, Monitor Min, Monitor Max, Comm Port, Output File Checkboxes, Time Stamps";

// A line of the file that was not taken as it stands: what is wrong with it, and the log's text,
// which goes on to say what became of it (kept, became, skipped). The two are apart because a
// setting given on the command line is refused rather than mended: its refusal says only what is
// wrong.
struct Note {
    long long line;
    std::string problem;
    std::string text;
};

// The note whose entry is the problem, then what became of the line (none: the problem alone).
Note Noted(long long line, const std::string& problem, const std::string& outcome) {
    return {line, problem, outcome.empty() ? problem : problem + "; " + outcome};
}

// What one reading of the file met.
struct Reading {
    std::vector<Note> notes;
    long long max_line = 0;  // the line that gave Monitor Max; 0 when none did
    std::string max_text;
};

bool Blank(char c) {
    return c == ' ' || c == '\t';
}

std::string WithoutLeadingSpaces(const std::string& text) {
    const auto first = text.find_first_not_of(' ');
    return first == std::string::npos ? std::string() : text.substr(first);
}

std::string WithoutTrailingBlanks(std::string text) {
    while (!text.empty() && Blank(text.back())) text.pop_back();
    return text;
}

std::string Trimmed(const std::string& text) {
    std::size_t first = 0;
    while (first < text.size() && Blank(text[first])) ++first;
    return WithoutTrailingBlanks(text.substr(first));
}

// A text of the file as an entry shows it: in quotes, cut short, and bytes that are not printable
// ASCII written as \xHH, so that no entry breaks the log's lines.
std::string Quoted(std::string_view text) {
    std::string out = "'";
    const std::size_t shown = std::min(text.size(), kShownChars);
    for (std::size_t i = 0; i < shown; ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c >= 0x20 && c < 0x7F) {
            out += static_cast<char>(c);
        } else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", static_cast<unsigned>(c));
            out += hex;
        }
    }
    if (text.size() > shown) out += "...";
    return out + "'";
}

// The value as a whole decimal number, spaces around it allowed; nothing when anything else
// stands in it ("1 minute" is not the number 1).
std::optional<int> WholeNumber(const std::string& value) {
    const std::string text = Trimmed(value);
    std::size_t i = !text.empty() && (text[0] == '+' || text[0] == '-') ? 1 : 0;
    if (i == text.size()) return std::nullopt;
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9') return std::nullopt;
    }
    return TextValue(text);
}

bool IsComment(const std::string& line) {
    const auto first = line.find_first_not_of(" \t");
    return first != std::string::npos && line[first] == '#';
}

// Lines that hold no setting and need none: blank ones, comments, the title and the closing line.
bool HoldsNothing(const std::string& line) {
    const std::string text = Trimmed(line);
    return text.empty() || IsComment(text) || SameText(text, "VIGSystem4 Settings File") ||
           SameText(text, "End of File");
}

// Comment lines of at most 80 characters holding `text`, each ended by CR LF.
std::string Comment(const std::string& text) {
    std::string out, line = "#";
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t end = std::min(text.find(' ', at), text.size());
        const std::string word = text.substr(at, end - at);
        if (line.size() + 1 + word.size() > 80) {
            out += line + "\r\n";
            line = "#";
        }
        line += " " + word;
        at = end + 1;
    }
    return out + line + "\r\n";
}

std::string Boxes(const Settings& w) {
    std::string out;
    for (const bool kind : w.OutputKinds) out += kind ? "1" : "0";
    return out;
}

void TakeCheckboxes(Settings& w, const std::string& line, std::size_t colon, long long number,
                    Reading& reading) {
    // The digits start one character after the colon (the space the writer puts there).
    const bool spaced = colon + 1 >= line.size() || line[colon + 1] == ' ';
    const std::string digits =
        WithoutTrailingBlanks(colon + 2 <= line.size() ? line.substr(colon + 2) : "");
    const std::size_t used = std::min(digits.size(), w.OutputKinds.size());
    bool other = false;
    for (std::size_t k = 0; k < used; ++k) {
        if (digits[k] == '1' || digits[k] == '0') {
            w.OutputKinds[k] = digits[k] == '1';
        } else {
            other = true;
        }
    }
    // Each fault with what the read made of it.
    std::vector<std::pair<std::string, std::string>> faults;
    if (!spaced) faults.emplace_back("no space after the colon", "its first character was skipped");
    if (other) faults.emplace_back("characters other than 0 and 1", "those boxes kept");
    if (digits.size() < w.OutputKinds.size()) {
        faults.emplace_back("fewer than six digits", "the other boxes kept");
    } else if (digits.size() > w.OutputKinds.size()) {
        faults.emplace_back("more than six digits", "only the first six used");
    }
    if (faults.empty()) return;
    const std::string start =
        "Output File Checkboxes " +
        Quoted(spaced ? digits : WithoutTrailingBlanks(line.substr(colon + 1))) + " has ";
    std::string problem = start, text = start;
    for (std::size_t i = 0; i < faults.size(); ++i) {
        const std::string comma = i == 0 ? "" : ", ";
        problem += comma + faults[i].first;
        text += comma + faults[i].first + " (" + faults[i].second + ")";
    }
    reading.notes.push_back({number, problem, text + "; the boxes are now " + Boxes(w)});
}

void TakeLine(Settings& w, const std::string& line, long long number, Reading& reading) {
    auto note = [&](const std::string& problem, const std::string& outcome) {
        reading.notes.push_back(Noted(number, problem, outcome));
    };
    const auto colon = line.find(':');
    if (colon == std::string::npos) {
        if (!HoldsNothing(line)) {
            note(Quoted(line) + " is not a setting (no colon)", "line skipped");
        }
        return;
    }
    const std::string key = line.substr(0, colon + 1);
    const std::string value = line.substr(colon + 1);
    const std::string shown = Quoted(Trimmed(value));
    if (SameText(key, "Update Interval:")) {
        const auto interval = WholeNumber(value);
        const std::string kept = "kept " + std::to_string(w.UpdateInt);
        if (!interval) {
            note("Update Interval " + shown + " is not a number of seconds", kept);
        } else if (std::find(kReadingIntervals.begin(), kReadingIntervals.end(), *interval) ==
                   kReadingIntervals.end()) {
            note("Update Interval " + shown + " is not one of " + ReadingIntervalList(), kept);
        } else {
            w.UpdateInt = *interval;
        }
    } else if (SameText(key, "Monitor Min:")) {
        const auto min = WholeNumber(value);
        if (!min) {
            note("Monitor Min " + shown + " is not a number",
                 "kept " + std::to_string(w.MonitorMin));
            return;
        }
        w.MonitorMin = std::clamp(*min, 1, 254);
        if (w.MonitorMin != *min) {
            note("Monitor Min " + shown + " is not within 1 to 254",
                 "became " + std::to_string(w.MonitorMin));
        }
    } else if (SameText(key, "Monitor Max:")) {
        // Limited once the whole file is read: it depends on the minimum, which may come later.
        const auto max = WholeNumber(value);
        if (!max) {
            note("Monitor Max " + shown + " is not a number",
                 "kept " + std::to_string(w.MonitorMax));
            return;
        }
        w.MonitorMax = *max;
        reading.max_line = number;
        reading.max_text = shown;
    } else if (SameText(key, "Comm Port:")) {
        // Trailing spaces belong to the name. An empty value is how the program writes "no port".
        std::string port = WithoutLeadingSpaces(value);
        if (port.size() > 2) {
            w.CommPort = std::move(port);
        } else if (!Trimmed(port).empty()) {
            note("Comm Port " + Quoted(port) + " is shorter than 3 characters",
                 "kept " + (w.CommPort.empty() ? std::string("no port") : Quoted(w.CommPort)));
        }
    } else if (SameText(key, "Time Stamps:")) {
        const std::string zone = Trimmed(value);
        if (SameText(zone, "Standard") || SameText(zone, "Local")) {
            w.TimeStampsStandard = SameText(zone, "Standard");
        } else {
            note("Time Stamps " + shown + " is not Standard or Local",
                 std::string("kept ") + (w.TimeStampsStandard ? "Standard" : "Local"));
        }
    } else if (SameText(key, "Output File Checkboxes:")) {
        TakeCheckboxes(w, line, colon, number, reading);
    } else {
        note(Quoted(line.substr(0, colon)) + " is not a key (the keys: " + std::string(kKeys) + ")",
             "line skipped");
    }
}

}  // namespace

void LimitRange(Settings& w) {
    w.MonitorMin = std::clamp(w.MonitorMin, 1, 254);
    w.MonitorMax = std::max(w.MonitorMax, w.MonitorMin);
    w.MonitorMax = std::min(w.MonitorMax, LastOfRange(w.MonitorMin));
    w.MonitorMax = std::min(w.MonitorMax, 254);
}

namespace {

// A maximum from the file that the limits change is told on its line. One that the file did not
// give simply follows the minimum.
void LimitRangeOfFile(Settings& w, Reading& reading) {
    const int min = w.MonitorMin, max = w.MonitorMax;
    LimitRange(w);
    if (reading.max_line == 0 || w.MonitorMax == max) return;
    const std::string became = std::to_string(w.MonitorMax);
    std::string text = "Monitor Max " + reading.max_text;
    std::string outcome = "became " + became;
    if (max < min) {
        text += " is below Monitor Min " + std::to_string(min);
    } else if (max > LastOfRange(min)) {
        text += " with Monitor Min " + std::to_string(min) + " is more than " +
                std::to_string(kRangeMonitors) + " monitors";
        outcome = "the range became " + std::to_string(min) + " to " + became;
    } else {
        text += " is above 254";
    }
    reading.notes.push_back(Noted(reading.max_line, text, outcome));
}

// The entries of what a read could not take, in the order of the lines, once per start.
std::vector<std::string> Entries(std::vector<Note>& notes) {
    std::vector<std::string> out;
    std::stable_sort(notes.begin(), notes.end(),
                     [](const Note& a, const Note& b) { return a.line < b.line; });
    const std::size_t written = std::min(notes.size(), kMostEntries);
    for (std::size_t i = 0; i < written; ++i) {
        out.push_back("Prefs: line " + std::to_string(notes[i].line) + ": " + notes[i].text);
    }
    if (notes.size() > written) {
        out.push_back("Prefs: " + std::to_string(notes.size() - written) +
                      " more lines not understood");
    }
    return out;
}

void ReadSettings(platform::Files& files, const std::string& path, SettingsRead& out) {
    Settings& w = out.settings;
    if (!files.Exists(path)) {
        // A new lab: its stamps never repeat or skip an hour. A lab's own file without the
        // "Time Stamps:" line keeps local stamps, so that no existing lab's files change meaning.
        w.TimeStampsStandard = true;
        throw SettingsFailure{"Settings file not found"};
    }
    std::unique_ptr<platform::TextStream> stream;
    try {
        stream = files.Read(path);
    } catch (...) {
        throw SettingsFailure{"Read stream exception"};
    }
    if (!stream) throw SettingsFailure{"Read stream exception"};

    Reading reading;
    std::string failure;
    try {
        long long number = 0;  // as an editor counts them, comments included
        int counted = 0;
        while (!stream->AtEnd()) {
            const auto line = stream->ReadLine();
            if (!line) break;
            ++number;
            if (IsComment(*line)) continue;
            if (counted == kSettingsLines) {
                // Nothing after them is taken; a setting standing there is worth an entry.
                if (HoldsNothing(*line)) continue;
                reading.notes.push_back(Noted(
                    number,
                    "not read, nor any line after it: settings are read from the first " +
                        std::to_string(kSettingsLines) + " lines only (comment lines not counted)",
                    ""));
                break;
            }
            ++counted;
            TakeLine(w, *line, number, reading);
        }
        LimitRangeOfFile(w, reading);
    } catch (...) {
        failure = "File read exception";
    }
    // Also after a failed read: the rest of the program relies on the limits.
    LimitRange(w);
    try {
        stream->Close();
    } catch (...) {
        if (failure.empty()) failure = "Read stream exception";
    }
    out.entries = Entries(reading.notes);
    if (!failure.empty()) throw SettingsFailure{failure};
}

void WriteSettings(platform::Files& files, const std::string& path, const Settings& w) {
    const std::string digits = Boxes(w);
    const std::string crlf(line::kEnd);
    const std::string text =
        "VIGSystem4 Settings File" + crlf + "Update Interval: " + std::to_string(w.UpdateInt) +
        crlf + "Monitor Min: " + std::to_string(w.MonitorMin) + crlf +
        "Monitor Max: " + std::to_string(w.MonitorMax) + crlf + "Comm Port: " + w.CommPort + crlf +
        "Output File Checkboxes: " + digits + crlf +
        // Only a lab that chose standard time gets the line, so other files stay as they were.
        (w.TimeStampsStandard ? "Time Stamps: Standard" + crlf : std::string()) + "End of File" +
        crlf;

    const std::string temporary = path + ".new";
    std::string failure;
    std::unique_ptr<platform::TextStream> stream;
    try {
        stream = files.Create(temporary);
    } catch (...) {
        failure = "Write stream exception";
    }
    // No file could be made beside the program (a read-only folder): the system says why.
    if (failure.empty() && !stream) failure = WithReason("File write error", files.OpenError());
    if (stream) {
        try {
            const std::size_t done = stream->Write(text);
            // On the disk before it replaces the old file: a power cut right after the rename
            // must find the new content, not an empty file.
            if (stream->LastError() != 0 || done != text.size() || !stream->Sync()) {
                failure = "File write error";
            }
        } catch (...) {
            failure = "File write exception";
        }
        try {
            if (!stream->Close() && failure.empty()) failure = "Write stream exception";
        } catch (...) {
            if (failure.empty()) failure = "Write stream exception";
        }
    }
    // Only a complete file takes the place of the old one, and the folder then records the
    // change on the disk.
    if (failure.empty() && !files.Rename(temporary, path)) failure = "Write stream exception";
    if (failure.empty() && !files.SyncFolder(path.substr(0, path.rfind('/')))) {
        failure = "Write stream exception";
    }
    if (!failure.empty()) {
        try {
            files.Remove(temporary);
        } catch (...) {
        }
        throw SettingsFailure{failure};
    }
}

}  // namespace

SettingsRead ReadSettingsFile(platform::Files& files, const std::string& path, Settings settings) {
    SettingsRead out{std::move(settings), {}, {}};
    try {
        ReadSettings(files, path, out);
    } catch (const SettingsFailure& failure) {
        out.failure = failure.text;
    }
    // Also after a failed read: the rest of the program relies on the limits.
    LimitRange(out.settings);
    return out;
}

std::string WriteSettingsFile(platform::Files& files, const std::string& path,
                              const Settings& settings) {
    try {
        WriteSettings(files, path, settings);
    } catch (const SettingsFailure& failure) {
        return failure.text;
    }
    return "";
}

std::string ReadingIntervalList() {
    std::string out;
    for (const int seconds : kReadingIntervals) {
        if (!out.empty()) out += ", ";
        out += std::to_string(seconds);
    }
    return out;
}

std::vector<std::string> TakeSettingLines(Settings& settings,
                                          const std::vector<std::string>& lines) {
    Reading reading;
    long long number = 0;
    for (const std::string& line : lines) TakeLine(settings, line, ++number, reading);
    LimitRangeOfFile(settings, reading);
    std::stable_sort(reading.notes.begin(), reading.notes.end(),
                     [](const Note& a, const Note& b) { return a.line < b.line; });
    std::vector<std::string> problems;
    problems.reserve(reading.notes.size());
    for (Note& note : reading.notes) problems.push_back(std::move(note.problem));
    return problems;
}

std::string SettingsExample() {
    return "VIGSystem4 Settings File\r\n" +
           Comment(
               "The settings of VIGSystem4, read once when it starts: edit them while it is "
               "not running. Lines starting with # are comments. A line the program cannot "
               "take is logged in \"VIGSystem4 Log.txt\" with its number and what was kept. "
               "When a setting is changed on the Preferences screen the program writes this "
               "file again, without the comments. The values below are the defaults.") +
           "#\r\n" +
           Comment("Seconds from one reading to the next, one of " + ReadingIntervalList() + ".") +
           "Update Interval: 1800\r\n" +
           Comment(
               "The monitors read, by address: Monitor Min from 1 to 254, Monitor Max from "
               "Monitor Min to 254 and at most 31 above it (at most 32 monitors).") +
           "Monitor Min: 1\r\nMonitor Max: 1\r\n" +
           Comment(
               "The serial port of the unit, by the name the Preferences screen lists, such "
               "as OrbelanHBOX; at least 3 characters. Nothing after the colon: no port "
               "chosen yet.") +
           "Comm Port: \r\n" +
           Comment(
               "The kinds of line each reading writes to the data files: six digits, 1 for "
               "written and 0 for not, in this order:") +
           "#   1  counts per monitor      (Ct,  1 line)\r\n"
           "#   2  counts per tube         (Ct, 16 lines)\r\n"
           "#   3  moves per monitor       (Mv,  1 line)\r\n"
           "#   4  moves per tube          (Mv, 16 lines)\r\n"
           "#   5  positions per monitor   (Pn,  1 line)\r\n"
           "#   6  dwell per tube          (Dw, 16 lines)\r\n"
           "Output File Checkboxes: 100000\r\n" +
           Comment(
               "Time stamps of the readings and of the log: Standard, the local zone's "
               "standard time all year, so that no hour repeats or is skipped when daylight "
               "saving begins or ends; or Local, as the clock on the wall shows. A file without "
               "this line gives Local, as files of earlier versions did; without any settings "
               "file the program takes Standard.") +
           "Time Stamps: Standard\r\nEnd of File\r\n";
}

}  // namespace vig
