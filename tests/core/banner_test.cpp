// The banner alone: what is said, and when it is shown.
#include "core/banner.h"

#include <gtest/gtest.h>

namespace vig {
namespace {

TEST(Banner, AnEmptyBannerShowsAtOnceAMessageStandsSeventyFiveTicksTheLastSaidWins) {
    Banner b;
    b.Start();
    EXPECT_FALSE(b.Step(1000)) << "nothing said";
    b.Say("Late reading");
    EXPECT_TRUE(b.Step(1001)) << "an empty banner shows it at once";
    EXPECT_EQ(b.Shown(), "Late reading");
    b.Say("first");
    b.Say("second");
    for (int t = 1002; t <= 1001 + 75; ++t) ASSERT_FALSE(b.Step(t)) << t;
    EXPECT_EQ(b.Shown(), "Late reading");
    EXPECT_TRUE(b.Step(1001 + 76));
    EXPECT_EQ(b.Shown(), "second");
    EXPECT_EQ(b.ShownAt(), 1001 + 76);
    // Saying what is shown changes nothing; a tick clock that went back still lets it go after
    // 75 ticks either way.
    b.Say("second");
    EXPECT_FALSE(b.Step(5000));
    b.Say("");
    EXPECT_TRUE(b.Step(1001 + 76 - 80));
    EXPECT_EQ(b.Shown(), "");
}

}  // namespace
}  // namespace vig
