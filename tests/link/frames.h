// Builders of answer frames for the link tests, on top of fake::MakeFrame.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "display/main_window.h"
#include "link/frame_layout.h"
#include "link/frame_router.h"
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
    std::vector<int> payload(frame::kChecksum - frame::kItemAddress, 0);
    auto at = [&](int byte) -> int& { return payload[byte - frame::kItemAddress]; };
    at(frame::kItemAddress) = addr;
    at(frame::kItemValue) = value;
    for (int j = 0; j < frame::kTubeBlocks; ++j) {
        const TubeBlock b = j < static_cast<int>(blocks.size()) ? blocks[j] : TubeBlock{};
        const int o = frame::BlockAt(j);
        at(o + frame::kBlockTube) = (group + j) & 15;
        for (int beam = 1; beam <= 16; ++beam) {
            at(o + frame::kBlockBeams + (beam - 1) / 4) |= (b.inc[beam] & 3)
                                                           << (6 - 2 * ((beam - 1) % 4));
        }
        at(o + frame::kBlockBeam17) =
            ((b.inc[17] & 3) << 6) | ((b.position - 1) & frame::kPositionMask);
        at(o + frame::kBlockLast) = b.status;
    }
    return fake::MakeFrame(monitor, group, 128, sequence, payload);
}

// A frame's bytes as the scan cuts them from the stream.
inline FrameBytes Load(const std::string& bytes) {
    FrameBytes frame{};
    for (int i = 0; i < frame::kBytes; ++i) frame[i] = static_cast<unsigned char>(bytes[i]);
    return frame;
}

// A frame handed on as the scan would.
inline void Dispatch(Acquisition& model, const std::string& bytes) {
    model.DispatchFrame(Load(bytes));
}
inline void Dispatch(MainWindow& w, const std::string& bytes) {
    Dispatch(w.Model(), bytes);
}

// The parts a frame goes through, wired by a router as the model wires them, without the model.
// Megabytes of tables: built on the heap (MakeRouterParts).
struct RouterParts {
    FrameScanner scanner;
    StatusTable status;
    FrameLog log;
    PassTracker passes;
    Accumulators values;
    FrameRouter router{scanner, status, log, passes, values};
};

inline std::unique_ptr<RouterParts> MakeRouterParts() {
    auto parts = std::make_unique<RouterParts>();
    parts->status.Start();
    return parts;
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
// Either rig: with the window (fake::Rig) or the model alone (fake::ModelRig).
template <class AnyRig>
void OpenPort(AnyRig& rig, const std::string& name = "ttyUSB0") {
    rig.serial.ports = {name};
    rig.Model().EditSettings().CommPort = name;
    rig.Model().SearchPortAgain();
    for (int i = 0; i < 200 && !rig.Model().Ports().Open(); ++i) rig.Tick();
}

}  // namespace vig::testing
