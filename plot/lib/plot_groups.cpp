/*
 * Turns raw monitor readings into sleep figures for single animals, then into tables and curves
 * for groups. Analyse drives it: it sorts the sheet's rows into groups, has each tube of a row
 * judged, and measures those found kept or dead. Measuring collects sums in seconds by day, and
 * one averaging routine makes both the daily and the all-days measures from them. The table and
 * figure functions then just read the finished Analysis, so it must be filled first. It holds
 * pointers to the sheet, its rows and the monitor data, which must outlive it.
 */
#include "plot_groups.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>

namespace vig::plot {

namespace {

// In seconds. A run of exactly this length already counts as a bout.
constexpr std::int64_t kShortestBout = 5 * 60;

// Remainder in [0, b) for a positive b. The % operator takes the sign of its left side, so a time
// one hour before zero needs the correction: Mod(-3600, 86400) is 82800.
std::int64_t Mod(std::int64_t a, std::int64_t b) {
    const std::int64_t r = a % b;
    return r < 0 ? r + b : r;
}

// Length shared by two half-open spans. Spans that are apart or just touch would give a negative
// or zero difference, and both come out as 0.
std::int64_t Overlap(std::int64_t a0, std::int64_t a1, std::int64_t b0, std::int64_t b1) {
    return std::max<std::int64_t>(0, std::min(a1, b1) - std::max(a0, b0));
}

// Seconds of [a, b) in the light.
std::int64_t LightSeconds(std::int64_t a, std::int64_t b, const Lights& lights) {
    if (lights.dark || b <= a) return 0;
    // Equal on and off times without the dark flag mean constant light, so the whole span counts.
    if (lights.on == lights.off) return b - a;
    std::int64_t sum = 0;
    // Starts at the midnight at or before a, because lights.on and lights.off are offsets from
    // midnight.
    for (std::int64_t day = DayOf(a) * kDay; day < b; day += kDay) {
        if (lights.on < lights.off) {
            sum += Overlap(a, b, day + lights.on, day + lights.off);
        } else {
            // The light phase runs over midnight, so each calendar day has two lit pieces. With on
            // at 20:00 and off at 08:00 they are 00:00 to 08:00 and 20:00 to 24:00.
            sum +=
                Overlap(a, b, day, day + lights.off) + Overlap(a, b, day + lights.on, day + kDay);
        }
    }
    return sum;
}

// Lights that have a lights-on and a lights-off.
bool Cycles(const std::optional<Lights>& lights) {
    return lights && !lights->dark && lights->on != lights->off;
}

// The sums of one day, from which its measures and those of all days are made.
struct DaySums {
    // All in seconds. light is the part of sleep that fell in the light, unread the part of window
    // without a whole reading, and waking the time of whole readings outside bouts.
    std::int64_t window = 0, sleep = 0, light = 0, unread = 0, waking = 0;
    std::int64_t crossings = 0;
    std::vector<std::int64_t> bouts;  // lengths of the bouts that began on the day
    std::optional<std::int64_t> latency;
};

// Averages the given days. Times and bout counts are divided by the number of days, but bout
// length is pooled over bouts: a day with one bout of 10 minutes and a day with two of 40 give a
// mean of 30, not 25. Given a single day, it yields that day's own measures.
Measures Of(const std::vector<const DaySums*>& days, bool phases) {
    Measures m;
    m.has_phases = phases;
    // Must come before the divisions by n, which would be zero.
    if (days.empty()) return m;
    const auto n = static_cast<double>(days.size());
    std::int64_t bouts_total = 0, longest = 0, crossings = 0, waking = 0;
    std::size_t bout_count = 0;
    double latency = 0;
    int latency_days = 0;
    for (const DaySums* d : days) {
        m.window_minutes += static_cast<double>(d->window) / 60 / n;
        m.sleep += static_cast<double>(d->sleep) / 60 / n;
        m.sleep_light += static_cast<double>(d->light) / 60 / n;
        m.sleep_dark += static_cast<double>(d->sleep - d->light) / 60 / n;
        m.unread += static_cast<double>(d->unread) / 60 / n;
        m.bouts += static_cast<double>(d->bouts.size()) / n;
        for (const std::int64_t b : d->bouts) {
            bouts_total += b;
            longest = std::max(longest, b);
        }
        bout_count += d->bouts.size();
        crossings += d->crossings;
        waking += d->waking;
        // Days without a latency are left out of its mean instead of counting as zero.
        if (d->latency) {
            latency += static_cast<double>(*d->latency) / 60;
            ++latency_days;
        }
    }
    // Without lights no sleep was booked as light, so the loop has put all of it under dark. Both
    // are cleared.
    if (!phases) m.sleep_light = m.sleep_dark = 0;
    if (bout_count > 0) {
        m.mean_bout = static_cast<double>(bouts_total) / 60 / static_cast<double>(bout_count);
        m.longest_bout = static_cast<double>(longest) / 60;
    }
    // These stay empty when nothing was there to divide by. Activity below is total crossings over
    // total waking minutes, so days with more waking time weigh more.
    if (latency_days > 0) m.latency = latency / latency_days;
    if (waking > 0)
        m.activity = static_cast<double>(crossings) / (static_cast<double>(waking) / 60);
    return m;
}

// A value that cannot be told becomes an empty cell, which keeps it apart from a measured zero.
std::string Optional(const std::optional<double>& v, int places) {
    return v ? Fixed(*v, places) : std::string();
}

// Decimals for a measure in the animals' table; the groups' table adds one. Comparing with a
// string_view compares the text, not the pointers. The index must lie within kMeasureNames.
int Places(std::size_t which) {
    return kMeasureNames[which] == std::string_view("crossings_per_waking_min") ? 3 : 1;
}

}  // namespace

const char* StatusName(TubeStatus status) {
    switch (status) {
        case TubeStatus::kKept:
            return "kept";
        case TubeStatus::kDead:
            return "dead";
        case TubeStatus::kEmpty:
            return "empty";
        case TubeStatus::kExcluded:
            return "excluded";
    }
    // Reached just for a value outside the enumerators.
    return "kept";
}

std::string Fixed(double v, int places) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", places, v);
    std::string out = text;
    // A small negative value can round to zero and keep its sign: -0.04 at one place prints as
    // "-0.0" and leaves here as "0.0". A text with any other digit keeps its minus.
    if (out.find_first_not_of("-0.") == std::string::npos && out[0] == '-') out.erase(0, 1);
    return out;
}

