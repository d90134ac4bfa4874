// Finding and opening the serial port of the interface unit, and the port labels of the
// Preferences screen.
#include <algorithm>
#include <array>
#include <cctype>
#include <exception>
#include <string>
#include <utility>
#include <vector>

#include "core/main_window.h"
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
    explicit PortNews(MainWindow& w) : w_(w), outer_(w.FaultLogCopy) {
        w_.FaultLogCopy = &entries_;
    }
    PortNews(const PortNews&) = delete;
    PortNews& operator=(const PortNews&) = delete;
    ~PortNews() {
        w_.FaultLogCopy = outer_;
        if (!w_.OnPortNews) return;
        try {
            for (const std::string& entry : entries_) w_.OnPortNews(entry);
        } catch (...) {
        }
    }

  private:
    MainWindow& w_;
    std::vector<std::string>* outer_;
    std::vector<std::string> entries_;
};

}  // namespace

void MainWindow::SetSerialPort() {
    PortNews news(*this);
    auto& serial = Host.serial;
    std::vector<std::string> failures;
    auto fault = [this, &failures](const char* text) {
        failures.emplace_back(text);
        ReportFault(text, text);
    };
    try {
        if (SerialPortOpen) {
            // What a failed port received before its far end went away is real data, and the
            // close would throw it away.
            if (serial.Failed()) ScanInput();
            SerialPortOpen = false;
            serial.Close();
        }
    } catch (const std::exception&) {
        fault("Port close exception");
    }
    const std::string previous = PortChosenDevice;
    const bool previous_answered = PortAnswered;
    PortChosenDevice.clear();
    PortAnswered = false;
    PortOpenEntry.clear();

    int count = 0;
    try {
        count = std::max(0, serial.PortCount());
    } catch (const std::exception&) {
        fault("Port count exception");
    }

    // The labels, and the ports that carry the chosen name, in list order.
    std::array<int, 8> candidates{};
    std::array<std::string, 8> names;
    std::vector<std::string> seen;
    int candidate_count = 0;
    for (int i = 0; i <= 7; ++i) {
        ListedPort& listed = PortsListed[i];
        if (i >= count) {
            listed.name.clear();
            continue;
        }
        std::string name;
        try {
            name = PortDisplayName(serial.PortName(i));
        } catch (const platform::PortIndexError&) {
            // The list shrank since it was counted.
            name.clear();
            fault("Port reset name exception");
        } catch (const std::exception&) {
            // Any other failure of one port must not stop the search or the cycle.
            name.clear();
            fault("Port name exception");
        }
        listed = {name, PortMark::kListed};
        if (!name.empty()) seen.push_back(name);
        // An unreadable name (empty) never stands for the chosen port.
        if (!name.empty() && SameText(name, CommPort)) {
            names[i] = name;
            candidates[candidate_count++] = i;
        }
    }
    const bool found = candidate_count > 0;

    // The first candidate, unless the last search opened one of them: that one again when it
    // answered, else the one after it, round to the first. A converter that never answers is
    // thus passed over, and every candidate has its turn.
    int first = 0;
    if (candidate_count > 1 && !previous.empty()) {
        for (int k = 0; k < candidate_count; ++k) {
            if (DeviceOf(serial, candidates[k]) == previous) {
                first = previous_answered ? k : (k + 1) % candidate_count;
                break;
            }
        }
    }
    // In that order, the first candidate that opens is used; those that would not open are red.
    std::vector<std::string> refused;
    for (int k = 0; k < candidate_count && !SerialPortOpen; ++k) {
        const int i = candidates[(first + k) % candidate_count];
        try {
            serial.ChoosePort(i);
            serial.SetLine(platform::kUnitLine);
            SerialPortOpen = serial.Open();
        } catch (const platform::PortIndexError&) {
            SerialPortOpen = false;
        } catch (const std::exception&) {
            SerialPortOpen = false;
            fault("Port open exception");
        }
        PortsListed[i].mark = SerialPortOpen ? PortMark::kOpen : PortMark::kRefused;
        if (SerialPortOpen) {
            PortChosenDevice = DeviceOf(serial, i);
            PortOpenEntry = "Port open: " + names[i] + " (" + PortChosenDevice + ")";
        } else if (std::string device = DeviceOf(serial, i); !device.empty()) {
            refused.push_back(std::move(device));
        }
    }

    if (!CommPort.empty() && !found) {
        // The chosen port is not listed: show it in red on the first free label, or over the
        // last one when all eight are in use.
        PortsListed[std::min(count, 7)] = {CommPort, PortMark::kMissing};
    }
    ShowPortList();

    for (const char* text : kSearchFaults) {
        if (std::find(failures.begin(), failures.end(), text) == failures.end()) ClearFault(text);
    }
    if (SerialPortOpen) ClearFault("Port");

    // Without a window nobody sees the red label: the log says what the search found instead.
    if (CommPort.empty()) {
        ClearFault(kPortMissing);
        if (!NoPortEntryWritten) WriteFaultLog("No port chosen; " + PortsSeen(seen, count));
        NoPortEntryWritten = true;
    } else {
        NoPortEntryWritten = false;
        if (SerialPortOpen) {
            ClearFault(kPortMissing);
        } else if (!found) {
            ReportFault(kPortMissing, "Port not found: " + CommPort + "; searching",
                        " (" + PortsSeen(seen, count) + ")");
        } else {
            ReportFault(kPortMissing, "Port will not open: " + CommPort + "; searching",
                        refused.empty() ? "" : " (tried: " + Joined(refused) + ")");
        }
    }
    // Logged once while the unit stays silent: the search comes back every 10 s.
    if (SerialPortOpen && std::find(PortOpenEntries.begin(), PortOpenEntries.end(),
                                    PortOpenEntry) == PortOpenEntries.end()) {
        WriteFaultLog(PortOpenEntry);
        PortOpenEntries.push_back(PortOpenEntry);
    }

    if (SerialPortOpen) {
        ErrorTextNext = "";
    } else if (!CommPort.empty()) {
        ErrorTextNext = "Port Unavailable";
    } else {
        ErrorTextNext = "Select Port";
    }
    SerialPortChange = false;
}

void MainWindow::PortAnswers() {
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

bool MainWindow::PortText_MouseDown(int, int) {
    SerialPortChange = true;
    return false;
}

bool MainWindow::PortList_MouseDown(int index, int, int) {
    if (index < 0 || index > 7) return false;
    CommPort = PortsListed[index].name;
    SerialPortChange = true;
    SaveChanges = true;
    return false;
}

}  // namespace vig
