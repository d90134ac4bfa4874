// The ledger of the simulated unit: what became of every beam crossing it put in a counts frame,
// and of every frame of a polling pass that did not reach the reader whole.
//
// Crossings are only "delivered" when their frame reached the reader intact and could be told
// apart from its neighbours: a frame whose start byte was corrupted hides the end of the frame
// before it, since a reader finds a frame's end by the next frame's start. The unit reports what
// happened on its side (dropped, corrupted, cut by a pulled plug); the program serving the unit
// reports what happened beyond it (bytes the terminal would not take, bytes never read). Until
// that is known a frame stays open; Read() closes the frames a reader has taken.
//
// The text (LedgerText) is one record a line, fields separated by one tab, comments after '#';
// HelpText and the README describe it.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

namespace vig::sim {

// Why a frame of a pass did not reach the reader whole.
enum class Loss {
    kNone,
    kDropped,    // lost on the line as a whole
    kCorrupted,  // a byte changed on the line (the checksum tells, nearly always)
    kUnframed,   // the next frame's start byte was corrupted: its end cannot be found
    kCut,        // the plug came out while it was on its way
    kUnwritten,  // the terminal would not take its bytes
    kUnread,     // still unread in the terminal when it closed
};
const char* LossName(Loss loss);

// Count increments of the four tubes of a counts frame, by block 0..3 and beam 1..17.
using FrameIncrements = std::array<std::array<int, 18>, 4>;

class Ledger {
  public:
    Ledger();

    // --- from the unit
    // A frame of a polling pass (counts or the unit's own: monitor 0) leaving the unit, lost
    // on the line or put on it (`bytes` as they go; their first byte is the next of the output).
    void FrameDropped(std::int64_t t_us, std::uint64_t pass, int monitor, int group,
                      const FrameIncrements& incs);
    void FrameOnLine(std::int64_t t_us, std::uint64_t pass, int monitor, int group,
                     const FrameIncrements& incs, std::string_view bytes, bool corrupted);
    // A frame of another kind (levels, dump) on the line: it delimits the frame before it.
    void OtherFrameOnLine(std::string_view bytes);
    // `n` bytes of the frame under way reached the output.
    void BytesOut(std::uint64_t n) { line_end_ += n; }
    // The frame under way will never reach the reader whole (the plug came out, or the output
    // overflowed).
    void LoseCurrent(Loss why);
    // Frames of a pass that were never made (silence or a pulled plug ended the pass early);
    // their crossings wait in the monitor for a later frame.
    void FrameUnsent(std::int64_t t_us, std::uint64_t pass, int monitor, int group,
                     const char* why);
    // A monitor that did not answer a pass.
    void MonitorMissed(std::int64_t t_us, std::uint64_t pass, int monitor);
    void Event(std::int64_t t_us, const std::string& what);

    // --- from whoever serves the unit (offsets count the bytes of the unit's output stream)
    // Bytes [from, to) of the output never reached the reader.
    void Lost(std::uint64_t from, std::uint64_t to, Loss why);
    // Everything before `offset` has been read: those frames are settled.
    void Read(std::uint64_t offset);

    // The stream has ended (the simulator stops): every frame still open is settled, the last
    // one included, as it needs no next frame to end it.
    void Close();

    // Records settled since the last call, for an append-only file.
    std::string TakeNewRecords();

    // Totals by monitor 1..254, tube 1..16, beam 1..17 (beam 0: the tube's sum).
    std::uint64_t Delivered(int m, int t, int b) const { return Sum(delivered_, m, t, b); }
    std::uint64_t LostCrossings(int m, int t, int b) const { return Sum(lost_, m, t, b); }
    // What corrupted frames that still pass every check claim to carry (a reader takes it).
    std::uint64_t Garbled(int m, int t, int b) const { return Sum(garbled_, m, t, b); }
    std::uint64_t Losses(Loss why) const { return losses_[static_cast<int>(why)]; }
    std::uint64_t open_frames() const { return open_.size(); }

  private:
    struct OpenFrame {
        std::int64_t t_us;
        std::uint64_t pass;
        int monitor, group;
        FrameIncrements incs;
        std::uint64_t offset;  // of its first byte in the output stream
        bool counts;           // false: a frame of another kind, kept only to delimit
        bool bad_start;        // its start byte was corrupted
        Loss loss = Loss::kNone;
        // A corrupted frame that a reader would still take: what it claims.
        bool passes_checks = false;
        int claimed_monitor = 0, claimed_group = 0;
        FrameIncrements claimed{};
    };
    std::uint64_t Sum(const std::vector<std::uint64_t>& v, int m, int t, int b) const;
    void Settle(OpenFrame& f);
    static void NeverRead(OpenFrame& f, Loss why);
    void Push(OpenFrame f, std::string_view bytes, bool corrupted);
    void Record(const std::string& line);

    std::deque<OpenFrame> open_;
    std::uint64_t line_end_ = 0;  // bytes of the output stream made so far
    std::vector<std::uint64_t> delivered_, lost_, garbled_;
    std::array<std::uint64_t, 7> losses_{};
    std::string records_;  // not yet taken
};

}  // namespace vig::sim
