// A whole simulated day of 8 monitors read every 60 s with every kind of line, the program core
// on the simulated unit writing through the real file layer into a temporary folder: how many
// times faster than real time it runs (the check of the files timed apart), and whether the data
// files hold exactly what the unit sent (counter "mismatches", which must be 0; the program
// exits with 1 otherwise). Every save is put on the disk, so the day's wall time is mostly the
// disk's. Then a simulated week on the real file layer, in a folder in memory (/dev/shm), with
// the resident memory sampled at the end of every simulated day, which must stay flat. Then a
// simulated week of the same through the clock changes a lab meets (in memory): summer time ending,
// a time server putting the clock back 90 s mid-interval, a flat-battery style jump forward of a
// day, and summer time beginning; every crossing must be in the files once and every reading's
// dwell must add up to the seconds that really passed.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "e2e_inprocess/data_file_check.h"
#include "qt/posix_files.h"

namespace {

std::uint64_t g_mismatches = 0;

// A temporary folder for the program's files, removed with it; in memory (tmpfs) when asked,
// where every save's fdatasync costs nothing and a simulated week takes minutes, not an hour.
struct TempFolder {
    std::string path;
    explicit TempFolder(bool in_memory = false) {
        const std::filesystem::path base = in_memory && std::filesystem::is_directory("/dev/shm")
                                               ? std::filesystem::path("/dev/shm")
                                               : std::filesystem::temp_directory_path();
        std::string pattern = (base / "vig_bench_day_XXXXXX").string();
        if (mkdtemp(pattern.data()) != nullptr) path = pattern;
    }
    ~TempFolder() {
        std::error_code ec;
        if (!path.empty()) std::filesystem::remove_all(path, ec);
    }
};

double Seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

long ResidentKiB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
    }
    return -1;
}

vig::sim::Options EightMonitors(std::uint64_t seed) {
    vig::sim::Options o;
    o.SetAnswering(1, 8);
    o.seed = seed;
    o.start_time_of_day = 7 * 3600 + 4 * 60 + 9;  // the rig's clock
    return o;
}

void BM_DayOfReadings(benchmark::State& state) {
    for (auto _ : state) {
        TempFolder folder;
        vig::qt::PosixFiles files(folder.path);
        vig::simtest::SimRig rig(EightMonitors(23), &files);
        rig.output_boxes = "111111";
        rig.Open(1, 8, 60);
        const auto begun = std::chrono::steady_clock::now();
        const vig::datafile::Ran ran = vig::datafile::RunThenSettle(rig, 24 * 3600);
        const double wall = Seconds(begun);
        const auto check_begun = std::chrono::steady_clock::now();
        const vig::datafile::RunResult run = vig::datafile::CheckAgainstUnit(rig, ran);
        const double check = Seconds(check_begun);
        const double simulated = static_cast<double>(run.ticks) * 0.040;
        g_mismatches += run.mismatches;
        state.counters["simulated_s"] = simulated;
        state.counters["speedup"] = simulated / wall;
        state.counters["check_s"] = check;
        state.counters["readings"] = static_cast<double>(run.intervals);
        state.counters["crossings"] = static_cast<double>(run.counts_sent);
        state.counters["mismatches"] = static_cast<double>(run.mismatches);
        std::printf(
            "day on disk: simulated %.0f s in %.1f s: %.0f times real time (check %.1f s apart); "
            "%lld readings, %llu crossings, %llu mismatches\n%s",
            simulated, wall, simulated / wall, check, static_cast<long long>(run.intervals),
            static_cast<unsigned long long>(run.counts_sent),
            static_cast<unsigned long long>(run.mismatches), run.report.c_str());
    }
}
BENCHMARK(BM_DayOfReadings)->Iterations(1)->Unit(benchmark::kSecond);

void BM_WeekOnDisk(benchmark::State& state) {
    for (auto _ : state) {
        TempFolder folder(true);
        vig::qt::PosixFiles files(folder.path);
        vig::simtest::SimRig rig(EightMonitors(31), &files);
        rig.output_boxes = "111111";
        rig.Open(1, 8, 60);
        std::vector<long> resident = {ResidentKiB()};
        const auto begun = std::chrono::steady_clock::now();
        vig::datafile::Ran ran;
        for (int day = 1; day <= 7; ++day) {
            // Each day ends with the animals still for two readings, so that the last one
            // leaves nothing unrecorded; they move again the next day.
            const vig::datafile::Ran part = vig::datafile::RunThenSettle(rig, 86400);
            if (day == 1) ran.start = part.start;
            ran.ticks += part.ticks;
            ran.end = part.end;
            if (day < 7) rig.unit.SetStill(false);
            resident.push_back(ResidentKiB());
        }
        const double wall = Seconds(begun);
        const vig::datafile::RunResult run = vig::datafile::CheckAgainstUnit(rig, ran);
        g_mismatches += run.mismatches;
        // Flat: the last days hold no more than the second (the first fills the buffers).
        const long growth = resident.back() - resident[2];
        if (growth > 1024) ++g_mismatches;
        std::string days;
        for (long kib : resident) days += " " + std::to_string(kib);
        state.counters["readings"] = static_cast<double>(run.intervals);
        state.counters["mismatches"] = static_cast<double>(run.mismatches);
        state.counters["rss_growth_kib"] = static_cast<double>(growth);
        std::printf(
            "week on disk: simulated %.0f s in %.1f s; %lld readings, %llu mismatches; resident "
            "KiB at the start and after each day:%s\n%s",
            static_cast<double>(run.ticks) * 0.040, wall, static_cast<long long>(run.intervals),
            static_cast<unsigned long long>(run.mismatches), days.c_str(), run.report.c_str());
    }
}
BENCHMARK(BM_WeekOnDisk)->Iterations(1)->Unit(benchmark::kSecond);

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
        if (rig.w->Model().Table().At(0, vig::cells::kReadingsSkipped) != 0)
            ++g_mismatches;  // nothing may count as skipped
        state.counters["simulated_s"] = simulated;
        state.counters["readings"] = static_cast<double>(run.intervals);
        state.counters["mismatches"] = static_cast<double>(run.mismatches);
        std::printf(
            "week: simulated %.0f s in %.1f s; %lld readings, %llu crossings, %llu "
            "mismatches, %d skipped\n%s",
            simulated, wall, static_cast<long long>(run.intervals),
            static_cast<unsigned long long>(run.counts_sent),
            static_cast<unsigned long long>(run.mismatches),
            rig.w->Model().Table().At(0, vig::cells::kReadingsSkipped), run.report.c_str());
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
