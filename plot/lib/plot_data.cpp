#include "plot_data.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>

#include "plot_groups.h"
#include "recording/civil_date.h"
#include "recording/line_layout.h"

namespace vig::plot {

namespace {

constexpr std::string_view kMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
constexpr std::int64_t kEpoch2000 = civil::kDays1970To2000;
// A line of the program is under 300 bytes; anything this long without a line end is not one.
constexpr std::size_t kLongestLine = 64 * 1024;
// Malformed lines described per file; the others are counted.
constexpr std::size_t kMessagesPerFile = 10;
// At most ten years of days, and 2^20 bins, in one picture (the latest ones): a clock that was far
// off is not allowed to make the bins take all memory.
constexpr std::int64_t kMostDays = 3660;
constexpr std::int64_t kMostBins = 1 << 20;

std::int64_t DaysFromCivil(std::int64_t y, int m, int d) {
    return civil::ToDays(y, m, d);
}

void CivilFromDays(std::int64_t z, std::int64_t& year, int& month, int& day) {
    const civil::Date date = civil::FromDays(z);
    year = date.year;
    month = date.month;
    day = date.day;
}

int DaysInMonth(std::int64_t year, int month) {
    static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : kDays[month - 1];
}

// A plain decimal integer of at most 9 digits, optionally negative.
bool Number(std::string_view s, int& value) {
    if (s.empty() || s.size() > 10) return false;
    const char* end = s.data() + s.size();
    const auto [ptr, ec] = std::from_chars(s.data(), end, value);
    return ec == std::errc() && ptr == end;
}

bool Digits(std::string_view s, int& value) {
    if (s.empty() || s.size() > 4) return false;
    value = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + (c - '0');
    }
    return true;
}

// A piece of a bad line, fit to print: at most 24 characters, control bytes shown as '?'.
std::string Printable(std::string_view s) {
    std::string out;
    for (char c : s.substr(0, 24)) {
        const auto u = static_cast<unsigned char>(c);
        out += u >= 32 && u < 127 ? c : '?';
    }
    if (s.size() > 24) out += "...";
    return out;
}

std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)));
}

// Feeds the bytes of a file through in pieces and hands on its whole lines.
class LineReader {
  public:
    explicit LineReader(MonitorData& data) : data_(data) {}

    void Feed(std::string_view bytes) {
        data_.bytes += bytes.size();
        while (!bytes.empty()) {
            const void* nl = std::memchr(bytes.data(), '\n', bytes.size());
            if (nl == nullptr) {
                if (!skipping_) carry_.append(bytes);
                if (!skipping_ && carry_.size() > kLongestLine) {
                    Problem(line_number_ + 1, "longer than " + std::to_string(kLongestLine) +
                                                  " bytes without a line end: not a line of "
                                                  "a data file");
                    carry_.clear();
                    skipping_ = true;
                }
                return;
            }
            const std::size_t n = static_cast<const char*>(nl) - bytes.data();
            ++line_number_;
            if (skipping_) {
                skipping_ = false;  // the end of the line already reported
            } else if (carry_.empty()) {
                Line(bytes.substr(0, n));
            } else {
                carry_.append(bytes.substr(0, n));
                Line(carry_);
                carry_.clear();
            }
            bytes.remove_prefix(n + 1);
        }
    }

    void Finish() {
        if (!carry_.empty() || skipping_) {
            data_.messages.push_back(data_.file + ":" + std::to_string(line_number_ + 1) +
                                     ": the last line has no line end (the file may still be "
                                     "written): left out");
        }
        if (data_.malformed > kMessagesPerFile) {
            data_.messages.push_back(data_.file + ": " +
                                     std::to_string(data_.malformed - kMessagesPerFile) +
                                     " more malformed lines skipped");
        }
        if (data_.duplicates > 0) {
            data_.messages.push_back(data_.file + ": " + std::to_string(data_.duplicates) +
                                     " readings stand twice in the file; read once");
        }
        if (data_.bytes == 0) {
            data_.messages.push_back(data_.file + ": empty file");
        } else if (data_.readings.empty()) {
            data_.messages.push_back(data_.file +
                                     ": no per-monitor counts lines (Ct, field 7 = "
                                     "0) to draw");
        }
    }

