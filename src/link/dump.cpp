// Dump samples of one tube, plotted on the canvas.
#include "core/main_window.h"

namespace vig {

void MainWindow::RcvDumpData() {}
void MainWindow::ChangeDumpHeader() {}

}  // namespace vig
