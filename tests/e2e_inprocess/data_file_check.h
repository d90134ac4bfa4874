// Reads a monitor data file back as an analysis would and checks it line by line: whole CR LF
// lines, 42 tab-separated fields, the six kinds of line of every reading in their order, the
// fields each kind fixes, and totals that agree with their parts. Also sums the counts of the
// Counts-per-tube lines, so that a test can hold them against what the unit sent.
//
// No test framework here: the in-process test, the real-program test and the day benchmark all
// read files this way. RunAndCheck runs the program core on the simulated unit and holds every
// file against the unit's ledger.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <regex>
#include <string>
#include <string_view>
#include <vector>

#include "support/sim_serial.h"

namespace vig::datafile {

struct Reading {
    int index = 0;
    std::string date, time;
    int status = -1;
    int lines = 0;
    // The smallest and largest dwell total of the 16 tubes: the seconds the reading covers.
    long long dwell_lo = 99999, dwell_hi = -1;
};

// The part of an interval up to a normal stop: written at the stop, off the grid of intervals.
inline bool AtStop(const Reading& r) {
    return r.status == 2;
}
// The readings that each close an interval (all but those written at a stop).
inline std::vector<Reading> WholeIntervals(const std::vector<Reading>& readings) {
    std::vector<Reading> out;
    std::copy_if(readings.begin(), readings.end(), std::back_inserter(out),
                 [](const Reading& r) { return !AtStop(r); });
    return out;
}

struct Checked {
    std::vector<Reading> readings;
    // Sum over all readings of the Counts-per-tube lines: [tube 1..16][0 total, beams 1..17].
    std::array<std::array<std::uint64_t, 18>, 17> counts{};
    std::vector<std::string> problems;  // the first few, described
    std::size_t problem_count = 0;

