// Beam levels of one monitor, one frame per tube, handed to the listeners (the Levels screen).
#include <array>

#include "core/acquisition.h"
#include "link/frame_layout.h"

namespace vig {

void Acquisition::RcvLevelsData(const FrameBytes& frame) {
    const int tube = frame[frame::kTube];
    if (tube < 0 || tube >= 16) return;
    std::array<int, 17> levels{};
    for (int i = 0; i <= 16; ++i) {
        levels[i] = 16 * frame[frame::LevelHighAt(i)] + frame[frame::LevelLowAt(i)];
    }
    Tell(&AcquisitionListener::LevelsDecoded, frame[frame::kMonitor], tube + 1, levels);
}

}  // namespace vig
