// Small text helpers of the display: texts on the window are compared without regard to letter
// case, and numbers are read back from label texts the way an operator would read them.
#pragma once

#include <cctype>
#include <string>

#include "core/rules.h"  // SameText

namespace vig {

// The number at the start of a text (leading blanks, an optional sign, then digits); 0 when the
// text does not start with a number. Held within +-1e9 so that no later sum can overflow.
inline int TextValue(const std::string& text) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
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

}  // namespace vig
