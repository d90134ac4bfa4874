// The status table of the Status screen and the log: for every address (0: the link and the
// unit, 1..254: the monitors) 16 rows by 20 columns of counters and status items, each cell with
// the type that says how it takes an item and how it is reset and printed (link/status_cells.h).
// Beside it, what a watcher from afar counts: the same counters since the start, never capped
// nor reset by the operator.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/sizes.h"
#include "link/status_cells.h"

namespace vig {

class StatusTable {
  public:
    struct Place {
        int monitor, row, column;
    };

    // Start-up: every cell takes the latest item until a frame gives its type.
    void Start();

    int At(int monitor, Cell cell) const { return values_[monitor][cell.row][cell.column]; }
    int TypeAt(int monitor, Cell cell) const { return types_[monitor][cell.row][cell.column]; }
    // A cell measured by the program itself (the longest tick gap, the bytes a read gave).
    void Set(int monitor, Cell cell, int value) { values_[monitor][cell.row][cell.column] = value; }
    void SetType(int monitor, Cell cell, int type) {
        types_[monitor][cell.row][cell.column] = type;
    }
    // `times` more of a counter, up to the cap; the totals since the start count them too.
    void Count(int monitor, Cell cell, int times = 1);
    // A status item of a frame into `column` of `monitor`'s table; returns the row it went to.
    int Fold(int monitor, int column, int address, int value);
    // A frame's sequence number: they run 0..254 and wrap, so any other step from the last frame's
    // is a break in the link's sequence counter (the first frame is expected to be numbered 1).
    void FoldSequence(int number);
    int LastSequence() const { return last_sequence_; }

    // A reset the operator asked for by cell number (1 or 2: column 1 or 2 of the link's rows;
    // 3: every column of the monitor shown; else the one cell, row * 21 + column), with the
    // monitor shown on the screen; returns the cells reset.
    std::vector<Place> Reset(int code, int shown);
    // The log entry of a monitor's table ("M3 Status:" and 16 rows of 20 cells, the link's and the
    // unit's columns included), its own columns then reset.
    std::string SaveAndReset(int monitor);

    std::uint64_t LinkTotal(Cell cell) const { return link_totals_[cell.row][cell.column]; }
    std::uint64_t PassesMissedTotal(int monitor) const { return passes_missed_total_[monitor]; }

  private:
    void ResetCell(int monitor, int row, int column);

    Array3<int, kAddresses, kStatusRows, kStatusColumns> values_{};
    Array3<int, kAddresses, kStatusRows, kStatusColumns> types_{};
    Array2<std::uint64_t, kStatusRows, kStatusColumns> link_totals_{};
    Array1<std::uint64_t, kAddresses> passes_missed_total_{};
    int last_sequence_ = 0;
};

}  // namespace vig
