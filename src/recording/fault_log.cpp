// The fault log: one time-stamped entry per call, appended to "VIGSystem4 Log.txt" beside the
// program, at most 1000 entries and a closing line per run. Logging must never disturb its caller,
// so nothing here escapes.
//
// A fault that comes back at every reading (a full disk, a data folder replaced by a file) would
// use up the 1000 entries within a minute and hide everything after it, the shutdown included.
// Such faults go through ReportFault: the first occurrence is logged as it is, repeats are only
// counted and summed up in an entry at most once an hour, and when the fault stops one more entry
// says so. Start-up and shutdown are always logged, past the limit too, so every run shows where
// it began and ended.
#include <algorithm>

#include "core/main_window.h"

namespace vig {

namespace {

bool MarksARun(const std::string& text) {
    return text == "System 1 startup" || text == "System 1 shutdown";
}

// The tick clock counts 60 a second and folds back every 2^30 ticks; it keeps running when the
// wall clock is set back or forward, so an hour here is an hour of running.
constexpr std::int64_t kHourTicks = 60 * 60 * 60;
constexpr std::int64_t kTickFold = std::int64_t{1} << 30;

std::int64_t TicksBetween(std::int32_t from, std::int32_t to) {
    const std::int64_t d = static_cast<std::int64_t>(to) - from;
    return d >= 0 ? d : d + kTickFold;
}

std::string Times(int n) {
    return std::to_string(n) + (n == 1 ? " time" : " times");
}

std::string MoreTimes(int n) {
    return std::to_string(n) + (n == 1 ? " more time" : " more times");
}

}  // namespace

void MainWindow::WriteFaultLog(const std::string& text) {
    const bool always = MarksARun(text);
    if (FaultLogCount > 1000 && !always) return;
    const std::string& entry =
        FaultLogCount < 1000 || always ? text : std::string("*** End of Log ***");
    try {
        // Counted before the file is touched: an entry that cannot be written still counts.
        // Start-up and shutdown past the limit leave the count where it is.
        if (FaultLogCount < 1000 || !always) ++FaultLogCount;
        std::string stamp = Seconds2String(GetTime());
        std::replace(stamp.begin(), stamp.end(), ',', ' ');
        const auto path = Host.files.Resolve("VIGSystem4 Log.txt");
        if (!path) return;
        auto stream = Host.files.Append(*path);
        if (!stream) return;
        stream->Write(stamp + entry + CRLF);
        stream->Close();
    } catch (...) {
        FaultLogCount = std::max(FaultLogCount, 1001);
    }
}

void MainWindow::ReportFault(const std::string& source, const std::string& text) {
    try {
        const std::int32_t now = Host.clock.Ticks();
        auto it = FaultRepeats.find(source);
        if (it != FaultRepeats.end() && it->second.text == text) {
            RepeatedFault& fault = it->second;
            ++fault.times;
            ++fault.unlogged;
            if (TicksBetween(fault.entry, now) >= kHourTicks) {
                WriteFaultLog(text + ": " + MoreTimes(fault.unlogged));
                fault.unlogged = 0;
                fault.entry = now;
            }
            return;
        }
        // Another fault of the same source ends the one before it.
        if (it != FaultRepeats.end()) ClearFault(source);
        WriteFaultLog(text);
        FaultRepeats[source] = RepeatedFault{text, 1, 0, now};
    } catch (...) {
        WriteFaultLog(text);
    }
}

void MainWindow::ClearFault(const std::string& source) {
    auto it = FaultRepeats.find(source);
    if (it == FaultRepeats.end()) return;
    const RepeatedFault fault = std::move(it->second);
    FaultRepeats.erase(it);
    // A fault that happened once is its own record; one that came back is closed with how often.
    if (fault.times > 1) WriteFaultLog(fault.text + ": cleared after " + Times(fault.times));
}

void MainWindow::WriteFaultRepeats() {
    for (auto& [source, fault] : FaultRepeats) {
        if (fault.unlogged == 0) continue;
        WriteFaultLog(fault.text + ": " + MoreTimes(fault.unlogged));
        fault.unlogged = 0;
        fault.entry = Host.clock.Ticks();
    }
}

}  // namespace vig