// One pass over the readings finds the last crossing and the quiet time after it. alive_until
// stays 0 for an empty tube.
TubeFate JudgeTube(const MonitorData& data, int tube, std::int64_t from, std::int64_t to,
                   std::int64_t dead_after) {
    TubeFate fate;
    // An interval of zero or less is taken as one second, so that each reading still covers some
    // time.
    const int interval = std::max(data.interval, 1);
    std::optional<std::int64_t> last_crossing, end;
    std::int64_t quiet_after = 0;  // seconds of whole readings since the last crossing
    for (const Reading& r : data.readings) {
        const std::int64_t begin = IntervalStart(r, interval);
        if (begin < from || begin >= to) continue;
        end = std::max(end.value_or(r.time), r.time);
        // A crossing proves the animal alive even in a flagged reading, so this test comes before
        // the flag. A flagged reading without one neither adds to the quiet time nor resets it.
        if (r.counts[static_cast<std::size_t>(tube)] > 0) {
            last_crossing = r.time;
            quiet_after = 0;
        } else if (!r.Flagged()) {
            quiet_after += r.time - begin;
        }
    }
    if (!end) {
        fate.status = TubeStatus::kEmpty;
        fate.reason = "no reading from " + MinuteText(from) + " to " + MinuteText(to) + ": empty";
        return fate;
    }
    // Readings are chosen by when they begin, so the last may end after the window. A 300 s
    // reading that begins 60 s before `to` ends 240 s past it and is cut back here.
    const std::int64_t until = std::min(*end, to);
    if (!last_crossing) {
        fate.status = TubeStatus::kEmpty;
        fate.reason = "no crossing from " + MinuteText(from) + " to " + MinuteText(until) + " (" +
                      SpanText(until - from) + "): empty";
        return fate;
    }
    fate.alive_until = until;
    // Compares the whole readings' time, not the time elapsed. With a limit of 24 hours, 30 hours
    // since the last crossing of which 10 are flagged count as 20, and the tube is kept.
    if (quiet_after >= dead_after) {
        fate.status = TubeStatus::kDead;
        fate.alive_until = *last_crossing;
        fate.reason = "no crossing from " + MinuteText(*last_crossing) + " to the end (" +
                      SpanText(until - *last_crossing) + "): dead";
    }
    return fate;
}

