// Finding and opening the serial port of the interface unit, and the port labels of the
// Preferences screen.
#include <algorithm>
#include <cctype>
#include <exception>
#include <string>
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

// What can fail in a search. Each is a fault of its own: while the unit is away a search runs
// about every 10 s and meets the same failure again, and a search without it ends it.
constexpr const char* kSearchFaults[] = {"Port close exception", "Port count exception",
                                         "Port reset name exception", "Port name exception",
                                         "Port open exception"};

}  // namespace

void MainWindow::SetSerialPort() {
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

    int count = 0;
    try {
        count = std::max(0, serial.PortCount());
    } catch (const std::exception&) {
        fault("Port count exception");
    }

    bool found = false;
    for (int i = 0; i <= 7; ++i) {
        Label* label = PortList[i];
        if (i >= count) {
            label->SetText("");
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
        if (!SameText(label->Text(), name)) label->SetText(name);
        // An unreadable name (empty) never stands for the chosen port.
        if (!name.empty() && SameText(name, CommPort) && !SerialPortOpen) {
            found = true;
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
            label->SetTextColour(SerialPortOpen ? platform::kBlack : platform::kRed);
        } else {
            label->SetTextColour(platform::kGrey);
        }
    }

    if (!CommPort.empty() && !found) {
        // The chosen port is not listed: show it in red on the first free label, or over the
        // last one when all eight are in use.
        Label* label = PortList[std::min(count, 7)];
        label->SetText(CommPort);
        label->SetTextColour(platform::kRed);
    }

    for (const char* text : kSearchFaults) {
        if (std::find(failures.begin(), failures.end(), text) == failures.end()) ClearFault(text);
    }
    if (SerialPortOpen) ClearFault("Port");

    if (SerialPortOpen) {
        ErrorTextNext = "";
    } else if (!CommPort.empty()) {
        ErrorTextNext = "Port Unavailable";
    } else {
        ErrorTextNext = "Select Port";
    }
    SerialPortChange = false;
}

bool MainWindow::PortText_MouseDown(int, int) {
    SerialPortChange = true;
    return false;
}

bool MainWindow::PortList_MouseDown(int index, int, int) {
    if (index < 0 || index > 7 || PortList[index] == nullptr) return false;
    CommPort = PortList[index]->Text();
    SerialPortChange = true;
    SaveChanges = true;
    return false;
}

}  // namespace vig
