// Cost of a reading: writing one monitor's lines with every kind ticked (51 lines) to a real
// file, and freezing the accumulators, for a range of 32 monitors. The per-monitor figure is
// printed as the counter "per_monitor" (wall-clock time). Every save puts its file on the disk
// (fdatasync), which makes the disk's flush the bulk of it (1 to 3 ms on a local SSD); a monitor's
// save must stay well inside the 40 ms tick that it runs in (goal: under 5 ms).
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "support/fake_platform.h"

namespace {

using vig::MainWindow;

// Files in a real folder through stdio, flushed at every write like the program's own.
class StdioStream : public vig::platform::TextStream {
  public:
    explicit StdioStream(std::FILE* file) : file_(file) {}
    ~StdioStream() override { Close(); }
    std::size_t Write(std::string_view text) override {
        const std::size_t done = std::fwrite(text.data(), 1, text.size(), file_);
        if (done != text.size() || std::fflush(file_) != 0) error_ = errno != 0 ? errno : EIO;
        return done;
    }
    std::optional<std::string> ReadLine() override { return std::nullopt; }
    bool AtEnd() override { return true; }
    int LastError() override { return error_; }
    bool Sync() override {
        if (std::fflush(file_) == 0 && fdatasync(fileno(file_)) == 0) return true;
        error_ = errno != 0 ? errno : EIO;
        return false;
    }
    bool Close() override {
        const bool ok = file_ == nullptr || std::fclose(file_) == 0;
        file_ = nullptr;
        return ok;
    }

  private:
    std::FILE* file_;
    int error_ = 0;
};

class StdioFiles : public vig::platform::Files {
  public:
    explicit StdioFiles(std::string folder) : folder_(std::move(folder)) {}
    std::optional<std::string> Resolve(const std::string& name) override {
        return folder_ + "/" + name;
    }
    bool Exists(const std::string& path) override { return std::filesystem::exists(path); }
    bool IsFolder(const std::string& path) override { return std::filesystem::is_directory(path); }
    bool CreateFolder(const std::string& path) override {
        std::error_code ec;
        return std::filesystem::create_directory(path, ec);
    }
    std::unique_ptr<vig::platform::TextStream> Create(const std::string& path) override {
        return Open(path, "wb");
    }
    std::unique_ptr<vig::platform::TextStream> Append(const std::string& path) override {
        return Open(path, "ab");
    }
    std::unique_ptr<vig::platform::TextStream> Read(const std::string&) override { return nullptr; }
    bool Rename(const std::string& from, const std::string& to) override {
        return std::rename(from.c_str(), to.c_str()) == 0;
    }
    bool Remove(const std::string& path) override { return std::remove(path.c_str()) == 0; }
    std::optional<Tail> ReadTail(const std::string& path, std::size_t max_bytes) override {
        std::ifstream in(path, std::ios::binary | std::ios::ate);
        if (!in) return std::nullopt;
        Tail tail;
        tail.size = static_cast<std::uint64_t>(in.tellg());
        tail.bytes.resize(std::min<std::uint64_t>(tail.size, max_bytes));
        in.seekg(static_cast<std::streamoff>(tail.size - tail.bytes.size()));
        if (!in.read(tail.bytes.data(), static_cast<std::streamsize>(tail.bytes.size()))) {
            return std::nullopt;
        }
        return tail;
    }
    bool Truncate(const std::string& path, std::uint64_t size) override {
        return ::truncate(path.c_str(), static_cast<off_t>(size)) == 0;
    }
    bool SyncFolder(const std::string&) override { return true; }

  private:
    static std::unique_ptr<vig::platform::TextStream> Open(const std::string& path,
                                                           const char* mode) {
        std::FILE* f = std::fopen(path.c_str(), mode);
        if (f == nullptr) return nullptr;
        return std::make_unique<StdioStream>(f);
    }
    std::string folder_;
};

// A window on fake controls and real files in a fresh temporary folder, range 1..32, every kind
// ticked, and a reading of busy monitors frozen.
struct Setup {
    std::string folder;
    vig::fake::FakeControls controls;
    vig::fake::FakeSerial serial;
    vig::fake::FakeClock clock;
    std::unique_ptr<StdioFiles> files;
    std::unique_ptr<MainWindow> w;

    Setup() {
        char name[] = "/tmp/vig-bench-XXXXXX";
        folder = mkdtemp(name);
        files = std::make_unique<StdioFiles>(folder);
        clock.seconds = vig::fake::At(2010, 3, 5, 7, 4, 9);
        w = vig::MakeMainWindow({controls, serial, *files, clock});
        w->Event_Open();
        w->Model().EditSettings().MonitorMin = 1;
        w->Model().EditSettings().MonitorMax = 32;
        w->Model().EditSettings().OutputKinds.fill(true);
        std::mt19937 rng(7);
        std::uniform_int_distribution<int> value(0, 99999), position(1, 17);
        for (int m = 1; m <= 32; ++m) {
            w->Model().Passes().Of(m).reading_status = 1;
            for (int t = 1; t <= 16; ++t) {
                w->Model().Values().Live(m).position[t] =
                    w->Model().Values().Live(m).move_position[t] = position(rng);
                w->Model().Values().Live(m).rest[t] = value(rng);
                for (int b = 0; b <= 17; ++b) {
                    w->Model().Values().Live(m).counts[t][b] = value(rng);
                    w->Model().Values().Live(m).moves[t][b] = value(rng);
                    w->Model().Values().Live(m).dwell[t][b] = value(rng);
                }
            }
        }
        w->Model().LatestReading().index = 1234;
        w->Model().LatestReading().seconds = static_cast<int>(clock.seconds);
        w->ShowReadingInfo();
        w->Model().FreezeMonitorData();
    }
    ~Setup() {
        w.reset();
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }
    void RemoveDataFiles() {
        std::error_code ec;
        std::filesystem::remove_all(folder + "/VIGSystem4 Data", ec);
    }
};

void BM_SaveMonitorData32(benchmark::State& state) {
    Setup s;
    // One pass first, for the size of a reading.
    s.w->Model().BeginSavingPass();
    while (s.w->Model().SavingMonitor() > 0) s.w->Model().SaveMonitorData();
    const auto reading_bytes =
        std::filesystem::file_size(s.folder + "/VIGSystem4 Data/Monitor1.txt");
    s.RemoveDataFiles();
    std::int64_t passes = 0;
    for (auto _ : state) {
        s.w->Model().BeginSavingPass();
        while (s.w->Model().SavingMonitor() > 0) s.w->Model().SaveMonitorData();
        // Keep the files small; the cost of an append does not depend on the size.
        if (++passes % 200 == 0) {
            state.PauseTiming();
            s.RemoveDataFiles();
            state.ResumeTiming();
        }
    }
    for (int b = 0; b < 32; ++b) {
        if (s.w->Model().DataFiles().Buffer(b).pending != 0) state.SkipWithError("a write failed");
    }
    state.counters["per_monitor"] = benchmark::Counter(
        32, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["bytes_per_monitor"] = static_cast<double>(reading_bytes);
}
BENCHMARK(BM_SaveMonitorData32)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_FreezeMonitorData32(benchmark::State& state) {
    Setup s;
    for (auto _ : state) {
        s.w->Model().FreezeMonitorData();
        benchmark::DoNotOptimize(s.w->Model().Values().Frozen(32).counts[16][17]);
    }
    state.counters["per_monitor"] = benchmark::Counter(
        32, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_FreezeMonitorData32)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