// The steps build on each other: cut the window to the readings, find the bouts, book readings and
// bouts to days and half hours, look for latencies, then average. Waking time needs the bouts
// first, since it is what they leave over.
AnimalDays MeasureAnimal(const MonitorData& data, int tube, std::int64_t from, std::int64_t to,
                         const std::optional<Lights>& lights) {
    AnimalDays out;
    const int interval = std::max(data.interval, 1);
    // The readings of the window, in order.
    std::vector<const Reading*> rs;
    // Starting at `from` makes a window without readings shrink to nothing below, and the result
    // then has no days.
    std::int64_t last_end = from;
    std::optional<std::int64_t> first_begin;
    for (const Reading& r : data.readings) {
        const std::int64_t begin = IntervalStart(r, interval);
        if (begin < from || begin >= to) continue;
        rs.push_back(&r);
        last_end = std::max(last_end, r.time);
        first_begin = std::min(first_begin.value_or(begin), begin);
    }
    // Days before the first reading and after the last are not made up: a window typed years
    // too wide (2016 for 2026) would otherwise make room for every day of it.
    to = std::min(to, last_end);
    if (first_begin) from = std::max(from, *first_begin);
    // Day 1 starts at the last lights-on at or before the window. With lights on at 09:00 and a
    // window from 07:00, Mod gives 22 hours, so the day began at 09:00 the day before. `from` must
    // already be cut, or empty days would lead.
    out.first_day_start = Cycles(lights) ? from - Mod(from - lights->on, kDay) : DayOf(from) * kDay;
    if (to <= from) return out;
    // Rounds up, so a part of a day at the end gets its own entry: 2 days and 1 hour make 3.
    const std::size_t ndays =
        static_cast<std::size_t>((to - out.first_day_start + kDay - 1) / kDay);
    std::vector<DaySums> sums(ndays);
    // Clamped to the first and last day, so the result can index sums directly.
    const auto day_of = [&](std::int64_t t) {
        return std::min(ndays - 1, static_cast<std::size_t>(
                                       std::max<std::int64_t>(0, t - out.first_day_start) / kDay));
    };
    const auto day_begin = [&](std::size_t d) {
        return out.first_day_start + static_cast<std::int64_t>(d) * kDay;
    };
    // Runs of quiet whole readings that follow each other; those of 5 minutes or more are bouts.
    std::vector<bool> in_bout(rs.size(), false);
    std::size_t run = 0;
    std::int64_t run_begin = 0, run_end = 0;
    // i is one past the run's last reading: a run of 5 closed at i = 12 marks readings 7 to 11. It
    // must therefore be called before the reading at i is added. With no run open it does nothing.
    const auto end_run = [&](std::size_t i) {
        if (run > 0 && run_end - run_begin >= kShortestBout) {
            out.bouts.push_back({run_begin, run_end});
            for (std::size_t k = i - run; k < i; ++k) in_bout[k] = true;
        }
        run = 0;
    };
    // Up to half an interval of drift between readings is tolerated. With 60 s readings, a step of
    // 30 s continues the run and one of 31 s ends it; the reading after the step may then open a
    // new run.
    for (std::size_t i = 0; i < rs.size(); ++i) {
        const Reading& r = *rs[i];
        const std::int64_t begin = IntervalStart(r, interval);
        const bool quiet = !r.Flagged() && r.counts[static_cast<std::size_t>(tube)] == 0;
        // A missing reading (or a clock that stepped) ends a run: that time is not known quiet.
        if (run > 0 && std::llabs(begin - run_end) > interval / 2) end_run(i);
        if (!quiet) {
            end_run(i);
            continue;
        }
        if (run == 0) run_begin = begin;
        run_end = r.time;
        ++run;
    }
    // Closes a run that lasts to the final reading, which no later reading would end.
    end_run(rs.size());

    for (std::size_t d = 0; d < ndays; ++d) {
        sums[d].window = Overlap(day_begin(d), day_begin(d) + kDay, from, to);
        // Begins as the whole window; each whole reading then takes away what it covers.
        sums[d].unread = sums[d].window;
    }
    for (std::size_t i = 0; i < rs.size(); ++i) {
        const Reading& r = *rs[i];
        if (r.Flagged()) continue;
        const std::int64_t begin = IntervalStart(r, interval);
        // A reading across a day boundary is shared between the days, and clipped to the window so
        // that no more is taken away than was put in.
        for (std::size_t d = day_of(begin); d < ndays && day_begin(d) < r.time; ++d) {
            sums[d].unread -= Overlap(begin, r.time, std::max(from, day_begin(d)),
                                      std::min(to, day_begin(d) + kDay));
        }
        // Quiet stretches too short for a bout count as waking. Both sums go undivided to the day
        // the reading began on.
        if (!in_bout[i]) {
            DaySums& s = sums[day_of(begin)];
            s.waking += r.time - begin;
            s.crossings += r.counts[static_cast<std::size_t>(tube)];
        }
    }
    // The half hours of the figures.
    const std::size_t nbins = ndays * kHalfHours;
    out.crossings.assign(nbins, 0);
    out.asleep.assign(nbins, 0);
    out.read.assign(nbins, 0);
    // Shares the seconds of [a, z) among half-hour bins. With day 1 starting at midnight, 10:20 to
    // 11:10 puts 600 s in bin 20, 1800 in bin 21 and 600 in bin 22.
    const auto add_span = [&](std::vector<std::int32_t>& to_bins, std::int64_t a, std::int64_t z) {
        a = std::max(a, out.first_day_start);
        for (std::int64_t b = (a - out.first_day_start) / 1800; a < z; ++b) {
            // The last reading may run beyond the last day; that part has no bin and is dropped.
            if (b >= static_cast<std::int64_t>(nbins)) break;
            const std::int64_t bin_end = out.first_day_start + (b + 1) * 1800;
            const std::int64_t piece = std::min(z, bin_end) - a;
            to_bins[static_cast<std::size_t>(b)] += static_cast<std::int32_t>(piece);
            a += piece;
        }
    };
    for (const Reading* r : rs) {
        if (r->Flagged()) continue;
        const std::int64_t begin = IntervalStart(*r, interval);
        add_span(out.read, begin, r->time);
        // A count cannot be divided over time, so it goes whole to the half hour in which the
        // reading began.
        const std::int64_t b = (begin - out.first_day_start) / 1800;
        if (b >= 0 && b < static_cast<std::int64_t>(nbins)) {
            out.crossings[static_cast<std::size_t>(b)] += r->counts[static_cast<std::size_t>(tube)];
        }
    }
    for (const Bout& b : out.bouts) {
        add_span(out.asleep, b.begin, b.end);
        // A bout is counted once, at full length, on the day it began, while its sleep is split at
        // day boundaries. One from an hour before a new day to two hours into it is a 3 hour bout
        // of the first day, but gives 1 hour of sleep to that day and 2 to the next.
        sums[day_of(b.begin)].bouts.push_back(b.end - b.begin);
        for (std::size_t d = day_of(b.begin); d < ndays && day_begin(d) < b.end; ++d) {
            const std::int64_t a = std::max(b.begin, day_begin(d));
            const std::int64_t z = std::min(b.end, day_begin(d) + kDay);
            if (z <= a) continue;
            sums[d].sleep += z - a;
            if (lights) sums[d].light += LightSeconds(a, z, *lights);
        }
    }
    if (Cycles(lights)) {
        // Offset of lights-off from the start of the day, which is lights-on here. On at 20:00 and
        // off at 08:00 gives 12 hours.
        const std::int64_t off = Mod(lights->off - lights->on, kDay);
        for (std::size_t d = 0; d < ndays; ++d) {
            const std::int64_t lights_off = day_begin(d) + off;
            // A lights-off outside the measured time gives no latency.
            if (lights_off < from || lights_off >= to) continue;
            for (const Bout& b : out.bouts) {
                // Bouts are in the order of the readings, so the first match is the one wanted. A
                // bout already under way at lights-off does not match; the next one to begin
                // before the day ends does.
                if (b.begin >= lights_off && b.begin < day_begin(d) + kDay) {
                    sums[d].latency = b.begin - lights_off;
                    break;
                }
            }
        }
    }
    std::vector<const DaySums*> whole, all;
    for (std::size_t d = 0; d < ndays; ++d) {
        out.days.push_back(Of({&sums[d]}, lights.has_value()));
        all.push_back(&sums[d]);
        // Cut days at either end would pull the means down. Lights-on at 09:00 and three days of
        // readings from 15:00 give days of 18, 24, 24 and 6 hours, and the means use the middle
        // two.
        if (sums[d].window == kDay) whole.push_back(&sums[d]);
    }
    out.all = Of(whole.empty() ? all : whole, lights.has_value());
    return out;
}

