#include "recording/reading_lines.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <string>
#include <string_view>

#include "recording/line_layout.h"

namespace vig {

namespace {

// The six kinds of line, in the order they are written; box k of the Preferences screen ticks
// kind k.
struct Kind {
    std::string_view code;
    bool per_tube;
};
constexpr Kind kKinds[6] = {{line::kCounts, false},    {line::kCounts, true},
                            {line::kMoves, false},     {line::kMoves, true},
                            {line::kPositions, false}, {line::kDwell, true}};

// A separator and a number, added in one piece.
void Field(std::string& out, const std::string& tab, int value) {
    char text[24];
    const std::size_t separator = std::min<std::size_t>(tab.size(), 8);
    // The number follows at once and only [text, end) is appended: no terminator is wanted.
    // NOLINTNEXTLINE(bugprone-not-null-terminated-result)
    std::memcpy(text, tab.data(), separator);
    const auto end = std::to_chars(text + separator, text + sizeof text, value).ptr;
    out.append(text, end);
}

}  // namespace

void AppendReadingLines(const MonitorReading& reading, const Array1<bool, 6>& kinds,
                        std::string& out) {
    const std::string tab(1, line::kSeparator);
    std::string head = std::to_string(reading.index);
    head.append(tab).append(reading.date).append(tab).append(reading.time);
    Field(head, tab, reading.status);
    Field(head, tab, 0);
    Field(head, tab, reading.monitor);
    const MonitorValues& r = reading.values;
    for (int k = 0; k < 6; ++k) {
        if (!kinds[k]) continue;
        const std::string code_fields = tab + std::string(kKinds[k].code) + tab + "0" + tab + "0";
        if (!kKinds[k].per_tube) {
            out += head;
            Field(out, tab, line::kMonitorLine);  // field 7: a monitor line
            out += code_fields;
            for (int t = 1; t <= line::kTubes; ++t) {
                Field(out, tab,
                      k == 0   ? r.counts[t][0]
                      : k == 2 ? r.moves[t][0]
                               : r.move_position[t]);
            }
            for (int f = line::kFirstValue + line::kTubes; f <= line::kFields; ++f) {
                Field(out, tab, 0);
            }
            out += line::kEnd;
            continue;
        }
        for (int t = 1; t <= 16; ++t) {
            out += head;
            Field(out, tab, t);
            out += code_fields;
            const auto& values = k == 1 ? r.counts[t] : k == 3 ? r.moves[t] : r.dwell[t];
            Field(out, tab, k == 1 ? r.position[t] : r.move_position[t]);
            for (int j = 0; j <= 17; ++j) Field(out, tab, values[j]);
            Field(out, tab, k == 3 ? r.rest[t] : 0);
            for (int f = 31; f <= line::kFields; ++f) Field(out, tab, 0);
            out += line::kEnd;
        }
    }
}

}  // namespace vig
