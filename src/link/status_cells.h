// Cells of the status table by name. The table is indexed by monitor address, row and column:
// column 1 of address 0 holds the program's own link counters, column 2 the unit's status items,
// columns 3 to 11 of every monitor the items it reports, row 15 of column 3 its missed passes.
#pragma once

#include <algorithm>
#include <climits>
#include <string>

namespace vig {

struct Cell {
    int row, column;
};

// How a cell takes a status item, and so how it is reset and printed.
enum CellType : int {
    kTypeFlags = 0,  // four flag counters, one decimal digit each
    kTypeSum = 1,
    kTypeMinimum = 2,  // reset to the top of the range
    kTypeMaximum = 3,
    kTypeLatest = 4,  // what every cell is at start-up
};

namespace cells {
// Measured each second (address 0).
constexpr Cell kLongestTickGap{1, 1};      // longest time between two ticks in the last second
constexpr Cell kLongestTickGapEver{2, 1};  // ... since the last reset
constexpr Cell kFewestBytesEver{3, 1};     // fewest bytes one read gave, since the last reset
constexpr Cell kFewestBytes{4, 1};         // ... in the last second
constexpr Cell kMostBytes{5, 1};           // most bytes one read gave in the last second
constexpr Cell kMostBytesEver{6, 1};       // ... since the last reset
// Counted (address 0).
constexpr Cell kSequenceBroken{7, 1};  // frames whose number did not follow the last
constexpr Cell kRequestDropped{8, 1};  // requests not sent: the port was still sending
constexpr Cell kReadingsSkipped{9, 1};
constexpr Cell kNoFrameStart{10, 1};          // no start byte where a frame was to start
constexpr Cell kNextStartNotAFrameOn{11, 1};  // the next start not a frame's length on
constexpr Cell kChecksumWrong{12, 1};
constexpr Cell kPortSearches{15, 1};
constexpr Cell kUnitSilences{15, 2};  // the unit closed no polling pass for 62 ticks
// Of each monitor.
constexpr Cell kPassesMissed{15, 3};
// Row 16 of columns 2 to 11 holds the row of the item last written to the column.
constexpr int kLastItemRow = 16;
}  // namespace cells

// A cell as the fault log prints it (and the Status screen, within its five digits): flag counters
// as exactly four digits (the last four of the number padded with zeros, so a reset minimum of
// 99999 reads 9999), anything else as a plain number.
inline std::string CellText(int value, int type) {
    if (type != kTypeFlags) return std::to_string(value);
    const std::string s = "0000" + std::to_string(value);
    return s.substr(s.size() - 4);
}

// What a cell of the Status screen shows, whoever writes it: five digits at most, so a larger sum
// or maximum shows as 99999. The table keeps the true value, and the fault log prints that.
inline constexpr int kShownCellMax = 99999;
inline std::string ShownCellText(int value, int type) {
    return CellText(type == kTypeFlags ? value : std::min(value, kShownCellMax), type);
}

// The value a cell holds once a status item of its type has come in. Flag counters count each of
// the four low bits of the item in the matching decimal digit, bit 3 in the thousands, a digit
// stopping at 9; sums have no cap of their own but never wrap round; types without a rule keep the
// cell as it was.
inline int FoldStatusItem(int old, int type, int value) {
    switch (type) {
        case kTypeFlags: {
            const std::string digits = CellText(old, kTypeFlags);
            int result = 0;
            for (int k = 0; k < 4; ++k) {
                const char ch = digits[k];
                const int d = (ch >= '0' && ch <= '9') ? ch - '0' : 0;
                result = result * 10 + std::min(9, d + ((value >> (3 - k)) & 1));
            }
            return result;
        }
        case kTypeSum:
            return static_cast<int>(
                std::min<long long>(INT_MAX, static_cast<long long>(old) + value));
        case kTypeMinimum:
            return std::min(old, value);
        case kTypeMaximum:
            return std::max(old, value);
        case kTypeLatest:
            return value;
        default:
            return old;
    }
}

}  // namespace vig
