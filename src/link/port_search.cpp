// Finding and opening the serial port of the interface unit, and the port labels of the
// Preferences screen.
#include "link/port_search.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <exception>
#include <string>
#include <utility>
#include <vector>

#include "core/rules.h"

namespace vig {

namespace {

std::string Lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char ch) { return static_cast<char>(std::tolower(ch)); });
    return s;
}

// The converter chip's driver names its ports after itself; the operator sees them as the unit's
// ports instead: the first one plain, every numbered one with a 1.
std::string PortDisplayName(const std::string& system_name) {
    std::string name = system_name.substr(0, 24);
    const std::string lower = Lower(name);
    if (lower.find("slab") == std::string::npos) return name;
    const auto base = lower.find("slab_usbtouart");
    if (base != std::string::npos) name.erase(base, 14);
    return TextValue(name) != 0 ? "OrbelanHBOX1" : "OrbelanHBOX";
}

// The device behind port `index`; empty when it cannot be read (the list shrank).
std::string DeviceOf(platform::Serial& serial, int index) {
    try {
        return serial.PortDevice(index);
    } catch (const std::exception&) {
        return "";
    }
}

// What can fail in a search. Each is a fault of its own: while the unit is away a search runs
// about every 10 s and meets the same failure again, and a search without it ends it.
constexpr const char* kSearchFaults[] = {"Port close exception", "Port count exception",
                                         "Port reset name exception", "Port name exception",
                                         "Port open exception"};

// The source of "Port not found" and "Port will not open": a search that ends without the chosen
// port open. It comes back every 10 s, so it is a fault that repeats, and it ends once the port
// opens.
constexpr const char* kPortMissing = "Port search";

std::string Joined(const std::vector<std::string>& parts) {
    std::string out;
    for (const std::string& part : parts) out += (out.empty() ? "" : ", ") + part;
    return out;
}

// The ports a search found, by the names the operator chooses from (those beyond the eight
// labels only counted), so that a wrong name in the settings shows what to write instead.
std::string PortsSeen(const std::vector<std::string>& names, int count) {
    const int more = count - std::min(count, 8);
    if (names.empty() && more == 0) return "no ports seen";
    std::string out = "ports seen: " + Joined(names);
    if (more > 0) out += (names.empty() ? "" : " and ") + std::to_string(more) + " more";
    return out;
}

}  // namespace

// One search, step by step: close the port, list the ports, open a candidate, tell the outcome.
// What each step finds is kept here for the next.
struct PortSearch::Attempt {
    std::vector<std::string> failures;  // the kSearchFaults that happened in this search
    int count = 0;                      // ports the system lists
    std::array<int, 8> candidates{};    // the labels that carry the chosen name, in list order
    int candidate_count = 0;
    std::array<std::string, 8> names;  // the names of those labels
    std::vector<std::string> seen;     // every readable name, for the log
    std::vector<std::string> refused;  // devices of candidates that would not open
    std::string previous;              // the device the last search opened
    bool previous_answered = false;    // and whether it answered since

    bool found() const { return candidate_count > 0; }
};

PortSearch::Outcome PortSearch::Search(const std::string& chosen, const LastBytes& last_bytes) {
    Outcome outcome;
    Attempt attempt;
    ClosePort(attempt, outcome, last_bytes);
    ListPorts(attempt, outcome, chosen);
    OpenCandidate(attempt, outcome);
    if (!chosen.empty() && !attempt.found()) {
        // The chosen port is not listed: show it in red on the first free label, or over the
        // last one when all eight are in use.
        listed_[std::min(attempt.count, 7)] = {chosen, Mark::kMissing};
    }
    LogSearch(attempt, outcome, chosen);
    outcome.open = open_;
    return outcome;
}

void PortSearch::Fault(Attempt& attempt, Outcome& outcome, const char* text) {
    attempt.failures.emplace_back(text);
    outcome.entries.push_back(LogRequest::Report(text, text));
}

void PortSearch::ClosePort(Attempt& attempt, Outcome& outcome, const LastBytes& last_bytes) {
    try {
        if (open_) {
            // What a failed port received before its far end went away is real data, and the
            // close would throw it away.
            if (serial_.Failed()) {
                const std::string received = serial_.ReadAll();
                last_bytes(received, serial_.Failed());
            }
            open_ = false;
            serial_.Close();
        }
    } catch (const std::exception&) {
        Fault(attempt, outcome, "Port close exception");
    }
    attempt.previous = device_;
    attempt.previous_answered = answered_;
    device_.clear();
    answered_ = false;
    open_entry_.clear();
}

