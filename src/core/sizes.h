// The fixed sizes of the acquisition state, the cap of its counters and the codes of the screens
// that decide what the unit is asked for: shared by the model, its listeners and the window.
#pragma once

#include <array>
#include <cstddef>

namespace vig {

template <class T, std::size_t A>
using Array1 = std::array<T, A>;
template <class T, std::size_t A, std::size_t B>
using Array2 = std::array<std::array<T, B>, A>;
template <class T, std::size_t A, std::size_t B, std::size_t C>
using Array3 = std::array<std::array<std::array<T, C>, B>, A>;

// Sizes of the per-monitor arrays: address 0..254, tube 0..16, beam 0..17.
constexpr std::size_t kAddresses = 255;
constexpr std::size_t kTubes = 17;
constexpr std::size_t kBeams = 18;
// The slot of a monitor's address in the per-monitor arrays: an address from outside that lies
// past either end takes the nearest slot, never one outside the array.
constexpr std::size_t AddressSlot(int m) {
    return m < 0 ? 0 : m > 254 ? 254 : static_cast<std::size_t>(m);
}
// An answer frame's bytes 0..63, as the scan cut it from the stream (the rest unused).
using FrameBytes = Array1<int, 101>;

// Status table: address 0..254, row 0..16, column 0..20.
constexpr std::size_t kStatusRows = 17;
constexpr std::size_t kStatusColumns = 21;
// Write buffers: one per monitor of the range (at most 32) and one spare. Each starts at 64 KiB
// and grows only while its lines wait for a file that cannot be written, up to 16 MiB: about 1300
// readings of every kind (45 minutes at 2 s readings), 130000 of the counts-per-monitor line.
constexpr std::size_t kWriteBuffers = 33;
constexpr std::size_t kWriteBufferStartBytes = 64 * 1024;
constexpr std::size_t kWriteBufferBytes = 16 * 1024 * 1024;

// Every count, move, dwell or rest second and status counter stops here.
constexpr int kCap = 99999;
inline int CapAdd(int value, long long add) {
    long long sum = static_cast<long long>(value) + add;
    return sum > kCap ? kCap : static_cast<int>(sum);
}

// Screen codes: the screen on show (Acquisition::Shown) and the one the window asks for.
enum Screen : int {
    kScreenCounts = 0,
    kScreenLevels = 1,
    kScreenDump = 2,
    kScreenFrame = 3,
    kScreenStatus = 4,
    kScreenPrefs = 6,
    kScreenDwell = 7,
    kScreenMoves = 8,
};

}  // namespace vig
