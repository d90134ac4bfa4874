// Writing the live or frozen values of the monitor on show, the reading information and the
// monitor status boxes.
#include "core/main_window.h"

namespace vig {

void MainWindow::RefreshData() {}
void MainWindow::ShowStatusBoxes() {}

}  // namespace vig
