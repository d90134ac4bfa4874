// The Frame screen's log: while it runs, frames are stored whole in a grid of 16 rows and 20
// columns (320 frames) instead of being decoded, and a click on a cell asks for the frame stored
// there.
#pragma once

#include "core/sizes.h"

namespace vig {

class FrameLog {
  public:
    // What became of a frame handed to the log.
    struct Outcome {
        enum class Kind {
            kNotTaken,  // the log is off: decode the frame
            kNone,      // taken, nothing stored: the log was full, or the cell asked for is outside
            kStored,    // stored in (row, column)
            kAsked,     // the frame stored in (row, column) is asked for; this one is not stored
        };
        Kind kind = Kind::kNotTaken;
        int row = 0, column = 0;
    };

    // The log's position: 1..320, the cell the next frame goes to (column by column, 16 rows
    // each); 0, off; -(row * 21 + column), the stored frame of that cell is asked for, served by
    // the next frame, which is not stored.
    int Index() const { return index_; }
    void SetIndex(int index) { index_ = index; }
    bool Taking() const { return index_ != 0; }

    // A frame while the log runs (Taking()): stored, or the ask it serves.
    Outcome Take(const FrameBytes& frame);

    // Byte k (1..64) of the frame stored in (row, column), rows 1..16, columns 1..20.
    int At(int row, int column, int k) const { return cells_[row][column][k]; }
    const Array3<int, 17, 21, 65>& Cells() const { return cells_; }

  private:
    int index_ = 0;
    Array3<int, 17, 21, 65> cells_{};
};

}  // namespace vig
