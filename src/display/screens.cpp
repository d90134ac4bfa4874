// The display modes: which controls each screen shows and what its header row says.
#include "core/main_window.h"

namespace vig {

void MainWindow::SSChange() { ShowSelect = ShowSelectNext; }
void MainWindow::SSCountsM(bool) {}
void MainWindow::SSMovesM(bool) {}
void MainWindow::SSDwellM(bool) {}
void MainWindow::SSPrefsM(bool) {}
void MainWindow::SSDumpM(bool) {}
void MainWindow::SSStatusM(bool) {}
void MainWindow::SSLevelsM(bool) {}
void MainWindow::SSFrameM(bool) {}
void MainWindow::RestoreCountHeader() {}
void MainWindow::ClearChannelText() {}

}  // namespace vig
