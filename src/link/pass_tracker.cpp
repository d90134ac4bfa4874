// The polling passes: who answered each, and the statuses that follow.
#include "link/pass_tracker.h"

#include <algorithm>

#include "recording/line_layout.h"

namespace vig {

void PassTracker::FrameCame(int m, std::int64_t now_ms) {
    MonitorPass& p = Of(m);
    p.answered = true;
    p.last_frame_ms = now_ms;
}

// The overlap test comes before the merge, so a refused call leaves the mask as it was: with
// 0x00FF seen, 0x0180 is refused whole because of bit 7. Close zeroes the mask, and the same call
// then succeeds.
bool PassTracker::TubesCame(int m, std::uint16_t tubes) {
    MonitorPass& p = Of(m);
    if ((p.tubes_seen & tubes) != 0) return false;
    p.tubes_seen |= tubes;
    return true;
}

PassTracker::Monitors PassTracker::Close(int first, int last) {
    Monitors missed;
    for (int m = First(first); m <= Last(last); ++m) {
        MonitorPass& p = Of(m);
        // An empty mask is not partial: a monitor that answered without any counts frame still
        // completes the pass, while 0x00FF counts as missed.
        const bool partial = p.tubes_seen != 0 && p.tubes_seen != 0xFFFF;
        p.tubes_seen = 0;
        if (p.answered && !partial) {
            p.status = line::kStatusComplete;
        } else {
            p.status = line::kStatusMissedPass;
            missed.set(static_cast<std::size_t>(m));
        }
        // A unit that stopped polling in this interval is what the interval is remembered for.
        if (p.reading_status != line::kStatusUnitStopped) {
            // The larger code is the worse one, so a 51 outlasts later 1s. Since 51 also exceeds
            // 50, the maximum alone would overwrite a stopped unit's 50.
            p.reading_status = std::max(p.reading_status, p.status);
        }
        p.answered = false;
    }
    return missed;
}

// Unlike Close, this overwrites even an interval status of 51.
void PassTracker::GiveUp(int first, int last) {
    for (int m = First(first); m <= Last(last); ++m) {
        MonitorPass& p = Of(m);
        p.status = line::kStatusUnitStopped;
        p.reading_status = line::kStatusUnitStopped;
        p.answered = false;
        p.tubes_seen = 0;
    }
}

bool PassTracker::Open(int first, int last) const {
    for (int m = First(first); m <= Last(last); ++m) {
        if (Of(m).answered) return true;
    }
    return false;
}

// Must run before Close or GiveUp, which reset the answered flag it reads. An interval still at 0
// stays 0.
void PassTracker::MissedAtStop(int first, int last) {
    for (int m = First(first); m <= Last(last); ++m) {
        MonitorPass& p = Of(m);
        if (p.answered && p.reading_status == line::kStatusComplete) {
            p.reading_status = line::kStatusMissedPass;
        }
    }
}

void PassTracker::PartAtStop(int first, int last) {
    for (int m = First(first); m <= Last(last); ++m) {
        MonitorPass& p = Of(m);
        if (p.reading_status == line::kStatusComplete) p.reading_status = line::kStatusPartAtStop;
    }
}

// The live status stays; only the interval restarts.
void PassTracker::Freeze(int m) {
    MonitorPass& p = Of(m);
    p.frozen_status = p.reading_status;
    p.reading_status = line::kStatusNoPass;
}

// The frozen status and last frame time survive.
void PassTracker::Clear(int m) {
    MonitorPass& p = Of(m);
    p.answered = false;
    p.tubes_seen = 0;
    p.status = 0;
    p.reading_status = 0;
}

void PassTracker::Start() {
    for (MonitorPass& p : monitors_) {
        p.answered = false;
        p.tubes_seen = 0;
    }
}

}  // namespace vig
