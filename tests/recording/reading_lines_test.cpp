#include "recording/reading_lines.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "recording/line_layout.h"

namespace vig {
namespace {

// Each array holds values no other can: a value in the wrong field names where it came from.
struct Frozen : MonitorValues {
    Frozen() {
        for (int t = 1; t <= 16; ++t) {
            for (int j = 0; j <= 17; ++j) {
                counts[t][j] = 10000 + 100 * t + j;
                moves[t][j] = 20000 + 100 * t + j;
                dwell[t][j] = 30000 + 100 * t + j;
            }
            position[t] = 40000 + t;
            move_position[t] = 50000 + t;
            rest[t] = 60000 + t;
        }
    }
};

std::vector<std::vector<std::string>> Lines(const std::string& text) {
    std::vector<std::vector<std::string>> lines;
    for (std::size_t p = 0, end; (end = text.find("\r\n", p)) != std::string::npos; p = end + 2) {
        std::vector<std::string> fields;
        std::stringstream line(text.substr(p, end - p));
        for (std::string f; std::getline(line, f, line::kSeparator);) fields.push_back(f);
        lines.push_back(fields);
    }
    return lines;
}

// Every kind ticked: the fields of each line as the data files' reference lays them out, from
// the frozen values alone.
TEST(ReadingLines, EachKindTakesItsFieldsFromItsOwnValues) {
    const auto v = std::make_unique<Frozen>();
    std::string out = "kept ";
    AppendReadingLines({7, "5 Mar 10", "07:04:09", 51, 3, *v}, {true, true, true, true, true, true},
                       out);
    ASSERT_EQ(out.rfind("kept ", 0), 0u) << "appends";
    const auto lines = Lines(out.substr(5));
    ASSERT_EQ(lines.size(), 1u + 16 + 1 + 16 + 1 + 16);
    auto field = [&](std::size_t line_no, int f) { return std::stoi(lines[line_no][f - 1]); };
    for (std::size_t n = 0; n < lines.size(); ++n) {
        ASSERT_EQ(lines[n].size(), static_cast<std::size_t>(line::kFields)) << n;
        EXPECT_EQ(lines[n][0], "7");
        EXPECT_EQ(lines[n][1], "5 Mar 10");
        EXPECT_EQ(lines[n][2], "07:04:09");
        EXPECT_EQ(field(n, 4), 51);
        EXPECT_EQ(field(n, 6), 3);
        for (int f : {5, 9, 10}) EXPECT_EQ(field(n, f), 0) << n << " field " << f;
    }
    // Line by line: kind code, the tube (0 on a monitor line), then the values.
    struct Block {
        std::size_t first;
        const char* code;
        bool per_tube;
    };
    for (const Block& b : {Block{0, "Ct", false}, Block{1, "Ct", true}, Block{17, "Mv", false},
                           Block{18, "Mv", true}, Block{34, "Pn", false}, Block{35, "Dw", true}}) {
        for (int t = 1; t <= (b.per_tube ? 16 : 1); ++t) {
            const std::size_t n = b.first + (b.per_tube ? t - 1 : 0);
            EXPECT_EQ(lines[n][7], b.code) << n;
            EXPECT_EQ(field(n, 7), b.per_tube ? t : 0) << n;
        }
    }
    for (int t = 1; t <= 16; ++t) {
        EXPECT_EQ(field(0, 10 + t), v->counts[t][0]);       // monitor counts: tube totals
        EXPECT_EQ(field(17, 10 + t), v->moves[t][0]);       // monitor moves: tube totals
        EXPECT_EQ(field(34, 10 + t), v->move_position[t]);  // positions (move detection)
        EXPECT_EQ(field(t, 11), v->position[t]);            // counts per tube
        EXPECT_EQ(field(17 + t, 11), v->move_position[t]);  // moves per tube
        EXPECT_EQ(field(17 + t, 30), v->rest[t]);           // seconds since its last move
        EXPECT_EQ(field(34 + t, 11), v->move_position[t]);  // dwell per tube
        for (int j = 0; j <= 17; ++j) {
            EXPECT_EQ(field(t, 12 + j), v->counts[t][j]);
            EXPECT_EQ(field(17 + t, 12 + j), v->moves[t][j]);
            EXPECT_EQ(field(34 + t, 12 + j), v->dwell[t][j]);
        }
        EXPECT_EQ(field(t, 30), 0);
        EXPECT_EQ(field(34 + t, 30), 0);
    }
}

// Only the kinds ticked, in their fixed order; none ticked, nothing.
TEST(ReadingLines, OnlyTheKindsTicked) {
    const auto v = std::make_unique<Frozen>();
    const MonitorReading r{1, "d", "t", 1, 1, *v};
    std::string out;
    AppendReadingLines(r, {false, false, true, false, true, false}, out);
    const auto lines = Lines(out);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0][7], "Mv");
    EXPECT_EQ(lines[1][7], "Pn");
    out.clear();
    AppendReadingLines(r, {false, false, false, false, false, false}, out);
    EXPECT_TRUE(out.empty());
}

}  // namespace
}  // namespace vig
