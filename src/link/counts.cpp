// Counts, moves and positions of four tubes per frame.
#include "core/main_window.h"

namespace vig {

void MainWindow::RcvCountsData() {}

}  // namespace vig
