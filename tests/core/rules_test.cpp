#include "core/rules.h"

#include <gtest/gtest.h>

namespace vig {
namespace {

// The one numeric value serves the settings file, the dump header's cells and the number in a
// port's name; the table holds what each of them relies on.
TEST(Rules, TextValueIsTheLeadingNumberAfterSpaces) {
    struct Case {
        const char* text;
        int value;
    } cases[] = {
        {"", 0},                      // also a port's name that is the driver's base name alone
        {" 1800", 1800},              // a setting after its colon
        {"   -5", -5},                // a setting below the range, clamped by its reader
        {"+7", 7},                    //
        {"60 seconds", 60},           // what follows the number does not count
        {"007", 7},                   //
        {"-0", 0},                    //
        {"-", 0},                     // a sign alone is no number
        {"- 5", 0},                   // nor is a sign apart from its digits
        {"T5", 0},                    // the dump header's tube cell before its letter is cut off
        {"5T", 5},                    //
        {"\t5", 0},                   // only spaces lead a number
        {"1", 1},                     // a port's name after the driver's base name: numbered
        {"99999999999", 1000000000},  // held within +-1e9
        {"-99999999999", -1000000000},
        {"2147483648", 1000000000},
    };
    for (const auto& c : cases) EXPECT_EQ(TextValue(c.text), c.value) << '"' << c.text << '"';
}

TEST(Rules, SameTextIgnoresLetterCaseOnly) {
    EXPECT_TRUE(SameText("Update Interval:", "update INTERVAL:"));
    EXPECT_TRUE(SameText("", ""));
    EXPECT_FALSE(SameText("Monitor Min:", "Monitor Min: "));
    EXPECT_FALSE(SameText("Monitor Min:", "Monitor Max:"));
    EXPECT_FALSE(SameText("OrbelanHBOX", "OrbelanHBOX1"));
}

}  // namespace
}  // namespace vig
