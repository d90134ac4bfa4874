// A whole simulated day of 8 monitors read every 60 s with every kind of line, the program core
// on the simulated unit: how many times faster than real time it runs, and whether the data files
// hold exactly what the unit sent (counter "mismatches", which must be 0; the program exits with
// 1 otherwise).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>

#include "e2e_inprocess/data_file_check.h"

namespace {

std::uint64_t g_mismatches = 0;

void BM_DayOfReadings(benchmark::State& state) {
    for (auto _ : state) {
        vig::sim::Options o;
        o.SetAnswering(1, 8);
        o.seed = 23;
        o.start_time_of_day = 7 * 3600 + 4 * 60 + 9;  // the rig's clock
        vig::simtest::SimRig rig(o);
        rig.output_boxes = "111111";
        rig.Open(1, 8, 60);
        const auto begun = std::chrono::steady_clock::now();
        const vig::datafile::RunResult run = vig::datafile::RunAndCheck(rig, 24 * 3600);
        const double wall =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - begun).count();
        const double simulated = static_cast<double>(run.ticks) * 0.040;
        g_mismatches += run.mismatches;
        state.counters["simulated_s"] = simulated;
        state.counters["speedup"] = simulated / wall;
        state.counters["readings"] = static_cast<double>(run.intervals);
        state.counters["crossings"] = static_cast<double>(run.counts_sent);
        state.counters["mismatches"] = static_cast<double>(run.mismatches);
        std::printf(
            "simulated %.0f s in %.1f s: %.0f times real time; %lld readings, %llu "
            "crossings, %llu mismatches\n%s",
            simulated, wall, simulated / wall, static_cast<long long>(run.intervals),
            static_cast<unsigned long long>(run.counts_sent),
            static_cast<unsigned long long>(run.mismatches), run.report.c_str());
    }
}
BENCHMARK(BM_DayOfReadings)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 2;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return g_mismatches == 0 ? 0 : 1;
}
