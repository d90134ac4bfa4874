// The reading side of the link on the real serial layer: a pseudo-terminal is fed at the line
// rate (23040 bytes a second, in the small chunks a USB converter delivers) with the frames of 32
// busy monitors, and the program's 40 ms tick takes what has arrived, for 30 s of real time.
// Counters, per second of line time: CPU seconds of the reading thread ("cpu_per_s"), its
// wake-ups (voluntary context switches, "wakeups_per_s"); and the bytes that arrived.
//
//   reader:0  QtSerial as the program uses it (the tick reads the terminal);
//   reader:1  a plain QSerialPort with Qt's own reader on, as the program read before: every
//             chunk wakes the event loop, and the tick takes Qt's buffer.
//
// BM_PortSearch: how long a port search (QtSerial::PortCount) holds up the tick, against the
// system's own port listing it used to make inside the tick.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <QApplication>
#include <QSerialPort>
#include <QSerialPortInfo>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <thread>

#include "full_line_stream.h"
#include "qt/qt_app.h"
#include "qt/qt_serial.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr double kLineBytesPerSecond = 23040.0;
constexpr auto kChunkEvery = std::chrono::milliseconds(2);

double ThreadCpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

long ThreadWakeups() {
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_nvcsw;
}

// A pseudo-terminal linked as "SLAB_USBtoUART" in a ports folder, and a thread that writes the
// stream into it at the line rate until stopped.
struct FedTerminal {
    std::string program, slave;
    int master = -1;
    std::atomic<bool> stop{false};
    std::thread feeder;

    FedTerminal() {
        std::string pattern = (fs::temp_directory_path() / "vig_bench_link_XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) return;
        program = pattern;
        master = posix_openpt(O_RDWR | O_NOCTTY);
        if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return;
        slave = ptsname(master);
        fs::create_directory(program + "/VIGSystem4 Ports");
        fs::create_symlink(slave, program + "/VIGSystem4 Ports/SLAB_USBtoUART");
    }
    void Start() {
        feeder = std::thread([this] {
            const std::string& stream = vig::bench::FullLineStream();
            const auto start = Clock::now();
            std::size_t sent = 0;
            while (!stop) {
                const double due = std::chrono::duration<double>(Clock::now() - start).count() *
                                   kLineBytesPerSecond;
                while (sent < static_cast<std::size_t>(due)) {
                    const std::size_t at = sent % stream.size();
                    const std::size_t n =
                        std::min(static_cast<std::size_t>(due) - sent, stream.size() - at);
                    const ssize_t w = write(master, stream.data() + at, n);
                    if (w <= 0) break;
                    sent += static_cast<std::size_t>(w);
                }
                std::this_thread::sleep_for(kChunkEvery);
            }
        });
    }
    ~FedTerminal() {
        stop = true;
        if (feeder.joinable()) feeder.join();
        if (master >= 0) close(master);
        std::error_code ec;
        if (!program.empty()) fs::remove_all(program, ec);
    }
};

void BM_ReadAtLineRate(benchmark::State& state) {
    QApplication& app = vig::qt_test::App();
    const bool qt_reader = state.range(0) != 0;
    const double seconds = std::getenv("VIG_BENCH_LINK_SECONDS")
                               ? std::atof(std::getenv("VIG_BENCH_LINK_SECONDS"))
                               : 30.0;
    vig::bench::FullLineStream();  // recorded before the clock runs
    for (auto _ : state) {
        FedTerminal terminal;
        if (terminal.slave.empty()) {
            state.SkipWithError("no pseudo-terminal");
            return;
        }
        vig::qt::QtSerial serial(terminal.program);
        QSerialPort plain;
        std::size_t received = 0;
        std::function<void()> tick;
        if (qt_reader) {
            plain.setPortName(QString::fromStdString(terminal.slave));
            if (!plain.open(QIODevice::ReadWrite)) {
                state.SkipWithError("the port did not open");
                return;
            }
            tick = [&] { received += static_cast<std::size_t>(plain.readAll().size()); };
        } else {
            if (serial.PortCount() < 1) {
                state.SkipWithError("the ports folder is not listed");
                return;
            }
            serial.ChoosePort(0);
            if (!serial.Open()) {
                state.SkipWithError("the port did not open");
                return;
            }
            tick = [&] { received += serial.ReadAll().size(); };
        }
        QTimer timer;
        timer.setTimerType(Qt::PreciseTimer);
        timer.setInterval(40);
        QObject::connect(&timer, &QTimer::timeout, tick);
        terminal.Start();
        timer.start();
        const double cpu0 = ThreadCpuSeconds();
        const long wake0 = ThreadWakeups();
        const auto t0 = Clock::now();
        QTimer::singleShot(static_cast<int>(seconds * 1000), &app, [&app] { app.exit(0); });
        app.exec();
        const double span = std::chrono::duration<double>(Clock::now() - t0).count();
        state.counters["cpu_per_s"] = (ThreadCpuSeconds() - cpu0) / span;
        state.counters["wakeups_per_s"] = static_cast<double>(ThreadWakeups() - wake0) / span;
        state.counters["bytes_per_s"] = static_cast<double>(received) / span;
    }
}
BENCHMARK(BM_ReadAtLineRate)
    ->ArgName("reader")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

// A port search with the unit away, once the first list is in: the ports folder and the last
// list of the system's ports. Argument 1: the system's listing itself, as a search made it.
void BM_PortSearch(benchmark::State& state) {
    vig::qt_test::App();
    FedTerminal terminal;
    vig::qt::QtSerial serial(terminal.program);
    serial.PortCount();  // the first search waits for the first list
    double longest = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        const int n = state.range(0) != 0
                          ? static_cast<int>(QSerialPortInfo::availablePorts().size())
                          : serial.PortCount();
        benchmark::DoNotOptimize(n);
        longest =
            std::max(longest, std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
        QApplication::processEvents();
    }
    state.counters["longest_ms"] = longest;
}
BENCHMARK(BM_PortSearch)->ArgName("system_listing")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
