// Dwell and rest seconds, added once per second.
#include "core/main_window.h"

namespace vig {

void MainWindow::RcvDwell(int) {}

}  // namespace vig
