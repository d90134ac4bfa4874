// Where each received frame goes. The bytes from the port are cut into frames (FrameScanner) and
// their bad input counted in the status table; each valid frame's status items and number go to
// the table, the frame itself to the Frame screen's log while it runs, or else to the polling pass
// under way and to its decoder: a counts frame's tube blocks to the accumulators.
//
// The router holds no state of its own: it wires parts that the model owns and hands back what a
// frame did, for the model to tell its listeners and to take the reading that a pass's end makes
// due. A counts frame that opens a new pass closes the last one first, and the reading due then
// must be taken before the new pass's counts are added: so Route says what the frame is and
// AddCounts, called after the model has dealt with the pass's end, adds its tube blocks.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "core/sizes.h"
#include "link/accumulators.h"
#include "link/frame_log.h"
#include "link/frame_scanner.h"
#include "link/pass_tracker.h"
#include "link/status_table.h"

namespace vig {

class FrameRouter {
  public:
    // What a frame is, once its status items are in.
    enum class Goes {
        kNowhere,  // a monitor's frame of no kind decoded here, or a counts frame out of bounds
        kLog,      // taken by the Frame screen's log (see Routed::logged)
        kCounts,   // a counts frame: AddCounts adds its tube blocks
        kLevels,   // a levels frame of tube 1..16
        kDump,     // a dump frame (sample codes 1..127)
        kUnit,     // the unit's own frame: it ended the polling pass
    };
    // A status cell that one of the frame's items changed.
    struct Changed {
        int monitor = 0, row = 0, column = 0;
    };
    struct Routed {
        std::array<Changed, 3> changed{};
        int changed_count = 0;
        Goes goes = Goes::kNowhere;
        FrameLog::Outcome logged;  // what the log did with it (kNotTaken unless Goes::kLog)
        // The polling pass under way ended with this frame: the unit's frame, or a counts frame
        // of tubes already seen in it (the unit's frame that closed it was lost). The monitors
        // of the range that missed it are counted in the table.
        bool pass_closed = false;
    };
    // The tubes of a counts frame, as the accumulators hold them after its blocks were added.
    struct TubesAdded {
        int monitor = 0;
        int first = 0, last = -1;  // tubes first..last; none when last < first
    };

    FrameRouter(FrameScanner& scanner, StatusTable& status, FrameLog& log, PassTracker& passes,
                Accumulators& values)
        : scanner_(scanner), status_(status), log_(log), passes_(passes), values_(values) {}

    // The bytes received (after what an earlier call kept) cut into frames; the bad input met
    // is counted in the table. stream_ended: no more bytes will follow these. The frames stand
    // until the next call.
    const std::vector<FrameBytes>& Cut(const std::string& received, bool stream_ended);
    // One valid frame: its status items into the table, then to the log, the pass and what it
    // goes to. `first`..`last` is the range of monitors polled; `now_ms` the elapsed clock.
    Routed Route(const FrameBytes& frame, int first, int last, std::int64_t now_ms);
    // A counts frame (Goes::kCounts): its four tube blocks to the accumulators.
    TubesAdded AddCounts(const FrameBytes& frame);

  private:
    void FoldStatus(const FrameBytes& frame, Routed& routed);
    void ClosePass(int first, int last, Routed& routed);
    Goes CountsFrame(const FrameBytes& frame, int first, int last, Routed& routed);

    FrameScanner& scanner_;
    StatusTable& status_;
    FrameLog& log_;
    PassTracker& passes_;
    Accumulators& values_;
};

}  // namespace vig
