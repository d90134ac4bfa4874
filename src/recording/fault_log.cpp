// The fault log: one time-stamped entry per call, appended to "VIGSystem4 Log.txt" beside the
// program, at most 1000 entries and a closing line per run. Logging must never disturb its caller,
// so nothing here escapes.
#include <algorithm>

#include "core/main_window.h"

namespace vig {

void MainWindow::WriteFaultLog(const std::string& text) {
    const std::string& entry = FaultLogCount < 1000 ? text : std::string("*** End of Log ***");
    if (FaultLogCount > 1000) return;
    try {
        // Counted before the file is touched: an entry that cannot be written still counts.
        ++FaultLogCount;
        std::string stamp = Seconds2String(GetTime());
        std::replace(stamp.begin(), stamp.end(), ',', ' ');
        const auto path = Platform.files.Resolve("VIGSystem4 Log.txt");
        if (!path) return;
        auto stream = Platform.files.Append(*path);
        if (!stream) return;
        stream->Write(stamp + entry + CRLF);
        stream->Close();
    } catch (...) {
        FaultLogCount = 1001;
    }
}

}  // namespace vig
