// Finding and opening the serial port of the interface unit, and the port labels of the
// Preferences screen.
#include <algorithm>
#include <array>
#include <cctype>
#include <exception>
#include <string>
#include <utility>
#include <vector>

#include "core/acquisition.h"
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

// Hands on what the port search logs, once the search is over, to whoever shows it beside the
// log.
class PortNews {
  public:
    explicit PortNews(Acquisition& w) : w_(w), outer_(w.Faults().CopyInto(&entries_)) {}
    PortNews(const PortNews&) = delete;
    PortNews& operator=(const PortNews&) = delete;
    ~PortNews() {
        w_.Faults().CopyInto(outer_);
        try {
            for (const std::string& entry : entries_) {
                w_.Tell(&AcquisitionListener::PortNews, entry);
            }
        } catch (...) {
        }
    }

  private:
    Acquisition& w_;
    std::vector<std::string>* outer_;
    std::vector<std::string> entries_;
};

}  // namespace

// One search, step by step: close the port, list the ports, open a candidate, tell the outcome.
// What each step finds is kept here for the next.
struct Acquisition::PortSearch {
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

void Acquisition::SetSerialPort() {
    PortNews news(*this);
    PortSearch search;
    ClosePortForSearch(search);
    ListPorts(search);
    OpenCandidate(search);
    if (!CommPort.empty() && !search.found()) {
        // The chosen port is not listed: show it in red on the first free label, or over the
        // last one when all eight are in use.
        PortsListed[std::min(search.count, 7)] = {CommPort, PortMark::kMissing};
    }
    Tell(&AcquisitionListener::PortsListedChanged);
    LogSearch(search);
    if (SerialPortOpen) {
        ErrorTextNext = "";
    } else if (!CommPort.empty()) {
        ErrorTextNext = "Port Unavailable";
    } else {
        ErrorTextNext = "Select Port";
    }
    SerialPortChange = false;
}

void Acquisition::SearchFault(PortSearch& search, const char* text) {
    search.failures.emplace_back(text);
    ReportFault(text, text);
}

void Acquisition::ClosePortForSearch(PortSearch& search) {
    auto& serial = Host.serial;
    try {
        if (SerialPortOpen) {
            // What a failed port received before its far end went away is real data, and the
            // close would throw it away.
            if (serial.Failed()) {
                const std::string received = serial.ReadAll();
                ScanInput(received, serial.Failed());
            }
            SerialPortOpen = false;
            serial.Close();
        }
    } catch (const std::exception&) {
        SearchFault(search, "Port close exception");
    }
    search.previous = PortChosenDevice;
    search.previous_answered = PortAnswered;
    PortChosenDevice.clear();
    PortAnswered = false;
    PortOpenEntry.clear();
}

void Acquisition::ListPorts(PortSearch& search) {
    auto& serial = Host.serial;
    try {
        search.count = std::max(0, serial.PortCount());
    } catch (const std::exception&) {
        SearchFault(search, "Port count exception");
    }
    // The labels, and the ports that carry the chosen name, in list order.
    for (int i = 0; i <= 7; ++i) {
        ListedPort& listed = PortsListed[i];
        if (i >= search.count) {
            listed.name.clear();
            continue;
        }
        std::string name;
        try {
            name = PortDisplayName(serial.PortName(i));
        } catch (const platform::PortIndexError&) {
            // The list shrank since it was counted.
            name.clear();
            SearchFault(search, "Port reset name exception");
        } catch (const std::exception&) {
            // Any other failure of one port must not stop the search or the cycle.
            name.clear();
            SearchFault(search, "Port name exception");
        }
        listed = {name, PortMark::kListed};
        if (!name.empty()) search.seen.push_back(name);
        // An unreadable name (empty) never stands for the chosen port.
        if (!name.empty() && SameText(name, CommPort)) {
            search.names[i] = name;
            search.candidates[search.candidate_count++] = i;
        }
    }
}

void Acquisition::OpenCandidate(PortSearch& search) {
    auto& serial = Host.serial;
    const int n = search.candidate_count;
    // The first candidate, unless the last search opened one of them: that one again when it
    // answered, else the one after it, round to the first. A converter that never answers is
    // thus passed over, and every candidate has its turn.
    int first = 0;
    if (n > 1 && !search.previous.empty()) {
        for (int k = 0; k < n; ++k) {
            if (DeviceOf(serial, search.candidates[k]) == search.previous) {
                first = search.previous_answered ? k : (k + 1) % n;
                break;
            }
        }
    }
    // In that order, the first candidate that opens is used; those that would not open are red.
    for (int k = 0; k < n && !SerialPortOpen; ++k) {
        const int i = search.candidates[(first + k) % n];
        try {
            serial.ChoosePort(i);
            serial.SetLine(platform::kUnitLine);
            SerialPortOpen = serial.Open();
        } catch (const platform::PortIndexError&) {
            SerialPortOpen = false;
        } catch (const std::exception&) {
            SerialPortOpen = false;
            SearchFault(search, "Port open exception");
        }
        PortsListed[i].mark = SerialPortOpen ? PortMark::kOpen : PortMark::kRefused;
        if (SerialPortOpen) {
            PortChosenDevice = DeviceOf(serial, i);
            PortOpenEntry = "Port open: " + search.names[i] + " (" + PortChosenDevice + ")";
        } else if (std::string device = DeviceOf(serial, i); !device.empty()) {
            search.refused.push_back(std::move(device));
        }
    }
}

void Acquisition::LogSearch(const PortSearch& search) {
    const auto& failures = search.failures;
    for (const char* text : kSearchFaults) {
        if (std::find(failures.begin(), failures.end(), text) == failures.end()) ClearFault(text);
    }
    if (SerialPortOpen) ClearFault("Port");

    // Without a window nobody sees the red label: the log says what the search found instead.
    if (CommPort.empty()) {
        ClearFault(kPortMissing);
        if (!NoPortEntryWritten) {
            WriteFaultLog("No port chosen; " + PortsSeen(search.seen, search.count));
        }
        NoPortEntryWritten = true;
    } else {
        NoPortEntryWritten = false;
        if (SerialPortOpen) {
            ClearFault(kPortMissing);
        } else if (!search.found()) {
            ReportFault(kPortMissing, "Port not found: " + CommPort + "; searching",
                        " (" + PortsSeen(search.seen, search.count) + ")");
        } else {
            ReportFault(kPortMissing, "Port will not open: " + CommPort + "; searching",
                        search.refused.empty() ? "" : " (tried: " + Joined(search.refused) + ")");
        }
    }
    // Logged once while the unit stays silent: the search comes back every 10 s.
    if (SerialPortOpen && std::find(PortOpenEntries.begin(), PortOpenEntries.end(),
                                    PortOpenEntry) == PortOpenEntries.end()) {
        WriteFaultLog(PortOpenEntry);
        PortOpenEntries.push_back(PortOpenEntry);
    }
}

Acquisition::LinkState Acquisition::Link() const {
    if (CommPort.empty()) return LinkState::kNoPortChosen;
    if (SerialPortChange || !SerialPortOpen) return LinkState::kSearching;
    return PortAnswered ? LinkState::kAnswering : LinkState::kOpenSilent;
}

void Acquisition::PortAnswers() {
    PortNews news(*this);
    PortAnswered = true;
    // The log names the device the unit answers on: when the search came back round to a device
    // already logged in this silence, the latest entry names another one.
    if (!PortOpenEntry.empty() &&
        (PortOpenEntries.empty() || PortOpenEntries.back() != PortOpenEntry)) {
        WriteFaultLog(PortOpenEntry);
    }
    PortOpenEntries.clear();
}

}  // namespace vig