    void Problem(const std::string& what) {
        if (problems.size() < 20) problems.push_back(what);
        ++problem_count;
    }
    std::string Problems() const {
        std::string out;
        for (const std::string& p : problems) out += p + "\n";
        if (problem_count > problems.size()) {
            out += "... and " + std::to_string(problem_count - problems.size()) + " more\n";
        }
        return out;
    }
};

// The lines of one reading with every kind ticked: (field 7, field 8) of each line in order.
inline const std::vector<std::pair<int, std::string>>& AllKindsLayout() {
    static const std::vector<std::pair<int, std::string>> layout = [] {
        std::vector<std::pair<int, std::string>> out;
        const auto tubes = [&out](const char* code) {
            for (int t = 1; t <= 16; ++t) out.emplace_back(t, code);
        };
        out.emplace_back(0, "Ct");
        tubes("Ct");
        out.emplace_back(0, "Mv");
        tubes("Mv");
        out.emplace_back(0, "Pn");
        tubes("Dw");
        return out;
    }();
    return layout;
}

// A plain decimal integer: no sign but an optional minus, no leading zero, at most 9 digits.
inline bool ParseNumber(std::string_view s, long long& value) {
    std::size_t i = 0;
    bool negative = false;
    if (!s.empty() && s[0] == '-') negative = true, i = 1;
    if (i == s.size() || s.size() - i > 9) return false;
    if (s[i] == '0' && s.size() - i > 1) return false;
    if (negative && s.size() - i == 1 && s[i] == '0') return false;
    value = 0;
    for (; i < s.size(); ++i) {
        if (s[i] < '0' || s[i] > '9') return false;
        value = value * 10 + (s[i] - '0');
    }
    if (negative) value = -value;
    return true;
}

// Checks the text of the data file of `monitor` written with all six kinds ticked, its readings
// numbered on from `first_index` (the number of the first reading taken with the monitor in the
// range).
inline Checked CheckAllKindsFile(const std::string& text, int monitor, int first_index = 1) {
    static const std::regex date(
        R"(([1-9]|[12][0-9]|3[01]) (Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) \d\d)");
    static const std::regex time(R"(([01]\d|2[0-3]):[0-5]\d:[0-5]\d)");
    const auto& layout = AllKindsLayout();
    Checked out;

    std::size_t pos = 0;
    std::size_t line_no = 0;
    std::vector<std::string_view> f;
    std::array<long long, 43> v{};  // numeric fields by field number (1-based)
    // Per reading: the tube totals of the Ct and Mv tube lines and the move positions.
    std::array<long long, 17> ct_totals{}, mv_totals{}, move_positions{};
    std::array<long long, 17> ct_monitor{}, mv_monitor{}, pn_monitor{};
    std::string head;

    while (pos < text.size()) {
        ++line_no;
        const std::string where =
            "monitor " + std::to_string(monitor) + " line " + std::to_string(line_no) + ": ";
        const std::size_t end = text.find("\r\n", pos);
        if (end == std::string::npos) {
            out.Problem(where + "no CR LF at the end (a partial last line of " +
                        std::to_string(text.size() - pos) + " bytes)");
            break;
        }
        const std::string_view line(text.data() + pos, end - pos);
        pos = end + 2;
        if (line.find_first_of("\r\n") != std::string_view::npos) {
            out.Problem(where + "a stray CR or LF inside the line");
            continue;
        }
        f.clear();
        std::size_t a = 0;
        while (true) {
            const std::size_t tab = line.find('\t', a);
            f.push_back(line.substr(a, tab == std::string_view::npos ? tab : tab - a));
            if (tab == std::string_view::npos) break;
            a = tab + 1;
        }
        if (f.size() != 42) {
            out.Problem(where + std::to_string(f.size()) + " fields");
            continue;
        }
        bool numbers_ok = true;
        for (int k = 1; k <= 42; ++k) {
            if (k == 2 || k == 3 || k == 8) continue;
            if (!ParseNumber(f[k - 1], v[k])) {
                out.Problem(where + "field " + std::to_string(k) + " is not a number: \"" +
                            std::string(f[k - 1]) + "\"");
                numbers_ok = false;
            }
        }
        if (!numbers_ok) continue;
        const std::string this_head =
            std::string(line.substr(0, f[5].data() + f[5].size() - line.data()));

        // Which line of its reading this is: a new reading starts with the counts-per-monitor
        // line, and a reading's lines share fields 1 to 6.
        const bool starts = out.readings.empty() || out.readings.back().lines == 51;
        if (starts) {
            Reading r;
            r.index = static_cast<int>(v[1]);
            r.date = std::string(f[1]);
            r.time = std::string(f[2]);
            r.status = static_cast<int>(v[4]);
            out.readings.push_back(r);
            head = this_head;
            if (!std::regex_match(r.date, date)) out.Problem(where + "date \"" + r.date + "\"");
            if (!std::regex_match(r.time, time)) out.Problem(where + "time \"" + r.time + "\"");
            if (v[4] != 0 && v[4] != 1 && v[4] != 2 && v[4] != 50 && v[4] != 51) {
                out.Problem(where + "status " + std::to_string(v[4]));
            }
            if (v[5] != 0 || v[6] != monitor) out.Problem(where + "fields 5 and 6");
        } else if (this_head != head) {
            out.Problem(where + "fields 1 to 6 differ within the reading");
        }
        Reading& r = out.readings.back();
        const auto& [tube, code] = layout[static_cast<std::size_t>(r.lines)];
        ++r.lines;
        if (v[7] != tube || f[7] != code) {
            out.Problem(where + "line " + std::to_string(r.lines) + " of reading " +
                        std::to_string(r.index) + " is " + std::string(f[7]) + " " +
                        std::to_string(v[7]) + ", expected " + code + " " + std::to_string(tube));
            // Realign on the next reading rather than report every following line.
            r.lines = 51;
            continue;
        }
        if (v[9] != 0 || v[10] != 0) out.Problem(where + "fields 9 and 10");

        const auto zeros_from = [&](int first) {
            for (int k = first; k <= 42; ++k) {
                if (v[k] != 0) {
                    out.Problem(where + "field " + std::to_string(k) + " not 0");
                    return;
                }
            }
        };
        const auto beams_add_up = [&](const char* what) {
            long long sum = 0;
            for (int k = 13; k <= 29; ++k) sum += v[k];
            if (v[12] != std::min(sum, 99999LL)) {
                out.Problem(where + what + " total " + std::to_string(v[12]) + " but beams sum " +
                            std::to_string(sum));
            }
            for (int k = 11; k <= 30; ++k) {
                if (v[k] < 0 || v[k] > 99999) out.Problem(where + "field " + std::to_string(k));
            }
        };
        if (tube == 0) {
            zeros_from(27);
            auto& dest = code == "Ct" ? ct_monitor : code == "Mv" ? mv_monitor : pn_monitor;
            for (int t = 1; t <= 16; ++t) dest[t] = v[10 + t];
        } else if (code == "Ct") {
            zeros_from(30);
            beams_add_up("counts");
            ct_totals[tube] = v[12];
            for (int j = 0; j <= 17; ++j)
                out.counts[tube][j] += static_cast<std::uint64_t>(v[12 + j]);
        } else if (code == "Mv") {
            zeros_from(31);
            beams_add_up("moves");
            mv_totals[tube] = v[12];
            move_positions[tube] = v[11];
            if (v[30] < 0 || v[30] > 99999) out.Problem(where + "rest seconds");
        } else {  // Dw
            zeros_from(30);
            beams_add_up("dwell");
            if (v[11] != move_positions[tube]) out.Problem(where + "dwell line's position");
            r.dwell_lo = std::min(r.dwell_lo, v[12]);
            r.dwell_hi = std::max(r.dwell_hi, v[12]);
        }
        if (r.lines == 51) {
            // The per-monitor lines repeat what the tube lines hold.
            for (int t = 1; t <= 16; ++t) {
                if (ct_monitor[t] != ct_totals[t] || mv_monitor[t] != mv_totals[t] ||
                    pn_monitor[t] != move_positions[t]) {
                    out.Problem(where + "reading " + std::to_string(r.index) + " tube " +
                                std::to_string(t) + ": monitor lines disagree with tube lines");
                }
            }
        }
    }
    if (!out.readings.empty() && out.readings.back().lines != 51) {
        out.Problem("monitor " + std::to_string(monitor) + ": the last reading has " +
                    std::to_string(out.readings.back().lines) + " lines");
    }
    for (std::size_t i = 0; i < out.readings.size(); ++i) {
        if (out.readings[i].index != first_index + static_cast<int>(i)) {
            out.Problem("monitor " + std::to_string(monitor) + ": reading " +
                        std::to_string(i + 1) + " of the file has index " +
                        std::to_string(out.readings[i].index));
            break;
        }
    }
    return out;
}

// The time text of a reading taken at `seconds` since 2000, for a day in March 2010 (the rig's).
inline std::string MarchTimeText(std::int64_t seconds, std::string& date) {
    const std::int64_t day0 = fake::At(2010, 3, 1, 0, 0, 0);
    const std::int64_t day = (seconds - day0) / 86400 + 1;
    const std::int64_t s = (seconds - day0) % 86400;
    date = std::to_string(day) + " Mar 10";
    char text[16];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", static_cast<int>(s / 3600),
                  static_cast<int>(s / 60 % 60), static_cast<int>(s % 60));
    return text;
}

