// Resetting the status table, after writing it to the fault log when asked to save it.
#include <algorithm>
#include <string>

#include "core/acquisition.h"
#include "core/rules.h"
#include "recording/line_layout.h"

namespace vig {

void Acquisition::StatusReset() {
    // A minimum starts again from the top of the range; every other kind from 0.
    auto reset = [this](int monitor, int r, int c) {
        const int type = StatusType[monitor][r][c];
        Status[monitor][r][c] = type == kTypeMinimum ? kCap : 0;
        Tell(&AcquisitionListener::StatusCellReset, monitor, r, c);
    };

    const int code = StatusResetCode;
    if (code < 1) {
        // Save and reset: every monitor of the range gets one log entry of its table. Columns 1
        // and 2 (the link and the unit) are printed in every entry and keep their values; they
        // have their own reset requests.
        const int lo = std::max(1, MonitorMin);
        const int hi = std::min(254, MonitorMax);
        for (int m = lo; m <= hi; ++m) {
            std::string text = MonitorName(m) + " Status:" + std::string(line::kEnd);
            for (int r = 1; r <= 16; ++r) {
                for (int c = 1; c <= 20; ++c) {
                    const int owner = c <= 2 ? 0 : m;
                    text += CellText(Status[owner][r][c], StatusType[owner][r][c]);
                    text += line::kSeparator;
                    if (c >= 3) Status[m][r][c] = StatusType[m][r][c] == kTypeMinimum ? kCap : 0;
                }
                text += line::kEnd;
            }
            WriteFaultLog(text);
        }
    } else {
        const int w = code;
        const int r = (w >= 1 && w <= 3) ? 1 : w / 21;
        const int c = w % 21;
        const int shown = MonitorShow;
        // Cell numbers run to 356 (row 16, column 20); larger ones name no cell.
        if (r >= 1 && r <= 16 && c >= 1 && shown >= 0 && shown <= 254) {
            auto owner = [shown](int column) { return column <= 2 ? 0 : shown; };
            if (w == 1 || w == 2) {
                for (int row = 1; row <= 16; ++row) reset(0, row, c);
            } else if (w == 3) {
                for (int column = 3; column <= 20; ++column) {
                    for (int row = 1; row <= 16; ++row) reset(shown, row, column);
                }
            } else {
                reset(owner(c), r, c);
            }
        }
    }
    StatusResetCode = 0;
}

}  // namespace vig
