// vigsystem4-plot on a month: 32 monitors read every minute for 30 days (counts per monitor
// lines only, written first in the program's line format), read (goal: 200 MB/s or more), then
// read, binned and drawn to one PNG per monitor (goal: the whole month in under 5 s).
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <chrono>
#include <cstdio>
#include <filesystem>

#include "plot/plot_fixture.h"
#include "plot_draw.h"

namespace {

namespace fs = std::filesystem;
using namespace vig;

constexpr int kMonitors = 32;
// At one reading a minute, 30 days make 43200 lines per monitor, or 1382400 for the 32.
constexpr int kDays = 30;

// The paths stand in monitor order, and the total size is what both benchmarks divide by time to
// give their rate.
struct Month {
    fs::path dir;
    std::vector<std::string> files;
    std::uint64_t bytes = 0;
};

const Month& TheMonth() {
    // Built by the first call and kept until exit, so both benchmarks and the removal in main see
    // the same folder.
    static const Month month = [] {
        Month m;
        // The process number keeps two runs at the same time out of each other's folder.
        m.dir = fs::temp_directory_path() / ("bench_plot_" + std::to_string(::getpid()));
        fs::create_directories(m.dir);
        for (int monitor = 1; monitor <= kMonitors; ++monitor) {
            const std::string text = plottest::RhythmFile(monitor, plottest::At(2026, 3, 2), kDays);
            const std::string path =
                (m.dir / ("Monitor" + std::to_string(monitor) + ".txt")).string();
            plottest::WriteFile(path, text);
            m.files.push_back(path);
            m.bytes += text.size();
        }
        return m;
    }();
    return month;
}

void BM_ReadMonth(benchmark::State& state) {
    const Month& month = TheMonth();
    std::size_t readings = 0;
    for (auto _ : state) {
        // Reset on each pass, so the counter shows one month and not the sum over the iterations.
        readings = 0;
        for (const std::string& f : month.files) {
            const plot::MonitorData d = plot::ReadMonitorFile(f);
            readings += d.readings.size();
            benchmark::DoNotOptimize(d.readings.data());
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * month.bytes));
    state.counters["MB"] = static_cast<double>(month.bytes) / 1e6;
    state.counters["readings"] = static_cast<double>(readings);
}
BENCHMARK(BM_ReadMonth)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_ReadAndDrawMonth(benchmark::State& state) {
    const Month& month = TheMonth();
    // Inside the month's folder, so main removes the pictures along with the data.
    const fs::path out = month.dir / "pictures";
    fs::create_directories(out);
    plot::DrawOptions o;
    o.tubes.fill(true);
    // Entry 0 is cleared after the fill, which leaves the entries from 1 on ticked.
    o.tubes[0] = false;
    // Seconds since midnight: 28800 is 08:00 and 72000 is 20:00.
    o.lights = plot::Lights{8 * 3600, 20 * 3600};
    int pictures = 0;
    for (auto _ : state) {
        pictures = 0;
        for (const std::string& f : month.files) {
            const plot::MonitorData d = plot::ReadMonitorFile(f);
            const plot::Binned b = plot::Bin(d, 0);
            std::string error;
            // Monitor7.txt becomes Monitor7.png, the same name on every iteration. The page holds
            // only pointers to the readings and bins, so both must live through this call.
            const auto written =
                plot::WritePages((out / (fs::path(f).stem().string() + ".png")).string(),
                                 {{&d, &b, plot::PageKind::kActogram}}, o, error);
            // This marks the run as failed but does not leave the loop over the files.
            if (!error.empty()) state.SkipWithError(error.c_str());
            pictures += static_cast<int>(written.size());
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * month.bytes));
    state.counters["pictures"] = pictures;
}
BENCHMARK(BM_ReadAndDrawMonth)->Unit(benchmark::kSecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
    // Must come before the application object, which picks its platform plugin when constructed.
    // Offscreen needs no display, and a value already set by the user is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 2;
    std::printf("writing a month of 1-minute readings for %d monitors ...\n", kMonitors);
    // The first call writes the files here, outside any timed loop.
    std::printf("%.1f MB in %zu files\n", static_cast<double>(TheMonth().bytes) / 1e6,
                TheMonth().files.size());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ec;
    // With the error code passed, a failed removal neither throws nor changes the exit status.
    fs::remove_all(TheMonth().dir, ec);
    return 0;
}