  private:
    void Problem(std::uint64_t line, const std::string& what) {
        ++data_.malformed;
        if (data_.malformed <= kMessagesPerFile) {
            data_.messages.push_back(data_.file + ":" + std::to_string(line) + ": " + what +
                                     "; line skipped");
        }
    }

    void Line(std::string_view line) {
        ++data_.lines;
        if (line.size() > kLongestLine) {
            Problem(line_number_, "longer than " + std::to_string(kLongestLine) +
                                      " bytes: not a line of a data file");
            return;
        }
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        Reading r;
        int monitor = 0;
        const std::string problem = ParseLine(line, r, monitor);
        if (problem == "other") {
            ++data_.other_kinds;
            return;
        }
        if (!problem.empty()) {
            Problem(line_number_, problem);
            return;
        }
        if (data_.readings.empty()) {
            data_.monitor = monitor;
        } else if (monitor != data_.monitor) {
            Problem(line_number_, "monitor " + std::to_string(monitor) + " in a file of monitor " +
                                      std::to_string(data_.monitor));
            return;
        }
        const Reading* last = data_.readings.empty() ? nullptr : &data_.readings.back();
        if (last != nullptr && last->time == r.time && last->index == r.index &&
            last->counts == r.counts && last->status == r.status) {
            ++data_.duplicates;
            return;
        }
        r.whole = CoversWholeInterval(r, last);
        r.line = line_number_;
        data_.readings.push_back(r);
    }

    MonitorData& data_;
    std::string carry_;
    bool skipping_ = false;
    std::uint64_t line_number_ = 0;
};

// Only the step between two readings of one run that follow each other tells the interval: not
// one across a restart or dropped readings, nor one to or from a stop reading's stamp.
int CommonestStep(const std::vector<Reading>& readings) {
    std::map<std::int64_t, int> steps;
    for (std::size_t i = 1; i < readings.size(); ++i) {
        const Reading& a = readings[i - 1];
        const Reading& b = readings[i];
        if (a.status == line::kStatusPartAtStop || b.status == line::kStatusPartAtStop) continue;
        if (static_cast<std::int64_t>(a.index) + 1 != b.index) continue;
        const std::int64_t step = b.time - a.time;
        if (step > 0 && step <= kDay) ++steps[step];
    }
    int best = 0, seen = 0;
    for (const auto& [step, n] : steps) {
        if (n > seen) best = static_cast<int>(step), seen = n;
    }
    return best;
}

std::string TimeText(std::int64_t t) {
    const std::int64_t day = FloorDiv(t, kDay);
    const std::int64_t s = t - day * kDay;
    std::int64_t year;
    int month, d;
    CivilFromDays(day + kEpoch2000, year, month, d);
    char text[40];
    std::snprintf(text, sizeof text, "%04lld-%02d-%02d %02d:%02d", static_cast<long long>(year),
                  month, d, static_cast<int>(s / 3600), static_cast<int>(s / 60 % 60));
    return text;
}

}  // namespace

bool Reading::Flagged() const {
    return status != line::kStatusComplete || !whole;
}

bool CoversWholeInterval(const Reading& reading, const Reading* previous) {
    // Reading 1 covers only the seconds since the program started; a jump in the numbers means
    // the reading before it belongs to another run, or readings were dropped between them.
    return reading.status == line::kStatusComplete && reading.index > 1 && previous != nullptr &&
           static_cast<std::int64_t>(previous->index) + 1 == reading.index;
}

std::int64_t IntervalStart(const Reading& reading, int interval) {
    const std::int64_t step = std::max(interval, 1);
    // A stop reading covers the seconds before its stamp back to the last line of the grid.
    if (reading.status == line::kStatusPartAtStop) return FloorDiv(reading.time - 1, step) * step;
    return reading.time - step;
}

