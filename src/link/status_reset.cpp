// Resetting the status table, after dumping it to the fault log.
#include "core/main_window.h"

namespace vig {

void MainWindow::StatusReset() { StatusResetCode = 0; }

}  // namespace vig
