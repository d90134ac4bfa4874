// The router alone, on the parts it wires: where each kind of frame goes, and a pass closed by the
// counts frame that opens the next before that frame's counts are added.
#include <gtest/gtest.h>

#include <string>

#include "link/frames.h"
#include "recording/line_layout.h"

namespace vig {
namespace {

using fake::MakeFrame;
using testing::CountsFrame;
using testing::Load;
using testing::MakeRouterParts;
using testing::TubeBlock;
using Goes = FrameRouter::Goes;

struct GoesCase {
    const char* what;
    int monitor, tube, kind;
    Goes goes;
    bool pass_closed;
};

class Routes : public ::testing::TestWithParam<GoesCase> {};

TEST_P(Routes, EachFrameGoesWhereItsKindSays) {
    const GoesCase& c = GetParam();
    const auto parts = MakeRouterParts();
    const FrameRouter::Routed r =
        parts->router.Route(Load(MakeFrame(c.monitor, c.tube, c.kind, 1)), 1, 4, 0);
    EXPECT_EQ(r.goes, c.goes) << c.what;
    EXPECT_EQ(r.pass_closed, c.pass_closed) << c.what;
    EXPECT_EQ(r.logged.kind, FrameLog::Outcome::Kind::kNotTaken) << c.what;
    // Any monitor's frame says it answered the pass under way.
    EXPECT_EQ(parts->passes.Of(c.monitor).answered, c.monitor != 0) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, Routes,
    ::testing::Values(GoesCase{"the unit's frame", 0, 0, 128, Goes::kUnit, true},
                      GoesCase{"counts, last group", 2, 12, 128, Goes::kCounts, false},
                      GoesCase{"counts past tube 16", 2, 13, 128, Goes::kNowhere, false},
                      GoesCase{"levels, tube 16", 2, 15, 131, Goes::kLevels, false},
                      GoesCase{"levels past tube 16", 2, 16, 131, Goes::kNowhere, false},
                      GoesCase{"dump, first code", 2, 0, 1, Goes::kDump, false},
                      GoesCase{"dump, last code", 2, 0, 127, Goes::kDump, false},
                      GoesCase{"no kind decoded", 2, 0, 130, Goes::kNowhere, false}));

TEST(FrameRouter, TheLogTakesEveryFrameWhileItRuns) {
    const auto parts = MakeRouterParts();
    parts->log.SetIndex(1);
    for (const int monitor : {0, 3}) {
        const FrameRouter::Routed r = parts->router.Route(
            Load(CountsFrame(monitor, 0, 1, {TubeBlock{.inc = {0, 3}}})), 1, 4, 0);
        EXPECT_EQ(r.goes, Goes::kLog);
        EXPECT_EQ(r.logged.kind, FrameLog::Outcome::Kind::kStored);
        EXPECT_FALSE(r.pass_closed);
    }
    // Logged frames are neither decoded nor part of a pass.
    EXPECT_EQ(parts->values.Live(3).counts[1][1], 0);
    EXPECT_FALSE(parts->passes.Of(3).answered);
    EXPECT_EQ(parts->log.At(2, 1, 2), 3);  // the second frame's monitor byte, in row 2
}

// The unit's frame that ends a pass was lost: the next counts frame of a tube already seen ends it.
// The pass ends before that frame's counts reach the accumulators, so that the reading the model
// takes at the pass's end holds the old pass alone.
TEST(FrameRouter, ARepeatedTubeClosesThePassBeforeItsCountsAreAdded) {
    const auto parts = MakeRouterParts();
    const std::string frame = CountsFrame(3, 0, 1, {TubeBlock{.inc = {0, 2}}});
    FrameRouter::Routed r = parts->router.Route(Load(frame), 1, 4, 0);
    ASSERT_EQ(r.goes, Goes::kCounts);
    EXPECT_FALSE(r.pass_closed);
    EXPECT_EQ(parts->values.Live(3).counts[1][1], 0);  // Route adds nothing
    const FrameRouter::TubesAdded added = parts->router.AddCounts(Load(frame));
    EXPECT_EQ(added.monitor, 3);
    EXPECT_EQ(added.first, 1);
    EXPECT_EQ(added.last, 4);
    EXPECT_EQ(parts->values.Live(3).counts[1][1], 2);

    r = parts->router.Route(Load(CountsFrame(3, 0, 2, {TubeBlock{.inc = {0, 1}}})), 1, 4, 0);
    EXPECT_TRUE(r.pass_closed);
    EXPECT_EQ(r.goes, Goes::kCounts);
    EXPECT_EQ(parts->values.Live(3).counts[1][1], 2);
    // Monitor 3 sent tubes 1-4 of 16 and the others of the range nothing: all missed the pass.
    for (int m = 1; m <= 4; ++m) {
        EXPECT_EQ(parts->passes.Of(m).status, line::kStatusMissedPass) << m;
        EXPECT_EQ(parts->status.At(m, cells::kPassesMissed), 1) << m;
    }
    EXPECT_EQ(parts->status.At(5, cells::kPassesMissed), 0);
    // The frame opens the new pass.
    EXPECT_TRUE(parts->passes.Of(3).answered);
    EXPECT_EQ(parts->passes.Of(3).tubes_seen, 0xF);
    parts->router.AddCounts(Load(CountsFrame(3, 0, 2, {TubeBlock{.inc = {0, 1}}})));
    EXPECT_EQ(parts->values.Live(3).counts[1][1], 3);
}

TEST(FrameRouter, CutCountsTheBadInputInTheTable) {
    const auto parts = MakeRouterParts();
    std::string bytes = MakeFrame(0, 0, 128, 1);
    std::string bad = MakeFrame(0, 0, 128, 2);
    bad[frame::kChecksum] = static_cast<char>(bad[frame::kChecksum] ^ 1);
    const auto& frames = parts->router.Cut("\x01\x02" + bytes + bad + testing::NextStart(), false);
    EXPECT_EQ(frames.size(), 1u);
    EXPECT_GE(parts->status.At(0, cells::kNoFrameStart), 1);
    EXPECT_EQ(parts->status.At(0, cells::kChecksumWrong), 1);
}

}  // namespace
}  // namespace vig