std::optional<std::int64_t> ParseStamp(std::string_view date, std::string_view time) {
    // "5 Mar 10": day, month, two-digit year (a clock before 2000 gives "-01").
    const std::size_t s1 = date.find(' ');
    if (s1 == std::string_view::npos) return std::nullopt;
    const std::size_t s2 = date.find(' ', s1 + 1);
    if (s2 == std::string_view::npos) return std::nullopt;
    int day = 0, year = 0;
    if (!Digits(date.substr(0, s1), day) || s1 > 2) return std::nullopt;
    const std::string_view month_text = date.substr(s1 + 1, s2 - s1 - 1);
    const auto month_at = std::find(std::begin(kMonths), std::end(kMonths), month_text);
    if (month_at == std::end(kMonths)) return std::nullopt;
    const int month = static_cast<int>(month_at - std::begin(kMonths)) + 1;
    std::string_view year_text = date.substr(s2 + 1);
    const bool before_2000 = !year_text.empty() && year_text[0] == '-';
    if (before_2000) year_text.remove_prefix(1);
    if (year_text.size() != 2 || !Digits(year_text, year)) return std::nullopt;
    const std::int64_t full_year = before_2000 ? 2000 - year : 2000 + year;
    if (day < 1 || day > DaysInMonth(full_year, month)) return std::nullopt;
    int h = 0, m = 0, s = 0;
    if (time.size() != 8 || time[2] != ':' || time[5] != ':' || !Digits(time.substr(0, 2), h) ||
        !Digits(time.substr(3, 2), m) || !Digits(time.substr(6, 2), s) || h > 23 || m > 59 ||
        s > 59) {
        return std::nullopt;
    }
    const std::int64_t days = DaysFromCivil(full_year, month, day) - kEpoch2000;
    return days * kDay + h * 3600 + m * 60 + s;
}

std::array<std::string, 2> StampText(std::int64_t time) {
    const std::int64_t day = FloorDiv(time, kDay);
    const std::int64_t s = time - day * kDay;
    std::int64_t year;
    int month, d;
    CivilFromDays(day + kEpoch2000, year, month, d);
    char date[32], clock[16];
    const std::int64_t yy = year - 2000;
    std::snprintf(date, sizeof date, "%d %s %s%02lld", d, kMonths[month - 1].data(),
                  yy < 0 ? "-" : "", static_cast<long long>(yy < 0 ? -yy : yy % 100));
    std::snprintf(clock, sizeof clock, "%02d:%02d:%02d", static_cast<int>(s / 3600),
                  static_cast<int>(s / 60 % 60), static_cast<int>(s % 60));
    return {date, clock};
}

std::optional<std::int64_t> ParseIsoDay(std::string_view text) {
    int y = 0, m = 0, d = 0;
    if (text.size() != 10 || text[4] != '-' || text[7] != '-' || !Digits(text.substr(0, 4), y) ||
        !Digits(text.substr(5, 2), m) || !Digits(text.substr(8, 2), d) || m < 1 || m > 12 ||
        d < 1 || d > DaysInMonth(y, m)) {
        return std::nullopt;
    }
    return DaysFromCivil(y, m, d) - kEpoch2000;
}

std::int64_t DayOf(std::int64_t time) {
    return FloorDiv(time, kDay);
}

std::string DayText(std::int64_t day) {
    std::int64_t year;
    int month, d;
    CivilFromDays(day + kEpoch2000, year, month, d);
    return std::to_string(d) + " " + std::string(kMonths[month - 1]) + " " + std::to_string(year);
}

