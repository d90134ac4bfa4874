#include "link/frame_router.h"

#include <algorithm>

#include "link/frame_items.h"
#include "link/frame_layout.h"
#include "link/status_cells.h"
#include "link/tube_block.h"

namespace vig {

namespace {
// The group byte names the first of four tubes; a group past 12 would reach tubes beyond 16,
// which no monitor has.
bool CountsInBounds(int monitor, int group) {
    return monitor >= 1 && monitor <= 254 && group >= 0 && group <= 12;
}
}  // namespace

const std::vector<FrameBytes>& FrameRouter::Cut(const std::string& received, bool stream_ended) {
    const FrameScanner::Result& scan = scanner_.Scan(received, stream_ended);
    status_.Count(0, cells::kNoFrameStart, scan.no_start);
    status_.Count(0, cells::kNextStartNotAFrameOn, scan.not_a_frame_on);
    status_.Count(0, cells::kChecksumWrong, scan.checksum_wrong);
    return scan.frames;
}

FrameRouter::Routed FrameRouter::Route(const FrameBytes& frame, int first, int last,
                                       std::int64_t now_ms) {
    Routed routed;
    FoldStatus(frame, routed);
    const int monitor = frame[frame::kMonitor];
    const int kind = frame[frame::kKind];
    if (log_.Taking()) {
        routed.goes = Goes::kLog;
        routed.logged = log_.Take(frame);
        return routed;
    }
    if (monitor == 0) {
        ClosePass(first, last, routed);
        routed.goes = Goes::kUnit;
        return routed;
    }
    passes_.FrameCame(monitor, now_ms);
    if (kind >= 1 && kind <= 127) {
        routed.goes = Goes::kDump;
    } else if (kind == 128) {
        routed.goes = CountsFrame(frame, first, last, routed);
    } else if (kind == 131) {
        const int tube = frame[frame::kTube];
        if (tube >= 0 && tube < 16) routed.goes = Goes::kLevels;
    }
    return routed;
}

void FrameRouter::FoldStatus(const FrameBytes& frame, Routed& routed) {
    const FrameItems items = ItemsOf(frame);
    for (int i = 0; i < items.count; ++i) {
        const FrameItem& item = items.items[static_cast<std::size_t>(i)];
        const int row = status_.Fold(item.monitor, item.column, item.address, item.value);
        routed.changed[static_cast<std::size_t>(routed.changed_count++)] = {item.monitor, row,
                                                                            item.column};
    }
    status_.FoldSequence(frame[frame::kSequence]);
}

// Every monitor of the range either answered in the pass or did not. A monitor whose counts
// frames arrived for some tubes only lost the others on the link, and their crossings with
// them: that pass is missed too.
void FrameRouter::ClosePass(int first, int last, Routed& routed) {
    const PassTracker::Monitors missed = passes_.Close(first, last);
    // Only monitors of the range can have missed the pass.
    const int to = std::min(last, 254);
    for (int m = std::max(first, 1); m <= to; ++m) {
        if (missed.test(static_cast<std::size_t>(m))) status_.Count(m, cells::kPassesMissed);
    }
    routed.pass_closed = true;
}

FrameRouter::Goes FrameRouter::CountsFrame(const FrameBytes& frame, int first, int last,
                                           Routed& routed) {
    const int m = frame[frame::kMonitor];
    const int g = frame[frame::kTube];
    // Out of bounds, the payload is ignored whole (its status items are already in).
    if (!CountsInBounds(m, g)) return Goes::kNowhere;
    // Tubes already seen in this pass mean a new pass has begun: the unit's frame that closed
    // the last one was lost on the link. That pass is closed now, so that a monitor which lost
    // frames in it is not made whole by the frames of the next.
    const auto tubes = static_cast<std::uint16_t>(0xF << g);
    if (!passes_.TubesCame(m, tubes)) {
        ClosePass(first, last, routed);
        passes_.Answered(m);  // this frame opens the new pass
        passes_.TubesCame(m, tubes);
    }
    return Goes::kCounts;
}

FrameRouter::TubesAdded FrameRouter::AddCounts(const FrameBytes& frame) {
    const int m = frame[frame::kMonitor];
    const int g = frame[frame::kTube];
    if (!CountsInBounds(m, g)) return {};
    for (int block = 0; block < frame::kTubeBlocks; ++block) {
        values_.AddTubeBlock(m, g + 1 + block, DecodeTubeBlock(frame, block));
    }
    return {m, g + 1, g + frame::kTubeBlocks};
}

}  // namespace vig