Analysis Analyse(const Sheet& sheet, const std::vector<const MonitorData*>& files,
                 std::int64_t dead_after, std::optional<std::int64_t> from,
                 std::optional<std::int64_t> to) {
    Analysis a;
    a.sheet = &sheet;
    for (std::size_t c = 0; c < sheet.columns.size(); ++c) {
        // Every column not named here takes part in the group key, so a new bookkeeping column
        // must be added to this list or it will split the groups.
        if (c == kColExperiment || c == kColMonitor || c == kColTubes || c == kColStart ||
            c == kColEnd || c == kColExclude || c == kColNotes) {
            continue;
        }
        a.group_columns.push_back(sheet.columns[c]);
        a.group_column_index.push_back(static_cast<int>(c));
    }
    std::map<int, const MonitorData*> by_monitor;
    // emplace does not overwrite, so the first file of a monitor wins.
    for (const MonitorData* d : files) by_monitor.emplace(d->monitor, d);
    for (const SheetRow& row : sheet.rows) {
        Group g;
        for (const int c : a.group_column_index) g.key.push_back(row.Field(c));
        int group = -1;
        for (std::size_t k = 0; k < a.groups.size(); ++k) {
            // Groups are told apart by the full key. The label skips empty values, so different
            // keys may share one.
            if (a.groups[k].key == g.key) group = static_cast<int>(k);
        }
        if (group < 0) {
            for (const std::string& v : g.key) {
                if (v.empty()) continue;
                g.label += (g.label.empty() ? "" : ";") + v;
            }
            if (g.label.empty()) g.label = "all";
            group = static_cast<int>(a.groups.size());
            a.groups.push_back(g);
        }
        const auto file = by_monitor.find(row.monitor);
        // The optional limits can narrow a row's window but never widen it.
        const std::int64_t begin = from ? std::max(row.start, *from) : row.start;
        const std::int64_t end = to ? std::min(row.end, *to) : row.end;
        for (int t = 1; t <= kTubes; ++t) {
            if (!row.tubes[t]) continue;
            Animal animal;
            animal.row = &row;
            animal.data = file == by_monitor.end() ? nullptr : file->second;
            animal.tube = t;
            animal.group = group;
            // Tested first, so an excluded tube keeps the sheet's reason even when it has no data
            // file.
            if (row.Excluded()) {
                animal.fate.status = TubeStatus::kExcluded;
                animal.fate.reason = "excluded on line " + std::to_string(row.line) +
                                     " of the sheet: " + row.Field(kColExclude);
            } else if (animal.data == nullptr || end <= begin) {
                animal.fate.status = TubeStatus::kEmpty;
                animal.fate.reason = animal.data == nullptr
                                         ? "no data file"
                                         : "its window lies outside --from and --to: empty";
            } else {
                // Tubes are numbered from 1 in the sheet and from 0 in the readings' counts.
                animal.fate = JudgeTube(*animal.data, t - 1, begin, end, dead_after);
            }
            if (animal.fate.status == TubeStatus::kKept ||
                animal.fate.status == TubeStatus::kDead) {
                // A dead animal is measured up to its last crossing, or the stillness after it
                // would be counted as sleep. It has daily rows in the animals' table but stays out
                // of the group figures.
                animal.days = MeasureAnimal(
                    *animal.data, t - 1, begin,
                    animal.fate.status == TubeStatus::kDead ? animal.fate.alive_until : end,
                    row.lights);
            }
            if (animal.fate.status != TubeStatus::kKept) {
                const std::string& genotype = row.Field(kColGenotype);
                a.left_out.push_back("Monitor" + std::to_string(row.monitor) + " tube " +
                                     std::to_string(t) + " (" +
                                     (genotype.empty() ? a.groups[group].label : genotype) +
                                     "): " + animal.fate.reason + ", left out");
            }
            a.animals.push_back(std::move(animal));
        }
    }
    return a;
}