std::string ParseLine(std::string_view line, Reading& out, int& monitor) {
    std::array<std::string_view, line::kFields + 1> f;  // f[1..42]
    int n = 0;
    std::size_t at = 0;
    while (true) {
        const std::size_t tab = line.find(line::kSeparator, at);
        if (n == line::kFields) {
            n = line::kFields + 1;  // one too many is enough to tell
            break;
        }
        f[++n] = line.substr(at, tab == std::string_view::npos ? tab : tab - at);
        if (tab == std::string_view::npos) break;
        at = tab + 1;
    }
    if (line.empty()) return "empty line";
    if (n != line::kFields) {
        return (n > line::kFields ? std::string("more than 42") : std::to_string(n)) +
               " fields, 42 expected";
    }
    const std::string_view kind = f[line::kKind];
    if (!line::IsKnownKind(kind)) return "unknown kind \"" + Printable(kind) + "\"";
    int tube = -1;
    if (!Number(f[line::kTube], tube) || tube < 0 || tube > line::kTubes) {
        return "field 7 (tube) is \"" + Printable(f[line::kTube]) + "\"";
    }
    if (kind != line::kCounts || tube != line::kMonitorLine) return "other";

    if (!Number(f[line::kReadingIndex], out.index)) {
        return "field 1 (reading) is \"" + Printable(f[line::kReadingIndex]) + "\"";
    }
    if (!Number(f[line::kStatus], out.status)) {
        return "field 4 (status) is \"" + Printable(f[line::kStatus]) + "\"";
    }
    if (!Number(f[line::kMonitor], monitor) || monitor < 1 || monitor > 254) {
        return "field 6 (monitor) is \"" + Printable(f[line::kMonitor]) + "\"";
    }
    for (int t = 0; t < kTubes; ++t) {
        const std::string_view v = f[line::kFirstValue + t];
        if (!Number(v, out.counts[t]) || out.counts[t] < 0) {
            return "field " + std::to_string(line::kFirstValue + t) + " (tube " +
                   std::to_string(t + 1) + ") is \"" + Printable(v) + "\"";
        }
    }
    const auto stamp = ParseStamp(f[line::kDate], f[line::kTime]);
    if (!stamp) {
        return "date and time \"" + Printable(f[line::kDate]) + " " + Printable(f[line::kTime]) +
               "\" not understood";
    }
    out.time = *stamp;
    return {};
}

MonitorData ParseMonitorText(std::string_view bytes, const std::string& name) {
    MonitorData data;
    data.file = name;
    data.opened = true;
    LineReader reader(data);
    reader.Feed(bytes);
    reader.Finish();
    data.interval = CommonestStep(data.readings);
    return data;
}

MonitorData ReadMonitorFile(const std::string& path, std::size_t piece_bytes) {
    MonitorData data;
    data.file = path;
    // A folder opens and then fails at the first read: said once, with the files it holds.
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec)) {
        std::string folder = path;
        while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
        data.messages.push_back(path + ": is a folder: give the Monitor files, such as " +
                                (folder == "/" ? std::string() : folder) + "/Monitor*.txt");
        return data;
    }
    struct Closer {
        void operator()(std::FILE* f) const { std::fclose(f); }
    };
    std::unique_ptr<std::FILE, Closer> file(std::fopen(path.c_str(), "rb"));
    if (!file) {
        data.messages.push_back(path + ": cannot open: " + std::strerror(errno));
        return data;
    }
    data.opened = true;
    // The file's size, to make room for its readings once the first piece tells how many a
    // byte holds; 0 when it cannot be told (a pipe).
    std::uint64_t size = 0;
    if (std::fseek(file.get(), 0, SEEK_END) == 0) {
        const long end = std::ftell(file.get());
        if (end > 0) size = static_cast<std::uint64_t>(end);
    }
    std::rewind(file.get());
    LineReader reader(data);
    const std::size_t piece = std::max<std::size_t>(piece_bytes, 1);
    const std::unique_ptr<char[]> buffer(new char[piece]);  // not cleared: every byte is read
    bool first = true;
    while (true) {
        const std::size_t n = std::fread(buffer.get(), 1, piece, file.get());
        if (n > 0) reader.Feed(std::string_view(buffer.get(), n));
        if (first && n == piece && size > n && !data.readings.empty()) {
            const double per_byte = static_cast<double>(data.readings.size()) / n;
            data.readings.reserve(static_cast<std::size_t>(per_byte * size * 1.05) + 16);
        }
        first = false;
        if (n < piece) {
            if (std::ferror(file.get())) {
                data.messages.push_back(path + ": read error: " + std::strerror(errno) +
                                        "; read up to there");
            }
            break;
        }
    }
    reader.Finish();
    data.interval = CommonestStep(data.readings);
    return data;
}

