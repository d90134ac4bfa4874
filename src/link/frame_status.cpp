// Status items and sequence numbers carried by every frame, and the frame log of the Frame screen.
#include <string>

#include "core/main_window.h"
#include "link/frame_layout.h"

namespace vig {

void MainWindow::FrameStatus() {
    const int m = MyFrame[frame::kMonitor];
    int w = MyFrame[frame::kTube] / 2;
    const int kind = MyFrame[frame::kKind];
    const int number = MyFrame[frame::kSequence];

    // One status item into a column of one monitor's table.
    auto item = [this](int monitor, int column, int address, int value) {
        const int row = (address & 15) + 1;
        const int type = (address >> 4) & 7;
        int& cell = Status[monitor][row][column];
        cell = FoldStatusItem(cell, type, value);
        StatusType[monitor][row][column] = type;
        Status[monitor][cells::kLastItemRow][column] = row;
        ShowStatusItem(monitor, row, column);
    };

    // A valid frame never holds 255 after its start, so the address is 0..254; anything else
    // has no table to go to.
    if (m >= 0 && m <= 254) {
        item(m, m == 0 ? 2 : 3, MyFrame[frame::kItemAddress], MyFrame[frame::kItemValue]);
        if (m != 0 && kind == 128 && w >= 0 && w <= 7) {
            if (w % 2 == 0) {
                item(m, 4 + w, MyFrame[frame::kSecondItemAddress],
                     MyFrame[frame::kSecondItemValue]);
                ++w;
            }
            item(m, 4 + w, MyFrame[frame::kThirdItemAddress], MyFrame[frame::kThirdItemValue]);
        }
    }

    // Sequence numbers run 0..254 and wrap; any other step is a gap.
    const int step = number - FrameIndexP;
    if (step != 1 && step != -254) CountStatus(0, cells::kSequenceBroken);
    FrameIndexP = number;
}

void MainWindow::RcvFrameData() {
    if (FrameLogIndex >= 1) {
        const int n = FrameLogIndex;
        if (n > 320) {
            // Past the last cell of the log: nothing more can be stored.
            FrameLogIndex = 0;
            return;
        }
        const int c = (n - 1) / 16 + 1;
        const int r = n - 16 * (c - 1);
        for (int k = 1; k <= frame::kBytes; ++k) FrameLogData[r][c][k] = MyFrame[k - 1];
        ShowFrameLogCell(r, c);
        FrameLogIndex = (r < 16 || c < 20) ? FrameLogIndex + 1 : 0;
        return;
    }
    if (FrameLogIndex < 0) {
        // A request to show the frame stored in grid cell (row, column), coded as the negated
        // cell number; the serving frame itself is neither stored nor decoded.
        const long long a = -static_cast<long long>(FrameLogIndex);
        const long long r = a / 21;
        const long long c = a % 21;
        if (r <= 16) ShowStoredFrame(static_cast<int>(r), static_cast<int>(c));
        FrameLogIndex = 0;
    }
}

}  // namespace vig
