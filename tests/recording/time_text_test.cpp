#include <gtest/gtest.h>

#include "core/main_window.h"
#include "support/fake_platform.h"

namespace vig {
namespace {

TEST(Seconds2String, KnownInstants) {
    struct Case {
        std::int64_t seconds;
        const char* text;
    };
    const Case cases[] = {
        {0, "1 Jan 00,00:00:00,"},
        {86399, "1 Jan 00,23:59:59,"},
        {86400, "2 Jan 00,00:00:00,"},
        {fake::At(2000, 2, 29, 12, 0, 0), "29 Feb 00,12:00:00,"},
        {fake::At(2000, 3, 1, 0, 0, 0), "1 Mar 00,00:00:00,"},
        {fake::At(2010, 3, 5, 7, 4, 9), "5 Mar 10,07:04:09,"},
        {fake::At(2010, 1, 1, 9, 5, 3), "1 Jan 10,09:05:03,"},
        {fake::At(2026, 12, 31, 23, 59, 59), "31 Dec 26,23:59:59,"},
        {2147483647, "19 Jan 68,03:14:07,"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MainWindow::Seconds2String(static_cast<int>(c.seconds)), c.text) << c.seconds;
    }
}

TEST(Seconds2String, FixedPointsOfTheCalendar) {
    // Independent of the helper above: 5 March 2010 07:04:09 is 321087849 s after 2000.
    EXPECT_EQ(fake::At(2010, 3, 5, 7, 4, 9), 321087849);
    EXPECT_EQ(MainWindow::Seconds2String(321087849), "5 Mar 10,07:04:09,");
    // One second before 2000 belongs to 1999.
    EXPECT_EQ(MainWindow::Seconds2String(-1), "31 Dec -01,23:59:59,");
}

}  // namespace
}  // namespace vig