std::string PlaceOnStandardTime(MonitorData& data, const std::string& zone_name,
                                std::optional<Stamps> given) {
    std::vector<Stamped> stamped;
    stamped.reserve(data.readings.size());
    std::int64_t from = 0, to = 0;
    for (const Reading& r : data.readings) {
        stamped.push_back({r.time, r.index, r.line});
        from = stamped.size() == 1 ? r.time : std::min(from, r.time);
        to = stamped.size() == 1 ? r.time : std::max(to, r.time);
    }
    std::string why;
    const std::optional<ZoneRules> zone = LoadZone(zone_name, from, to, why);
    if (!zone) {
        data.messages.push_back(data.file + ": " + why + "; the times are read as stamped");
        return {};
    }
    StampsClue used{given, "as asked"};
    std::string note;
    if (!given) {
        used = ChooseStamps(ClueOfStamps(stamped, *zone, data.interval), data.file);
        if (zone->Saves()) note = StampsNote(data.file, used, *zone);
    }
    const Placement placed = PlaceReadings(stamped, *zone, *used.stamps, data.interval);
    for (std::size_t i = 0; i < data.readings.size(); ++i) {
        data.readings[i].time = placed.standard[i];
    }
    for (const std::string& n : placed.notes) data.messages.push_back(data.file + ":" + n);
    data.zone = zone->name;
    data.standard_offset = zone->StandardOffset();
    data.interval = CommonestStep(data.readings);
    return note;
}

std::string TimeLineOf(const MonitorData& data) {
    return data.zone.empty() ? std::string() : TimeLineText(data.zone, data.standard_offset);
}

void KeepDays(MonitorData& data, std::optional<std::int64_t> first,
              std::optional<std::int64_t> last) {
    KeepWindow(data, first ? std::optional(*first * kDay) : std::nullopt,
               last ? std::optional((*last + 1) * kDay) : std::nullopt);
}

void KeepWindow(MonitorData& data, std::optional<std::int64_t> from,
                std::optional<std::int64_t> to) {
    std::erase_if(data.readings, [&](const Reading& r) {
        const std::int64_t start = IntervalStart(r, data.interval);
        return (from && start < *from) || (to && start >= *to);
    });
}

bool Lights::IsLight(int second_of_day) const {
    if (dark) return false;
    if (on == off) return true;
    if (on < off) return second_of_day >= on && second_of_day < off;
    return second_of_day >= on || second_of_day < off;
}

std::optional<Lights> ParseLights(std::string_view text) {
    const auto clock = [](std::string_view s) -> std::optional<int> {
        int h = 0, m = 0;
        if (s.size() != 5 || s[2] != ':' || !Digits(s.substr(0, 2), h) ||
            !Digits(s.substr(3, 2), m) || h > 24 || m > 59 || (h == 24 && m != 0)) {
            return std::nullopt;
        }
        return (h * 60 + m) * 60 % kDay;
    };
    const std::size_t dash = text.find('-');
    if (dash == std::string_view::npos) return std::nullopt;
    const auto on = clock(text.substr(0, dash));
    const auto off = clock(text.substr(dash + 1));
    if (!on || !off) return std::nullopt;
    return Lights{*on, *off};
}

std::optional<std::array<bool, kTubes + 1>> ParseTubes(std::string_view text) {
    std::array<bool, kTubes + 1> tubes{};
    bool any = false;
    while (!text.empty()) {
        const std::size_t comma = text.find(',');
        const std::string_view item = text.substr(0, comma);
        text = comma == std::string_view::npos ? std::string_view() : text.substr(comma + 1);
        const std::size_t dash = item.find('-');
        int a = 0, b = 0;
        if (!Digits(item.substr(0, dash), a)) return std::nullopt;
        b = a;
        if (dash != std::string_view::npos && !Digits(item.substr(dash + 1), b)) {
            return std::nullopt;
        }
        if (a < 1 || b > kTubes || a > b) return std::nullopt;
        for (int t = a; t <= b; ++t) tubes[t] = true;
        any = true;
    }
    if (!any) return std::nullopt;
    return tubes;
}

