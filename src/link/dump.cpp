// Dump samples of one tube, plotted on the canvas as a sweep from left to right, and the steps
// of the Dump screen's header (tube, dump code, trace offsets).
#include <algorithm>
#include <cstdlib>
#include <string>

#include "core/main_window.h"
#include "core/rules.h"
#include "link/frame_layout.h"

namespace vig {

void MainWindow::RcvDumpData() {
    // Holding Shift freezes the plot and the samples on show.
    if (ShowSelect != kScreenDump || Host.controls.MainWindowFrame().ShiftDown()) return;
    Canvas& canvas = *DataCanvas;
    const int width = canvas.Width();
    const int height = canvas.Height();
    ++xplot;
    if (xplot > width - 1) xplot = 1;
    const int x = xplot;
    canvas.ClearRect(x, 0, 1, height - 1);

    const int p = MyFrame[frame::kDumpPosition] & 31;
    canvas.SetPenColour(DumpColorVector[p % 5 + 1]);
    canvas.DrawLine(x + 1, 2 * p, x, 2 * p + 2);
    ChText[0][1]->SetText("P" + std::to_string(p + 1));

    for (int k = 1; k <= 5; ++k) {
        canvas.SetPenColour(DumpColorVector[k]);
        const int high = MyFrame[frame::SampleHighAt(k)];
        const int sample = MyFrame[frame::SampleLowAt(k)] + 128 * (high & 15);
        ShowDumpData[k] = sample;
        const int offset = std::clamp(TextValue(ChText[0][2 + k]->Text()), -2000, 2000);
        const int y = (height - 1) - (sample - offset);
        canvas.DrawLine(x + 1, y, x, yplot[k]);
        yplot[k] = y;
        const int band = 10 * (k - 1);
        if (MyFrame[frame::kDumpFlags] & (1 << (5 - k)))
            canvas.DrawLine(x + 1, 40 + band, x, 44 + band);
        const bool flag = (high & 64) != 0;
        if (flag) {
            canvas.DrawLine(x + 1, 45 + band, x, 49 + band);
            // The spike marks only the frame on which the flag comes on.
            if (!FlagP[k]) canvas.DrawLine(x, y, x + 1, y - 100);
        }
        FlagP[k] = flag;
    }
}

void MainWindow::ChangeDumpHeader() {
    // The header cells step only while they are the Dump screen's header.
    if (ShowSelect != kScreenDump) return;
    const int o = std::abs(MouseGo) - 100;
    const bool up = MouseGo > 0;
    if (o != 0 && (o < 2 || o > 7)) return;
    Label* cell = ChText[0][o];
    const std::string h = cell->Text();
    if (o == 0 || o == 2) {
        const int v = TextValue(h.empty() ? h : h.substr(1));
        if (o == 0) {
            TubeShow = std::clamp(up ? v + 1 : v - 1, 1, 16);
            cell->SetText("T" + std::to_string(TubeShow));
        } else {
            DataRtn = std::clamp(up ? v + 1 : v - 1, 1, 127);
            cell->SetText("D" + std::to_string(DataRtn));
        }
    } else {
        const int v = TextValue(h);
        cell->SetText(std::to_string(std::clamp(up ? v + 50 : v - 50, -2000, 2000)));
    }
}

}  // namespace vig
