#include "link/tube_block.h"

#include <gtest/gtest.h>

#include <array>

namespace vig {
namespace {

// Every value of every byte of a block, in every block: the increments are the byte's bit pairs
// (so the byte can be built again from them) and nothing else of the frame leaks in.
TEST(TubeBlock, EveryByteDecodesToItsBitPairsInEveryBlock) {
    for (int block = 0; block < frame::kTubeBlocks; ++block) {
        const int o = frame::BlockAt(block);
        for (int byte = 1; byte <= 5; ++byte) {
            for (int value = 0; value <= 255; ++value) {
                std::array<int, 64> f{};
                f.fill(0xAA);  // the neighbours' bytes: every beam 2 if they leaked
                for (int i = 1; i <= 5; ++i) f[o + i] = 0;
                f[o + byte] = value;
                const TubeBlock t = DecodeTubeBlock(f, block);
                int rebuilt = 0;
                if (byte <= 4) {
                    for (int b = 4 * (byte - 1) + 1; b <= 4 * byte; ++b) {
                        rebuilt = rebuilt << 2 | t.increments[b];
                    }
                } else {
                    rebuilt = t.increments[17] << 6 | (value & 63);
                }
                ASSERT_EQ(rebuilt, value) << "block " << block << " byte " << byte;
                int others = 0;
                for (int b = 1; b <= 17; ++b) {
                    const bool in_byte = byte <= 4 ? (b - 1) / 4 == byte - 1 : b == 17;
                    if (!in_byte) others += t.increments[b];
                }
                ASSERT_EQ(others, 0) << "block " << block << " byte " << byte << " value " << value;
                ASSERT_EQ(t.increments[0], 0);
            }
        }
    }
}

TEST(TubeBlock, PositionIsTheLowFiveBitsPlusOneAtMostSeventeen) {
    struct Case {
        int byte5, position;
    } cases[] = {{0, 1}, {4, 5}, {15, 16}, {16, 17}, {31, 17}, {0xC0 | 6, 7}, {0x20 | 2, 3}};
    for (const auto& c : cases) {
        std::array<int, 64> f{};
        f[frame::BlockAt(2) + frame::kBlockBeam17] = c.byte5;
        EXPECT_EQ(DecodeTubeBlock(f, 2).position, c.position) << c.byte5;
        EXPECT_EQ(DecodeTubeBlock(f, 1).position, 1) << "another block's byte";
    }
}

}  // namespace
}  // namespace vig