struct RunResult {
    std::int64_t intervals = 0;     // reading intervals begun after the start, one reading each
    std::uint64_t mismatches = 0;   // every way a file differs from what it should hold
    std::uint64_t counts_sent = 0;  // beam crossings the unit sent, all monitors
    std::string report;             // the first mismatches, described
    std::int64_t ticks = 0;

    void Mismatch(const std::string& what, std::uint64_t n = 1) {
        if (mismatches < 40) report += what + "\n";
        mismatches += n;
    }
};

struct Ran {
    std::int64_t start = 0, end = 0;  // the clock's seconds before and after
    std::int64_t ticks = 0;
};

// Runs the opened rig, whose boxes must all be ticked, for `seconds` of simulated time; then
// keeps the animals still and runs on past two more readings, so that every crossing sent has
// been recorded, and lets the last saving pass end.
inline Ran RunThenSettle(simtest::SimRig& rig, std::int64_t seconds) {
    MainWindow& w = *rig.w;
    Ran ran;
    ran.start = rig.clock.seconds;
    const std::int64_t interval = std::max(1, w.Model().CurrentSettings().UpdateInt);
    const std::int64_t start_ticks = rig.tick_count;
    rig.Ticks(seconds * 25);
    rig.unit.SetStill(true);
    rig.Ticks((2 * interval + 10) * 25);
    while (w.Model().SavingMonitor() != 0) rig.Tick();
    ran.ticks = rig.tick_count - start_ticks;
    ran.end = rig.clock.seconds;
    return ran;
}

