// The date, time and number of the latest reading on the window.
#include "core/main_window.h"

namespace vig {

void MainWindow::ShowReadingInfo() {}

}  // namespace vig
