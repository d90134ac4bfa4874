// Dwell and rest seconds, added once per second.
#include <algorithm>

#include "core/acquisition.h"

namespace vig {

void Acquisition::RcvDwell(int seconds) {
    // The cycle never passes a negative count; a clock set back simply waits.
    const int dt = std::max(0, seconds);
    const int lo = std::max(1, MonitorMin);
    const int hi = std::min(254, MonitorMax);
    for (int m = lo; m <= hi; ++m) {
        for (int t = 1; t <= 16; ++t) {
            Position[m][t] = std::clamp(Position[m][t], 1, 17);
            const int w = PositionM[m][t] = std::clamp(PositionM[m][t], 1, 17);
            // The whole elapsed time goes to where the tube stands now.
            Dwell[m][t][w] = CapAdd(Dwell[m][t][w], dt);
            Dwell[m][t][0] = CapAdd(Dwell[m][t][0], dt);
            if (ActiveMove[m][t]) {
                RestCount[m][t] = 0;
                ActiveMove[m][t] = false;
            } else {
                RestCount[m][t] = CapAdd(RestCount[m][t], dt);
            }
        }
    }
    Tell(&AcquisitionListener::DwellCounted);
}

}  // namespace vig
