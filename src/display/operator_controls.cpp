// The operator's controls: display select, steppers with press-and-hold, keys and test mode.
//
// Handlers only record what was asked for; the cycle acts on it at its next tick. The steppers
// take their first step at once and are then repeated by the cycle while the button is held.
// Every index that comes with a click is checked before it touches an array.
#include <algorithm>
#include <array>
#include <cctype>
#include <string>

#include "core/rules.h"
#include "display/main_window.h"

namespace vig {

namespace {

// Typed on the Preferences screen and ended with Enter, the word that lets the version label
// show the engineers' screens.
constexpr const char* kKeyWord = "tulip";
constexpr int kKeyWordLength = 5;

// The click rule: the lower half of a label decrements, anything else increments.
bool LowerHalf(const platform::Control& control, int y) {
    return 2 * y > control.Height();
}

// A display-select label asks the cycle for its screen; the screen on show is not asked for
// again, so that pressing it does not start it afresh.
bool AskForScreen(MainWindow& w, int screen) {
    if (w.Model().Shown().screen != screen) w.ShowSelectNext = screen;
    return false;
}

}  // namespace

// ------------------------------------------------------------------------ settings steppers

void MainWindow::ShowMonitorName() {
    MonitorText->SetText(MonitorName(State().Shown().monitor));
}

void MainWindow::ShowMonitorRange() {
    MonRangeText->SetText(std::to_string(State().CurrentSettings().MonitorMin) + " to " +
                          std::to_string(State().CurrentSettings().MonitorMax));
}

void MainWindow::ShowPortList() {
    const PortSearch::Labels& ports = State().Ports().Listed();
    for (std::size_t i = 0; i < ports.size(); ++i) {
        Label* label = PortList[i];
        const PortSearch::ListedPort& listed = ports[i];
        // A name that differs in letter case only is left as shown.
        if (!SameText(label->Text(), listed.name)) label->SetText(listed.name);
        switch (listed.mark) {
            case PortSearch::Mark::kNone:
                break;
            case PortSearch::Mark::kListed:
                label->SetTextColour(platform::kGrey);
                break;
            case PortSearch::Mark::kOpen:
                label->SetTextColour(platform::kBlack);
                break;
            case PortSearch::Mark::kRefused:
            case PortSearch::Mark::kMissing:
                label->SetTextColour(platform::kRed);
                break;
        }
    }
}

void MainWindow::ShowOutputKinds() {
    for (std::size_t k = 0; k < State().CurrentSettings().OutputKinds.size(); ++k) {
        platform::SetTicked(OFcheckG[k], State().CurrentSettings().OutputKinds[k]);
    }
}

void MainWindow::ShowTimeStamps() {
    TimeStampsText->SetText(State().CurrentSettings().TimeStampsStandard ? "Standard time"
                                                                         : "Local time");
}

void MainWindow::ShowUpdateInt() {
    const int interval = std::clamp(State().CurrentSettings().UpdateInt, 1, 3600);
    int number;
    std::string unit;
    if (interval < 60) {
        number = interval;
        unit = " second";
    } else {
        number = interval / 60;
        unit = " minute";
    }
    if (number > 1) unit += "s";
    UpdIntText->SetText(std::to_string(number) + unit);
}

void MainWindow::ChangeMonitorShow() {
    int monitor = State().Shown().monitor;
    if (MouseGo > 0) {
        if (monitor < State().CurrentSettings().MonitorMax) ++monitor;
    } else {
        if (monitor > State().CurrentSettings().MonitorMin) --monitor;
    }
    // A range read from a damaged settings file must not lead the monitor on show off the chain.
    model_->ShowMonitor(std::clamp(monitor, 1, 254));
    ShowMonitorName();
    RefreshDataFlag = true;
}

void MainWindow::ChangeUpdateInt() {
    const int count = static_cast<int>(kReadingIntervals.size());
    int i = 0;
    for (int k = 1; k <= count; ++k) {
        if (kReadingIntervals[k - 1] == State().CurrentSettings().UpdateInt) {
            i = k;
            break;
        }
    }
    if (i == 0) {
        model_->WriteFaultLog("Update Interval");
        i = count;
    }
    if (MouseGo > 0) {
        if (i < count) ++i;
    } else {
        if (i > 1) --i;
    }
    model_->ChooseInterval(kReadingIntervals[i - 1]);
    ShowUpdateInt();
}

void MainWindow::ChangeMonRange(bool lowerEnd) {
    // Both follow the model's changes below: they refer to its settings and what it shows.
    const Settings& settings = State().CurrentSettings();
    const Acquisition::OnShow& shown = State().Shown();
    int min = std::clamp(settings.MonitorMin, 1, 254);
    int max = std::max(std::clamp(settings.MonitorMax, 1, 254), min);
    if (lowerEnd) {
        if (MouseGo > 0 && min < 254) ++min;
        if (MouseGo <= 0 && min > 1) --min;
        max = std::max(max, min);
        max = std::min(max, LastOfRange(min));
    } else {
        if (MouseGo > 0 && max < 254) ++max;
        if (MouseGo <= 0 && max > 1) --max;
        min = std::min(min, max);
        min = std::max(min, max - (kRangeMonitors - 1));
    }
    model_->ChooseRange(min, max);
    ShowMonitorRange();
    ShowStatusBoxes();
    const int show = std::clamp(shown.monitor, settings.MonitorMin, settings.MonitorMax);
    if (show != shown.monitor) {
        model_->ShowMonitor(show);
        MonitorText->SetText(MonitorName(shown.monitor));
    }
}

// ------------------------------------------------------------------------ keys and test mode

bool MainWindow::Event_KeyDown(const std::string& key) {
    if (KeyNext.empty()) KeyNext = key;
    return false;
}

void MainWindow::ProcessKey() {
    if (State().Shown().screen != kScreenPrefs || TestMode < 0) return;
    if (KeyNext != "\r") {
        // Only a single character can match a letter of the key word.
        const bool match =
            TestMode < kKeyWordLength && KeyNext.size() == 1 &&
            std::tolower(static_cast<unsigned char>(KeyNext[0])) == kKeyWord[TestMode];
        TestMode = match ? TestMode + 1 : 0;
    } else if (TestMode == kKeyWordLength) {
        TestMode = -1;
        VersionText->SetUnderline(true);
    } else {
        TestMode = 0;
    }
}

bool MainWindow::VersionText_MouseDown(int, int) {
    if (TestMode < 0) {
        EngineerScreensShown = !EngineerScreensShown;
        const bool show = EngineerScreensShown;
        for (Label* label : {FrameText, StatusText, LevelsText, DumpText}) label->SetVisible(show);
        VersionText->SetUnderline(!show);
    }
    return false;
}

// ------------------------------------------------------------------------ the two-step Quit

void MainWindow::ShowQuit() {
    QuitText->SetText(QuitAsked ? "Quit Now / Cancel" : "Quit");
}

void MainWindow::ShowBanner() {
    ErrorBanner->SetText(State().Messages().Shown());
}

void MainWindow::AskQuitConfirmation() {
    QuitTimer = State().Time().Ticks();
    QuitAsked = true;
    ShowQuit();
}

bool MainWindow::QuitText_MouseDown(int x, int /*y*/) {
    const int h = QuitText->Width() / 2;
    if (!QuitAsked) {
        if (x > h) AskQuitConfirmation();
    } else if (x < h) {
        Ui.MainWindowFrame().RequestQuit();
    } else if (x > h) {
        QuitTimer = 0;
        QuitAsked = false;
        ShowQuit();
    }
    return false;
}

// ------------------------------------------------------------------------ display select

bool MainWindow::CountsText_MouseDown(int, int) {
    return AskForScreen(*this, kScreenCounts);
}
bool MainWindow::MovesText_MouseDown(int, int) {
    return AskForScreen(*this, kScreenMoves);
}
bool MainWindow::DwellText_MouseDown(int, int) {
    return AskForScreen(*this, kScreenDwell);
}
bool MainWindow::PrefsText_MouseDown(int, int) {
    return AskForScreen(*this, kScreenPrefs);
}
bool MainWindow::LevelsText_MouseDown(int, int) {
    return AskForScreen(*this, kScreenLevels);
}
bool MainWindow::DumpText_MouseDown(int, int) {
    return AskForScreen(*this, kScreenDump);
}
bool MainWindow::StatusText_MouseDown(int, int) {
    return AskForScreen(*this, kScreenStatus);
}
bool MainWindow::FrameText_MouseDown(int, int) {
    if (State().Shown().screen == kScreenFrame) {
        model_->SetFrameLogIndex(1);  // starts the frame log again
    } else {
        ShowSelectNext = kScreenFrame;
    }
    return false;
}

bool MainWindow::CurrentText_MouseDown(int, int) {
    if (!ShowCurrent) ShowCurrentNext = true;
    return false;
}
bool MainWindow::PreviousText_MouseDown(int, int) {
    if (ShowCurrent) ShowCurrentNext = false;
    return false;
}

bool MainWindow::PortText_MouseDown(int, int) {
    model_->SearchPortAgain();
    return false;
}

bool MainWindow::PortList_MouseDown(int index, int, int) {
    if (index < 0 || index > 7) return false;
    model_->ChoosePort(index);
    return false;
}

// ------------------------------------------------------------------------ stepping labels

bool MainWindow::MonitorText_MouseDown(int, int y) {
    MouseGo = LowerHalf(*MonitorText, y) ? -4 : 4;
    ChangeMonitorShow();
    return true;
}
void MainWindow::MonitorText_MouseUp(int, int) {
    MouseGo = 0;
}

bool MainWindow::UpdIntText_MouseDown(int, int y) {
    MouseGo = LowerHalf(*UpdIntText, y) ? -1 : 1;
    ChangeUpdateInt();
    return true;
}
void MainWindow::UpdIntText_MouseUp(int, int) {
    MouseGo = 0;
}

bool MainWindow::MonRangeText_MouseDown(int x, int y) {
    const bool lower_end = 2 * x < MonRangeText->Width();
    MouseGo = lower_end ? 2 : 3;
    if (LowerHalf(*MonRangeText, y)) MouseGo = -MouseGo;
    ChangeMonRange(lower_end);
    return true;
}
void MainWindow::MonRangeText_MouseUp(int, int) {
    MouseGo = 0;
}

bool MainWindow::TimeStampsText_MouseDown(int, int) {
    model_->ToggleTimeStamps();
    ShowTimeStamps();
    return true;
}

// ------------------------------------------------------------------------ boxes and the grid

bool MainWindow::StatusBoxT_MouseDown(int index, int, int) {
    // Only the boxes of the range are shown; a box beyond it stands for no polled monitor.
    if (index < 1 || index > kRangeMonitors ||
        index > State().CurrentSettings().MonitorMax - State().CurrentSettings().MonitorMin + 1)
        return false;
    const int monitor = State().CurrentSettings().MonitorMin + index - 1;
    if (monitor < 1 || monitor > 254) return false;
    model_->ShowMonitor(monitor);
    ShowMonitorName();
    return false;
}

bool MainWindow::OFcheckG_MouseDown(int index, int, int) {
    if (index < 0 || index > 5) return false;
    model_->ToggleOutputKind(index);
    ShowOutputKinds();
    return false;
}

bool MainWindow::SaveStatusText_MouseDown(int, int) {
    model_->AskStatusReset(-1);
    return false;
}

bool MainWindow::ChTextT_MouseDown(int index, int, int y) {
    // The clones are numbered from 1 in the template's array: the cell number is one less.
    const int n = index - 1;
    if (n < 0 || n > 356) return false;
    const int row = n / 21, column = n % 21;
    switch (State().Shown().screen) {
        case kScreenDump:
            if (n == 0 || (n >= 2 && n <= 7)) {
                MouseGo = 100 + n;
                if (LowerHalf(*ChText[row][column], y)) MouseGo = -MouseGo;
                ChangeDumpHeader();
            }
            break;
        case kScreenFrame:
            if (row >= 1 && column >= 1) model_->SetFrameLogIndex(-n);
            break;
        case kScreenStatus:
            if (n != 0) model_->AskStatusReset(n);
            break;
        case kScreenLevels:
            if (n == 1 || n == 2) {
                // The pair runs Min/Max, MinD/MaxD, MinC/MaxC and back.
                using Side = LevelsSide;
                LevelsPair = LevelsPair == Side::kBoth   ? Side::kEven
                             : LevelsPair == Side::kEven ? Side::kOdd
                                                         : Side::kBoth;
                const char* suffix = LevelsPair == Side::kBoth   ? ""
                                     : LevelsPair == Side::kEven ? "D"
                                                                 : "C";
                ChText[0][1]->SetText(std::string("Min") + suffix);
                ChText[0][2]->SetText(std::string("Max") + suffix);
            }
            break;
        default:
            break;
    }
    return true;
}

void MainWindow::ChTextT_MouseUp(int, int, int) {
    MouseGo = 0;
}

}  // namespace vig
