// Small rules of the program that several subsystems follow, each written once here: the reading
// intervals there are, how many monitors a range holds, how the operator's texts compare and
// are read as numbers, and how monitors are named on the window and in the log.
#pragma once

#include <algorithm>
#include <array>
#include <cctype>
#include <string>
#include <string_view>
#include <vector>

namespace vig {

// The reading intervals the operator can choose and the settings file may hold, in seconds.
inline constexpr std::array<int, 23> kReadingIntervals = {1,   2,   3,   4,   5,    6,    10,  12,
                                                          15,  20,  30,  60,  120,  180,  240, 300,
                                                          360, 600, 720, 900, 1200, 1800, 3600};

// A range holds at most this many monitors: the status boxes, the write buffers and the unit's
// polling are sized for it.
inline constexpr int kRangeMonitors = 32;
inline int LastOfRange(int first) {
    return first + kRangeMonitors - 1;
}

// Texts of the window and keys of the settings file compare without regard to letter case.
inline bool SameText(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i]))) {
            return false;
        }
    }
    return true;
}

// The numeric value of a text, wherever the program reads one (a setting, a label, the number in
// a port's name): the decimal number at its start after any spaces, with an optional sign; 0 when
// there is none. Held within +-1e9 so that no later sum can overflow; every reader clamps to a
// far narrower range anyway.
inline int TextValue(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ') ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
        negative = text[i] == '-';
        ++i;
    }
    long long value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        if (value > 1000000000LL) value = 1000000000LL;
    }
    return static_cast<int>(negative ? -value : value);
}

// The monitor on show, as the window names it.
inline std::string MonitorName(int address) {
    return "Monitor " + std::to_string(address);
}

// Monitors by address, runs of them as ranges, as the fault log and the report of a reading name
// them: "M1-M4,M6".
inline std::string MonitorRanges(std::vector<int> addresses) {
    std::sort(addresses.begin(), addresses.end());
    std::string out;
    for (std::size_t i = 0; i < addresses.size();) {
        std::size_t j = i;
        while (j + 1 < addresses.size() && addresses[j + 1] == addresses[j] + 1) ++j;
        if (!out.empty()) out += ',';
        out += "M" + std::to_string(addresses[i]);
        if (j > i) out += "-M" + std::to_string(addresses[j]);
        i = j + 1;
    }
    return out;
}

}  // namespace vig
