// Beam levels of one monitor, one frame per tube.
#include "core/main_window.h"

namespace vig {

void MainWindow::RcvLevelsData() {}

}  // namespace vig
