// What the engineers' screens show of the link: the status table as items arrive, the frame log
// and a stored frame, the beam levels of the monitor on show, and the Dump screen's sweep of
// samples with its header.
#include <algorithm>
#include <array>
#include <cstdlib>
#include <string>

#include "core/rules.h"
#include "display/main_window.h"
#include "link/dump_plot.h"
#include "link/status_cells.h"

namespace vig {

void MainWindow::ShowStatusItem(int monitor, int row, int column) {
    if (State().Shown().screen != kScreenStatus ||
        (monitor != 0 && monitor != State().Shown().monitor))
        return;
    if (row != cells::kLastItemRow && ChText[row][column] != nullptr) {
        ChText[row][column]->SetText(ShownCellText(State().Table().At(monitor, {row, column}),
                                                   State().Table().TypeAt(monitor, {row, column})));
    }
    Label* last = ChText[cells::kLastItemRow][column];
    if (last != nullptr) last->SetText(std::to_string(row));
}

void MainWindow::ShowStatusCell(int monitor, int row, int column) {
    if (State().Shown().screen == kScreenStatus && ChText[row][column] != nullptr) {
        ChText[row][column]->SetText(ShownCellText(State().Table().At(monitor, {row, column}),
                                                   State().Table().TypeAt(monitor, {row, column})));
    }
}

void MainWindow::ShowFrameLogCell(int row, int column, int monitor, int tube) {
    if (State().Shown().screen == kScreenFrame && ChText[row][column] != nullptr) {
        ChText[row][column]->SetText(std::to_string(monitor) + "." + std::to_string(tube));
    }
}

void MainWindow::ShowStoredFrame(int row, int column) {
    for (int k = 0; k <= 63; ++k) {
        Label* cell = ChText[k % 16 + 1][k / 16 + 1];
        if (cell != nullptr)
            cell->SetText(std::to_string(State().FramesLogged().At(row, column, k + 1)));
    }
}

void MainWindow::ShowLevelsRow(int tube, const std::array<int, 17>& levels, int low, int high) {
    for (int i = 0; i <= 16; ++i) ChText[tube][i + 3]->SetText(std::to_string(levels[i]));
    ChText[tube][1]->SetText(std::to_string(low));
    ChText[tube][2]->SetText(std::to_string(high));
}

bool MainWindow::DumpFrozen() {
    return Ui.MainWindowFrame().ShiftDown();
}

void MainWindow::DrawDumpColumn(const DumpSamples& s) {
    Canvas& canvas = *DataCanvas;
    const int height = canvas.Height();
    xplot = NextDumpColumn(xplot, canvas.Width());
    canvas.ClearRect(xplot, 0, 1, height - 1);
    ChText[0][1]->SetText("P" + std::to_string(s.position + 1));
    const DumpColumn column = PlotDumpColumn(s, xplot, height, DumpOffsets, yplot, FlagP);
    for (int i = 0; i < column.count; ++i) {
        const DumpSegment& line = column.segments[i];
        canvas.SetPenColour(DumpColorVector[line.channel]);
        canvas.DrawLine(line.x1, line.y1, line.x2, line.y2);
    }
}

void MainWindow::ShowDumpValues() {
    if (State().Shown().screen != kScreenDump) return;
    for (int i = 1; i <= 5; ++i) ChText[0][i + 7]->SetText(std::to_string(ShowDumpData[i]));
}

void MainWindow::ChangeDumpHeader() {
    // The header cells step only while they are the Dump screen's header.
    if (State().Shown().screen != kScreenDump) return;
    const int o = std::abs(MouseGo) - 100;
    const bool up = MouseGo > 0;
    if (o != 0 && (o < 2 || o > 7)) return;
    Label* cell = ChText[0][o];
    if (o == 0) {
        model_->ShowTube(std::clamp(State().Shown().tube + (up ? 1 : -1), 1, 16));
        cell->SetText("T" + std::to_string(State().Shown().tube));
    } else if (o == 2) {
        const int code = State().Request().DataReturn();
        model_->SetDataReturn(std::clamp(up ? code + 1 : code - 1, 1, 127));
        cell->SetText("D" + std::to_string(State().Request().DataReturn()));
    } else {
        int& offset = DumpOffsets[o - 2];
        offset = std::clamp(up ? offset + 50 : offset - 50, -2000, 2000);
        cell->SetText(std::to_string(offset));
    }
}

}  // namespace vig
