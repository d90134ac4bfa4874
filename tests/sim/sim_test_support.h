// Small helpers for the simulator's tests: requests, a driver that asks like the program does,
// and the frames of a byte stream.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "hbox_sim.h"

namespace vig::simtest {

inline std::string Request(int first, int second, int command) {
    std::string r(12, '\0');
    r[0] = static_cast<char>(255);
    r[1] = static_cast<char>(first);
    r[2] = static_cast<char>(second);
    r[3] = static_cast<char>(command);
    r[11] = static_cast<char>(sim::Checksum(std::string_view(r.data(), 11)));
    return r;
}

using Frame = std::array<int, 64>;

// Cuts a stream that starts at a frame into frames; stops at the first short rest.
inline std::vector<Frame> Frames(const std::string& stream) {
    std::vector<Frame> out;
    for (std::size_t p = 0; p + 64 <= stream.size(); p += 64) {
        Frame f;
        for (int i = 0; i < 64; ++i) f[i] = static_cast<unsigned char>(stream[p + i]);
        out.push_back(f);
    }
    return out;
}

inline bool WellFormed(const Frame& f) {
    if (f[0] != 255) return false;
    int sum = 0;
    for (int i = 0; i < 63; ++i) {
        if (i > 0 && f[i] == 255) return false;
        sum += f[i];
    }
    return f[63] == (sum % 256) % 255;
}

// The count increment of beam b (1..17) in tube block i (0..3) of a counts frame.
inline int Increment(const Frame& f, int i, int b) {
    const int o = 9 + 9 * i;
    if (b == 17) return f[o + 5] >> 6;
    const int byte = f[o + 1 + (b - 1) / 4];
    return (byte >> (6 - 2 * ((b - 1) % 4))) & 3;
}

inline int PositionOf(const Frame& f, int i) {
    return (f[9 + 9 * i + 5] & 31) + 1;
}

// Count increments carried by the counts frames of a stream, by monitor, tube and beam.
struct Carried {
    std::vector<std::uint64_t> n = std::vector<std::uint64_t>(255 * 17 * 18);
    std::uint64_t& at(int m, int t, int b) { return n[(m * 17 + t) * 18 + b]; }
    void Add(const Frame& f) {
        if (f[1] == 0 || f[3] != 128 || f[2] > 12) return;
        for (int i = 0; i < 4; ++i) {
            for (int b = 1; b <= 17; ++b) at(f[1], f[2] + i + 1, b) += Increment(f, i, b);
        }
    }
};

// Asks like the program: one request every step, then the time of the step passes.
struct Driver {
    sim::Unit unit;
    std::string stream;
    std::vector<std::size_t> bytes_per_step;

    explicit Driver(sim::Options o = sim::Options()) : unit(std::move(o)) {}
    void Run(std::int64_t total_ms, const std::string& request, int step_ms = 40) {
        for (std::int64_t t = 0; t < total_ms; t += step_ms) {
            if (!request.empty()) unit.Receive(request);
            unit.Advance(step_ms * 1000);
            const std::string out = unit.TakeOutput();
            bytes_per_step.push_back(out.size());
            stream += out;
        }
    }
};

}  // namespace vig::simtest