Binned Bin(const MonitorData& data, int bin_seconds) {
    Binned out;
    const int interval = data.interval > 0 ? data.interval : 60;
    int bin = bin_seconds > 0 ? std::max(bin_seconds, interval) : interval;
    bin = static_cast<int>(std::min<std::int64_t>(bin, kDay));
    while (kDay % bin != 0) --bin;
    out.bin = bin;
    out.bins_per_day = static_cast<int>(kDay / bin);
    if (data.readings.empty()) return out;
    std::int64_t first = DayOf(IntervalStart(data.readings.front(), interval)), last = first;
    for (const Reading& r : data.readings) {
        const std::int64_t day = DayOf(IntervalStart(r, interval));
        first = std::min(first, day);
        last = std::max(last, day);
    }
    const std::int64_t most_days =
        std::min(kMostDays, std::max<std::int64_t>(1, kMostBins / out.bins_per_day));
    first = std::max(first, last - most_days + 1);
    out.first_day = first;
    out.days = static_cast<int>(last - first + 1);
    const std::size_t n = static_cast<std::size_t>(out.days) * out.bins_per_day;
    for (auto& s : out.sums) s.assign(n, 0);
    out.state.assign(n, BinState::kMissing);
    out.readings.assign(n, 0);
    out.interval = interval;
    for (const Reading& r : data.readings) {
        const std::int64_t start = IntervalStart(r, interval);
        const std::int64_t day = DayOf(start);
        if (day < first) continue;
        const std::size_t i = static_cast<std::size_t>(day - first) * out.bins_per_day +
                              static_cast<std::size_t>((start - day * kDay) / bin);
        for (int t = 0; t < kTubes; ++t) out.sums[t][i] += r.counts[t];
        if (out.readings[i] < 0xffff) ++out.readings[i];
        if (r.Flagged()) {
            out.state[i] = BinState::kFlagged;
        } else if (out.state[i] == BinState::kMissing) {
            out.state[i] = BinState::kOk;
        }
    }
    return out;
}

std::array<int, 2> DoublePlotRow(const Binned& binned, int row) {
    if (row < 0 || row >= binned.days) return {-1, -1};
    return {row, row + 1 < binned.days ? row + 1 : -1};
}

Profile DailyProfile(const Binned& binned, int tube, const std::array<bool, kTubes + 1>& tubes) {
    Profile p;
    const int nb = binned.bins_per_day;
    p.mean.assign(nb, 0);
    p.sd.assign(nb, 0);
    p.n.assign(nb, 0);
    int ticked = 0;
    for (int t = 1; t <= kTubes; ++t) ticked += tubes[t];
    for (int b = 0; b < nb; ++b) {
        double sum = 0, sum2 = 0;
        int n = 0;
        for (int d = 0; d < binned.days; ++d) {
            if (!binned.Complete(d, b)) continue;
            double v = 0;
            if (tube >= 0) {
                v = static_cast<double>(binned.At(tube, d, b));
            } else {
                if (ticked == 0) continue;
                for (int t = 1; t <= kTubes; ++t) {
                    if (tubes[t]) v += static_cast<double>(binned.At(t - 1, d, b));
                }
                v /= ticked;
            }
            sum += v;
            sum2 += v * v;
            ++n;
        }
        p.n[b] = n;
        if (n == 0) continue;
        p.mean[b] = sum / n;
        if (n > 1) p.sd[b] = std::sqrt(std::max(0.0, (sum2 - sum * sum / n) / (n - 1)));
    }
    return p;
}

Sleep SleepOf(const MonitorData& data, int tube, const std::optional<Lights>& lights) {
    Sleep out;
    const int interval = data.interval;
    if (interval <= 0) return out;
    std::size_t run_start = 0, run_length = 0;  // readings of the quiet run under way
    const auto end_run = [&] {
        const std::int64_t seconds = static_cast<std::int64_t>(run_length) * interval;
        if (run_length > 0 && seconds >= 5 * 60) {
            ++out.bouts;
            out.minutes += seconds / 60.0;
            for (std::size_t i = run_start; i < run_start + run_length; ++i) {
                const std::int64_t start = IntervalStart(data.readings[i], interval);
                const int second_of_day = static_cast<int>(start - DayOf(start) * kDay);
                if (!lights) continue;
                (lights->IsLight(second_of_day) ? out.light_minutes : out.dark_minutes) +=
                    interval / 60.0;
            }
        }
        run_length = 0;
    };
    for (std::size_t i = 0; i < data.readings.size(); ++i) {
        const Reading& r = data.readings[i];
        const bool quiet = !r.Flagged() && r.counts[tube] == 0;
        if (run_length > 0) {
            // Consecutive readings only: a missing reading (or a step back of the clock) ends
            // the run, as the time it covers is not known to be quiet.
            const std::int64_t step = r.time - data.readings[i - 1].time;
            if (step < interval - interval / 2 || step > interval + interval / 2) end_run();
        }
        if (!quiet) {
            end_run();
            continue;
        }
        if (run_length == 0) run_start = i;
        ++run_length;
    }
    end_run();
    return out;
}

