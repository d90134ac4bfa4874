// Finding and opening the interface unit's serial port, and the port labels of the Preferences
// screen. The search owns the port's state (open or not, the device it opened, whether the unit
// has answered on it, the labels) and returns what it found with the log entries it asks for;
// the model hands those to the fault log and decides what the banner says.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "core/sizes.h"
#include "platform/serial.h"
#include "recording/fault_log.h"

namespace vig {

class PortSearch {
  public:
    // The ports the last search listed, as the Preferences screen shows them: grey when listed,
    // black for the one open, red for one that would not open and for the chosen port when it
    // is not there. A line the search left alone keeps its mark.
    enum class Mark { kNone, kListed, kOpen, kRefused, kMissing };
    struct ListedPort {
        std::string name;
        Mark mark = Mark::kNone;
    };
    using Labels = Array1<ListedPort, 8>;

    // What a failed port still held before it is closed: real data, for the caller to scan
    // (bytes, and whether the port has failed).
    using LastBytes = std::function<void(const std::string& received, bool failed)>;

    struct Outcome {
        bool open = false;
        std::vector<LogRequest> entries;  // in the order they arose
    };

    explicit PortSearch(platform::Serial& serial) : serial_(serial) {}

    // A search for the port named `chosen` (the operator's choice; empty: none): the port closed,
    // the ports listed, the first candidate that opens opened.
    Outcome Search(const std::string& chosen, const LastBytes& last_bytes);
    // The first valid frame since the port was opened; the entries to log.
    std::vector<LogRequest> Answered();
    // The end of the run.
    void Close();

    bool Open() const { return open_; }
    bool HasAnswered() const { return answered_; }
    const std::string& Device() const { return device_; }
    const Labels& Listed() const { return listed_; }

  private:
    struct Attempt;
    void Fault(Attempt& attempt, Outcome& outcome, const char* text);
    void ClosePort(Attempt& attempt, Outcome& outcome, const LastBytes& last_bytes);
    void ListPorts(Attempt& attempt, Outcome& outcome, const std::string& chosen);
    void OpenCandidate(Attempt& attempt, Outcome& outcome);
    void LogSearch(const Attempt& attempt, Outcome& outcome, const std::string& chosen);

    platform::Serial& serial_;
    bool open_ = false;
    // Several ports may carry the chosen name (every converter of the unit's make does). The
    // device that the last search opened, and whether a valid frame has come from it since: one
    // that never answered gives way to the next port of that name at the next search.
    std::string device_;
    bool answered_ = false;
    // The "Port open" entry of the port now open, and the entries written since the unit last
    // answered: while it is silent the search goes round its candidates every 10 s, and each is
    // logged once, not at every turn.
    std::string open_entry_;
    std::vector<std::string> open_entries_;
    Labels listed_{};
    // "No port chosen" has been logged since a port was last chosen: it is said once.
    bool no_port_entry_written_ = false;
};

}  // namespace vig
