// The operator's controls: display select, steppers with press-and-hold, keys and test mode.
#include "core/main_window.h"

namespace vig {

void MainWindow::ShowMonitorRange() {}
void MainWindow::ShowUpdateInt() {}
void MainWindow::ChangeMonitorShow() {}
void MainWindow::ChangeUpdateInt() {}
void MainWindow::ChangeMonRange(bool) {}
bool MainWindow::Event_KeyDown(const std::string& key) {
    if (KeyNext.empty()) KeyNext = key;
    return false;
}
void MainWindow::ProcessKey() {}
bool MainWindow::CountsText_MouseDown(int, int) { return false; }
bool MainWindow::MovesText_MouseDown(int, int) { return false; }
bool MainWindow::DwellText_MouseDown(int, int) { return false; }
bool MainWindow::PrefsText_MouseDown(int, int) { return false; }
bool MainWindow::LevelsText_MouseDown(int, int) { return false; }
bool MainWindow::DumpText_MouseDown(int, int) { return false; }
bool MainWindow::FrameText_MouseDown(int, int) { return false; }
bool MainWindow::StatusText_MouseDown(int, int) { return false; }
bool MainWindow::CurrentText_MouseDown(int, int) { return false; }
bool MainWindow::PreviousText_MouseDown(int, int) { return false; }
bool MainWindow::MonitorText_MouseDown(int, int) { return false; }
void MainWindow::MonitorText_MouseUp(int, int) {}
bool MainWindow::UpdIntText_MouseDown(int, int) { return false; }
void MainWindow::UpdIntText_MouseUp(int, int) {}
bool MainWindow::MonRangeText_MouseDown(int, int) { return false; }
void MainWindow::MonRangeText_MouseUp(int, int) {}
bool MainWindow::SaveStatusText_MouseDown(int, int) { return false; }
bool MainWindow::VersionText_MouseDown(int, int) { return false; }
bool MainWindow::ChTextT_MouseDown(int, int, int) { return false; }
void MainWindow::ChTextT_MouseUp(int, int, int) {}
bool MainWindow::StatusBoxT_MouseDown(int, int, int) { return false; }
bool MainWindow::OFcheckG_MouseDown(int, int, int) { return false; }

}  // namespace vig
