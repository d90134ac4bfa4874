#include "link/pass_tracker.h"

#include <gtest/gtest.h>

namespace vig {
namespace {

// One monitor through a pass: what came of it, and the statuses the close leaves.
struct PassCase {
    const char* what;
    int reading_before;   // the interval's status before this pass
    bool frame;           // a frame of the monitor came
    std::uint16_t tubes;  // tubes whose counts came (0: none)
    bool missed;          // the close counts it as missing the pass
    int status_after;     // of the pass
    int reading_after;    // of the interval
};

class PassClose : public ::testing::TestWithParam<PassCase> {};

TEST_P(PassClose, StatusesOfOneMonitor) {
    const PassCase& c = GetParam();
    PassTracker passes;
    passes.Of(3).reading_status = c.reading_before;
    if (c.frame) passes.FrameCame(3, 1234);
    if (c.tubes != 0) {
        EXPECT_TRUE(passes.TubesCame(3, c.tubes));
    }
    EXPECT_EQ(passes.Open(1, 4), c.frame);
    const PassTracker::Monitors missed = passes.Close(1, 4);
    EXPECT_EQ(missed.test(3), c.missed) << c.what;
    EXPECT_EQ(passes.Of(3).status, c.status_after) << c.what;
    EXPECT_EQ(passes.Of(3).reading_status, c.reading_after) << c.what;
    // The pass is over: nothing of it carries into the next.
    EXPECT_FALSE(passes.Open(1, 4));
    EXPECT_EQ(passes.Of(3).tubes_seen, 0);
    EXPECT_EQ(passes.Of(3).last_frame_ms, c.frame ? 1234 : -1);
    // Monitors of the range that sent nothing missed it; those outside were not looked at.
    EXPECT_TRUE(missed.test(1));
    EXPECT_FALSE(missed.test(5));
    EXPECT_EQ(passes.Of(5).status, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PassClose,
    ::testing::Values(PassCase{"answered whole", 0, true, 0xFFFF, false, 1, 1},
                      PassCase{"answered without counts", 0, true, 0, false, 1, 1},
                      PassCase{"some tubes lost", 0, true, 0x0FF0, true, 51, 51},
                      PassCase{"silent", 0, false, 0, true, 51, 51},
                      PassCase{"answered after a missed pass", 51, true, 0xFFFF, false, 1, 51},
                      PassCase{"the unit stopped in this interval", 50, true, 0xFFFF, false, 1, 50},
                      PassCase{"missed after the unit stopped", 50, false, 0, true, 51, 50}));

TEST(PassTracker, TubesSeenTwiceMeanANewPass) {
    PassTracker passes;
    EXPECT_TRUE(passes.TubesCame(2, 0x000F));
    EXPECT_TRUE(passes.TubesCame(2, 0x00F0));
    EXPECT_FALSE(passes.TubesCame(2, 0x000F)) << "tubes 1-4 again: the pass's close was lost";
    EXPECT_EQ(passes.Of(2).tubes_seen, 0x00FF) << "a refused group is not noted";
}

TEST(PassTracker, GiveUpFreezeAndStop) {
    PassTracker passes;
    for (int m = 1; m <= 3; ++m) passes.FrameCame(m, 0);
    passes.Close(1, 3);
    passes.FrameCame(2, 40);
    passes.TubesCame(2, 0x000F);
    // A stop catches monitor 2 in a pass: its whole interval missed the end.
    passes.MissedAtStop(1, 3);
    EXPECT_EQ(passes.Of(1).reading_status, 1);
    EXPECT_EQ(passes.Of(2).reading_status, 51);
    // A part interval at a stop: every monitor still whole reads 2.
    passes.PartAtStop(1, 3);
    EXPECT_EQ(passes.Of(1).reading_status, 2);
    EXPECT_EQ(passes.Of(2).reading_status, 51);
    passes.Freeze(1);
    EXPECT_EQ(passes.Of(1).frozen_status, 2);
    EXPECT_EQ(passes.Of(1).reading_status, 0);
    // The unit fell silent: the range reads 50 and the pass under way is dropped.
    passes.GiveUp(1, 3);
    for (int m = 1; m <= 3; ++m) {
        EXPECT_EQ(passes.Of(m).status, 50);
        EXPECT_EQ(passes.Of(m).reading_status, 50);
        EXPECT_FALSE(passes.Of(m).answered);
        EXPECT_EQ(passes.Of(m).tubes_seen, 0);
    }
    EXPECT_EQ(passes.Of(1).frozen_status, 2) << "the last reading keeps its status";
    // A range reaching past the addresses stops at them.
    passes.GiveUp(-5, 400);
    EXPECT_EQ(passes.Of(254).status, 50);
    EXPECT_EQ(passes.Of(0).status, 0);
}

}  // namespace
}  // namespace vig
