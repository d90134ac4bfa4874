#include "link/dump_plot.h"

#include <algorithm>

namespace vig {

int NextDumpColumn(int x, int width) {
    return x + 1 > width - 1 ? 1 : x + 1;
}

DumpColumn PlotDumpColumn(const DumpSamples& s, int x, int height,
                          const std::array<int, 6>& offsets, std::array<int, 6>& last_y,
                          std::array<bool, 6>& flag_was_on) {
    DumpColumn c;
    auto add = [&c](int channel, int x1, int y1, int x2, int y2) {
        c.segments[c.count++] = DumpSegment{channel, x1, y1, x2, y2};
    };
    // The position climbs the top of the plot two pixels a beam, coloured as the channels are.
    const int p = s.position;
    add(p % 5 + 1, x + 1, 2 * p, x, 2 * p + 2);
    for (int k = 1; k <= 5; ++k) {
        const int offset = std::clamp(offsets[k], -2000, 2000);
        const int y = (height - 1) - (s.value[k] - offset);
        add(k, x + 1, y, x, last_y[k]);
        last_y[k] = y;
        // Each channel has a band of ten pixels below the position: beam flag above, sample flag
        // below.
        const int band = 10 * (k - 1);
        if (s.mark[k]) add(k, x + 1, 40 + band, x, 44 + band);
        if (s.flag[k]) {
            add(k, x + 1, 45 + band, x, 49 + band);
            // The spike marks only the frame on which the flag comes on.
            if (!flag_was_on[k]) add(k, x, y, x + 1, y - 100);
        }
        flag_was_on[k] = s.flag[k];
    }
    return c;
}

}  // namespace vig
