// The fault log: one time-stamped entry per call, appended to "VIGSystem4 Log.txt" beside the
// program, at most 1000 entries and a closing line per run. Logging must never disturb its caller,
// so nothing here escapes.
//
// A fault that comes back at every reading (a full disk, a data folder replaced by a file) would
// use up the 1000 entries within a minute and hide everything after it. Such faults go through
// ReportFault: the first occurrence is logged as it is, repeats are only counted and summed up in
// an entry at most once an hour, and when the fault stops one more entry says so. A fault that
// comes back within an hour of its last entry goes on as the same fault, so a disk or a port that
// fails and recovers over and over writes a few entries an hour, not one each time.
//
// Monitors that fail together (a full disk fails all 32 at every reading) share their entries:
// "M1-M32: File write error", "M1-M32: File write error: 3600 more times". Their entries wait
// for the end of the saving pass, when every monitor of the pass has had its turn, and the hour of
// their summaries is counted from there, so monitors that fail at every reading count alike.
//
// Some entries are written past the limit too: where a run began and ended, readings that were
// lost, and steps of the clock, without which the times of the data files cannot be trusted.
#include "recording/fault_log.h"

#include <algorithm>
#include <charconv>
#include <set>
#include <vector>

#include "core/rules.h"
#include "recording/line_layout.h"

namespace vig {

namespace {

using Fault = FaultLog::RepeatedFault;
using Key = FaultLog::Key;

bool AlwaysWritten(const std::string& text) {
    return text == "System 1 startup" || text == "System 1 shutdown" ||
           text.ends_with(" reading dropped") || text.ends_with(" readings dropped") ||
           text.ends_with(" not saved before shutdown") || text.starts_with("Clock set forward ") ||
           text.starts_with("Clock set back ") || text.starts_with("Summer time ") ||
           text.starts_with("Time stamps: ") || text == "Clock before 2000";
}

// The tick clock counts 60 a second and folds back every 2^30 ticks; it keeps running when the
// wall clock is set back or forward, so an hour here is an hour of running.
constexpr std::int64_t kHourTicks = 60 * 60 * 60;
constexpr std::int64_t kTickFold = std::int64_t{1} << 30;

bool HourSince(std::int32_t from, std::int32_t to) {
    const std::int64_t d = static_cast<std::int64_t>(to) - from;
    return (d >= 0 ? d : d + kTickFold) >= kHourTicks;
}

std::string Times(int n) {
    return std::to_string(n) + (n == 1 ? " time" : " times");
}

std::string MoreTimes(int n) {
    return std::to_string(n) + (n == 1 ? " more time" : " more times");
}

std::string ClearedAfter(int n) {
    return "cleared after " + Times(n);
}

// The monitor whose fault this is: its source is "M" and the address, and its text that source,
// ": " and what failed. 0 for any other fault.
int MonitorOf(const Key& key) {
    const auto& [source, text] = key;
    if (source.size() < 2 || source[0] != 'M') return 0;
    int m = 0;
    const char* end = source.data() + source.size();
    const auto [at, error] = std::from_chars(source.data() + 1, end, m);
    if (error != std::errc() || at != end || m < 1 || m > 254) return 0;
    if (text.size() <= source.size() + 2 || !text.starts_with(source + ": ")) return 0;
    return m;
}

std::string WhatFailed(const Key& key) {
    return key.second.substr(key.first.size() + 2);
}

// One entry for the monitors that share a fault, with a number for each (how often it came back,
// or in all), the monitors first, as every entry of a monitor's fault begins: "M3: File write
// error: 3600 more times", "M1-M31: File write error: 3600 more times; M32: File write error:
// 1800 more times".
std::string SharedEntry(const std::string& what, const std::map<int, int>& numbers,
                        std::string (*say)(int)) {
    std::map<int, std::vector<int>> by_number;
    for (const auto& [m, n] : numbers) by_number[n].push_back(m);
    std::vector<std::pair<std::vector<int>, int>> parts;
    parts.reserve(by_number.size());
    for (auto& [n, monitors] : by_number) parts.emplace_back(std::move(monitors), n);
    std::sort(parts.begin(), parts.end(),
              [](const auto& a, const auto& b) { return a.first.front() < b.first.front(); });
    std::string out;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) out += "; ";
        out += MonitorRanges(parts[i].first) + ": " + what + ": " + say(parts[i].second);
    }
    return out;
}

