// The model's side of the link: the bytes received go through the router (link/frame_router.h),
// which cuts them into frames and hands each to the status table, the frame log, the polling pass
// and the accumulators; the model tells the listeners what each frame did, takes the reading that
// a pass's end makes due, and sends the tick's request (UnitRequest) to the port.
#include <string>
#include <vector>

#include "core/acquisition.h"
#include "link/dump_plot.h"
#include "link/frame_layout.h"
#include "link/levels.h"

namespace vig {

bool Acquisition::ScanInput(const std::string& received, bool stream_ended) {
    const std::vector<FrameBytes>& frames = router_.Cut(received, stream_ended);
    for (const FrameBytes& frame : frames) DispatchFrame(frame);
    return !frames.empty();
}

void Acquisition::DispatchFrame(const FrameBytes& frame) {
    const FrameRouter::Routed routed =
        router_.Route(frame, settings_.MonitorMin, settings_.MonitorMax, clocks_.ElapsedMs());
    for (int i = 0; i < routed.changed_count; ++i) {
        const FrameRouter::Changed& c = routed.changed[static_cast<std::size_t>(i)];
        Tell(&AcquisitionListener::StatusItemChanged, c.monitor, c.row, c.column);
    }
    if (routed.pass_closed) PassClosed(routed.goes == FrameRouter::Goes::kUnit);
    switch (routed.goes) {
        case FrameRouter::Goes::kLog:
            TellLogged(routed.logged, frame);
            break;
        case FrameRouter::Goes::kCounts:
            TellTubes(router_.AddCounts(frame));
            break;
        case FrameRouter::Goes::kLevels:
            Tell(&AcquisitionListener::LevelsDecoded, frame[frame::kMonitor],
                 frame[frame::kTube] + 1, DecodeLevels(frame));
            break;
        case FrameRouter::Goes::kDump:
            // Dump samples are asked for by the Dump screen alone, which plots them as a sweep.
            if (shown_.screen == kScreenDump) {
                Tell(&AcquisitionListener::DumpDecoded, DecodeDumpSamples(frame));
            }
            break;
        case FrameRouter::Goes::kUnit:
        case FrameRouter::Goes::kNowhere:
            break;
    }
}

// A reading that waited for the polling pass to end takes it whole; the frames that follow
// belong to the next interval.
void Acquisition::PassClosed(bool unit_frame) {
    if (unit_frame) watch_.PassEnded();
    if (schedule_.Due() && saving_monitor_ == 0) TakeReading(true);
}

// Whoever shows live values gets each tube of a counts frame as the accumulators now hold it.
void Acquisition::TellTubes(const FrameRouter::TubesAdded& added) {
    const MonitorValues& v = values_.Live(added.monitor);
    for (int t = added.first; t <= added.last; ++t) {
        Tell(&AcquisitionListener::TubeDecoded, added.monitor, t, v.counts[t], v.position[t],
             v.moves[t], v.move_position[t]);
    }
}

void Acquisition::TellLogged(const FrameLog::Outcome& out, const FrameBytes& frame) {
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
