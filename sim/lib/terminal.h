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
#pragma once

#include <cstdint>
#include <string>

#include "ledger.h"

namespace vig::sim {

struct Terminal {
    int master = -1;  // non-blocking
    int slave = -1;   // our own end of the reader's side, held the whole time
    std::string slave_path;
};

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
// closes) and gives how many there were.
std::uint64_t TakeUnread(const Terminal& t);

// Before the terminal closes: the reader gets up to `wait_ms` to take what is already in the
// terminal (as bytes on the wire still arrive when a plug comes out); what it leaves there is
// lost with the terminal. `written` is the offset in the unit's output of the next byte to write.
void SettleBeforeClosing(Ledger& ledger, const Terminal& t, std::uint64_t written, int wait_ms);

}  // namespace vig::sim
