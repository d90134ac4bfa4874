#include "core/main_window.h"

namespace vig {

MainWindow::MainWindow(platform::Platform platform) : Host(platform) {
    // Every array is a member with fixed bounds, zero-filled by its initialiser; only the
    // controls of the layout remain to be made.
    ShowSelectNext = kScreenCounts;
    BuildLayout();
}

MainWindow::~MainWindow() = default;

std::unique_ptr<MainWindow> MakeMainWindow(platform::Platform platform) {
    return std::make_unique<MainWindow>(platform);
}

}  // namespace vig
