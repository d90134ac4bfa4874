// Dump samples of one tube: decoded from the frame and handed to the Dump screen, which plots
// them as a sweep from left to right.
#include "core/main_window.h"
#include "link/dump_plot.h"

namespace vig {

void MainWindow::RcvDumpData() {
    // Holding Shift freezes the plot and the samples on show.
    if (ShowSelect != kScreenDump || DumpFrozen()) return;
    const DumpSamples s = DecodeDumpSamples(MyFrame);
    for (int k = 1; k <= 5; ++k) ShowDumpData[k] = s.value[k];
    DrawDumpColumn(s);
}

}  // namespace vig
