// Where things stand in an answer frame of the unit. Every frame is 64 bytes: a start byte that
// appears nowhere else in a valid frame, who sent it and what it holds, a sequence number, a
// status item, the payload of its kind and a checksum.
#pragma once

namespace vig::frame {

constexpr int kBytes = 64;
constexpr int kStart = 0;        // always 255
constexpr int kMonitor = 1;      // the sender's address; 0 is the unit itself
constexpr int kTube = 2;         // the tube, or the first tube of a group of four, by the kind
constexpr int kKind = 3;         // 128 counts, 131 levels, 1..127 dump samples
constexpr int kSequence = 4;     // 0..254, one on from the frame before
constexpr int kItemAddress = 5;  // the status item every frame carries: its address ...
constexpr int kItemValue = 6;    // ... and its value
constexpr int kChecksum = 63;    // ChecksumOf(sum of bytes 0..62)

// The checksum of answers and requests alike, of the sum of the bytes before it: never 255, so
// a 255 in a valid frame can only be its start.
constexpr int ChecksumOf(int sum) {
    return (sum % 256) % 255;
}

// Counts frames: four blocks of nine bytes, one per tube of the group.
constexpr int kTubeBlocks = 4;
constexpr int BlockAt(int block) {
    return 9 + 9 * block;
}
constexpr int kBlockTube = 0;      // byte +0: the tube, 0..15
constexpr int kBlockBeams = 1;     // bytes +1..+4: beams 1..16, two bits each, highest pair first
constexpr int kBlockBeam17 = 5;    // byte +5: beam 17 in its top pair, the position below
constexpr int kPositionMask = 31;  // of byte +5: the position less one
constexpr int kBlockLast = 8;      // byte +8 of each block carries half of a status item
// The two further status items of a counts frame, in the blocks' last bytes.
constexpr int kSecondItemAddress = BlockAt(0) + kBlockLast;
constexpr int kSecondItemValue = BlockAt(1) + kBlockLast;
constexpr int kThirdItemAddress = BlockAt(2) + kBlockLast;
constexpr int kThirdItemValue = BlockAt(3) + kBlockLast;

// Levels frames: the level of beam i (0..16) is 16 times one byte plus the next.
constexpr int LevelHighAt(int i) {
    return 9 + 2 * i;
}
constexpr int LevelLowAt(int i) {
    return 10 + 2 * i;
}

// Dump frames: samples k = 1..5, each a low byte and a byte with the high bits and a flag,
// then the beam flags.
constexpr int SampleLowAt(int k) {
    return 7 + 2 * k;
}
constexpr int SampleHighAt(int k) {
    return 8 + 2 * k;
}
constexpr int kDumpFlags = 19;     // a bit per sample, the first in bit 4
constexpr int kDumpPosition = 20;  // its low five bits

}  // namespace vig::frame
