// Cutting the received byte stream into answer frames and handing each valid frame on.
//
// Byte 255 appears in a well-formed frame only as its first byte (checksums are taken modulo
// 255), so a frame is accepted only when the next frame start lies exactly 64 bytes further on.
// When the port has failed no next start will come: a frame that fills the end of the stream
// exactly is then taken too, so that the last frames before a pulled plug (the unit's frame that
// closes the polling pass among them) still reach the decoders.
#include <algorithm>
#include <cstring>

#include "core/acquisition.h"
#include "link/frame_layout.h"

namespace vig {

namespace {

// 1-based position of the first 255 at or after 1-based position `from`; 0 when there is none.
long long FindStart(const std::string& s, long long from) {
    if (from < 1 || from > static_cast<long long>(s.size())) return 0;
    // A byte search within the string's own length: no terminator is read or wanted.
    // NOLINTNEXTLINE(bugprone-not-null-terminated-result)
    const void* hit = std::memchr(s.data() + (from - 1), 0xFF, s.size() - (from - 1));
    if (hit == nullptr) return 0;
    return static_cast<const char*>(hit) - s.data() + 1;
}

}  // namespace

bool Acquisition::ScanInput(const std::string& received, bool stream_ended) {
    const int n = static_cast<int>(std::min<std::size_t>(received.size(), 999999));
    RcvCharCountMax = std::max(RcvCharCountMax, n);
    RcvCharCountMin = std::min(RcvCharCountMin, n);
    InputStr += received;

    bool frame_received = false;
    constexpr long long len = frame::kBytes;
    const long long u = static_cast<long long>(InputStr.size());
    long long v = 1;
    // A frame is judged once the next one's start is in, or at the end of a finished stream.
    while (u - v >= 100 || (stream_ended && u - v >= len - 1)) {
        const long long a = FindStart(InputStr, v);
        if (a != v) {
            CountStatus(0, cells::kNoFrameStart);
            v = a > 0 ? a : v + u;
            continue;
        }
        const long long b = FindStart(InputStr, v + 1);
        const bool ends_the_stream = stream_ended && b == 0 && u - v == len - 1;
        if (b - v != len && !ends_the_stream) {
            CountStatus(0, cells::kNextStartNotAFrameOn);
            v = b > 0 ? b : v + u;
            continue;
        }
        int sum = 0;
        for (int i = 0; i < len; ++i) {
            MyFrame[i] = static_cast<unsigned char>(InputStr[v - 1 + i]);
            if (i < frame::kChecksum) sum += MyFrame[i];
        }
        if (MyFrame[frame::kChecksum] == frame::ChecksumOf(sum)) {
            frame_received = true;
            DispatchFrame(MyFrame);
        } else {
            CountStatus(0, cells::kChecksumWrong);
        }
        v += len;
    }
    // A torn frame at the end of a finished stream can never be completed.
    if (u < v || stream_ended) {
        InputStr.clear();
    } else {
        InputStr.erase(0, static_cast<std::size_t>(v - 1));
    }
    return frame_received;
}

void Acquisition::DispatchFrame(const FrameBytes& frame) {
    FrameStatus(frame);
    RcvMonitor = frame[frame::kMonitor];
    RcvTube = frame[frame::kTube];
    const int kind = frame[frame::kKind];
    if (FrameLogIndex != 0) {
        RcvFrameData(frame);
        return;
    }
    if (RcvMonitor != 0) {
        ActiveMonitor[RcvMonitor] = true;
        LastFrameMs[RcvMonitor] = ElapsedMs;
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
            CountStatus(m, cells::kPassesMissed);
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