void PortSearch::ListPorts(Attempt& attempt, Outcome& outcome, const std::string& chosen) {
    try {
        attempt.count = std::max(0, serial_.PortCount());
    } catch (const std::exception&) {
        Fault(attempt, outcome, "Port count exception");
    }
    // The labels, and the ports that carry the chosen name, in list order.
    for (int i = 0; i <= 7; ++i) {
        ListedPort& listed = listed_[i];
        if (i >= attempt.count) {
            listed.name.clear();
            continue;
        }
        std::string name;
        try {
            name = PortDisplayName(serial_.PortName(i));
        } catch (const platform::PortIndexError&) {
            // The list shrank since it was counted.
            name.clear();
            Fault(attempt, outcome, "Port reset name exception");
        } catch (const std::exception&) {
            // Any other failure of one port must not stop the search or the cycle.
            name.clear();
            Fault(attempt, outcome, "Port name exception");
        }
        listed = {name, Mark::kListed};
        if (!name.empty()) attempt.seen.push_back(name);
        // An unreadable name (empty) never stands for the chosen port.
        if (!name.empty() && SameText(name, chosen)) {
            attempt.names[i] = name;
            attempt.candidates[attempt.candidate_count++] = i;
        }
    }
}

void PortSearch::OpenCandidate(Attempt& attempt, Outcome& outcome) {
    const int n = attempt.candidate_count;
    // The first candidate, unless the last search opened one of them: that one again when it
    // answered, else the one after it, round to the first. A converter that never answers is
    // thus passed over, and every candidate has its turn.
    int first = 0;
    if (n > 1 && !attempt.previous.empty()) {
        for (int k = 0; k < n; ++k) {
            if (DeviceOf(serial_, attempt.candidates[k]) == attempt.previous) {
                first = attempt.previous_answered ? k : (k + 1) % n;
                break;
            }
        }
    }
    // In that order, the first candidate that opens is used; those that would not open are red.
    for (int k = 0; k < n && !open_; ++k) {
        const int i = attempt.candidates[(first + k) % n];
        try {
            serial_.ChoosePort(i);
            serial_.SetLine(platform::kUnitLine);
            open_ = serial_.Open();
        } catch (const platform::PortIndexError&) {
            open_ = false;
        } catch (const std::exception&) {
            open_ = false;
            Fault(attempt, outcome, "Port open exception");
        }
        listed_[i].mark = open_ ? Mark::kOpen : Mark::kRefused;
        if (open_) {
            device_ = DeviceOf(serial_, i);
            open_entry_ = "Port open: " + attempt.names[i] + " (" + device_ + ")";
        } else if (std::string device = DeviceOf(serial_, i); !device.empty()) {
            attempt.refused.push_back(std::move(device));
        }
    }
}

void PortSearch::LogSearch(const Attempt& attempt, Outcome& outcome, const std::string& chosen) {
    auto& entries = outcome.entries;
    const auto& failures = attempt.failures;
    for (const char* text : kSearchFaults) {
        if (std::find(failures.begin(), failures.end(), text) == failures.end()) {
            entries.push_back(LogRequest::Clear(text));
        }
    }
    if (open_) entries.push_back(LogRequest::Clear("Port"));

    // Without a window nobody sees the red label: the log says what the search found instead.
    if (chosen.empty()) {
        entries.push_back(LogRequest::Clear(kPortMissing));
        if (!no_port_entry_written_) {
            entries.push_back(
                LogRequest::Write("No port chosen; " + PortsSeen(attempt.seen, attempt.count)));
        }
        no_port_entry_written_ = true;
    } else {
        no_port_entry_written_ = false;
        if (open_) {
            entries.push_back(LogRequest::Clear(kPortMissing));
        } else if (!attempt.found()) {
            entries.push_back(
                LogRequest::Report(kPortMissing, "Port not found: " + chosen + "; searching",
                                   " (" + PortsSeen(attempt.seen, attempt.count) + ")"));
        } else {
            entries.push_back(LogRequest::Report(
                kPortMissing, "Port will not open: " + chosen + "; searching",
                attempt.refused.empty() ? "" : " (tried: " + Joined(attempt.refused) + ")"));
        }
    }
    // Logged once while the unit stays silent: the search comes back every 10 s.
    if (open_ &&
        std::find(open_entries_.begin(), open_entries_.end(), open_entry_) == open_entries_.end()) {
        entries.push_back(LogRequest::Write(open_entry_));
        open_entries_.push_back(open_entry_);
    }
}

std::vector<LogRequest> PortSearch::Answered() {
    std::vector<LogRequest> entries;
    answered_ = true;
    // The log names the device the unit answers on: when the search came back round to a device
    // already logged in this silence, the latest entry names another one.
    if (!open_entry_.empty() && (open_entries_.empty() || open_entries_.back() != open_entry_)) {
        entries.push_back(LogRequest::Write(open_entry_));
    }
    open_entries_.clear();
    return entries;
}

void PortSearch::Close() {
    if (!open_) return;
    serial_.Close();
    open_ = false;
}

}  // namespace vig
