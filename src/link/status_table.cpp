/*
 * Keeps counters and status items as values beside a parallel table of types: folding an item
 * records its type, and that type later decides how the cell is printed and what it resets to.
 * Start has to run before the first frame, since zeroed types would mean flag counters. Counting
 * also feeds uncapped totals, which no reset touches.
 */
#include "link/status_table.h"

#include <string>

#include "core/rules.h"
#include "recording/line_layout.h"

namespace vig {

void StatusTable::Start() {
    for (auto& rows : types_) {
        for (auto& row : rows) row.fill(kTypeLatest);
    }
}

void StatusTable::FoldSequence(int number) {
    const int step = number - last_sequence_;
    // Numbers wrap from 254 to 0, a step of 0 - 254 = -254, so that is no break; a repeated number
    // (step 0) counts as one.
    if (step != 1 && step != -254) Count(0, cells::kSequenceBroken);
    last_sequence_ = number;
}

void StatusTable::Count(int monitor, Cell cell, int times) {
    if (times == 0) return;
    int& value = values_[monitor][cell.row][cell.column];
    value = CapAdd(value, times);
    if (monitor == 0) {
        link_totals_[cell.row][cell.column] += static_cast<std::uint64_t>(times);
    } else if (cell.row == cells::kPassesMissed.row && cell.column == cells::kPassesMissed.column) {
        passes_missed_total_[monitor] += static_cast<std::uint64_t>(times);
    }
}

int StatusTable::Fold(int monitor, int column, int address, int value) {
    // The low four bits give the row and the next three the type: address 35 (0x23) goes to row 4
    // as a minimum.
    const int row = (address & 15) + 1;
    const int type = (address >> 4) & 7;
    int& cell = values_[monitor][row][column];
    cell = FoldStatusItem(cell, type, value);
    types_[monitor][row][column] = type;
    values_[monitor][cells::kLastItemRow][column] = row;
    return row;
}

void StatusTable::ResetCell(int monitor, int row, int column) {
    // A minimum starts again from the top of the range; every other kind from 0.
    values_[monitor][row][column] = types_[monitor][row][column] == kTypeMinimum ? kCap : 0;
}

std::vector<StatusTable::Place> StatusTable::Reset(int code, int shown) {
    std::vector<Place> reset;
    auto cell = [&](int monitor, int row, int column) {
        ResetCell(monitor, row, column);
        reset.push_back({monitor, row, column});
    };
    // Codes 1 to 3 divide to row 0, which the range check below would reject, so they are given
    // row 1; code 45 is row 2, column 3.
    const int r = (code >= 1 && code <= 3) ? 1 : code / 21;
    const int c = code % 21;
    // Cell numbers run to 356 (row 16, column 20); larger ones name no cell.
    if (r < 1 || r > 16 || c < 1 || shown < 0 || shown > 254) return reset;
    if (code == 1 || code == 2) {
        for (int row = 1; row <= 16; ++row) cell(0, row, c);
    } else if (code == 3) {
        for (int column = 3; column <= 20; ++column) {
            for (int row = 1; row <= 16; ++row) cell(shown, row, column);
        }
    } else {
        cell(c <= 2 ? 0 : shown, r, c);
    }
    return reset;
}

std::string StatusTable::SaveAndReset(int monitor) {
    // Columns 1 and 2 (the link and the unit) are printed in every entry and keep their values;
    // they have their own reset requests.
    std::string text = MonitorName(monitor) + " Status:" + std::string(line::kEnd);
    for (int r = 1; r <= 16; ++r) {
        for (int c = 1; c <= 20; ++c) {
            const int owner = c <= 2 ? 0 : monitor;
            text += CellText(values_[owner][r][c], types_[owner][r][c]);
            text += line::kSeparator;
            // The reset has to follow the printing above, or the entry would show the reset value.
            if (c >= 3) ResetCell(monitor, r, c);
        }
        text += line::kEnd;
    }
    return text;
}

}  // namespace vig