// The case numbers are positions in kMeasureNames, so the two must be changed together. The
// measures that are optional themselves pass through as they are.
std::optional<double> MeasureValue(const Measures& m, std::size_t which) {
    switch (which) {
        case 0:
            return m.sleep;
        case 1:
            return m.has_phases ? std::optional(m.sleep_light) : std::nullopt;
        case 2:
            return m.has_phases ? std::optional(m.sleep_dark) : std::nullopt;
        case 3:
            return m.bouts;
        case 4:
            return m.mean_bout;
        case 5:
            return m.longest_bout;
        case 6:
            return m.latency;
        case 7:
            return m.activity;
        case 8:
            return m.unread;
        case 9:
            return m.window_minutes;
        default:
            return std::nullopt;
    }
}

std::string AnimalsTable(const Analysis& a) {
    std::vector<std::string> head = a.sheet->columns;
    for (const char* c : {"tube", "status", "reason", "day", "day_start"}) head.emplace_back(c);
    for (const char* m : kMeasureNames) head.emplace_back(m);
    std::string out = CsvLine(head) + "\n";
    for (const Animal& animal : a.animals) {
        std::vector<std::string> base = animal.row->fields;
        base.push_back(std::to_string(animal.tube));
        base.emplace_back(StatusName(animal.fate.status));
        base.push_back(animal.fate.reason);
        // Repeats the animal's own cells in front of each row. A null m writes empty measure
        // cells, so the row keeps its full width.
        const auto line = [&](const std::string& day, const std::string& start, const Measures* m) {
            std::vector<std::string> f = base;
            f.push_back(day);
            f.push_back(start);
            for (std::size_t k = 0; k < kMeasureNames.size(); ++k) {
                f.push_back(m == nullptr ? std::string()
                                         : Optional(MeasureValue(*m, k), Places(k)));
            }
            out += CsvLine(f) + "\n";
        };
        const AnimalDays& days = animal.days;
        for (std::size_t d = 0; d < days.days.size(); ++d) {
            line(std::to_string(d + 1),
                 MinuteText(days.first_day_start + static_cast<std::int64_t>(d) * kDay),
                 &days.days[d]);
        }
        // An animal without days gets this row alone, which still shows its status and reason.
        line("all", "", days.days.empty() ? nullptr : &days.all);
    }
    return out;
}

