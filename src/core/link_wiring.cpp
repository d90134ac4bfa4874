// The model's side of the link: the bytes received go to the scanner (FrameScanner), each valid
// frame's status items and sequence number to the status table (ItemsOf, StatusTable), the frame
// to its decoder (counts to the accumulators; levels and dump samples decoded for the listeners)
// or to the frame log (FrameLog), and the request of the tick (UnitRequest) to the port. The
// parts do the work; this file wires them and tells the listeners.
#include <algorithm>
#include <cstdint>
#include <string>

#include "core/acquisition.h"
#include "link/dump_plot.h"
#include "link/frame_items.h"
#include "link/frame_layout.h"
#include "link/levels.h"
#include "link/tube_block.h"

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
        passes_.FrameCame(monitor, clocks_.ElapsedMs());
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
    if (unit_frame) watch_.PassEnded();
    const PassTracker::Monitors missed = passes_.Close(settings_.MonitorMin, settings_.MonitorMax);
    // Only monitors of the range can have missed the pass.
    const int last = std::min(settings_.MonitorMax, 254);
    for (int m = std::max(settings_.MonitorMin, 1); m <= last; ++m) {
        if (missed.test(static_cast<std::size_t>(m))) status_.Count(m, cells::kPassesMissed);
    }
    // A reading that waited for this pass to end takes it whole; the frames that follow belong
    // to the next interval.
    if (schedule_.Due() && saving_monitor_ == 0) TakeReading(true);
}

void Acquisition::FrameStatus(const FrameBytes& frame) {
    const FrameItems items = ItemsOf(frame);
    for (int i = 0; i < items.count; ++i) {
        const FrameItem& item = items.items[static_cast<std::size_t>(i)];
        const int row = status_.Fold(item.monitor, item.column, item.address, item.value);
        Tell(&AcquisitionListener::StatusItemChanged, item.monitor, row, item.column);
    }
    status_.FoldSequence(frame[frame::kSequence]);
}

// A counts frame: four tubes from the group byte on, each block to the accumulators.
void Acquisition::RcvCountsData(const FrameBytes& frame) {
    const int m = frame[frame::kMonitor];
    const int g = frame[frame::kTube];
    // The group byte names the first of four tubes; a group past 12 would reach tubes beyond 16,
    // which no monitor has, so such a payload is ignored whole (its status items are already in).
    if (m < 1 || m > 254 || g < 0 || g > 12) return;
    // Tubes already seen in this pass mean a new pass has begun: the unit's frame that closed
    // the last one was lost on the link. That pass is closed now, so that a monitor which lost
    // frames in it is not made whole by the frames of the next.
    const auto tubes = static_cast<std::uint16_t>(0xF << g);
    if (!passes_.TubesCame(m, tubes)) {
        ClosePollingPass(false);
        passes_.Answered(m);  // this frame opens the new pass
        passes_.TubesCame(m, tubes);
    }

    for (int block = 0; block < frame::kTubeBlocks; ++block) {
        const int t = g + 1 + block;
        const MonitorValues& v = values_.AddTubeBlock(m, t, DecodeTubeBlock(frame, block));
        // Whoever shows live values gets each tube as it is decoded.
        Tell(&AcquisitionListener::TubeDecoded, m, t, v.counts[t], v.position[t], v.moves[t],
             v.move_position[t]);
    }
}

// The Levels screen's frames: one tube's beam levels, for the listeners.
void Acquisition::RcvLevelsData(const FrameBytes& frame) {
    const int tube = frame[frame::kTube];
    if (tube < 0 || tube >= 16) return;
    Tell(&AcquisitionListener::LevelsDecoded, frame[frame::kMonitor], tube + 1,
         DecodeLevels(frame));
}

// The Dump screen's frames: one tube's samples, which the screen plots as a sweep.
void Acquisition::RcvDumpData(const FrameBytes& frame) {
    if (shown_.screen != kScreenDump) return;
    Tell(&AcquisitionListener::DumpDecoded, DecodeDumpSamples(frame));
}

void Acquisition::RcvFrameData(const FrameBytes& frame) {
    const FrameLog::Outcome out = frame_log_.Take(frame);
    if (out.kind == FrameLog::Outcome::Kind::kStored) {
        Tell(&AcquisitionListener::FrameLogged, out.row, out.column, frame[frame::kMonitor],
             frame[frame::kTube]);
    } else if (out.kind == FrameLog::Outcome::Kind::kAsked) {
        Tell(&AcquisitionListener::StoredFrameAsked, out.row, out.column);
    }
}

void Acquisition::Transmit() {
    const std::string request = request_.Next(
        {shown_.screen, shown_.monitor, shown_.tube, settings_.MonitorMin, settings_.MonitorMax});
    // A request is never queued behind an unsent one; the next tick builds a fresh one.
    if (host_.serial.BytesLeftToSend() > 0) {
        status_.Count(0, cells::kRequestDropped);
    } else {
        host_.serial.Write(request);
    }
}

}  // namespace vig
