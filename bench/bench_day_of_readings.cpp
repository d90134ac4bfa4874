// A whole simulated day of 8 monitors read every 60 s with every kind of line, the program core
// on the simulated unit: how many times faster than real time it runs, and whether the data files
// hold exactly what the unit sent (counter "mismatches", which must be 0; the program exits with
// 1 otherwise). Then a simulated week of the same through the clock changes a lab meets: summer
// time ending, a time server putting the clock back 90 s mid-interval, a flat-battery style jump
// forward of a day, and summer time beginning; every crossing must be in the files once and every
// reading's dwell must add up to the seconds that really passed.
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

void BM_WeekThroughClockChanges(benchmark::State& state) {
    using vig::fake::At;
    for (auto _ : state) {
        vig::sim::Options o;
        o.SetAnswering(1, 8);
        o.seed = 29;
        o.start_time_of_day = 12 * 3600;
        vig::simtest::SimRig rig(o);
        rig.clock.seconds = At(2026, 10, 23, 12, 0, 0);
        rig.clock.dst = 3600;
        rig.output_boxes = "111111";
        rig.Open(1, 8, 60);
        // The wall clock's times are those it shows when the change comes.
        const std::vector<vig::datafile::ClockChange> changes = {
            {At(2026, 10, 25, 2, 0, 0), -3600, -3600},  // summer time ends
            {At(2026, 10, 26, 9, 30, 30), -90, 0},      // a time server's correction
            {At(2026, 10, 27, 15, 0, 10), 86400, 0},    // set a day ahead by mistake
            {At(2026, 10, 28, 15, 0, 20), -86400, 0},   // and put right
            {At(2026, 10, 29, 1, 0, 0), 3600, 3600},    // summer time begins (as in spring)
        };
        const auto begun = std::chrono::steady_clock::now();
        const vig::datafile::RunResult run =
            vig::datafile::RunThroughClockChanges(rig, 7 * 86400, changes);
        const double wall =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - begun).count();
        const double simulated = static_cast<double>(run.ticks) * 0.040;
        g_mismatches += run.mismatches;
        if (rig.w->Status[0][9][1] != 0) ++g_mismatches;  // nothing may count as skipped
        state.counters["simulated_s"] = simulated;
        state.counters["readings"] = static_cast<double>(run.intervals);
        state.counters["mismatches"] = static_cast<double>(run.mismatches);
        std::printf(
            "week: simulated %.0f s in %.1f s; %lld readings, %llu crossings, %llu "
            "mismatches, %d skipped\n%s",
            simulated, wall, static_cast<long long>(run.intervals),
            static_cast<unsigned long long>(run.counts_sent),
            static_cast<unsigned long long>(run.mismatches), rig.w->Status[0][9][1],
            run.report.c_str());
    }
}
BENCHMARK(BM_WeekThroughClockChanges)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 2;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return g_mismatches == 0 ? 0 : 1;
}
