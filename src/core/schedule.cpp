// The reading schedule: the grid of reading intervals, the countdown, the freeze of a reading and
// the switch between live and frozen values.
#include <algorithm>

#include "core/main_window.h"

namespace vig {

int MainWindow::GetTime() {
    // Times are 32-bit counts since 2000; they reach 2068 before they overflow.
    return static_cast<int>(Platform.clock.LocalSecondsSince2000());
}

void MainWindow::ReadingScheduleStep(int& dt) {
    if (LastBinStart == 0) {
        const int n = std::max(UpdateInt, 1);
        LastBinStart = (SecondsNow / n) * n;
        dt = 0;
    }
}

void MainWindow::ShowTime2Go() {}
void MainWindow::FreezeMonitorData() {}
void MainWindow::SetCurrentPrevious() { RefreshDataFlag = true; }

}  // namespace vig
