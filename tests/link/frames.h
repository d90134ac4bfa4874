// Builders of answer frames for the link tests, on top of fake::MakeFrame.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "core/main_window.h"
#include "support/fake_platform.h"

namespace vig::testing {

// One tube block of a counts frame: the count increment of beams 1..17 (0..3 each), the
// reported position 1..32 and the block's status byte (its last byte).
struct TubeBlock {
    std::array<int, 18> inc{};  // index 1..17
    int position = 1;
    int status = 0;
};

// A counts frame (kind 128) of monitor `monitor` for group byte `group`; the first status item
// is `addr`, `value`. Blocks not given are all zero at position 1.
inline std::string CountsFrame(int monitor, int group, int sequence,
                               const std::vector<TubeBlock>& blocks = {}, int addr = 0,
                               int value = 0) {
    std::vector<int> payload(58, 0);  // bytes 5..62
    payload[0] = addr;
    payload[1] = value;
    for (int j = 0; j < 4; ++j) {
        const TubeBlock b = j < static_cast<int>(blocks.size()) ? blocks[j] : TubeBlock{};
        const int o = 9 + 9 * j;
        auto at = [&](int byte) -> int& { return payload[byte - 5]; };
        at(o) = (group + j) & 15;
        for (int beam = 1; beam <= 16; ++beam) {
            at(o + 1 + (beam - 1) / 4) |= (b.inc[beam] & 3) << (6 - 2 * ((beam - 1) % 4));
        }
        at(o + 5) = ((b.inc[17] & 3) << 6) | ((b.position - 1) & 31);
        at(o + 8) = b.status;
    }
    return fake::MakeFrame(monitor, group, 128, sequence, payload);
}

// Puts a frame into MyFrame as the scan would and hands it on as the scan would.
inline void Dispatch(MainWindow& w, const std::string& frame) {
    for (int i = 0; i < 64; ++i) w.MyFrame[i] = static_cast<unsigned char>(frame[i]);
    w.DispatchFrame();
}

// Puts a frame into MyFrame and sets the header fields, without any dispatch.
inline void Load(MainWindow& w, const std::string& frame) {
    for (int i = 0; i < 64; ++i) w.MyFrame[i] = static_cast<unsigned char>(frame[i]);
    w.RcvMonitor = w.MyFrame[1];
    w.RcvTube = w.MyFrame[2];
}

// The first bytes of the next frame: enough to let the frame before it through the scan.
inline std::string NextStart(int extra = 36) {
    return std::string(1, static_cast<char>(255)) + std::string(extra, '\0');
}

// The bytes of a request, as numbers.
inline std::vector<int> Bytes(const std::string& s) {
    std::vector<int> out;
    for (unsigned char ch : s) out.push_back(ch);
    return out;
}

// Opens the fake port through the cycle (the banner first shows "Port Search", the search comes
// at the next tick) and leaves the cycle ready to read.
inline void OpenPort(fake::Rig& rig, const std::string& name = "ttyUSB0") {
    rig.serial.ports = {name};
    rig.w->CommPort = name;
    rig.w->SerialPortChange = true;
    for (int i = 0; i < 200 && !rig.w->SerialPortOpen; ++i) rig.Tick();
}

}  // namespace vig::testing
