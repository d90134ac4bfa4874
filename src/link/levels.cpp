// Beam levels of one monitor, one frame per tube, handed to the Levels screen.
#include <algorithm>
#include <array>
#include <string>

#include "core/main_window.h"
#include "core/rules.h"
#include "link/frame_layout.h"

namespace vig {

void MainWindow::RcvLevelsData() {
    if (ShowSelect != kScreenLevels || RcvMonitor != MonitorShow) return;
    if (RcvTube < 0 || RcvTube >= 16) return;
    const int t = RcvTube + 1;

    // Even and odd beams come from the two sides of the tube; the header picks which to sum up.
    int min_even = 2048, min_odd = 2048, max_even = 0, max_odd = 0;
    std::array<int, 17> levels{};
    for (int i = 0; i <= 16; ++i) {
        const int level = 16 * MyFrame[frame::LevelHighAt(i)] + MyFrame[frame::LevelLowAt(i)];
        levels[i] = level;
        if (i % 2 == 0) {
            min_even = std::min(min_even, level);
            max_even = std::max(max_even, level);
        } else {
            min_odd = std::min(min_odd, level);
            max_odd = std::max(max_odd, level);
        }
    }

    int low, high;
    if (LevelsPair == LevelsSide::kEven) {
        low = min_even;
        high = max_even;
    } else if (LevelsPair == LevelsSide::kOdd) {
        low = min_odd;
        high = max_odd;
    } else {
        low = std::min(min_even, min_odd);
        high = std::max(max_even, max_odd);
    }
    ShowLevelsRow(t, levels, low, high);
}

}  // namespace vig
