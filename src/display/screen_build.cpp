// Building the channel grid and the monitor status boxes from their hidden templates.
#include "core/rules.h"
#include "display/main_window.h"

namespace vig {

void MainWindow::CreateScreen() {
    auto& frame = Ui.MainWindowFrame();
    WindowTLHW[1] = frame.Top();
    WindowTLHW[2] = frame.Left();
    WindowTLHW[3] = frame.Height();
    WindowTLHW[4] = frame.Width();

    const int pitch = ChTextT->Width() + 1;
    for (int r = 0; r <= 16; ++r) {
        for (int c = 0; c <= 20; ++c) {
            Label* cell = Ui.CloneLabel(*ChTextT);
            ChText[r][c] = cell;
            cell->SetTop(ChTextT->Top() + 20 * r);
            cell->SetLeft(ChTextT->Left() + pitch * c);
            if (r == 0) {
                if (c == 0) {
                    CountHeader[c] = "Tube";
                } else if (c == 1) {
                    CountHeader[c] = "Posn";
                } else if (c == 2) {
                    CountHeader[c] = "Total";
                } else if (c <= 19) {
                    CountHeader[c] = std::to_string(c - 2);
                } else {
                    CountHeader[c] = "Rest";
                }
                cell->SetText(CountHeader[c]);
                cell->SetBold(true);
            } else if (c == 0) {
                cell->SetText(std::to_string(r));
                cell->SetBold(true);
            } else {
                cell->SetText("0");
            }
            cell->SetVisible(true);
            // The cell number 21 * row + column is what the grid's click handler works with.
            const int index = 21 * r + c + 1;
            cell->OnMouseDown(
                [this, index](int x, int y) { return ChTextT_MouseDown(index, x, y); });
            cell->OnMouseUp([this, index](int x, int y) { ChTextT_MouseUp(index, x, y); });
        }
    }

    for (int k = 1; k <= kRangeMonitors; ++k) {
        RoundRect* box = Ui.CloneRoundRect(*StatusBoxT);
        StatusBox[k] = box;
        box->SetTop(StatusBoxT->Top() + 16 * ((k - 1) % 4));
        box->SetLeft(StatusBoxT->Left() + 40 * ((k - 1) / 4));
        box->SetVisible(false);
        box->OnMouseDown([this, k](int x, int y) { return StatusBoxT_MouseDown(k, x, y); });
        Label* label = Ui.CloneLabel(*StatusLabelT);
        StatusLabel[k] = label;
        label->SetTop(box->Top() - 5);
        label->SetLeft(box->Left() + 13);
        label->SetVisible(false);
    }

    SSCountsM(true);
    SSMovesM(false);
    SSDwellM(false);
    SSPrefsM(false);
    SSDumpM(false);
    SSStatusM(false);
    SSLevelsM(false);
    SSFrameM(false);
}

}  // namespace vig
