// The window's steps within the model's tick, at the tick's hooks. Handlers only record what the
// operator asked for; the window acts on it here, at one point of the tick, after the data of the
// tick are in.
#include <cstdlib>

#include "display/main_window.h"

namespace vig {

void MainWindow::MainTimer_Action() {
    model_->Tick();
}

void MainWindow::AfterLink(bool port_served) {
    // The Dump screen's values follow the frames, while there is an open port to bring them.
    if (port_served) ShowDumpValues();
}
void MainWindow::AfterReadings() {
    OperatorViewStep();
}
void MainWindow::AfterSaving() {
    OperatorKeyStep();
}
void MainWindow::AfterBanner() {
    QuitStep();
}
void MainWindow::AfterStatusReset() {
    HeldButtonStep();
}

void MainWindow::OperatorViewStep() {
    if (ShowSelectNext != State().Shown().screen) SSChange();
    if (ShowCurrentNext != ShowCurrent) {
        ShowCurrent = ShowCurrentNext;
        SetCurrentPrevious();
    }
    if (RefreshDataFlag) {
        RefreshDataFlag = false;
        RefreshData();
    }
}

void MainWindow::OperatorKeyStep() {
    if (KeyNext.empty()) return;
    ProcessKey();
    KeyNext.clear();
}

void MainWindow::QuitStep() {
    // An unanswered question to quit is withdrawn after 5 s.
    if (QuitTimer > 0 && std::abs(State().Time().Ticks() - QuitTimer) > 300) {
        QuitTimer = 0;
        QuitAsked = false;
        ShowQuit();
    }
}

void MainWindow::HeldButtonStep() {
    // A held press repeats its step: first after more than 34 clock ticks, then every more than
    // 4, so that one click steps once and a held one runs.
    if (MouseGo != MouseGoP) {
        MouseGoP = MouseGo;
        MouseGoTicks = State().Time().Ticks() + 30;
    }
    if (MouseGo == 0 || State().Time().Ticks() - MouseGoTicks <= 4) return;
    MouseGoTicks = State().Time().Ticks();
    switch (std::abs(MouseGo)) {
        case 1:
            ChangeUpdateInt();
            break;
        case 2:
            ChangeMonRange(true);
            break;
        case 3:
            ChangeMonRange(false);
            break;
        case 4:
            ChangeMonitorShow();
            break;
        case 100:
        case 102:
        case 103:
        case 104:
        case 105:
        case 106:
        case 107:
            ChangeDumpHeader();
            break;
        default:
            model_->WriteFaultLog("MouseGo State Fault");
            MouseGo = 0;
            break;
    }
}

}  // namespace vig
