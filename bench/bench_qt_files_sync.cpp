// Cost of putting a monitor's reading on the disk: one save (append, write, close) on the real
// file layer in a folder on the disk of the build, with and without the fdatasync after the
// write, for the smallest reading (the counts-per-monitor line) and the largest (51 lines). The
// saves of a reading go one monitor per 40 ms tick, so what the sync adds to a save is what the
// tick may wait for; the per-save time is wall-clock time (UseRealTime).
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>

#include "qt/posix_files.h"

namespace {

struct Folder {
    Folder() {
        // Beside the build rather than in /tmp, which may be memory and would sync for nothing.
        std::string pattern = (std::filesystem::current_path() / "vig-sync-XXXXXX").string();
        path = mkdtemp(pattern.data());
    }
    ~Folder() {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
    std::string path;
};

std::string Reading(std::size_t lines) {
    // A line of busy values is about 240 bytes.
    const std::string line = std::string(238, '7') + "\r\n";
    std::string out;
    for (std::size_t i = 0; i < lines; ++i) out += line;
    return out;
}

void SaveOnce(vig::qt::PosixFiles& files, const std::string& path, const std::string& text,
              bool sync, benchmark::State& state) {
    auto stream = files.Append(path);
    if (!stream || stream->Write(text) != text.size() || (sync && !stream->Sync()) ||
        !stream->Close()) {
        state.SkipWithError("the save failed");
    }
}

void BM_SaveReading(benchmark::State& state) {
    const bool sync = state.range(0) != 0;
    const auto lines = static_cast<std::size_t>(state.range(1));
    Folder folder;
    vig::qt::PosixFiles files(folder.path);
    const std::string path = *files.Resolve("Monitor1.txt");
    const std::string text = Reading(lines);
    std::int64_t saves = 0;
    double worst = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        SaveOnce(files, path, text, sync, state);
        worst = std::max(worst, std::chrono::duration<double, std::micro>(
                                    std::chrono::steady_clock::now() - start)
                                    .count());
        // Keep the file small; an append costs the same at any size.
        if (++saves % 2000 == 0) {
            state.PauseTiming();
            files.Remove(path);
            state.ResumeTiming();
        }
    }
    state.SetLabel(std::string(sync ? "fdatasync" : "no sync") + ", " + std::to_string(lines) +
                   " lines");
    // The tick waits for the slowest save, not the average one.
    state.counters["worst_us"] = benchmark::Counter(worst);
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_SaveReading)
    ->ArgsProduct({{0, 1}, {1, 51}})
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();

// The settings file: write a temporary file, sync it, rename it over the old one, sync the folder.
void BM_SettingsReplace(benchmark::State& state) {
    Folder folder;
    vig::qt::PosixFiles files(folder.path);
    const std::string path = *files.Resolve("VIGSystem4 Settings.txt");
    const std::string text = Reading(7);
    for (auto _ : state) {
        auto stream = files.Create(path + ".new");
        if (!stream || stream->Write(text) != text.size() || !stream->Sync() || !stream->Close() ||
            !files.Rename(path + ".new", path) || !files.SyncFolder(folder.path)) {
            state.SkipWithError("the replace failed");
        }
    }
}
BENCHMARK(BM_SettingsReplace)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