// The end of a fault is worth an entry unless it happened once (its first entry tells it all) or
// its last entry, within the hour, already said that it had stopped.
bool EndIsNews(const Fault& f, std::int32_t now) {
    return f.times >= 2 && (!f.cleared || HourSince(f.entry, now));
}

// A fault that comes back after an hour or more with nothing left to tell starts afresh.
bool StartsAfresh(const Fault& f, std::int32_t now) {
    return f.unlogged == 0 && HourSince(f.entry, now);
}

void Started(Fault& f, std::int32_t now) {
    f.times = 1;
    f.unlogged = 0;
    f.entry = now;
    f.cleared = false;
}

void Repeated(Fault& f, std::int32_t now) {
    f.unlogged = 0;
    f.entry = now;
    f.cleared = false;
}

void Ended(Fault& f, std::int32_t now) {
    f.unlogged = 0;
    f.entry = now;
    f.cleared = true;
}

}  // namespace

FaultLog::FaultLog(platform::Files& files, platform::Clock& clock, Stamp stamp, Written written)
    : files_(files), clock_(clock), stamp_(std::move(stamp)), written_(std::move(written)) {}

// The decisions about a monitor's fault that depend on the hour are taken at the end of the pass,
// at one time for all monitors of it (their saves are a tick apart), so that they keep sharing
// their entries. Everything else is told at once.
void FaultLog::EndFault(const Key& key, Fault& f, std::int32_t now) {
    f.active = false;
    if (MonitorOf(key) != 0) {
        // Begun and ended within one pass: the entry of its start, still to come, tells it.
        if (!f.start_waits) f.stopped = true;
        return;
    }
    if (!EndIsNews(f, now)) return;
    WriteFaultLog(key.second + ": " + ClearedAfter(f.times));
    Ended(f, now);
}

// At the end of a pass, the entries of monitors' faults, shared by the monitors with the same
// fault: what stopped, what began, and how often what goes on came back (when the hour of any of
// its monitors has come, for all that have repeats to tell, so their hours go on together; with
// `all`, as at quit, for every one).
void FaultLog::WriteShared(bool all) {
    const std::int32_t now = clock_.Ticks();
    for (auto& [key, f] : FaultRepeats) {
        if (!f.back || MonitorOf(key) == 0) continue;
        f.back = false;
        if (HourSince(f.entry, now)) {
            f.start_waits = true;
            f.times = f.unlogged;
            f.unlogged = f.times - 1;
            f.entry = now;
            f.cleared = false;
        }
    }
    std::set<std::string> due;
    for (const auto& [key, f] : FaultRepeats) {
        if (MonitorOf(key) == 0 || f.unlogged == 0) continue;
        if (all || (f.active && HourSince(f.entry, now))) due.insert(WhatFailed(key));
    }
    struct Entries {
        std::map<int, int> cleared, repeats;
        std::vector<int> started;
    };
    std::map<std::string, Entries> by_fault;
    for (auto& [key, f] : FaultRepeats) {
        const int m = MonitorOf(key);
        if (m == 0) continue;
        const std::string what = WhatFailed(key);
        if (f.start_waits) {
            f.start_waits = false;
            by_fault[what].started.push_back(m);
            f.entry = now;
        }
        bool told = false;
        if (f.stopped) {
            f.stopped = false;
            if (EndIsNews(f, now)) {
                by_fault[what].cleared[m] = f.times;
                Ended(f, now);
                told = true;
            }
        }
        if (!told && f.unlogged > 0 && due.count(what) > 0) {
            by_fault[what].repeats[m] = f.unlogged;
            Repeated(f, now);
        }
    }
    for (const auto& [what, e] : by_fault) {
        if (!e.cleared.empty()) WriteFaultLog(SharedEntry(what, e.cleared, ClearedAfter));
    }
    for (const auto& [what, e] : by_fault) {
        if (!e.started.empty()) WriteFaultLog(MonitorRanges(e.started) + ": " + what);
    }
    for (const auto& [what, e] : by_fault) {
        if (!e.repeats.empty()) WriteFaultLog(SharedEntry(what, e.repeats, MoreTimes));
    }
}

