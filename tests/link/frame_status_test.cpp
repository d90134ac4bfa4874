#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "link/frames.h"
#include "support/fake_platform.h"

namespace vig {
namespace {

using fake::MakeFrame;
using fake::ModelRig;
using fake::Rig;
using testing::CountsFrame;
using testing::Dispatch;
using testing::TubeBlock;

// ---------------------------------------------------------------------------- combining rules

struct ItemCase {
    int type;
    int old;
    int value;
    int now;
    std::string text;
};

class ItemType : public ::testing::TestWithParam<ItemCase> {};

TEST_P(ItemType, CombinesIntoTheCell) {
    const auto& c = GetParam();
    Rig rig;
    auto& w = *rig.w;
    w.Model().ShowScreen(kScreenStatus);
    const int row = 6;
    w.Model().Table().Set(0, {row, 2}, c.old);
    // The unit's own frame carries its item into column 2 of monitor 0.
    Dispatch(w, MakeFrame(0, 0, 128, 1, {(c.type << 4) | (row - 1), c.value}));
    EXPECT_EQ(w.Model().Table().At(0, {row, 2}), c.now);
    EXPECT_EQ(w.Model().Table().TypeAt(0, {row, 2}), c.type);
    EXPECT_EQ(w.Model().Table().At(0, {cells::kLastItemRow, 2}), row);
    EXPECT_EQ(w.ChText[row][2]->Text(), c.text);
    EXPECT_EQ(w.ChText[16][2]->Text(), std::to_string(row));
    // The screen's next refresh shows the cell as its item did.
    w.RefreshData();
    EXPECT_EQ(w.ChText[row][2]->Text(), c.text);
    // Saved to the fault log, the cell gives its true value.
    w.Model().AskStatusReset(-1);
    w.Model().StatusReset();
    const auto log = rig.files.lines("VIGSystem4 Log.txt");
    const auto head = std::find_if(log.begin(), log.end(), [](const std::string& line) {
        return line.ends_with(" Monitor 1 Status:");
    });
    ASSERT_LT(head + row, log.end());
    const std::string& line = *(head + row);
    const std::size_t tab = line.find('\t');
    const std::string column2 = line.substr(tab + 1, line.find('\t', tab + 1) - tab - 1);
    EXPECT_EQ(column2, c.type == kTypeFlags ? c.text : std::to_string(c.now));
}

INSTANTIATE_TEST_SUITE_P(
    Types, ItemType,
    ::testing::Values(ItemCase{0, 0, 5, 101, "0101"},       // digits 0,1,0,1
                      ItemCase{0, 101, 5, 202, "0202"},     // the same flags again
                      ItemCase{0, 9999, 15, 9999, "9999"},  // each digit stops at 9
                      ItemCase{0, 99999, 1, 9999, "9999"},  // a reset minimum: last four digits
                      ItemCase{0, 12345, 8, 3345, "3345"},  // bit 3 counts in the thousands
                      ItemCase{0, 7, 0xF0, 7, "0007"},      // high bits carry no flags
                      ItemCase{1, 10, 200, 210, "210"},     //
                      // The table keeps the true sum; the screen's five digits stop at 99999.
                      ItemCase{1, 99999, 1, 100000, "99999"},
                      ItemCase{1, INT_MAX - 5, 200, INT_MAX, "99999"},  // no wrap
                      ItemCase{2, 50, 20, 20, "20"},                    //
                      ItemCase{2, 10, 20, 10, "10"},                    //
                      ItemCase{3, 50, 20, 50, "50"},                    //
                      ItemCase{3, 10, 20, 20, "20"},                    //
                      ItemCase{4, 10, 20, 20, "20"},                    //
                      ItemCase{5, 10, 20, 10, "10"},                    //
                      ItemCase{6, 10, 20, 10, "10"},                    //
                      ItemCase{7, 10, 20, 10, "10"}));

TEST(FrameStatus, AddressByteGivesRowAndTypeAndIgnoresBitSeven) {
    for (int addr : {0x23, 0xA3}) {
        ModelRig rig;
        Acquisition& model = rig.Model();
        model.Table().Set(3, {4, 3}, 40);
        Dispatch(model, MakeFrame(3, 0, 131, 1, {addr, 30}));
        EXPECT_EQ(model.Table().At(3, {4, 3}), 30) << addr;  // row 4, a minimum
        EXPECT_EQ(model.Table().TypeAt(3, {4, 3}), 2) << addr;
        EXPECT_EQ(model.Table().At(3, {16, 3}), 4) << addr;
    }
}

TEST(FrameStatus, ItemOfRowSixteenLeavesTheRowNumberInTheCell) {
    Rig rig;
    auto& w = *rig.w;
    w.Model().ShowScreen(kScreenStatus);
    Dispatch(w, MakeFrame(0, 0, 0, 1, {0x4F, 77}));
    EXPECT_EQ(w.Model().Table().At(0, {cells::kLastItemRow, 2}), 16);
    EXPECT_EQ(w.ChText[16][2]->Text(), "16");
}

// ---------------------------------------------------------------------------- column routing

struct RouteCase {
    int monitor, group, kind;
    std::vector<int> columns;  // columns of the items, in frame order (first, second, third)
};

class Routing : public ::testing::TestWithParam<RouteCase> {};

// The router alone: a frame's items reach their columns of its monitor's table and nothing else,
// and the router hands back each cell it changed.
TEST_P(Routing, ItemsGoToTheirColumns) {
    const auto& c = GetParam();
    const auto parts = testing::MakeRouterParts();
    // Three "latest" items with rows 1, 2, 3 and values 11, 22, 33 mark where each item lands.
    std::vector<int> payload(58, 0);
    payload[0] = 0x40, payload[1] = 11;                                // bytes 5, 6
    payload[12] = 0x41, payload[21] = 22;                              // bytes 17, 26
    payload[30] = 0x42, payload[39] = 33;                              // bytes 35, 44
    const auto before = std::make_unique<StatusTable>(parts->status);  // too big for the stack
    // The range polled is the frame's monitor alone: no other monitor can miss a pass.
    const FrameRouter::Routed routed = parts->router.Route(
        testing::Load(MakeFrame(c.monitor, c.group, c.kind, 1, payload)), c.monitor, c.monitor, 0);

    std::set<std::pair<int, int>> changed;  // (row, column) of the frame's monitor
    for (int m = 0; m <= 254; ++m) {
        for (int r = 0; r <= 16; ++r) {
            for (int col = 0; col <= 20; ++col) {
                if (parts->status.At(m, {r, col}) == before->At(m, {r, col})) continue;
                ASSERT_EQ(m, c.monitor) << "row " << r << " column " << col;
                changed.insert({r, col});
            }
        }
    }
    std::set<std::pair<int, int>> expected;
    std::set<std::pair<int, int>> told;  // the cells the router says it changed
    const int values[] = {11, 22, 33};
    const int rows[] = {1, 2, 3};
    int item = 0;
    for (int col : c.columns) {
        // The third item stands in for the second when the group's half-index is odd.
        const int k = (c.columns.size() == 2 && item == 1) ? 2 : item;
        EXPECT_EQ(parts->status.At(c.monitor, {rows[k], col}), values[k]) << "column " << col;
        expected.insert({rows[k], col});
        told.insert({rows[k], col});
        expected.insert({16, col});
        ++item;
    }
    EXPECT_EQ(changed, expected);
    std::set<std::pair<int, int>> said;
    for (int i = 0; i < routed.changed_count; ++i) {
        const FrameRouter::Changed& ch = routed.changed[static_cast<std::size_t>(i)];
        EXPECT_EQ(ch.monitor, c.monitor);
        said.insert({ch.row, ch.column});
    }
    EXPECT_EQ(said, told);
}

INSTANTIATE_TEST_SUITE_P(
    Items, Routing,
    ::testing::Values(RouteCase{0, 0, 128, {2}},           // the unit: column 2 only
                      RouteCase{3, 0, 128, {3, 4, 5}},     //
                      RouteCase{3, 4, 128, {3, 6, 7}},     //
                      RouteCase{3, 8, 128, {3, 8, 9}},     //
                      RouteCase{3, 12, 128, {3, 10, 11}},  //
                      RouteCase{3, 2, 128, {3, 5}},        // odd half-index: the third item only
                      RouteCase{3, 14, 128, {3, 11}},      //
                      RouteCase{3, 13, 128, {3, 10, 11}},  //
                      RouteCase{3, 16, 128, {3}},          // half-index 8: no extra items
                      RouteCase{3, 254, 128, {3}},         //
                      RouteCase{3, 0, 131, {3}},           // levels: first item only
                      RouteCase{254, 0, 5, {3}}));         // dump

TEST(FrameStatus, StatusScreenShowsItemsOfMonitorZeroAndTheMonitorOnShowOnly) {
    Rig rig;
    auto& w = *rig.w;
    w.Model().ShowScreen(kScreenStatus);
    w.Model().ShowMonitor(3);
    Dispatch(w, CountsFrame(3, 8, 1, {TubeBlock{}, TubeBlock{.status = 0x45}}, 0x40, 9));
    EXPECT_EQ(w.ChText[1][3]->Text(), "9");
    EXPECT_EQ(w.ChText[16][3]->Text(), "1");
    EXPECT_EQ(w.ChText[6][8]->Text(), "0");  // bytes 17 = 0, 26 = 0x45: row 1 type 0 value 0x45
    // Another monitor's frame touches no label.
    int writes = 0;
    for (auto& row : w.ChText)
        for (auto* l : row)
            if (l) writes += dynamic_cast<fake::FakeLabel*>(l)->text_writes;
    Dispatch(w, CountsFrame(4, 8, 2, {}, 0x40, 9));
    int after = 0;
    for (auto& row : w.ChText)
        for (auto* l : row)
            if (l) after += dynamic_cast<fake::FakeLabel*>(l)->text_writes;
    EXPECT_EQ(after, writes);
    // Off the Status screen nothing is shown.
    w.Model().ShowScreen(kScreenCounts);
    Dispatch(w, MakeFrame(0, 0, 0, 3, {0x40, 5}));
    EXPECT_NE(w.ChText[1][2]->Text(), "5");
}

// ---------------------------------------------------------------------------- sequence numbers

struct SequenceCase {
    int previous;
    std::vector<int> numbers;
    int gaps;
};

class Sequence : public ::testing::TestWithParam<SequenceCase> {};

// The table alone, its last number first set by a frame of that number.
TEST_P(Sequence, GapsAreCounted) {
    const auto table = std::make_unique<StatusTable>();  // too big for the stack
    table->FoldSequence(GetParam().previous);
    const int before = table->At(0, cells::kSequenceBroken);
    for (int n : GetParam().numbers) table->FoldSequence(n);
    EXPECT_EQ(table->At(0, cells::kSequenceBroken) - before, GetParam().gaps);
    EXPECT_EQ(table->LastSequence(), GetParam().numbers.back());
}

// Through the model: each frame's number reaches the table.
TEST(FrameStatus, FramesCarryTheirNumbersToTheTable) {
    ModelRig rig;
    Acquisition& model = rig.Model();
    for (int n : {1, 2, 4}) Dispatch(model, MakeFrame(0, 0, 0, n));
    EXPECT_EQ(model.Table().At(0, cells::kSequenceBroken), 1);
    EXPECT_EQ(model.Table().LastSequence(), 4);
}

INSTANTIATE_TEST_SUITE_P(Numbers, Sequence,
                         ::testing::Values(SequenceCase{252, {253, 254, 0, 1}, 0},  // wrap
                                           SequenceCase{9, {10, 12}, 1},            //
                                           SequenceCase{0, {1}, 0},     // first frame numbered 1
                                           SequenceCase{0, {5}, 1},     // any other first number
                                           SequenceCase{254, {1}, 1},   // skipped 0
                                           SequenceCase{7, {7}, 1},     // repeated
                                           SequenceCase{10, {9}, 1}));  // backwards

TEST(FrameStatus, GapCountStopsAt99999) {
    ModelRig rig;
    Acquisition& model = rig.Model();
    model.Table().Set(0, cells::kSequenceBroken, 99999);
    Dispatch(model, MakeFrame(0, 0, 0, 40));
    EXPECT_EQ(model.Table().At(0, cells::kSequenceBroken), 99999);
}

// ---------------------------------------------------------------------------- frame log

TEST(FrameLog, RecordsFramesColumnByColumnAndStopsAfter320) {
    Rig rig;
    auto& w = *rig.w;
    w.Model().ShowScreen(kScreenFrame);
    w.Model().SetFrameLogIndex(1);
    std::vector<std::string> frames;
    for (int n = 1; n <= 320; ++n) {
        frames.push_back(MakeFrame(n % 200 + 1, n % 16, 128, n % 255, {n % 250}));
        Dispatch(w, frames.back());
        if (n == 17) {
            EXPECT_EQ(w.Model().FramesLogged().Index(), 18);
            EXPECT_EQ(w.ChText[1][2]->Text(),
                      std::to_string(17 % 200 + 1) + "." + std::to_string(17 % 16));
        }
    }
    EXPECT_EQ(w.Model().FramesLogged().Index(), 0);
    for (int n : {1, 16, 17, 34, 320}) {
        const int c = (n - 1) / 16 + 1, r = n - 16 * (c - 1);
        for (int k = 1; k <= 64; ++k) {
            ASSERT_EQ(w.Model().FramesLogged().At(r, c, k),
                      static_cast<unsigned char>(frames[n - 1][k - 1]))
                << "frame " << n << " byte " << k - 1;
        }
    }
    // While logging, frames are not decoded and close no polling pass.
    for (int m = 1; m <= 254; ++m) ASSERT_EQ(w.Model().Values().Live(m).counts[1][0], 0);
    EXPECT_FALSE(w.Model().Passes().Of(18).answered);
}

TEST(FrameLog, ShowsAStoredFrameAsFourColumnsOfSixteenBytes) {
    Rig rig;
    auto& w = *rig.w;
    w.Model().ShowScreen(kScreenFrame);
    w.Model().SetFrameLogIndex(1);
    std::vector<std::string> frames;
    for (int n = 1; n <= 40; ++n) {
        frames.push_back(MakeFrame(n, 2, 128, n, {n, n + 1, n + 2}));
        Dispatch(w, frames.back());
    }
    const auto log = w.Model().FramesLogged().Cells();
    w.Model().SetFrameLogIndex(-(2 * 21 + 3));  // the click on row 2, column 3: frame 34
    Dispatch(w, MakeFrame(9, 9, 128, 41));
    for (int k = 0; k <= 63; ++k) {
        ASSERT_EQ(w.ChText[k % 16 + 1][k / 16 + 1]->Text(),
                  std::to_string(static_cast<unsigned char>(frames[33][k])))
            << k;
    }
    EXPECT_EQ(w.Model().FramesLogged().Index(), 0);
    EXPECT_EQ(w.Model().FramesLogged().Cells(), log);        // the serving frame is not stored
    EXPECT_EQ(w.Model().Values().Live(9).counts[10][0], 0);  // nor decoded
}

TEST(FrameLog, IndexOutsideTheLogWritesNothing) {
    for (int index : {321, 100000, INT_MAX, -(17 * 21), -(20 * 21 + 5), INT_MIN}) {
        ModelRig rig;
        Acquisition& model = rig.Model();
        model.SetFrameLogIndex(index);
        const auto log = model.FramesLogged().Cells();
        Dispatch(model, MakeFrame(1, 0, 128, 1));
        EXPECT_EQ(model.FramesLogged().Index(), 0) << index;
        EXPECT_EQ(model.FramesLogged().Cells(), log) << index;
    }
}

}  // namespace
}  // namespace vig