GroupProfile SleepProfile(const Analysis& a, int g) {
    GroupProfile p;
    std::array<double, kHalfHours> sum{}, sum2{};
    for (const Animal& animal : a.animals) {
        if (animal.group != g || animal.fate.status != TubeStatus::kKept) continue;
        const AnimalDays& d = animal.days;
        for (int b = 0; b < kHalfHours; ++b) {
            std::int64_t asleep = 0, read = 0;
            // Steps through the same half hour of each day and pools the seconds before taking the
            // percentage. 900 of 1800 s asleep on one day and 600 of 600 on another give 1500 of
            // 2400, or 62.5 percent, not 75.
            for (std::size_t i = static_cast<std::size_t>(b); i < d.read.size(); i += kHalfHours) {
                asleep += d.asleep[i];
                read += d.read[i];
            }
            if (read == 0) continue;
            const double percent = 100.0 * static_cast<double>(asleep) / static_cast<double>(read);
            sum[b] += percent;
            sum2[b] += percent * percent;
            ++p.n[b];
        }
    }
    for (int b = 0; b < kHalfHours; ++b) {
        const double n = p.n[b];
        if (n == 0) continue;
        p.mean[b] = sum[b] / n;
        if (n > 1) {
            // Standard error from the running sums, with n - 1 in the variance. For 40, 50 and 60,
            // (7700 - 7500) / 2 is 100, and the root of 100 / 3 is about 5.8. Rounding can bring
            // the difference just below zero, hence the max before the root.
            p.sem[b] = std::sqrt(std::max(0.0, (sum2[b] - sum[b] * sum[b] / n) / (n - 1)) / n);
        }
    }
    return p;
}

