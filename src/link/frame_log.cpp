#include "link/frame_log.h"

#include "link/frame_layout.h"

namespace vig {

FrameLog::Outcome FrameLog::Take(const FrameBytes& frame) {
    Outcome out;
    if (index_ >= 1) {
        out.kind = Outcome::Kind::kNone;
        const int n = index_;
        if (n > 320) {
            // Past the last cell of the log: nothing more can be stored.
            index_ = 0;
            return out;
        }
        const int c = (n - 1) / 16 + 1;
        const int r = n - 16 * (c - 1);
        for (int k = 1; k <= frame::kBytes; ++k) cells_[r][c][k] = frame[k - 1];
        index_ = (r < 16 || c < 20) ? index_ + 1 : 0;
        out.kind = Outcome::Kind::kStored;
        out.row = r;
        out.column = c;
        return out;
    }
    if (index_ < 0) {
        out.kind = Outcome::Kind::kNone;
        // The cell asked for, coded as its negated number; the serving frame itself is neither
        // stored nor decoded.
        const long long a = -static_cast<long long>(index_);
        const long long r = a / 21;
        const long long c = a % 21;
        if (r <= 16) {
            out.kind = Outcome::Kind::kAsked;
            out.row = static_cast<int>(r);
            out.column = static_cast<int>(c);
        }
        index_ = 0;
    }
    return out;
}

}  // namespace vig
