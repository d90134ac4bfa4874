// The monitor data files.
#include "core/main_window.h"

namespace vig {

void MainWindow::SaveMonitorData() { SaveMonitorIndex = 0; }

}  // namespace vig
