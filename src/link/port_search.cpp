// Finding and opening the serial port of the interface unit.
#include "core/main_window.h"

namespace vig {

void MainWindow::SetSerialPort() {
    ErrorTextNext = CommPort.empty() ? "Select Port" : "Port Unavailable";
    SerialPortChange = false;
}
bool MainWindow::PortText_MouseDown(int, int) {
    SerialPortChange = true;
    return false;
}
bool MainWindow::PortList_MouseDown(int, int, int) { return false; }

}  // namespace vig
