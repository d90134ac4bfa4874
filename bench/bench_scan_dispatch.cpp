// Throughput of the frame scan and the dispatch of every frame to its decoder, on a realistic
// stream of a 32-monitor chain: in each polling pass every monitor sends its four counts frames
// (tube groups 0, 4, 8, 12) and the unit closes the pass with its own frame; sequence numbers run
// on without gaps and every checksum is right. The tubes hold animals that walk and rest, so
// positions, moves and counts change as they would.
//
// Counters: "frames_per_s" and "x_line_rate", frames per second relative to the line's 360 frames
// a second (230400 baud, 10 bits a byte, 64-byte frames). The goal is at least 10000 times the
// line rate on one core.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "support/fake_platform.h"

namespace {

using vig::MainWindow;
using vig::fake::MakeFrame;
using vig::fake::Rig;

constexpr int kMonitors = 32;
constexpr int kFramesPerPass = kMonitors * 4 + 1;
constexpr int kPasses = 255;  // a whole number of sequence cycles: the stream loops seamlessly
constexpr double kLineFramesPerSecond = 230400.0 / 10.0 / 64.0;

struct Stream {
    std::vector<std::string> reads;  // what one read of the port delivers, about a tick's worth
    long frames = 0;
};

Stream BuildStream() {
    std::mt19937 rng(4711);
    int position[kMonitors + 1][17];
    for (auto& m : position)
        for (int& p : m) p = 1 + static_cast<int>(rng() % 17);
    std::string all;
    int sequence = 0;
    Stream s;
    for (int pass = 0; pass < kPasses; ++pass) {
        for (int m = 1; m <= kMonitors; ++m) {
            for (int g = 0; g <= 12; g += 4) {
                std::vector<int> payload(58, 0);                   // bytes 5..62
                payload[0] = 0x40 | static_cast<int>(rng() % 16);  // a "latest" status item
                payload[1] = static_cast<int>(rng() % 200);
                for (int j = 0; j < 4; ++j) {
                    int& p = position[m][g + j + 1];
                    if (rng() % 8 == 0) p = std::clamp(p + static_cast<int>(rng() % 5) - 2, 1, 17);
                    const int o = 9 + 9 * j - 5;
                    payload[o] = g + j;
                    // Counts near the animal: the beam it stands at and sometimes a neighbour.
                    auto add = [&](int beam, int k) {
                        if (beam < 1 || beam > 17) return;
                        if (beam == 17) {
                            payload[o + 5] |= k << 6;
                        } else {
                            payload[o + 1 + (beam - 1) / 4] |= k << (6 - 2 * ((beam - 1) % 4));
                        }
                    };
                    if (rng() % 3 == 0) add(p, 1 + static_cast<int>(rng() % 3));
                    if (rng() % 6 == 0) add(p + 1, 1);
                    payload[o + 5] |= p - 1;
                    payload[o + 8] = static_cast<int>(rng() % 128);
                }
                all += MakeFrame(m, g, 128, sequence, payload);
                sequence = (sequence + 1) % 255;
                ++s.frames;
            }
        }
        all += MakeFrame(0, 0, 128, sequence, {0x30 | static_cast<int>(rng() % 16), 9});
        sequence = (sequence + 1) % 255;
        ++s.frames;
    }
    // About what arrives in one 40 ms tick at the line rate (921.6 bytes), in varying sizes.
    for (std::size_t at = 0; at < all.size();) {
        const std::size_t n = std::min<std::size_t>(all.size() - at, 700 + rng() % 450);
        s.reads.push_back(all.substr(at, n));
        at += n;
    }
    return s;
}

void Prepare(MainWindow& w) {
    w.Model().EditSettings().MonitorMin = 1;
    w.Model().EditSettings().MonitorMax = kMonitors;
    w.Model().ShowMonitor(1);
    w.Model().ShowScreen(
        vig::kScreenCounts);  // the live grid of monitor 1 is written as frames come
    w.ShowCurrent = true;
    w.Model().SetFrameLogIndex(0);
}

// The port's input: the stream's reads one after another, round and round. The bytes handed over
// are what the rates are counted by.
class Feed {
  public:
    explicit Feed(const Stream& stream) : stream_(stream) {}
    void Next(std::string& incoming) {
        incoming = stream_.reads[next_];
        bytes_ += static_cast<long>(incoming.size());
        if (++next_ == stream_.reads.size()) next_ = 0;
    }
    long bytes() const { return bytes_; }

  private:
    const Stream& stream_;
    std::size_t next_ = 0;
    long bytes_ = 0;
};

// Frames by the bytes delivered: every 64 of them are one frame of the stream.
void CountFrames(benchmark::State& state, long bytes) {
    const double frames = static_cast<double>(bytes) / 64.0;
    state.counters["frames_per_s"] = benchmark::Counter(frames, benchmark::Counter::kIsRate);
    state.counters["x_line_rate"] =
        benchmark::Counter(frames / kLineFramesPerSecond, benchmark::Counter::kIsRate);
}

void BM_ScanAndDispatch(benchmark::State& state) {
    static const Stream stream = BuildStream();
    Rig rig;
    MainWindow& w = *rig.w;
    Prepare(w);
    Feed feed(stream);
    for (auto _ : state) {
        feed.Next(rig.serial.incoming);
        benchmark::DoNotOptimize(vig::fake::ScanPort(w.Model()));
    }
    if (w.Model().Table().At(0, vig::cells::kSequenceBroken) > 1 ||
        w.Model().Table().At(0, vig::cells::kNoFrameStart) +
                w.Model().Table().At(0, vig::cells::kNextStartNotAFrameOn) +
                w.Model().Table().At(0, vig::cells::kChecksumWrong) >
            0) {
        state.SkipWithError("the stream did not scan cleanly");
    }
    CountFrames(state, feed.bytes());
    state.SetBytesProcessed(feed.bytes());
}
BENCHMARK(BM_ScanAndDispatch);

// The same stream through whole ticks of the cycle: the read, the scan and dispatch, the request,
// the silence limits and the display work of the tick.
void BM_WholeTick(benchmark::State& state) {
    static const Stream stream = BuildStream();
    Rig rig;
    MainWindow& w = *rig.w;
    rig.serial.ports = {"ttyUSB0"};
    w.Model().EditSettings().CommPort = "ttyUSB0";
    rig.Ticks(3);
    if (!w.Model().Ports().Open()) state.SkipWithError("port did not open");
    rig.Tick();
    Prepare(w);
    Feed feed(stream);
    for (auto _ : state) {
        feed.Next(rig.serial.incoming);
        rig.Tick();
        rig.serial.sent.clear();
    }
    CountFrames(state, feed.bytes());
}
BENCHMARK(BM_WholeTick);

}  // namespace

BENCHMARK_MAIN();
