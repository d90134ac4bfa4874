// The cost of a long outage: a disk that takes nothing for 40 simulated hours under 32 monitors
// read every second with every kind of line, on the fake platform (files in memory, the disk
// refusing every write as a full one does). Each monitor's write buffer fills in about 22
// minutes and from then on gives up its oldest reading for every new one, so nearly all of the
// run is spent with full buffers. One benchmark iteration is one reading (the saving pass of the
// 32 monitors); its CPU time is the cost of a reading, and "per_monitor" the cost of one
// monitor's save. The shorter run (1 simulated hour) is there to compare builds where the long
// one would take hours. At the end the disk takes the lines again and every buffer must empty
// ("left" counts the buffers that did not, which must be 0).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>

#include "support/fake_platform.h"

namespace {

using vig::MainWindow;
using vig::fake::Rig;

constexpr int kMonitors = 32;

std::string PathOf(int m) {
    return "/prog/VIGSystem4 Data/Monitor" + std::to_string(m) + ".txt";
}

void DiskFull(Rig& rig, bool full) {
    for (int m = 1; m <= kMonitors; ++m) {
        if (full) {
            rig.files.room[PathOf(m)] = 0;
        } else {
            rig.files.room.erase(PathOf(m));
        }
    }
}

// One reading: its saving pass, a monitor a tick as the cycle makes it, then the rest of the
// second.
void Reading(Rig& rig) {
    MainWindow& w = *rig.w;
    ++w.Model().LatestReading().index;
    w.Model().BeginSavingPass();
    std::int64_t ms = 0;
    for (int calls = 0; w.Model().SavingMonitor() > 0 && calls < 40; ++calls) {
        w.Model().SaveMonitorData();
        rig.clock.Advance(40);
        ms += 40;
    }
    rig.clock.Advance(std::max<std::int64_t>(0, 1000 - ms));
}

void BM_FullDisk(benchmark::State& state) {
    Rig rig;
    rig.files.folders.insert("/prog/VIGSystem4 Data");
    MainWindow& w = *rig.w;
    w.Model().EditSettings().MonitorMin = 1;
    w.Model().EditSettings().MonitorMax = kMonitors;
    w.Model().EditSettings().OutputKinds.fill(true);
    w.Model().LatestReading().date = "5 Mar 10";
    w.Model().LatestReading().time = "07:04:09";
    for (int m = 1; m <= kMonitors; ++m) {
        w.Model().Passes().Of(m).frozen_status = 1;
        for (int t = 1; t <= 16; ++t) {
            w.Model().Values().Frozen(m).position[t] = t;
            w.Model().Values().Frozen(m).move_position[t] = t;
            w.Model().Values().Frozen(m).rest[t] = 1234;
            w.Model().Values().Frozen(m).counts[t].fill(12);
            w.Model().Values().Frozen(m).moves[t].fill(3);
            w.Model().Values().Frozen(m).dwell[t].fill(45);
        }
    }
    w.Model().LatestReading().index =
        100000;  // numbers of six digits throughout: readings of one size
    DiskFull(rig, true);
    for (auto _ : state) Reading(rig);

    // Not timed: only the loop above is.
    DiskFull(rig, false);
    Reading(rig);
    int left = 0;
    for (int b = 0; b < kMonitors; ++b)
        left += w.Model().DataFiles().Buffer(b).pending != 0 ? 1 : 0;
    state.counters["left"] = left;
    state.counters["per_monitor"] = benchmark::Counter(
        kMonitors, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
// The argument is the simulated hours; an iteration a second of them.
BENCHMARK(BM_FullDisk)->Arg(1)->Iterations(3600)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FullDisk)->Arg(40)->Iterations(40 * 3600)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
