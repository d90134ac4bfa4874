// The pseudo-terminal hbox-sim serves the unit on, and what the reader on its other side took of
// the unit's output: the ledger counts a frame delivered only once the reader has it, and lost
// when the terminal closes with it unread.
//
// Bytes written to the master pass through the kernel's flip buffer before they reach the
// slave's input queue, and only that queue shows in FIONREAD (TIOCOUTQ on a master is 0 on
// Linux): just after a write, and whenever the reader lags by more than the queue's 4095 bytes,
// the reader has not got bytes that FIONREAD does not count either. So the reader is taken to
// have everything only when the slave shows no input even after the kernel has pushed what it
// holds (poll does that), and at the close the bytes left are taken out of the terminal and
// counted, to the byte.
//
// The reader may go on reading while we take those bytes (a program that was held up wakes just
// then), and each byte goes to one of us: our pieces and the reader's alternate along the
// output. So the pieces we take are placed by their content among the bytes put lately, not
// counted back from the end, and only the frames under them are lost.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ledger.h"

namespace vig::sim {

// The bytes put into a terminal lately, each under its offset in the unit's output (bytes the
// terminal would not take are missing, so offsets can jump).
class SentBytes {
  public:
    // Enough for everything a pseudo-terminal can hold between the writer and the reader.
    static constexpr std::size_t kKeep = 256 * 1024;

    void Put(std::uint64_t offset, std::string_view bytes);

    // Where in the output the pieces taken back from the terminal were, as [from, to) ranges,
    // given in the order they were read: each lies before the next, the last ends at or before
    // the last byte put, and anything between them went to the reader. Nothing when a piece is
    // not among the bytes kept.
    using Range = std::pair<std::uint64_t, std::uint64_t>;
    std::optional<std::vector<Range>> Place(const std::vector<std::string>& pieces) const;

  private:
    struct Segment {
        std::uint64_t offset;
        std::string bytes;
    };
    std::deque<Segment> segments_;
    std::size_t size_ = 0;
};

struct Terminal {
    int master = -1;  // non-blocking
    int slave = -1;   // our own end of the reader's side, held the whole time
    std::string slave_path;
    SentBytes sent;
};

// Writes the unit's output from `offset` to the master (never waiting) and keeps what went in;
// gives how many bytes the terminal took (0 on an error).
std::size_t Put(Terminal& t, std::uint64_t offset, std::string_view bytes);

// The unit's output from `offset` into the terminal, and into the ledger what never got there:
// bytes the terminal would not take (nobody reading: gone, as on a line) and, with the terminal
// closed, bytes the line carried after the plug came out. Gives the bytes refused by an open
// terminal.
std::uint64_t PutOutput(Ledger& ledger, Terminal& t, std::uint64_t offset, std::string_view out);

// A raw pseudo-terminal at 230400 baud; false with the reason in `why`.
bool OpenTerminal(Terminal& t, std::string& why);
void CloseTerminal(Terminal& t);

// Whether the reader has taken every byte written to the master so far.
bool AllRead(const Terminal& t);

// Settles the frames the reader has: all of them once it has every byte written (`written`, the
// offset in the unit's output of the next byte to write), none before, as the last ones may still
// be on their way.
void NoteWhatWasRead(Ledger& ledger, const Terminal& t, std::uint64_t written);

// Takes the bytes the reader has not read out of the terminal (they would go with it when it
// closes), a piece a read.
std::vector<std::string> TakeUnread(const Terminal& t);

// Before the terminal closes: the reader gets up to `wait_ms` to take what is already in the
// terminal (as bytes on the wire still arrive when a plug comes out); what it leaves there is
// lost with the terminal. `written` is the offset in the unit's output of the next byte to write.
void SettleBeforeClosing(Ledger& ledger, const Terminal& t, std::uint64_t written, int wait_ms);

}  // namespace vig::sim