TimeAxis ActogramAxis(const MonitorData& data, const Binned& binned) {
    TimeAxis axis;
    if (data.readings.empty() || binned.days == 0 || binned.bin <= 0) return axis;
    const int interval = binned.interval > 0 ? binned.interval : 60;
    std::int64_t first = IntervalStart(data.readings.front(), interval), last = first;
    std::int64_t end = data.readings.front().time;
    for (const Reading& r : data.readings) {
        first = std::min(first, IntervalStart(r, interval));
        last = std::max(last, IntervalStart(r, interval));
        end = std::max(end, r.time);
    }
    if (end - first >= kDay) return axis;
    const std::int64_t bin = binned.bin;
    axis.from = FloorDiv(first, bin) * bin;
    end = std::max(end, (FloorDiv(last, bin) + 1) * bin);  // the last bin drawn whole
    const std::int64_t span = std::max<std::int64_t>(end - axis.from, 1);
    static constexpr int kTicks[] = {60, 120, 300, 600, 900, 1200, 1800, 3600, 7200, 10800};
    for (const int tick : kTicks) {
        axis.tick = tick;
        if (span / tick <= kMostTicks) break;
    }
    axis.to = axis.from + span;
    axis.zoomed = true;
    return axis;
}

std::string ActogramShortfall(const Binned& binned) {
    if (std::find(binned.state.begin(), binned.state.end(), BinState::kOk) != binned.state.end()) {
        return {};
    }
    return "no whole reading (each is partial or flagged): the picture shows gaps only";
}

std::string ProfileShortfall(const Binned& binned) {
    int days = 0;
    for (int d = 0; d < binned.days; ++d) {
        for (int b = 0; b < binned.bins_per_day; ++b) {
            if (binned.Complete(d, b)) {
                ++days;
                break;
            }
        }
    }
    if (days >= 2) return {};
    if (days == 1) {
        return "complete bins on one day only: the profile is that day's, without spread (a mean "
               "wants 2 days or more)";
    }
    return "no bin of " + SpanText(binned.bin) +
           " holds all its readings, each whole: the profile is empty";
}

std::string ReadingsText(std::size_t readings, int interval) {
    if (readings == 1) return "1 reading";
    std::string text = std::to_string(readings) + " readings";
    if (interval > 0) text += " every " + std::to_string(interval) + " s";
    return text;
}

std::string SpanText(std::int64_t seconds) {
    const auto part = [](std::int64_t n, const char* unit) {
        return std::to_string(n) + " " + unit;
    };
    const auto and_part = [&](std::int64_t n, const char* unit) {
        return n > 0 ? " " + part(n, unit) : std::string();
    };
    if (seconds < 60) return part(seconds, "s");
    if (seconds < 3600) return part(seconds / 60, "min") + and_part(seconds % 60, "s");
    if (seconds < kDay) return part(seconds / 3600, "h") + and_part(seconds / 60 % 60, "min");
    return part(seconds / kDay, "d") + and_part(seconds / 3600 % 24, "h");
}

