// Writing the live or frozen values of the monitor on show and the monitor status boxes.
#include <algorithm>
#include <string>

#include "core/rules.h"
#include "display/main_window.h"

namespace vig {

using platform::kBlack;
using platform::kGreen;
using platform::kRed;

namespace {

Colour StatusColour(int status) {
    if (status == 1) return kGreen;
    if (status == 50) return kBlack;
    return kRed;
}

}  // namespace

void MainWindow::RefreshData() {
    // Status colours of the range; the status of the monitor on show is 0 outside it.
    int show_status = 0;
    const int first = std::max(State().CurrentSettings().MonitorMin, 1);
    const int last = std::min({State().CurrentSettings().MonitorMax, 254,
                               LastOfRange(State().CurrentSettings().MonitorMin)});
    for (int m = first; m <= last; ++m) {
        const int status =
            ShowCurrent ? State().Passes().Of(m).status : State().Passes().Of(m).frozen_status;
        const Colour colour = StatusColour(status);
        SetFillIfChanged(StatusBox[m - State().CurrentSettings().MonitorMin + 1], colour);
        if (m == State().Shown().monitor) {
            SetFillIfChanged(MonShowStRect, colour);
            show_status = status;
        }
    }

    // A monitor on show outside the arrays (it never should be) has nothing to show.
    if (State().Shown().monitor < 1 || State().Shown().monitor > 254) return;
    const int m = State().Shown().monitor;

    // The grid, by screen.
    switch (State().Shown().screen) {
        case kScreenCounts:
        case kScreenMoves:
        case kScreenDwell: {
            const MonitorValues& v =
                ShowCurrent ? State().Values().Live(m) : State().Values().Frozen(m);
            for (int t = 1; t <= 16; ++t) {
                if (State().Shown().screen == kScreenCounts) {
                    ShowTubeRow(t, v.counts[t], v.position[t]);
                } else {
                    ShowTubeRow(t, State().Shown().screen == kScreenMoves ? v.moves[t] : v.dwell[t],
                                v.move_position[t]);
                }
                SetTextIfChanged(ChText[t][20], std::to_string(v.rest[t]));
            }
            break;
        }
        case kScreenLevels:
            if (show_status != 1) {
                for (int r = 1; r <= 16; ++r) {
                    for (int c = 1; c <= 20; ++c) SetTextIfChanged(ChText[r][c], "-");
                }
            }
            break;
        case kScreenStatus:
            for (int r = 1; r <= 16; ++r) {
                for (int c = 1; c <= 20; ++c) {
                    int v = 0, y = 1;
                    if (c <= 2) {
                        v = State().Table().At(0, {r, c});
                        y = State().Table().TypeAt(0, {r, c});
                    } else if (c <= 11) {
                        v = State().Table().At(m, {r, c});
                        y = State().Table().TypeAt(m, {r, c});
                    }
                    SetTextIfChanged(ChText[r][c], ShownCellText(v, y));
                    SetColourIfChanged(ChText[r][c], kBlack);
                }
            }
            break;
        default:
            break;  // Dump, Frame and Preferences are filled by their decoders or show no grid.
    }
}

void MainWindow::ShowTubeRow(int t, const Array1<int, kBeams>& values, int position) {
    // The position, then the total and beams 1..17; the beam the tube stands at is red. Every
    // cell is set: a control repaints only what really changed.
    if (ChText[t][1] != nullptr) ChText[t][1]->SetText(std::to_string(position));
    for (int b = 0; b <= 17; ++b) {
        Label* cell = ChText[t][b + 2];
        if (cell == nullptr) continue;
        cell->SetText(std::to_string(values[b]));
        cell->SetTextColour(b == position ? kRed : kBlack);
    }
}

void MainWindow::ShowStatusBoxes() {
    const Settings& settings = State().CurrentSettings();
    const int n = settings.MonitorMax - settings.MonitorMin + 1;
    for (int k = 1; k <= kRangeMonitors; ++k) {
        if (k > n) {
            StatusBox[k]->SetVisible(false);
            StatusLabel[k]->SetVisible(false);
        } else {
            StatusBox[k]->SetVisible(true);
            StatusLabel[k]->SetText(std::to_string(settings.MonitorMin + k - 1));
            StatusLabel[k]->SetVisible(true);
        }
    }
}

void MainWindow::ShowTubePosition(int tube, int position) {
    // Dwell values change only by the second: a frame moves the position alone.
    if (ChText[tube][1] != nullptr) ChText[tube][1]->SetText(std::to_string(position));
}

}  // namespace vig
