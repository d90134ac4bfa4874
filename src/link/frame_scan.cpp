// Handing each valid frame the scanner (frame_scanner.h) cut from the bytes received on to its
// decoder, and counting the bad input it met.
#include "core/acquisition.h"
#include "link/frame_layout.h"

namespace vig {

bool Acquisition::ScanInput(const std::string& received, bool stream_ended) {
    const FrameScanner::Result& scan = scanner_.Scan(received, stream_ended);
    status_.Count(0, cells::kNoFrameStart, scan.no_start);
    status_.Count(0, cells::kNextStartNotAFrameOn, scan.not_a_frame_on);
    status_.Count(0, cells::kChecksumWrong, scan.checksum_wrong);
    for (const FrameBytes& frame : scan.frames) DispatchFrame(frame);
    return !scan.frames.empty();
}

void Acquisition::DispatchFrame(const FrameBytes& frame) {
    FrameStatus(frame);
    const int monitor = frame[frame::kMonitor];
    const int kind = frame[frame::kKind];
    if (frame_log_.Taking()) {
        RcvFrameData(frame);
        return;
    }
    if (monitor != 0) {
        ActiveMonitor[monitor] = true;
        LastFrameMs[monitor] = ElapsedMs;
        if (kind >= 1 && kind <= 127) {
            RcvDumpData(frame);
        } else if (kind == 128) {
            RcvCountsData(frame);
        } else if (kind == 131) {
            RcvLevelsData(frame);
        }
        return;
    }
    ClosePollingPass(true);
}

// The unit's own frame ends one polling pass: every monitor of the range either answered in it
// or did not. A monitor whose counts frames arrived for some tubes only lost the others on the
// link, and their crossings with them: that pass is missed too.
void Acquisition::ClosePollingPass(bool unit_frame) {
    if (unit_frame) NoStatusFrame = 0;
    for (int m = MonitorMin; m <= MonitorMax; ++m) {
        const bool partial = CountsTubesSeen[m] != 0 && CountsTubesSeen[m] != 0xFFFF;
        CountsTubesSeen[m] = 0;
        if (ActiveMonitor[m] && !partial) {
            MonitorStatus[m] = 1;
        } else {
            MonitorStatus[m] = 51;
            status_.Count(m, cells::kPassesMissed);
        }
        if (MonitorStatusBin[m] != 50) {
            MonitorStatusBin[m] = std::max(MonitorStatusBin[m], MonitorStatus[m]);
        }
        ActiveMonitor[m] = false;
    }
    // A reading that waited for this pass to end takes it whole; the frames that follow belong
    // to the next interval.
    if (ReadingDue && SaveMonitorIndex == 0) TakeReading(true);
}

}  // namespace vig