// The result is as long as the longest record among the kept animals. Shorter ones do not count in
// the bins they lack. `days` is an output, and is 0 when no kept animal has any.
std::vector<double> GroupActogram(const Analysis& a, int g, int& days) {
    std::size_t bins = 0;
    for (const Animal& animal : a.animals) {
        if (animal.group == g && animal.fate.status == TubeStatus::kKept) {
            bins = std::max(bins, animal.days.read.size());
        }
    }
    std::vector<double> sum(bins, 0);
    std::vector<int> n(bins, 0);
    for (const Animal& animal : a.animals) {
        if (animal.group != g || animal.fate.status != TubeStatus::kKept) continue;
        for (std::size_t i = 0; i < animal.days.read.size(); ++i) {
            if (animal.days.read[i] == 0) continue;
            sum[i] += animal.days.crossings[i];
            ++n[i];
        }
    }
    // -1 marks a bin nobody was read in, since 0 is a real mean of animals that did not cross.
    for (std::size_t i = 0; i < bins; ++i) sum[i] = n[i] > 0 ? sum[i] / n[i] : -1;
    days = static_cast<int>(bins / kHalfHours);
    return sum;
}

std::vector<double> GroupValues(const Analysis& a, int g, std::size_t which) {
    std::vector<double> out;
    for (const Animal& animal : a.animals) {
        if (animal.group != g || animal.fate.status != TubeStatus::kKept) continue;
        // Without days the all-days measures are untouched defaults, whose zeros would pass for
        // data.
        if (animal.days.days.empty()) continue;
        if (const auto v = MeasureValue(animal.days.all, which)) out.push_back(*v);
    }
    return out;
}

