#include "core/main_window.h"

namespace vig {

MainWindow::MainWindow(platform::Platform platform) : Host(platform) {
    // Every array is a member with fixed bounds, zero-filled by its initialiser; only the
    // controls of the layout remain to be made.
    ShowSelectNext = kScreenCounts;
    BuildLayout();
    // The port's own failures (a pulled plug, a failed read) are faults of the port like those
    // of a search, and come back as often on a flaky link.
    Host.serial.SetReporter([this](const std::string& text) { ReportFault("Port", text); });
}

MainWindow::~MainWindow() {
    Host.serial.SetReporter(nullptr);
}

std::unique_ptr<MainWindow> MakeMainWindow(platform::Platform platform) {
    return std::make_unique<MainWindow>(platform);
}

}  // namespace vig
