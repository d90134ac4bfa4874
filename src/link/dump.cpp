// Dump samples of one tube: decoded from the frame and handed to the listeners (the Dump screen
// plots them as a sweep from left to right).
#include "core/acquisition.h"
#include "link/dump_plot.h"

namespace vig {

void Acquisition::RcvDumpData(const FrameBytes& frame) {
    if (ShowSelect != kScreenDump) return;
    const DumpSamples s = DecodeDumpSamples(frame);
    Tell(&AcquisitionListener::DumpDecoded, s);
}

}  // namespace vig