void FaultLog::WriteFaultLog(const std::string& text) {
    if (taken_ != nullptr) {
        try {
            taken_->push_back(text);
        } catch (...) {
        }
    }
    if (FaultLogWaiting) {
        try {
            FaultLogWaiting->push_back(text);
        } catch (...) {
        }
        return;
    }
    const bool always = AlwaysWritten(text);
    if (FaultLogCount > 1000 && !always) return;
    const std::string& entry =
        FaultLogCount < 1000 || always ? text : std::string("*** End of Log ***");
    try {
        // Counted before the file is touched: an entry that cannot be written still counts.
        // Entries that are always written leave the count where it is past the limit.
        if (FaultLogCount < 1000 || !always) ++FaultLogCount;
        const std::string stamp = stamp_();
        const auto path = files_.Resolve("VIGSystem4 Log.txt");
        if (!path) return;
        auto stream = files_.Append(*path);
        if (!stream) return;
        stream->Write(stamp + entry + std::string(line::kEnd));
        stream->Close();
        if (written_) written_(stamp, entry);
    } catch (...) {
        FaultLogCount = std::max(FaultLogCount, 1001);
    }
}

std::vector<std::string> FaultLog::Take(const std::vector<LogRequest>& requests) {
    std::vector<std::string> made;
    taken_ = &made;
    struct Done {
        FaultLog& log;
        ~Done() { log.taken_ = nullptr; }
    } done{*this};
    for (const LogRequest& r : requests) {
        switch (r.kind) {
            case LogRequest::Kind::kWrite:
                WriteFaultLog(r.text);
                break;
            case LogRequest::Kind::kReport:
                ReportFault(r.source, r.text, r.detail);
                break;
            case LogRequest::Kind::kClear:
                ClearFault(r.source);
                break;
        }
    }
    return made;
}

void FaultLog::WriteWaitingEntries() {
    if (!FaultLogWaiting) return;
    const std::vector<std::string> waiting = std::move(*FaultLogWaiting);
    FaultLogWaiting.reset();
    for (const std::string& text : waiting) WriteFaultLog(text);
}

void FaultLog::ReportFault(const std::string& source, const std::string& text,
                           const std::string& detail) {
    try {
        const std::int32_t now = clock_.Ticks();
        // Another fault of the same source ends the one before it.
        for (auto it = FaultRepeats.lower_bound({source, std::string()});
             it != FaultRepeats.end() && it->first.first == source; ++it) {
            if (it->second.active && it->first.second != text) {
                EndFault(it->first, it->second, now);
            }
        }
        const auto [it, fresh] = FaultRepeats.try_emplace(Key{source, text});
        const Key& key = it->first;
        Fault& f = it->second;
        const bool shared = MonitorOf(key) != 0;
        const bool was_active = f.active;
        f.active = true;
        f.detail = detail;
        if (fresh || (!shared && !was_active && StartsAfresh(f, now))) {
            Started(f, now);
            if (shared) {
                f.start_waits = true;
            } else {
                WriteFaultLog(text + detail);
            }
            return;
        }
        // Still there, or back after it stopped: it goes on, unless (a monitor's fault, decided
        // at the end of the pass) it had nothing left to tell for an hour.
        if (shared && !was_active) {
            if (f.stopped) {
                f.stopped = false;  // stopped and back within the pass
            } else if (f.unlogged == 0) {
                f.back = true;
            }
        }
        ++f.times;
        ++f.unlogged;
        if (!shared && HourSince(f.entry, now)) {
            WriteFaultLog(text + ": " + MoreTimes(f.unlogged) + detail);
            Repeated(f, now);
        }
    } catch (...) {
        WriteFaultLog(text);
    }
}

void FaultLog::ClearFault(const std::string& source) {
    try {
        const std::int32_t now = clock_.Ticks();
        for (auto it = FaultRepeats.lower_bound({source, std::string()});
             it != FaultRepeats.end() && it->first.first == source; ++it) {
            if (it->second.active) EndFault(it->first, it->second, now);
        }
    } catch (...) {
    }
}

void FaultLog::WriteHeldFaults() {
    try {
        WriteShared(false);
    } catch (...) {
    }
}

void FaultLog::WriteFaultRepeats() {
    try {
        WriteShared(true);
        const std::int32_t now = clock_.Ticks();
        for (auto& [key, f] : FaultRepeats) {
            if (MonitorOf(key) != 0 || f.unlogged == 0) continue;
            WriteFaultLog(key.second + ": " + MoreTimes(f.unlogged) + f.detail);
            Repeated(f, now);
        }
    } catch (...) {
    }
}

}  // namespace vig
