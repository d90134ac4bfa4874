// The fault log "VIGSystem4 Log.txt" beside the program: one time-stamped entry per call, at most
// 1000 entries a run, and faults that come back over and over told a few times an hour
// (fault_log.cpp says how). Its whole state is its own: entries come in through Write,
// ReportFault and ClearFault, and nothing outside reads it back but the count of entries.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/clock.h"
#include "platform/files.h"

namespace vig {

// An entry a part asks the log for, in the order it arose: an entry written as it stands, a fault
// of `source` that may repeat (with `detail` after its text in its first and hourly entries), or
// the end of every fault of `source`.
struct LogRequest {
    enum class Kind { kWrite, kReport, kClear };
    Kind kind = Kind::kWrite;
    std::string source;
    std::string text;
    std::string detail;

    static LogRequest Write(std::string text) { return {Kind::kWrite, {}, std::move(text), {}}; }
    static LogRequest Report(std::string source, std::string text, std::string detail = {}) {
        return {Kind::kReport, std::move(source), std::move(text), std::move(detail)};
    }
    static LogRequest Clear(std::string source) {
        return {Kind::kClear, std::move(source), {}, {}};
    }
};

class FaultLog {
  public:
    // The stamp of an entry written now ("5 Mar 10 07:04:09 ", in the run's time base), and what
    // to do with each entry written (the model tells its listeners).
    using Stamp = std::function<std::string()>;
    using Written = std::function<void(const std::string& stamp, const std::string& entry)>;
    // The tick clock measures the hour between the entries of a repeated fault: it keeps
    // running when the wall clock is set back or forward.
    FaultLog(platform::Files& files, platform::Clock& clock, Stamp stamp, Written written);

    // A new run: the count of entries starts again, and entries wait (HoldEntries) until the
    // time base of the stamps is known.
    void NewRun() { FaultLogCount = 0; }
    void HoldEntries() { FaultLogWaiting.emplace(); }
    void WriteWaitingEntries();  // the entries held, in their order; later ones are written

    // One entry, written now, held, or dropped past the cap (some are always written).
    void WriteFaultLog(const std::string& text);
    // A fault of `source` that may repeat, and the end of every fault of it. `detail` follows
    // the text in its first and hourly entries.
    void ReportFault(const std::string& source, const std::string& text,
                     const std::string& detail = {});
    void ClearFault(const std::string& source);
    void WriteHeldFaults();    // the end of a saving pass: the monitors' entries, shared
    void WriteFaultRepeats();  // at quit: how often each fault came back since its last entry

    // Entries counted this run (the cap is 1000; past it the count stands at 1001).
    int Count() const { return FaultLogCount; }

    // The requests of a part, in order; returns the entries they made (written, held, or
    // dropped past the cap), which a fault that is still repeating within its hour does not.
    std::vector<std::string> Take(const std::vector<LogRequest>& requests);

    // Faults that may come back at every reading, by their source ("M3", "Prefs", "Port") and
    // text: logged when they start, then at most once an hour with how often they came back, and
    // when they stop. One that comes back within an hour of its last entry goes on as the same
    // fault, so a disk or a port that keeps failing and recovering writes a few entries an hour.
    // The entries of monitors' faults wait for the end of the saving pass (WriteHeldFaults), so
    // that monitors with the same fault share them ("M1-M32: File write error").
    struct RepeatedFault {
        int times = 0;           // since its first entry
        int unlogged = 0;        // since its last entry
        std::int32_t entry = 0;  // tick clock at its last entry
        bool active = false;     // not cleared since it last came
        bool cleared = false;    // its last entry said it was cleared
        // A monitor's fault, until the end of the pass: its first entry waits; it stopped; it came
        // back with nothing untold (a new start if an hour has passed).
        bool start_waits = false, stopped = false, back = false;
        // Said after the text of its first and hourly entries, as it stood then (the ports seen
        // by a search that does not find its port); not part of what makes it the same fault.
        std::string detail;
    };
    using Key = std::pair<std::string, std::string>;  // source, text

  private:
    void EndFault(const Key& key, RepeatedFault& f, std::int32_t now);
    void WriteShared(bool all);

    platform::Files& files_;
    platform::Clock& clock_;
    Stamp stamp_;
    Written written_;

    int FaultLogCount = 0;
    // While Take hands requests on: the entries they make.
    std::vector<std::string>* taken_ = nullptr;
    std::map<Key, RepeatedFault> FaultRepeats;
    // While set, entries wait here (start-up, until the settings file has chosen the time base
    // of the stamps).
    std::optional<std::vector<std::string>> FaultLogWaiting;
};

}  // namespace vig