// Holds the crossings recorded in one monitor's file against what the unit sent: everything
// sent has been recorded, exactly once.
inline void CheckCountsAgainstUnit(RunResult& out, simtest::SimRig& rig, int m, const Checked& file,
                                   const std::string& name) {
    for (int t = 1; t <= 16; ++t) {
        if (rig.unit.Pending(m, t) != 0)
            out.Mismatch(name + " tube " + std::to_string(t) + ": crossings never sent");
        if (rig.w->Model().Values().Live(m).counts[t][0] != 0) {
            out.Mismatch(name + " tube " + std::to_string(t) + ": counts left unrecorded");
        }
        for (int b = 0; b <= 17; ++b) {
            const std::uint64_t sent = rig.unit.Sent(m, t, b);
            if (b > 0) out.counts_sent += sent;
            if (file.counts[t][b] != sent) {
                out.Mismatch(name + " tube " + std::to_string(t) + " beam " + std::to_string(b) +
                             ": the file holds " + std::to_string(file.counts[t][b]) +
                             ", the unit sent " + std::to_string(sent));
            }
        }
    }
}

// Reads every data file of the range after a run from the start up, and holds it against the
// format, the reading grid and the unit's ledger.
inline RunResult CheckAgainstUnit(simtest::SimRig& rig, const Ran& ran) {
    const MainWindow& w = *rig.w;
    RunResult out;
    const std::int64_t start = ran.start;
    const int interval = std::max(1, w.Model().CurrentSettings().UpdateInt);
    out.ticks = ran.ticks;
    out.intervals = ran.end / interval - start / interval;

    for (int m = w.Model().CurrentSettings().MonitorMin;
         m <= w.Model().CurrentSettings().MonitorMax; ++m) {
        const std::string name = "Monitor" + std::to_string(m) + ".txt";
        const Checked file = CheckAllKindsFile(rig.FileText("VIGSystem4 Data/" + name), m);
        if (file.problem_count > 0) out.Mismatch(file.Problems(), file.problem_count);
        if (static_cast<std::int64_t>(file.readings.size()) != out.intervals) {
            out.Mismatch(name + ": " + std::to_string(file.readings.size()) + " readings for " +
                         std::to_string(out.intervals) + " intervals");
        }
        for (std::size_t k = 0; k < file.readings.size(); ++k) {
            const Reading& r = file.readings[k];
            // Each reading is taken in the first second of its interval.
            std::string date;
            const std::string time = MarchTimeText(
                (start / interval + 1 + static_cast<std::int64_t>(k)) * interval, date);
            const std::string which = name + " reading " + std::to_string(r.index) + ": ";
            if (r.time != time || r.date != date) {
                out.Mismatch(which + "stamped " + r.date + " " + r.time + ", due " + date + " " +
                             time);
            }
            if (k == 0) continue;  // the first covers the start-up
            if (r.status != 1) out.Mismatch(which + "status " + std::to_string(r.status));
            if (r.dwell_lo != interval || r.dwell_hi != interval) {
                out.Mismatch(which + "dwell totals " + std::to_string(r.dwell_lo) + ".." +
                             std::to_string(r.dwell_hi) + " for an interval of " +
                             std::to_string(interval) + " s");
            }
        }
        CheckCountsAgainstUnit(out, rig, m, file, name);
    }
    return out;
}

inline RunResult RunAndCheck(simtest::SimRig& rig, std::int64_t seconds) {
    return CheckAgainstUnit(rig, RunThenSettle(rig, seconds));
}

