#include <gtest/gtest.h>

#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "support/fake_platform.h"

namespace vig {
namespace {

using fake::Rig;

const char* kLog = "VIGSystem4 Log.txt";

// Every cell of monitors 0, 3 and 4 holds 7; rows 2 are minima, rows 5 flag counters.
void Fill(MainWindow& w) {
    for (int m : {0, 3, 4}) {
        for (int r = 1; r <= 16; ++r) {
            for (int c = 1; c <= 20; ++c) {
                w.Model().Table().Set(m, {r, c}, 7);
                w.Model().Table().SetType(m, {r, c}, r == 2 ? 2 : r == 5 ? 0 : 4);
            }
        }
    }
}

using Cell = std::tuple<int, int, int>;  // monitor, row, column

std::set<Cell> Changed(const MainWindow& w) {
    std::set<Cell> out;
    for (int m = 0; m <= 254; ++m) {
        for (int r = 0; r <= 16; ++r) {
            for (int c = 0; c <= 20; ++c) {
                const bool filled = (m == 0 || m == 3 || m == 4) && r >= 1 && c >= 1;
                if (w.Model().Table().At(m, {r, c}) != (filled ? 7 : 0)) out.insert({m, r, c});
            }
        }
    }
    return out;
}

std::set<Cell> Cells(int m, int r0, int r1, int c0, int c1) {
    std::set<Cell> out;
    for (int r = r0; r <= r1; ++r)
        for (int c = c0; c <= c1; ++c) out.insert({m, r, c});
    return out;
}

struct ResetCase {
    int code;
    std::set<Cell> reset;
};

class ResetCode : public ::testing::TestWithParam<ResetCase> {};

TEST_P(ResetCode, ResetsExactlyItsCells) {
    const auto& c = GetParam();
    Rig rig;
    auto& w = *rig.w;
    Fill(w);
    w.Model().ShowMonitor(3);
    w.Model().AskStatusReset(c.code);
    w.Model().StatusReset();
    EXPECT_EQ(w.Model().StatusResetAsked(), 0);
    EXPECT_EQ(Changed(w), c.reset);
    for (auto [m, r, col] : c.reset) {
        EXPECT_EQ(w.Model().Table().At(m, {r, col}), r == 2 ? 99999 : 0)
            << m << "," << r << "," << col;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Codes, ResetCode,
    ::testing::Values(ResetCase{1, Cells(0, 1, 16, 1, 1)},       // the link counters
                      ResetCase{2, Cells(0, 1, 16, 2, 2)},       // the unit's items
                      ResetCase{3, Cells(3, 1, 16, 3, 20)},      // the monitor on show only
                      ResetCase{25, Cells(3, 1, 1, 4, 4)},       // row 1, column 4
                      ResetCase{22, Cells(0, 1, 1, 1, 1)},       // row 1, column 1: monitor 0
                      ResetCase{44, Cells(0, 2, 2, 2, 2)},       // row 2, column 2: a minimum
                      ResetCase{45, Cells(3, 2, 2, 3, 3)},       //
                      ResetCase{356, Cells(3, 16, 16, 20, 20)},  // the last cell
                      ResetCase{10, {}},                         // row 0
                      ResetCase{21, {}},                         // column 0
                      ResetCase{357, {}},                        // row 17: no such cell
                      ResetCase{100000, {}}));

TEST(StatusReset, StatusScreenShowsTheResetValues) {
    Rig rig;
    auto& w = *rig.w;
    Fill(w);
    w.Model().ShowMonitor(3);
    w.Model().ShowScreen(kScreenStatus);
    w.Model().AskStatusReset(3);
    w.Model().StatusReset();
    EXPECT_EQ(w.ChText[1][3]->Text(), "0");
    EXPECT_EQ(w.ChText[2][3]->Text(), "99999");
    EXPECT_EQ(w.ChText[5][20]->Text(), "0000");
    // Off the Status screen no label is written.
    w.Model().ShowScreen(kScreenCounts);
    w.ChText[1][1]->SetText("x");
    w.Model().AskStatusReset(1);
    w.Model().StatusReset();
    EXPECT_EQ(w.ChText[1][1]->Text(), "x");
}

TEST(StatusReset, SaveWritesOneEntryPerMonitorAndResetsItsColumns) {
    Rig rig;
    auto& w = *rig.w;
    Fill(w);
    w.Model().Table().Set(0, cells::kMostBytes,
                          12345);  // a flag counter prints as its last four digits
    w.Model().Table().Set(3, {7, 3}, 99999);
    w.Model().EditSettings().MonitorMin = 3;
    w.Model().EditSettings().MonitorMax = 4;
    const std::size_t before = rig.files.lines(kLog).size();
    w.Model().AskStatusReset(-1);
    w.Model().StatusReset();
    EXPECT_EQ(w.Model().StatusResetAsked(), 0);

    const auto lines = rig.files.lines(kLog);
    // Per monitor the heading, 16 rows and the empty line that the log's own line end leaves
    // after the text's last one.
    ASSERT_EQ(lines.size(), before + 2 * 18);
    for (int k = 0; k < 2; ++k) {
        const int m = 3 + k;
        const std::size_t at = before + 18 * k;
        const std::string heading = "Monitor " + std::to_string(m) + " Status:";
        EXPECT_EQ(lines[at].substr(lines[at].size() - heading.size()), heading);
        EXPECT_NE(lines[at].find(" Monitor "), std::string::npos);  // after the time stamp
        for (int r = 1; r <= 16; ++r) {
            std::string expected;
            for (int c = 1; c <= 20; ++c) {
                std::string v = "7";
                if (r == 5) v = (c == 1) ? "2345" : "0007";
                if (m == 3 && r == 7 && c == 3) v = "99999";
                expected += v + "\t";
            }
            EXPECT_EQ(lines[at + r], expected) << "monitor " << m << " row " << r;
        }
        EXPECT_EQ(lines[at + 17], "");
    }
    // Columns 3..20 of the monitors are reset, monitor 0 keeps its values.
    std::set<Cell> reset = Cells(3, 1, 16, 3, 20);
    for (const auto& cell : Cells(4, 1, 16, 3, 20)) reset.insert(cell);
    std::set<Cell> changed = Changed(w);
    changed.erase({0, 5, 1});
    EXPECT_EQ(changed, reset);
    EXPECT_EQ(w.Model().Table().At(0, cells::kMostBytes), 12345);
    EXPECT_EQ(w.Model().Table().At(3, {2, 3}), 99999);
    EXPECT_EQ(w.Model().Table().At(3, {7, 3}), 0);

    // A second save prints the reset values: minima as 99999, flag counters as 0000.
    w.Model().AskStatusReset(-1);
    w.Model().StatusReset();
    const auto again = rig.files.lines(kLog);
    ASSERT_EQ(again.size(), before + 4 * 18);
    EXPECT_EQ(again[before + 36 + 2],
              "7\t7\t99999\t99999\t99999\t99999\t99999\t99999\t99999\t99999\t"
              "99999\t99999\t99999\t99999\t99999\t99999\t99999\t99999\t99999\t"
              "99999\t");
    EXPECT_EQ(again[before + 36 + 5].substr(0, 20), "2345\t0007\t0000\t0000\t");
}

}  // namespace
}  // namespace vig
