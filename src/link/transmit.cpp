// The 12-byte request sent once per tick.
#include "core/main_window.h"

namespace vig {

void MainWindow::Transmit() {}

}  // namespace vig