// A change of the wall clock during a run: a time server's correction or daylight saving.
struct ClockChange {
    std::int64_t at;  // the wall-clock time (seconds since 2000) at which the clock changes
    int step;         // seconds the wall clock moves
    int dst;          // seconds the daylight saving moves (step too for a change of season)
};

// Runs the opened rig, whose boxes must all be ticked, for `seconds` of simulated time through
// the clock changes, then settles as RunThenSettle does. Every crossing the unit sent must be in
// the files once; every reading after the first must fall on the grid of the clock that took it,
// say status 1, and hold dwell that adds up to the seconds that really passed since the one
// before.
inline RunResult RunThroughClockChanges(simtest::SimRig& rig, std::int64_t seconds,
                                        const std::vector<ClockChange>& changes) {
    MainWindow& w = *rig.w;
    RunResult out;
    const int interval = std::max(1, w.Model().CurrentSettings().UpdateInt);
    std::vector<std::int64_t> taken_ms;  // the elapsed clock at each reading
    const std::int64_t start_ticks = rig.tick_count;
    const auto tick = [&] {
        const int index = w.Model().LatestReading().index;
        rig.Tick();
        if (w.Model().LatestReading().index != index) taken_ms.push_back(rig.clock.elapsed_ms);
    };
    std::size_t next = 0;
    for (std::int64_t t = 0; t < seconds * 25; ++t) {
        // A change lands exactly when the wall clock reaches its time, so no tick reads the
        // clock past it unchanged (02:00 BST is never seen on the day summer time ends).
        const auto wall_ms_after_tick = [&] {
            return rig.clock.seconds * 1000 + rig.clock.WallMs() + 40;
        };
        while (next < changes.size() && changes[next].at * 1000 <= wall_ms_after_tick()) {
            rig.clock.seconds += changes[next].step;
            rig.clock.dst += changes[next].dst;
            ++next;
        }
        tick();
    }
    rig.unit.SetStill(true);
    for (std::int64_t t = 0; t < (2 * interval + 10) * 25; ++t) tick();
    while (w.Model().SavingMonitor() != 0) tick();
    out.ticks = rig.tick_count - start_ticks;
    out.intervals = static_cast<std::int64_t>(taken_ms.size());

    for (int m = w.Model().CurrentSettings().MonitorMin;
         m <= w.Model().CurrentSettings().MonitorMax; ++m) {
        const std::string name = "Monitor" + std::to_string(m) + ".txt";
        const Checked file = CheckAllKindsFile(rig.FileText("VIGSystem4 Data/" + name), m);
        if (file.problem_count > 0) out.Mismatch(file.Problems(), file.problem_count);
        if (file.readings.size() != taken_ms.size()) {
            out.Mismatch(name + ": " + std::to_string(file.readings.size()) + " readings of " +
                         std::to_string(taken_ms.size()));
            continue;
        }
        for (std::size_t k = 0; k < file.readings.size(); ++k) {
            const Reading& r = file.readings[k];
            const std::string which = name + " reading " + std::to_string(r.index) + " at " +
                                      r.date + " " + r.time + ": ";
            const int second_of_day = std::stoi(r.time.substr(0, 2)) * 3600 +
                                      std::stoi(r.time.substr(3, 2)) * 60 +
                                      std::stoi(r.time.substr(6, 2));
            if (second_of_day % interval != 0) out.Mismatch(which + "off the grid");
            if (k == 0) continue;  // the first covers the start-up
            if (r.status != 1) out.Mismatch(which + "status " + std::to_string(r.status));
            const long long real_ms = taken_ms[k] - taken_ms[k - 1];
            if (r.dwell_lo != r.dwell_hi || std::llabs(r.dwell_lo * 1000 - real_ms) > 1000) {
                out.Mismatch(which + "dwell totals " + std::to_string(r.dwell_lo) + ".." +
                             std::to_string(r.dwell_hi) + " for " + std::to_string(real_ms) +
                             " ms");
            }
        }
        CheckCountsAgainstUnit(out, rig, m, file, name);
    }
    return out;
}

}  // namespace vig::datafile
