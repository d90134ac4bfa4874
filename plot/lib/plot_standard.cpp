/*
 * Decides whether a data file's time stamps follow the local clock or standard time, and places
 * its readings on one standard time line. ConvertToStandard drives it: a first pass over the file
 * gathers the readings, CommonStep finds their interval, ClueOfStamps and ChooseStamps settle how
 * the stamps are meant, and PlaceReadings works out the times. A second pass writes the lines with
 * new stamps into a side file, which is renamed once all went well. Both passes must group lines
 * into readings alike, because the placed times are matched to the lines by counting readings.
 */
#include "plot_standard.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>

#include "plot_data.h"

namespace vig::plot {

namespace {

namespace fs = std::filesystem;

// Lines of a reason that names more than this many lines say how many more there were.
constexpr std::size_t kNotesPerKind = 3;
// A line of the program is under 300 bytes; anything this long without a line end is not one.
constexpr std::size_t kLongestLine = 64 * 1024;
// The settings file is read as the program reads it: its first lines that are not comments.
constexpr int kSettingsLines = 15;

// The casts are needed because tolower is undefined for negative values other than EOF, and a
// plain char may be negative.
bool SameText(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

std::string_view Trimmed(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    // A CR is stripped as well, since getline leaves it at the end of a line that ends in CR LF.
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) {
        s.remove_suffix(1);
    }
    return s;
}

// "25 Oct 26 01:20:00"
std::string WallText(std::int64_t wall) {
    const auto text = StampText(wall);
    return text[0] + " " + text[1];
}

std::string LineText(std::uint64_t line) {
    return std::to_string(line);
}

// Where the clock skipped `wall`, the instant it stands for read with the offset before the
// change; nullopt when the clock did not skip it.
std::optional<std::int64_t> SkippedInstant(const ZoneRules& zone, std::int64_t wall) {
    // The clock jumps from 02:00 to 03:00 with an offset of one hour before: the stamp 02:30 minus
    // that hour is the instant 01:30 UTC, which the clock itself showed as 03:30.
    for (const ClockChange& c : zone.Changes()) {
        if (!c.Back() && wall >= c.WallFrom() && wall < c.WallTo()) return wall - c.before;
    }
    return std::nullopt;
}

// A run's readings placed from the instant `first` of its first reading on: each later stamp of
// the repeated hour is the first time after the reading before it. `strain` grows by much where
// the stamps cannot be read in that order, and by one for each step that is not about the
// reading interval.
struct Chain {
    // One for each reading of the run, in the run's order.
    std::vector<std::int64_t> instants;
    int strain = 0;
};

// Builds one candidate for the readings [a, b), which must not be empty. PlaceReadings calls it
// for each possible first instant and compares the strains.
Chain ChainFrom(const std::vector<Stamped>& r, std::size_t a, std::size_t b, std::int64_t first,
                const ZoneRules& zone, int interval) {
    Chain c;
    c.instants.reserve(b - a);
    c.instants.push_back(first);
    for (std::size_t i = a + 1; i < b; ++i) {
        const std::vector<std::int64_t> can = zone.InstantsOf(r[i].wall);
        const std::int64_t before = c.instants.back();
        std::int64_t at = 0;
        // A stamp without an instant was skipped by the clock. The offset found by zone.At serves
        // where no change covers it.
        if (can.empty()) {
            at = SkippedInstant(zone, r[i].wall).value_or(r[i].wall - zone.At(r[i].wall).offset);
        } else if (can.size() == 1) {
            at = can.front();
        } else {
            // Needs the instants earliest first. With the clock going back from 02:00 to 01:00, a
            // reading stamped 01:59 followed by 01:00 fits when the first is the earlier 01:59:
            // the later 01:00 comes 60 seconds after it.
            const auto later =
                std::find_if(can.begin(), can.end(), [&](std::int64_t t) { return t > before; });
            if (later != can.end()) {
                at = *later;
            } else {
                at = can.back();
                // One reading that cannot follow its predecessor weighs as much as 1000 uneven
                // steps, so order counts before regularity.
                c.strain += 1000;
            }
        }
        const std::int64_t step = at - before;
        // Half an interval of slack either way: for 60 seconds, steps from 30 to 90 pass. An
        // interval of 0 means that none is known, and the test is left out.
        if (interval > 0 && (step < interval - interval / 2 || step > interval + interval / 2)) {
            ++c.strain;
        }
        c.instants.push_back(at);
    }
    return c;
}

// A settings line "Key: value" whose key is `key` (without its colon): the value, else nullopt.
std::optional<std::string_view> SettingValue(std::string_view line, std::string_view key) {
    // The first colon splits the line, so the value may hold others. The key is compared
    // untrimmed, apart from what the caller stripped from the line.
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos || !SameText(line.substr(0, colon), key)) {
        return std::nullopt;
    }
    return Trimmed(line.substr(colon + 1));
}

// Fields 1 to 3 of a line (without its line end): the reading's number and its stamp, and where
// the stamp stands in the line.
struct Head {
    int index = 0;
    std::int64_t wall = 0;
    // The range covers the second and third fields and the tab between them, which is the part
    // that ConvertToStandard replaces.
    std::size_t stamp_begin = 0, stamp_end = 0;
};

std::optional<Head> ParseHead(std::string_view line) {
    const std::size_t t1 = line.find('\t');
    if (t1 == std::string_view::npos) return std::nullopt;
    const std::size_t t2 = line.find('\t', t1 + 1);
    if (t2 == std::string_view::npos) return std::nullopt;
    // The third tab may be missing; npos is the largest value, so the minimum is then the end of
    // the line.
    const std::size_t t3 = std::min(line.find('\t', t2 + 1), line.size());
    Head h;
    const char* end = line.data() + t1;
    const auto [ptr, ec] = std::from_chars(line.data(), end, h.index);
    // The number must fill its whole field, so "12a" is refused, and so is a value that does not
    // fit an int.
    if (t1 == 0 || t1 > 10 || ec != std::errc() || ptr != end) return std::nullopt;
    const auto wall =
        ParseStamp(line.substr(t1 + 1, t2 - t1 - 1), line.substr(t2 + 1, t3 - t2 - 1));
    if (!wall) return std::nullopt;
    h.wall = *wall;
    h.stamp_begin = t1 + 1;
    h.stamp_end = t3;
    return h;
}

enum class Piece { kLine, kUnfinished, kOverlong };

// Hands on the lines of a file, each with its line end: kUnfinished for a last line without
// one, kOverlong for the pieces of a run of bytes too long to be a line. False on a read error.
template <class On>
bool ForEachLine(std::FILE* file, On&& on) {
    const std::size_t kPiece = 1 << 20;
    const std::unique_ptr<char[]> buffer(new char[kPiece]);
    std::string carry;
    bool overlong = false;
    std::uint64_t number = 0;
    while (true) {
        const std::size_t n = std::fread(buffer.get(), 1, kPiece, file);
        std::string_view bytes(buffer.get(), n);
        while (!bytes.empty()) {
            const std::size_t nl = bytes.find('\n');
            if (nl == std::string_view::npos) {
                // The start of a line that a block cuts off waits here for the next block to bring
                // its end.
                carry.append(bytes);
                // Once a run is too long its pieces go out as they come and are not collected,
                // which bounds the memory. They share one line number, since `number` grows only
                // at a line end.
                if (overlong || carry.size() > kLongestLine) {
                    overlong = true;
                    on(std::string_view(carry), number + 1, Piece::kOverlong);
                    carry.clear();
                }
                break;
            }
            ++number;
            const std::string_view line = bytes.substr(0, nl + 1);
            // The tail that brings the line end still belongs to the overlong run; the line after
            // it is an ordinary one again.
            if (overlong) {
                on(line, number, Piece::kOverlong);
                overlong = false;
            } else if (carry.empty()) {
                on(line, number, Piece::kLine);
            } else {
                carry.append(line);
                on(std::string_view(carry), number, Piece::kLine);
                carry.clear();
            }
            bytes.remove_prefix(nl + 1);
        }
        // A short read means the end of the file or an error; ferror tells the two apart below.
        if (n < kPiece) break;
    }
    if (!carry.empty()) on(std::string_view(carry), number + 1, Piece::kUnfinished);
    return std::ferror(file) == 0;
}

// LF goes first and then CR, because in CR LF the CR is last only once the LF is gone.
std::string_view WithoutEnd(std::string_view line) {
    if (!line.empty() && line.back() == '\n') line.remove_suffix(1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    return line;
}

// unique_ptr does not call this for a null pointer, so a failed fopen needs no special case.
struct Closer {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, Closer>;

}  // namespace

const char* StampsName(Stamps stamps) {
    return stamps == Stamps::kLocal ? "local time" : "standard time";
}

// Upper and lower case are alike, so "Local" and "local" both count.
std::optional<Stamps> ParseStamps(std::string_view text) {
    if (SameText(text, "local")) return Stamps::kLocal;
    if (SameText(text, "standard")) return Stamps::kStandard;
    return std::nullopt;
}

// The most frequent step between readings with consecutive numbers, in seconds, or 0 when no pair
// gives one.
int CommonStep(const std::vector<Stamped>& readings) {
    std::map<std::int64_t, int> steps;
    for (std::size_t i = 1; i < readings.size(); ++i) {
        // Widened before adding 1, so that the largest int does not overflow.
        if (static_cast<std::int64_t>(readings[i - 1].index) + 1 != readings[i].index) continue;
        const std::int64_t step = readings[i].wall - readings[i - 1].wall;
        // Steps back and steps of more than a day say nothing of the interval.
        if (step > 0 && step <= kDay) ++steps[step];
    }
    int best = 0, seen = 0;
    for (const auto& [step, n] : steps) {
        // The map runs from short to long and a tie does not replace, so with 60 and 300 seen
        // equally often the result is 60.
        if (n > seen) best = static_cast<int>(step), seen = n;
    }
    return best;
}

// Looks for evidence of both kinds and stops once it has one of each. The line numbers go into the
// reasons so that a person can check them.
StampsClue ClueOfStamps(const std::vector<Stamped>& r, const ZoneRules& zone, int interval) {
    struct Change {
        ClockChange change;
        std::int64_t from, to;
        std::string day;
    };
    std::vector<Change> changes;
    for (const ClockChange& c : zone.Changes()) {
        // The change's instant plus the new offset is the local time just after it, which gives
        // the day to name.
        changes.push_back({c, c.WallFrom(), c.WallTo(), StampText(c.at + c.after)[0]});
    }
    std::string local, standard;
    for (std::size_t i = 0; i < r.size() && (local.empty() || standard.empty()); ++i) {
        for (const auto& [c, from, to, day] : changes) {
            // A local clock does not show a time it skipped, so such a stamp points to standard
            // time. One reading is enough for this, hence its place before the tests that need a
            // pair.
            if (!c.Back() && standard.empty() && r[i].wall >= from && r[i].wall < to) {
                standard = "line " + LineText(r[i].line) + " is stamped " + WallText(r[i].wall) +
                           ", a time the clock skipped when it went forward";
            }
            // A missing number between two readings could explain a jump by itself, so only
            // consecutive ones are compared.
            if (!local.empty() || i == 0 ||
                static_cast<std::int64_t>(r[i - 1].index) + 1 != r[i].index) {
                continue;
            }
            const std::int64_t a = r[i - 1].wall, b = r[i].wall;
            const auto lines = [&] {
                return " between lines " + LineText(r[i - 1].line) + " and " + LineText(r[i].line);
            };
            // Standard time does not repeat an hour, so a stamp that is equal or earlier, with
            // both inside the change's span, points to local time.
            if (c.Back() && b <= a && a >= from && a < to && b >= from && b < to) {
                local = "the stamps go back" + lines() + ", where the clock went back on " + day;
            }
            if (!c.Back() && interval > 0 && a < from && b >= to) {
                // What remains of the step without the skipped time. With a jump from 01:00 to
                // 02:00 and an interval of 60, the stamps 00:59 and 02:00 lie 3660 apart; less
                // 3600 that is 60, so the hour was the clock's and not a gap.
                const std::int64_t real = b - a - (to - from);
                if (real >= interval - interval / 2 && real <= interval + interval / 2) {
                    local = "the stamps jump forward" + lines() +
                            ", where the clock went forward on " + day;
                }
            }
        }
    }
    if (!local.empty() && !standard.empty()) {
        // No answer, but a reason, which ChooseStamps puts before that of the settings.
        return {std::nullopt, "the stamps disagree (" + local + ", but " + standard + ")"};
    }
    if (!local.empty()) return {Stamps::kLocal, local};
    if (!standard.empty()) return {Stamps::kStandard, standard};
    return {};
}

// Each return gives a definite kind of stamps, and ChooseStamps and its caller count on that.
StampsClue ClueOfSettings(const std::string& data_file) {
    std::error_code ec;
    // A bare file name has no parent folder until it is made absolute.
    fs::path file = fs::absolute(fs::path(data_file), ec);
    if (ec) file = data_file;
    const fs::path folder = file.parent_path();
    if (!SameText(folder.filename().string(), "VIGSystem4 Data")) {
        return {Stamps::kStandard,
                "nothing in the file tells, and it is not in a \"VIGSystem4 "
                "Data\" folder beside a settings file"};
    }
    const fs::path settings = folder.parent_path() / "VIGSystem4 Settings.txt";
    std::ifstream in(settings, std::ios::binary);
    if (!in) {
        return {Stamps::kStandard, "nothing in the file tells, and there is no \"" +
                                       settings.string() +
                                       "\" (a new lab's readings are stamped in standard time)"};
    }
    std::optional<Stamps> said;
    std::string line;
    // Comment lines do not use up the limit, but empty ones do. The count is tested first, so no
    // line beyond it is read.
    for (int taken = 0; taken < kSettingsLines && std::getline(in, line);) {
        const std::string_view text = Trimmed(line);
        if (!text.empty() && text.front() == '#') continue;
        ++taken;
        if (const auto value = SettingValue(text, "Time Stamps")) {
            // A later line with a readable value replaces an earlier one; an unreadable value
            // changes nothing.
            if (const auto stamps = ParseStamps(*value)) said = stamps;
        }
    }
    if (said) {
        return {*said, "nothing in the file tells, and \"" + settings.string() +
                           "\" says \"Time Stamps: " +
                           (*said == Stamps::kLocal ? "Local" : "Standard") + "\""};
    }
    // The two defaults differ: a settings file without the line means local time, while no
    // settings file at all means standard time.
    return {Stamps::kLocal, "nothing in the file tells, and \"" + settings.string() +
                                "\" has no \"Time Stamps: Standard\" line"};
}

// Evidence in the stamps themselves outweighs the settings file, which is then not opened.
StampsClue ChooseStamps(const StampsClue& of_stamps, const std::string& data_file) {
    if (of_stamps.stamps) return of_stamps;
    StampsClue settings = ClueOfSettings(data_file);
    if (!of_stamps.why.empty()) settings.why = of_stamps.why + "; " + settings.why;
    return settings;
}

// The result holds one time for each reading, in the same order. Local stamps are first turned
// into instants, run by run, because their order can be compared there even across a clock change.
Placement PlaceReadings(const std::vector<Stamped>& r, const ZoneRules& zone, Stamps stamps,
                        int interval) {
    Placement out;
    out.standard.reserve(r.size());
    // Standard stamps are already on the wanted time line and are copied as they are.
    if (stamps == Stamps::kStandard) {
        for (const Stamped& s : r) out.standard.push_back(s.wall);
        return out;
    }
    std::vector<std::int64_t> instants;
    instants.reserve(r.size());
    std::size_t skipped = 0;
    for (std::size_t a = 0; a < r.size();) {
        // A run is a stretch of readings with consecutive numbers. Where the numbering breaks, the
        // time between two readings is unknown, so each run is placed on its own.
        std::size_t b = a + 1;
        while (b < r.size() && static_cast<std::int64_t>(r[b - 1].index) + 1 == r[b].index) ++b;
        // The run [a, b) comes after the reading before it in the file and before the next run.
        const bool has_lower = !instants.empty();
        const std::int64_t lower = has_lower ? instants.back() : 0;
        bool has_upper = false;
        std::int64_t upper = 0;
        if (b < r.size()) {
            const std::vector<std::int64_t> next = zone.InstantsOf(r[b].wall);
            has_upper = !next.empty();
            // The latest instant the next run could begin at is the loosest bound, so a candidate
            // is not blamed for a choice still to be made.
            if (has_upper) upper = next.back();
        }
        // Usually one candidate, and two when the run begins in the repeated hour.
        std::vector<std::int64_t> first = zone.InstantsOf(r[a].wall);
        if (first.empty()) {
            first.push_back(
                SkippedInstant(zone, r[a].wall).value_or(r[a].wall - zone.At(r[a].wall).offset));
        }
        Chain best;
        int best_strain = 0, ties = 0;
        for (std::size_t k = 0; k < first.size(); ++k) {
            Chain c = ChainFrom(r, a, b, first[k], zone, interval);
            int strain = c.strain;
            // A candidate that overlaps the run before it, or below the one after it, gets the
            // same heavy weight as a broken order inside the run.
            if (has_lower && c.instants.front() <= lower) strain += 1000;
            if (has_upper && c.instants.back() >= upper) strain += 1000;
            if (k == 0 || strain < best_strain) {
                best = std::move(c);
                best_strain = strain;
                ties = 1;
            } else if (strain == best_strain) {
                ++ties;  // the earlier one stays
            }
        }
        // A lone reading stamped 01:30 in the repeated hour, between others at 00:10 and 03:00,
        // fits both ways: both strains are 0 and ties is 2. Its index goes to the caller, which
        // can refuse the placement.
        if (ties > 1) {
            out.undecided.push_back(a);
            out.notes.push_back(LineText(r[a].line) + ": reading " + std::to_string(r[a].index) +
                                ", stamped " + WallText(r[a].wall) +
                                ", begins a run in the hour the clock repeated, and the file's "
                                "order cannot tell which of the two it is: taken as the first; it "
                                "may be an hour later");
        }
        for (std::size_t i = a; i < b; ++i) {
            if (!zone.InstantsOf(r[i].wall).empty()) continue;
            // The count runs over the whole file, so three notes are given in full and the rest
            // are summed up after the loop.
            if (++skipped <= kNotesPerKind) {
                out.notes.push_back(LineText(r[i].line) + ": " + WallText(r[i].wall) +
                                    " is a time the clock skipped when it went forward: read "
                                    "with the offset before the change");
            }
        }
        // Appended before the next run is looked at, since its lower bound is the last instant
        // here.
        instants.insert(instants.end(), best.instants.begin(), best.instants.end());
        a = b;
    }
    if (skipped > kNotesPerKind) {
        out.notes.push_back(std::to_string(skipped - kNotesPerKind) +
                            " more stamps at times the clock skipped");
    }
    for (const std::int64_t t : instants) out.standard.push_back(zone.StandardOf(t));
    return out;
}

std::string TimeLineText(const std::string& zone, int standard_offset) {
    return "standard time of " + zone + ", " + OffsetText(standard_offset);
}

std::string StampsNote(const std::string& file, const StampsClue& used, const ZoneRules& zone) {
    return file + ": time stamps read as " + StampsName(used.stamps.value_or(Stamps::kStandard)) +
           " (" + used.why + "); the readings are placed on the " +
           TimeLineText(zone.name, zone.StandardOffset());
}

// Until the last step each return leaves `written` unset and the reason in the messages.
Conversion ConvertToStandard(const std::string& in, const std::string& out,
                             const std::string& zone_name, std::optional<Stamps> given) {
    Conversion result;
    const auto say = [&](const std::string& text) { result.messages.push_back(text); };
    std::error_code ec;
    // Compares the files and not the names, so another path to the same file is caught. A target
    // that does not exist yet cannot be the source.
    if (fs::exists(out, ec) && fs::equivalent(in, out, ec)) {
        say(in + ": would be written over itself: not converted");
        return result;
    }
    File source(std::fopen(in.c_str(), "rb"));
    if (!source) {
        say(in + ": cannot open: " + std::strerror(errno));
        return result;
    }
    // First the readings: the heads of the lines, one a reading.
    std::vector<Stamped> readings;
    std::string last_key;
    std::uint64_t unread = 0, last_overlong = 0;
    // Shared by both passes so that they count readings alike. A line without a readable head goes
    // to on_other and does not end the current reading.
    const auto group = [&](std::string_view line, std::uint64_t number, Piece piece,
                           const auto& on_reading, const auto& on_other) {
        const std::string_view text = WithoutEnd(line);
        const std::optional<Head> head = piece == Piece::kLine ? ParseHead(text) : std::nullopt;
        if (!head) {
            on_other(line, number, piece);
            return;
        }
        // Number and stamp together identify a reading, so successive lines that agree in fields 1
        // to 3 are one reading and get the same new stamp.
        const std::string_view key = text.substr(0, head->stamp_end);
        const bool new_reading = key != last_key;
        if (new_reading) last_key = key;
        on_reading(line, number, *head, new_reading);
    };
    const bool read =
        ForEachLine(source.get(), [&](std::string_view line, std::uint64_t number, Piece piece) {
            group(
                line, number, piece,
                [&](std::string_view, std::uint64_t n, const Head& h, bool new_reading) {
                    if (new_reading) readings.push_back({h.wall, h.index, n});
                },
                [&](std::string_view, std::uint64_t n, Piece p) {
                    // An overlong line arrives in several pieces with one number.
                    if (p == Piece::kOverlong && n == last_overlong) return;  // told once a line
                    if (p == Piece::kOverlong) last_overlong = n;
                    if (++unread <= kNotesPerKind) {
                        say(in + ":" + LineText(n) +
                            (p == Piece::kUnfinished
                                 ? ": the last line has no line end (the file may still be written)"
                                 : ": no reading number and time stamp in fields 1 to 3") +
                            ": copied as it is");
                    }
                });
        });
    if (!read) {
        say(in + ": read error: " + std::strerror(errno) + ": not converted");
        return result;
    }
    if (unread > kNotesPerKind) {
        say(in + ": " + std::to_string(unread - kNotesPerKind) + " more lines copied as they are");
    }
    std::int64_t from = 0, to = 0;
    for (std::size_t i = 0; i < readings.size(); ++i) {
        // The first reading sets both ends; starting from the zeros would stretch the range to
        // 2000. Without readings both stay 0.
        from = i == 0 ? readings[i].wall : std::min(from, readings[i].wall);
        to = i == 0 ? readings[i].wall : std::max(to, readings[i].wall);
    }
    std::string why;
    const std::optional<ZoneRules> zone = LoadZone(zone_name, from, to, why);
    if (!zone) {
        say(in + ": " + why + ": not converted");
        return result;
    }
    const int interval = CommonStep(readings);
    StampsClue used{given, "as asked"};
    if (!given) {
        used = ChooseStamps(ClueOfStamps(readings, *zone, interval), in);
        if (zone->Saves()) say(StampsNote(in, used, *zone));
    }
    // The stamps hold a value here: they are either `given` or the result of ChooseStamps.
    const Placement placed = PlaceReadings(readings, *zone, *used.stamps, interval);
    // The placement has taken the first of the two hours, but a guess is not written to a file:
    // the notes are told and the conversion ends.
    if (!placed.undecided.empty()) {
        for (const std::string& note : placed.notes) {
            say(in + ":" + note);
        }
        say(in +
            ": not converted: a run begins in the hour the clock repeated, and nothing in "
            "the file tells which of the two it is");
        return result;
    }
    for (const std::string& note : placed.notes) say(in + ":" + note);

    // Then the lines again, restamped, into a file beside the one to be written.
    const std::string part = out + ".converting";
    fs::remove(part, ec);
    File sink(std::fopen(part.c_str(), "wb"));
    if (!sink) {
        say(out + ": cannot be written: " + std::strerror(errno));
        return result;
    }
    // Also clears the end-of-file mark left by the first pass.
    std::rewind(source.get());
    // Otherwise a file with a single reading would match the key kept from the first pass, and
    // that reading would not be counted.
    last_key.clear();
    std::size_t reading = 0;
    bool written = true, same = true;
    int write_error = 0;
    std::string restamped;
    const auto put = [&](std::string_view bytes) {
        if (!written) return;
        written = std::fwrite(bytes.data(), 1, bytes.size(), sink.get()) == bytes.size();
        // errno is saved at once, before later calls can change it. After a failure nothing more
        // is written, though the pass runs on.
        if (!written) write_error = errno;
    };
    const bool again =
        ForEachLine(source.get(), [&](std::string_view line, std::uint64_t number, Piece piece) {
            group(
                line, number, piece,
                [&](std::string_view l, std::uint64_t, const Head& h, bool new_reading) {
                    // Counted before use, so the first reading is 1 and takes element 0 of the
                    // placed times.
                    if (new_reading) ++reading;
                    // A file still being written may have grown since its readings were placed.
                    if (reading > placed.standard.size()) {
                        same = false;
                        return;
                    }
                    const auto text = StampText(placed.standard[reading - 1]);
                    restamped.assign(l.substr(0, h.stamp_begin));
                    restamped += text[0];
                    restamped += '\t';
                    restamped += text[1];
                    // The rest of the line is copied with its line end, so LF and CR LF stay as
                    // they were.
                    restamped += l.substr(h.stamp_end);
                    put(restamped);
                },
                [&](std::string_view l, std::uint64_t, Piece) { put(l); });
        });
    // Fewer readings than in the first pass also mean that the file changed.
    same = same && again && reading == readings.size();
    // release comes first so that Closer does not close the file again. Buffered bytes are written
    // on closing, so a full disk may show only here.
    const bool closed = std::fclose(sink.release()) == 0;
    if (!closed && written) write_error = errno;
    if (!same || !written || !closed) {
        say(same ? out + ": cannot be written: " + std::strerror(write_error)
                 : in + ": changed while it was converted (is it still being written?): not "
                        "converted");
        fs::remove(part, ec);
        return result;
    }
    // Until this succeeds, a file already at the target keeps its old content.
    fs::rename(part, out, ec);
    if (ec) {
        say(out + ": cannot be written: " + ec.message());
        fs::remove(part, ec);
        return result;
    }
    result.written = true;
    return result;
}

}  // namespace vig::plot
