// Cutting the bytes received from the unit into answer frames. The scanner keeps what it cannot
// judge yet (a frame torn between two reads) and the sizes of the reads; everything else goes out
// in the result of each scan: the valid frames, in order, and how much bad input it met.
#pragma once

#include <string>
#include <vector>

#include "core/sizes.h"

namespace vig {

class FrameScanner {
  public:
    struct Result {
        std::vector<FrameBytes> frames;  // the valid frames, in the order they came
        int no_start = 0;                // times no start byte stood where a frame was to start
        int not_a_frame_on = 0;          // times the next start byte was not a frame's length on
        int checksum_wrong = 0;          // frames whose checksum did not hold
    };
    // The fewest and most bytes a read gave since the sizes were last taken (999 and 0 when no
    // read came).
    struct ReadSizes {
        int fewest = 999;
        int most = 0;
    };

    // Scans the bytes received (after what an earlier scan kept); stream_ended: no more bytes
    // will follow these (the port failed), so a frame that fills the end exactly is judged
    // without the next one's start, and a torn one is dropped. The result stands until the next
    // scan.
    const Result& Scan(const std::string& received, bool stream_ended);

    // The bytes kept for the next scan: the start of a frame not yet judged.
    const std::string& Kept() const { return InputStr; }
    void DropKept() { InputStr.clear(); }
    ReadSizes Sizes() const { return {RcvCharCountMin, RcvCharCountMax}; }
    ReadSizes TakeSizes() {
        const ReadSizes sizes = Sizes();
        RcvCharCountMin = 999;
        RcvCharCountMax = 0;
        return sizes;
    }

  private:
    std::string InputStr;
    int RcvCharCountMin = 999;
    int RcvCharCountMax = 0;
    Result result_;
};

}  // namespace vig
