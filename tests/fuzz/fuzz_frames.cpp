// libFuzzer target: any bytes on the serial line, read over several ticks of the cycle with the
// port open, on the different screens and with the frame log idle, recording or showing a frame.
// Whatever arrives, nothing may be written outside the arrays, the leftover input stays short,
// and every accumulator keeps within its bounds.
//
// The first bytes steer the run; the rest is the line. With the "framed" flag set, the line is
// cut into 63-byte bodies that are given a frame start and a right checksum, so that the fuzzer
// reaches the decoders with frames that pass the scan. The first 64 bytes are also held, as a
// frame, to the decoders that turn a frame into values.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "link/dump_plot.h"
#include "link/tube_block.h"
#include "support/fake_platform.h"

namespace {

using vig::MainWindow;
using vig::fake::Rig;

void Check(bool ok) {
    if (!ok) std::abort();
}

constexpr int kScreens[] = {0, 1, 2, 3, 4, 6, 7, 8};
constexpr int kLogIndex[] = {0, 0, 0, 1, 17, 320, -45, -(16 * 21 + 20), -1, 321};

std::string Framed(const std::uint8_t* data, std::size_t size) {
    std::string out;
    for (std::size_t at = 0; at < size; at += 63) {
        std::string f(64, '\0');
        f[0] = static_cast<char>(255);
        int sum = 255;
        for (std::size_t i = 1; i < 63; ++i) {
            const std::uint8_t b = at + i - 1 < size ? data[at + i - 1] : 0;
            f[i] = static_cast<char>(b == 255 ? 254 : b);
            sum += static_cast<unsigned char>(f[i]);
        }
        f[63] = static_cast<char>(sum % 256 % 255);
        out += f;
    }
    return out;
}

// Every int of a fixed-size array, read flat (the arrays hold no padding). Kept out of the
// coverage feedback: it is the harness, and instrumented it would cost more than the ticks.
template <class A>
__attribute__((no_sanitize("coverage"))) bool AllWithin(const A& a, int lo, int hi) {
    const int* p = reinterpret_cast<const int*>(&a);
    const std::size_t n = sizeof(A) / sizeof(int);
    bool ok = true;
    for (std::size_t i = 0; i < n; ++i) ok &= p[i] >= lo && p[i] <= hi;
    return ok;
}

// Checked once per input: the tick checks would cost more than the ticks.
void CheckState(const MainWindow& w) {
    Check(w.Model().FramesLogged().Index() >= -356 &&
          w.Model().FramesLogged().Index() <= 321);  // 321 only as the run set it
    for (int m = 0; m <= 254; ++m) {
        const vig::MonitorValues& v = w.Model().Values().Live(m);
        Check(AllWithin(v.position, 0, 17));
        Check(AllWithin(v.move_position, 0, 17));
        Check(AllWithin(v.counts, 0, 99999));
        Check(AllWithin(v.moves, 0, 99999));
    }
    for (int r = 1; r <= 16; ++r)
        Check(w.Model().Table().At(0, {r, 1}) >= 0 && w.Model().Table().At(0, {r, 1}) <= 99999);
}

// The decoders that turn a frame into values, held alone on the raw bytes: whatever a frame says,
// the values stay within what the program's arrays and the canvas allow.
void CheckDecoders(const std::uint8_t* data, std::size_t size) {
    std::array<int, 64> f{};
    for (std::size_t i = 0; i < f.size() && i < size; ++i) f[i] = data[i];
    for (int block = 0; block < vig::frame::kTubeBlocks; ++block) {
        const vig::TubeBlock t = vig::DecodeTubeBlock(f, block);
        Check(t.position >= 1 && t.position <= 17 && t.increments[0] == 0);
        for (int b = 1; b <= 17; ++b) Check(t.increments[b] >= 0 && t.increments[b] <= 3);
    }
    const vig::DumpSamples s = vig::DecodeDumpSamples(f);
    Check(s.position >= 0 && s.position <= 31);
    std::array<int, 6> offsets{}, last_y{};
    std::array<bool, 6> flags{};
    for (int k = 1; k <= 5; ++k) {
        Check(s.value[k] >= 0 && s.value[k] <= 255 + 128 * 15);
        offsets[k] = (f[20 + k] - 128) * 20;  // beyond +-2000 at both ends
        flags[k] = f[25 + k] & 1;
    }
    const int x = 1 + f[31], height = 1 + f[32] * 4;
    const vig::DumpColumn c = vig::PlotDumpColumn(s, x, height, offsets, last_y, flags);
    Check(c.count >= 6 && c.count <= static_cast<int>(c.segments.size()));
    for (int i = 0; i < c.count; ++i) {
        const auto& seg = c.segments[i];
        Check(seg.channel >= 1 && seg.channel <= 5);
        Check(std::min(seg.x1, seg.x2) == x && std::max(seg.x1, seg.x2) == x + 1);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // One window for the whole run: building it costs far more than a run of ticks.
    static Rig* rig = [] {
        auto* r = new Rig();
        r->serial.ports = {"ttyUSB0"};
        r->w->Model().EditSettings().CommPort = "ttyUSB0";
        r->Ticks(3);  // the banner shows "Port Search", then the port opens
        return r;
    }();
    MainWindow& w = *rig->w;
    CheckDecoders(data, size);
    if (size < 4) return 0;
    const std::uint8_t steer = data[0];
    const int ticks = 1 + data[1] % 8;
    w.Model().EditSettings().MonitorMin = 1 + data[2] % 200;
    w.Model().EditSettings().MonitorMax = w.Model().CurrentSettings().MonitorMin + data[3] % 32;
    const vig::Settings& range = w.Model().CurrentSettings();
    w.Model().ShowMonitor(range.MonitorMin + data[3] % (range.MonitorMax - range.MonitorMin + 1));
    data += 4, size -= 4;

    const std::string line =
        (steer & 1) ? Framed(data, size) : std::string(reinterpret_cast<const char*>(data), size);
    w.Model().Scanner().DropKept();
    // A run that left the port to be searched for again (10 s without a valid frame) has it
    // found again first: the next run's bytes are read from an open port.
    rig->serial.incoming.clear();
    for (int i = 0; i < 200 && (w.Model().Watch().SearchAsked() || !w.Model().Ports().Open()); ++i)
        rig->Tick();
    w.Model().Faults().NewRun();
    rig->files.files.clear();

    const std::size_t piece = line.size() / ticks + 1;
    for (int k = 0; k < ticks; ++k) {
        // Screens and the frame log change between ticks, as the operator's clicks would.
        w.ShowSelectNext = kScreens[(steer >> 1) % 8 + k & 7];
        w.ShowCurrentNext = ((steer >> 4) + k) & 1;
        if (k == 0 || (steer & 0x80)) w.Model().SetFrameLogIndex(kLogIndex[(steer >> 3 ^ k) % 10]);
        const std::size_t from = piece * k;
        if (from < line.size()) rig->serial.incoming = line.substr(from, piece);
        rig->Tick();
        Check(w.Model().Scanner().Kept().size() <= 100);
    }
    CheckState(w);
    return 0;
}
