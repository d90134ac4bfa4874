// The status table alone, without a model.
#include "link/status_table.h"

#include <gtest/gtest.h>

#include <memory>

namespace vig {
namespace {

// The screen's counters stop at the cap and the operator may reset them; the totals a watcher
// counts go on past both. Only the link's cells and the monitors' missed passes have totals.
TEST(StatusTableAlone, CountersStopAtTheCapWhileTheirTotalsGoOn) {
    auto table = std::make_unique<StatusTable>();  // too big for the stack
    table->Start();
    table->Count(0, cells::kChecksumWrong, kCap - 1);
    table->Count(0, cells::kChecksumWrong, 5);
    table->Count(7, cells::kPassesMissed, kCap);
    table->Count(7, cells::kPassesMissed);
    table->Count(7, {4, 3}, 3);  // a monitor's cell other than its missed passes: no total
    EXPECT_EQ(table->At(0, cells::kChecksumWrong), kCap);
    EXPECT_EQ(table->LinkTotal(cells::kChecksumWrong), static_cast<std::uint64_t>(kCap) + 4);
    EXPECT_EQ(table->At(7, cells::kPassesMissed), kCap);
    EXPECT_EQ(table->PassesMissedTotal(7), static_cast<std::uint64_t>(kCap) + 1);
    EXPECT_EQ(table->PassesMissedTotal(6), 0u);

    // Resetting the cell (row 12, column 1) leaves its total; a minimum resets to the cap.
    table->SetType(0, cells::kFewestBytes, kTypeMinimum);
    table->Set(0, cells::kFewestBytes, 3);
    EXPECT_EQ(table->Reset(12 * 21 + 1, 7).size(), 1u);
    EXPECT_EQ(table->Reset(1, 7).size(), 16u);  // column 1 of every row of the link
    EXPECT_EQ(table->At(0, cells::kChecksumWrong), 0);
    EXPECT_EQ(table->At(0, cells::kFewestBytes), kCap);
    EXPECT_EQ(table->LinkTotal(cells::kChecksumWrong), static_cast<std::uint64_t>(kCap) + 4);
    EXPECT_TRUE(table->Reset(17 * 21 + 1, 7).empty()) << "no row 17";
}

}  // namespace
}  // namespace vig
