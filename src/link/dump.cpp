// Dump samples of one tube, plotted on the canvas as a sweep from left to right, and the steps
// of the Dump screen's header (tube, dump code, trace offsets).
#include <algorithm>
#include <cstdlib>
#include <string>

#include "core/main_window.h"
#include "core/rules.h"
#include "link/dump_plot.h"

namespace vig {

void MainWindow::RcvDumpData() {
    // Holding Shift freezes the plot and the samples on show.
    if (ShowSelect != kScreenDump || Host.controls.MainWindowFrame().ShiftDown()) return;
    Canvas& canvas = *DataCanvas;
    const int height = canvas.Height();
    xplot = NextDumpColumn(xplot, canvas.Width());
    canvas.ClearRect(xplot, 0, 1, height - 1);

    const DumpSamples s = DecodeDumpSamples(MyFrame);
    ChText[0][1]->SetText("P" + std::to_string(s.position + 1));
    for (int k = 1; k <= 5; ++k) ShowDumpData[k] = s.value[k];
    const DumpColumn column = PlotDumpColumn(s, xplot, height, DumpOffsets, yplot, FlagP);
    for (int i = 0; i < column.count; ++i) {
        const DumpSegment& line = column.segments[i];
        canvas.SetPenColour(DumpColorVector[line.channel]);
        canvas.DrawLine(line.x1, line.y1, line.x2, line.y2);
    }
}

void MainWindow::ChangeDumpHeader() {
    // The header cells step only while they are the Dump screen's header.
    if (ShowSelect != kScreenDump) return;
    const int o = std::abs(MouseGo) - 100;
    const bool up = MouseGo > 0;
    if (o != 0 && (o < 2 || o > 7)) return;
    Label* cell = ChText[0][o];
    if (o == 0) {
        TubeShow = std::clamp(up ? TubeShow + 1 : TubeShow - 1, 1, 16);
        cell->SetText("T" + std::to_string(TubeShow));
    } else if (o == 2) {
        DataRtn = std::clamp(up ? DataRtn + 1 : DataRtn - 1, 1, 127);
        cell->SetText("D" + std::to_string(DataRtn));
    } else {
        int& offset = DumpOffsets[o - 2];
        offset = std::clamp(up ? offset + 50 : offset - 50, -2000, 2000);
        cell->SetText(std::to_string(offset));
    }
}

}  // namespace vig