std::string GroupsTable(const Analysis& a) {
    std::vector<std::string> head = a.group_columns;
    for (const char* c : {"day", "n_kept", "n_left_out"}) head.emplace_back(c);
    for (const char* m : kMeasureNames) {
        head.push_back(std::string(m) + "_mean");
        head.push_back(std::string(m) + "_sem");
    }
    std::string out = CsvLine(head) + "\n";
    for (std::size_t g = 0; g < a.groups.size(); ++g) {
        std::vector<const Animal*> kept;
        int left_out = 0;
        std::size_t days = 0;
        for (const Animal& animal : a.animals) {
            if (animal.group != static_cast<int>(g)) continue;
            // A tube judged kept but without a measured day counts as left out here.
            if (animal.fate.status != TubeStatus::kKept || animal.days.days.empty()) {
                ++left_out;
                continue;
            }
            kept.push_back(&animal);
            days = std::max(days, animal.days.days.size());
        }
        // Day d of every kept animal (its own day d from its window's start), then all days.
        for (std::size_t d = 0; d <= days; ++d) {
            // One pass more than there are days writes the "all" row, so a group with no kept
            // animals still gets that row, with n_kept 0.
            const bool all = d == days;
            std::vector<const Measures*> ms;
            for (const Animal* animal : kept) {
                if (all) {
                    ms.push_back(&animal->days.all);
                } else if (d < animal->days.days.size()) {
                    ms.push_back(&animal->days.days[d]);
                }
            }
            std::vector<std::string> f = a.groups[g].key;
            f.push_back(all ? "all" : std::to_string(d + 1));
            // On a day's row this is the number of animals that have that day, so it can fall
            // towards the end as shorter records stop. The left-out count is the same on each row
            // of the group.
            f.push_back(std::to_string(ms.size()));
            f.push_back(std::to_string(left_out));
            for (std::size_t k = 0; k < kMeasureNames.size(); ++k) {
                std::vector<double> values;
                for (const Measures* m : ms) {
                    // Animals that lack this measure are skipped, so a mean may rest on fewer
                    // animals than n_kept says.
                    if (const auto v = MeasureValue(*m, k)) values.push_back(*v);
                }
                double sum = 0, sum2 = 0;
                for (const double v : values) sum += v, sum2 += v * v;
                const auto n = static_cast<double>(values.size());
                f.push_back(values.empty() ? std::string() : Fixed(sum / n, Places(k) + 1));
                // A standard error needs two values; with one, n - 1 would be zero.
                f.push_back(
                    values.size() < 2
                        ? std::string()
                        : Fixed(std::sqrt(std::max(0.0, (sum2 - sum * sum / n) / (n - 1)) / n),
                                Places(k) + 1));
            }
            out += CsvLine(f) + "\n";
        }
    }
    return out;
}

std::string MetadataTable(const Analysis& a) {
    std::vector<std::string> head = {"file", "start_datetime", "stop_datetime", "region_id"};
    head.insert(head.end(), a.sheet->columns.begin(), a.sheet->columns.end());
    head.emplace_back("status");
    std::string out = CsvLine(head) + "\n";
    for (const Animal& animal : a.animals) {
        if (animal.fate.status == TubeStatus::kExcluded || animal.data == nullptr) continue;
        // Just the file's name, without its folder. Start and stop are the row's own times:
        // neither the limits given to Analyse nor a death shortens them.
        std::vector<std::string> f = {std::filesystem::path(animal.data->file).filename().string(),
                                      SecondText(animal.row->start), SecondText(animal.row->end),
                                      std::to_string(animal.tube)};
        f.insert(f.end(), animal.row->fields.begin(), animal.row->fields.end());
        f.emplace_back(StatusName(animal.fate.status));
        out += CsvLine(f) + "\n";
    }
    return out;
}

}  // namespace vig::plot
