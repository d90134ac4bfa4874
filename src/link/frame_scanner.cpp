// Byte 255 appears in a well-formed frame only as its first byte (checksums are taken modulo
// 255), so a frame is accepted only when the next frame start lies exactly 64 bytes further on.
// When the port has failed no next start will come: a frame that fills the end of the stream
// exactly is then taken too, so that the last frames before a pulled plug (the unit's frame that
// closes the polling pass among them) still reach the decoders.
#include "link/frame_scanner.h"

#include <algorithm>
#include <cstring>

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

const FrameScanner::Result& FrameScanner::Scan(const std::string& received, bool stream_ended) {
    Result& out = result_;
    out.frames.clear();  // keeps its capacity: no allocation at a usual tick
    out.no_start = out.not_a_frame_on = out.checksum_wrong = 0;

    const int n = static_cast<int>(std::min<std::size_t>(received.size(), 999999));
    RcvCharCountMax = std::max(RcvCharCountMax, n);
    RcvCharCountMin = std::min(RcvCharCountMin, n);
    InputStr += received;

    constexpr long long len = frame::kBytes;
    const long long u = static_cast<long long>(InputStr.size());
    long long v = 1;
    // A frame is judged once the next one's start is in, or at the end of a finished stream.
    while (u - v >= 100 || (stream_ended && u - v >= len - 1)) {
        const long long a = FindStart(InputStr, v);
        if (a != v) {
            ++out.no_start;
            v = a > 0 ? a : v + u;
            continue;
        }
        const long long b = FindStart(InputStr, v + 1);
        const bool ends_the_stream = stream_ended && b == 0 && u - v == len - 1;
        if (b - v != len && !ends_the_stream) {
            ++out.not_a_frame_on;
            v = b > 0 ? b : v + u;
            continue;
        }
        FrameBytes frame{};
        int sum = 0;
        for (int i = 0; i < len; ++i) {
            frame[i] = static_cast<unsigned char>(InputStr[v - 1 + i]);
            if (i < frame::kChecksum) sum += frame[i];
        }
        if (frame[frame::kChecksum] == frame::ChecksumOf(sum)) {
            out.frames.push_back(frame);
        } else {
            ++out.checksum_wrong;
        }
        v += len;
    }
    // A torn frame at the end of a finished stream can never be completed.
    if (u < v || stream_ended) {
        InputStr.clear();
    } else {
        InputStr.erase(0, static_cast<std::size_t>(v - 1));
    }
    return out;
}

}  // namespace vig
