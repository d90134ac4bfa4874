// Finding and opening the serial port of the interface unit, and the port labels of the
// Preferences screen.
#include <algorithm>
#include <cctype>
#include <exception>
#include <string>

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

}  // namespace

void MainWindow::SetSerialPort() {
    auto& serial = Host.serial;
    try {
        if (SerialPortOpen) {
            // What a failed port received before its far end went away is real data, and the
            // close would throw it away.
            if (serial.Failed()) ScanInput();
            SerialPortOpen = false;
            serial.Close();
        }
    } catch (const std::exception&) {
        WriteFaultLog("Port close exception");
    }

    int count = 0;
    try {
        count = std::max(0, serial.PortCount());
    } catch (const std::exception&) {
        WriteFaultLog("Port count exception");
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
            WriteFaultLog("Port reset name exception");
        } catch (const std::exception&) {
            // Any other failure of one port must not stop the search or the cycle.
            name.clear();
            WriteFaultLog("Port name exception");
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
                WriteFaultLog("Port open exception");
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
