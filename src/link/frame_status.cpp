// Status items and sequence numbers carried by every frame, and the frame log.
#include "core/main_window.h"

namespace vig {

void MainWindow::FrameStatus() {}
void MainWindow::RcvFrameData() {}

}  // namespace vig
