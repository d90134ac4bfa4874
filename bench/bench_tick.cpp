// Cost of the window's work on the real Qt controls (offscreen platform, painting included):
//  - RefreshData on the Counts screen with every grid value changed since the last refresh;
//  - one whole tick at full line load: the 14 frames of a 32-monitor stream that 40 ms of the
//    230400-baud line carry, fed to the serial port, the frame scan and decoders, the request,
//    and a refresh of the Counts screen (the program refreshes about once a second; here on
//    every tick, the worst case).
// Goal: a whole tick costs at most 5% of the 40 ms tick (2 ms). The counter "tick_share" is the
// wall-clock time of one iteration divided by 40 ms.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "display/main_window.h"
#include "full_line_stream.h"
#include "qt/qt_app.h"
#include "qt/qt_controls.h"
#include "support/fake_platform.h"
#include "support/sim_serial.h"

namespace {

using vig::MainWindow;
using vig::bench::FullLineStream;
using vig::bench::kFrameBytes;
using vig::bench::kSettings32;
namespace fake = vig::fake;

constexpr double kTickSeconds = 0.040;
constexpr std::size_t kFramesPerTick = 14;  // 921.6 bytes a tick at 23040 bytes/s

// The window on the real Qt controls with a serial port fed by the benchmark.
struct QtTickRig {
    QApplication& app = vig::qt_test::App();
    vig::qt::QtControls controls;
    fake::FakeSerial serial;
    fake::FakeFiles files;
    fake::FakeClock clock;
    std::unique_ptr<MainWindow> w;
    std::int64_t ms = 0;

    QtTickRig() {
        serial.ports = {"SLAB_USBtoUART"};
        clock.seconds = fake::At(2010, 3, 5, 10, 0, 5);
        files.files[files.program_folder + "/VIGSystem4 Settings.txt"] = kSettings32;
        w = vig::MakeMainWindow({controls, serial, files, clock});
        w->Event_Open();
        controls.Frame().show();
        for (int i = 0; i < 50; ++i) Tick();  // port search, first screen change, current data
        QApplication::processEvents();
    }
    void Tick() {
        ms += 40;
        clock.Advance(40);
        w->MainTimer_Action();
        serial.sent.clear();  // the requests are not kept
    }
};

void SetShare(benchmark::State& state, std::chrono::steady_clock::duration spent) {
    const double per_iteration =
        std::chrono::duration<double>(spent).count() / static_cast<double>(state.iterations());
    state.counters["tick_share"] = per_iteration / kTickSeconds;
}

// Every value of the monitor on show changes between refreshes, so all 16 x 19 cells and the
// position column are rewritten (the worst case: a new monitor on show, or a frozen reading
// coming up). Argument 1: the repaint of the changed labels is included; 0: the texts only.
void BM_RefreshDataCounts(benchmark::State& state) {
    const bool paint = state.range(0) != 0;
    QtTickRig rig;
    MainWindow& w = *rig.w;
    if (w.Model().Shown().screen != 0 || !w.ShowCurrent || w.Model().Shown().monitor != 1) {
        state.SkipWithError("the window is not on the live Counts screen of monitor 1");
        return;
    }
    int step = 0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        ++step;
        for (int t = 1; t <= 16; ++t) {
            for (int b = 0; b <= 17; ++b)
                w.Model().Values().Live(1).counts[t][b] = (step + t + b) % 99999;
            w.Model().Values().Live(1).position[t] = 1 + (step + t) % 17;
        }
        w.RefreshData();
        if (paint) QApplication::processEvents();  // the repaint of what changed
    }
    SetShare(state, std::chrono::steady_clock::now() - start);
    QApplication::processEvents();
}
BENCHMARK(BM_RefreshDataCounts)->ArgName("paint")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_WholeTickFullLoad(benchmark::State& state) {
    const std::string& stream = FullLineStream();
    const std::size_t chunk = kFramesPerTick * kFrameBytes;
    if (stream.size() < 100 * chunk) {
        state.SkipWithError("the recorded stream is too short");
        return;
    }
    QtTickRig rig;
    MainWindow& w = *rig.w;
    if (!w.Model().Ports().Open() || w.Model().Shown().screen != 0) {
        state.SkipWithError("the port did not open or the Counts screen is not on");
        return;
    }
    auto counted = [&w] {
        std::int64_t sum = 0;
        for (int m = 1; m <= 32; ++m) {
            for (int t = 1; t <= 16; ++t) sum += w.Model().Values().Live(m).counts[t][0];
        }
        return sum;
    };
    const std::int64_t counted_before = counted();
    std::size_t at = 0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        if (at + chunk > stream.size()) at = 0;
        rig.serial.incoming.assign(stream, at, chunk);
        at += chunk;
        w.RefreshDataFlag = true;
        rig.Tick();
        QApplication::processEvents();
    }
    SetShare(state, std::chrono::steady_clock::now() - start);
    // The frames must really have been taken in (a reading in between would clear the sums;
    // the hourly interval keeps it away).
    if (state.iterations() > 100 && counted() <= counted_before) {
        state.SkipWithError("no counts were decoded from the stream");
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * chunk));
    state.counters["frames_per_tick"] = static_cast<double>(kFramesPerTick);
}
BENCHMARK(BM_WholeTickFullLoad)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