std::vector<SummaryRow> Summarise(const MonitorData& data,
                                  const std::array<bool, kTubes + 1>& tubes,
                                  const std::optional<Lights>& lights, std::int64_t dead_after) {
    std::vector<SummaryRow> rows;
    if (data.readings.empty()) return rows;
    const int interval = std::max(data.interval, 1);
    std::int64_t first = data.readings.front().time, last = first;
    std::int64_t begin = IntervalStart(data.readings.front(), interval);
    std::int64_t flagged = 0;
    // The intervals of the grid that hold a reading: a stop reading and the first reading of the
    // next run can share one.
    std::vector<std::int64_t> held;
    held.reserve(data.readings.size());
    for (const Reading& r : data.readings) {
        first = std::min(first, r.time);
        last = std::max(last, r.time);
        begin = std::min(begin, IntervalStart(r, interval));
        flagged += r.Flagged();
        held.push_back(FloorDiv(IntervalStart(r, interval), interval));
    }
    std::sort(held.begin(), held.end());
    held.erase(std::unique(held.begin(), held.end()), held.end());
    const std::int64_t span = last - begin;
    const std::int64_t expected = held.back() - held.front() + 1;
    const auto readings = static_cast<std::int64_t>(data.readings.size());
    const auto held_intervals = static_cast<std::int64_t>(held.size());
    for (int t = 1; t <= kTubes; ++t) {
        if (!tubes[t]) continue;
        SummaryRow row;
        row.monitor = data.monitor;
        row.tube = t;
        row.first = first;
        row.last = last;
        row.days = static_cast<double>(span) / kDay;
        for (const Reading& r : data.readings) row.crossings += r.counts[t - 1];
        row.readings = readings;
        row.missing = std::max<std::int64_t>(0, expected - held_intervals);
        row.flagged = flagged;
        row.has_sleep = data.interval > 0 && data.interval <= 5 * 60;
        row.has_lights = lights.has_value();
        row.time_line = TimeLineOf(data);
        const TubeFate fate = JudgeTube(data, t - 1, begin, last + 1, dead_after);
        row.status = StatusName(fate.status);
        row.reason = fate.reason;
        if (fate.status != TubeStatus::kKept) row.has_sleep = false;
        if (row.has_sleep) row.sleep = SleepOf(data, t - 1, lights);
        rows.push_back(row);
    }
    return rows;
}

std::string SummaryHeader() {
    return "monitor,tube,first_reading,last_reading,days,crossings,crossings_per_day,readings,"
           "readings_missing,readings_flagged,sleep_min_per_day,sleep_light_min_per_day,"
           "sleep_dark_min_per_day,sleep_bouts,mean_bout_min,time_line,status,status_reason";
}

std::string SummaryLine(const SummaryRow& row) {
    const auto fixed = [](double v, int places) {
        char text[48];
        std::snprintf(text, sizeof text, "%.*f", places, v);
        return std::string(text);
    };
    // Below a day a figure per day would scale minutes up to a day: those columns stay empty,
    // and `days` tells how long the readings cover.
    const bool per_day = row.days >= 1;
    const double days = per_day ? row.days : 1;
    const auto daily = [&](double value) {
        return per_day ? fixed(value / days, 1) : std::string();
    };
    std::string out =
        std::to_string(row.monitor) + "," + std::to_string(row.tube) + "," + TimeText(row.first) +
        "," + TimeText(row.last) + "," + fixed(row.days, 3) + "," + std::to_string(row.crossings) +
        "," + daily(static_cast<double>(row.crossings)) + "," + std::to_string(row.readings) + "," +
        std::to_string(row.missing) + "," + std::to_string(row.flagged) + ",";
    // The time line without its comma, which would split the column.
    std::string time_line = row.time_line;
    if (const std::size_t comma = time_line.find(", "); comma != std::string::npos) {
        time_line.erase(comma, 1);
    }
    // The reason holds no comma: "no crossing from 2026-03-04 00:10 to the end (3 d 8 h): dead".
    const std::string status = "," + row.status + "," + row.reason;
    if (!row.has_sleep) return out + ",,,,," + time_line + status;
    out += daily(row.sleep.minutes) + ",";
    if (row.has_lights) {
        out += daily(row.sleep.light_minutes) + "," + daily(row.sleep.dark_minutes) + ",";
    } else {
        out += ",,";
    }
    out += std::to_string(row.sleep.bouts) + ",";
    if (row.sleep.bouts > 0) out += fixed(row.sleep.minutes / row.sleep.bouts, 1);
    return out + "," + time_line + status;
}

}  // namespace vig::plot
