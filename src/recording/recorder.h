// The data files and their write buffers: a monitor's reading comes in as its frozen values
// (MonitorReading) and the output kinds, its lines are made by AppendReadingLines and put behind
// the monitor's buffer, and the buffer goes to "Monitor<address>.txt" in the data folder. Lines
// that cannot be written wait in the buffer for the next try. Failures go to the fault log the
// recorder is given, and what the banner should say is kept for the caller to take.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/sizes.h"
#include "platform/files.h"
#include "recording/fault_log.h"
#include "recording/reading_lines.h"

namespace vig {

class Recorder {
  public:
    Recorder(platform::Files& files, FaultLog& faults);

    // The start of a run: every buffer empty at its first size, every file's end unknown.
    void Start();
    // The folder the files go to; nullopt: none could be named (every save then fails).
    void SetFolder(std::optional<std::string> folder) { folder_ = std::move(folder); }
    const std::optional<std::string>& Folder() const { return folder_; }

    // One monitor's reading: its lines behind its buffer, and the buffer written to its file.
    // first..last is the range being recorded: a buffer of a monitor outside it may be written
    // out (or given up) to make room. A failure of the file is reported, and the lines wait;
    // anything else raised (such as a folder test that throws) leaves the buffer as it was and
    // goes to the caller.
    void Save(const MonitorReading& reading, const Array1<bool, 6>& kinds, int first, int last);
    // The end of a saving pass: lines still held for monitors outside first..last go to their
    // own files now rather than wait for those monitors to come back.
    void WriteLeftRange(int first, int last);
    // At quit: one more try for every buffer still holding lines; what is still left, and what
    // a full buffer gave up, is counted in the log.
    void Flush();
    // What the banner should say after the last saves (empty: nothing new); taking it clears it.
    std::string TakeBanner();

    // Lines that wait for their files: the monitors, the most readings one of them holds and
    // why the latest save failed ("M1-M4 waiting, 3 readings, No space left on device").
    struct Waiting {
        std::string text;  // empty when nothing waits
        int readings = 0;  // the most readings one monitor holds
    };
    Waiting WaitingFiles() const;
    bool AnyWaiting() const;  // without counting them
    std::uint64_t BytesWaiting(int m) const;
    // Why the latest save failed, in the system's words where it gave a reason.
    const std::string& FailureReason() const { return failure_reason_; }
    // The lines of the last reading saved.
    const std::string& LastLines() const { return lines_; }
    // One of the buffers (0..32), as a watcher or a test sees it.
    struct BufferState {
        int monitor = 0;            // whose lines it holds (while it holds any)
        int pending = 0;            // bytes waiting
        std::size_t allocated = 0;  // bytes allocated
        int dropped = 0;            // readings given up and not yet logged
    };
    BufferState Buffer(int slot) const;

    struct Pending;   // the pending lines of a buffer, read as a ring
    struct Appended;  // what one append did

  private:
    // A buffer: `pending` bytes wait, whole lines only, oldest first, from `start` on and running
    // on from the beginning when they reach the end (a ring: the oldest reading leaves for
    // nothing).
    struct Ring {
        std::vector<std::uint8_t> bytes;
        int pending = 0;
        std::size_t start = 0;
        int monitor = 0;  // pending lines belong to a monitor, not to a place in the range
        int dropped = 0;
    };

    void ReportFailure(int m, const std::string& e, int code = 0);
    Pending PendingOf(int b) const;
    void TakeOff(int b, std::size_t bytes);
    int ReadingsPending(int b) const;
    int DropOldestReadings(int b, std::size_t limit, std::size_t room);
    int DropAllReadings(int b);
    void LogDropped(int b, int m);
    void Straighten(int b);
    bool AddReading(int b, const std::string& lines);
    void ShrinkEmptyBuffer(int b);
    std::string RepairLineEnd(int m, const std::string& path);
    std::string DropLinesInFile(int b, int m, const std::string& path);
    std::string CheckDataFolder();
    Appended AppendPending(int b, int m);
    void DropWritten(int b, std::size_t written);
    void WritePending(int b, int m);
    bool InRange(int m) const;
    int BufferOf(int m);

    platform::Files& files_;
    FaultLog& faults_;
    std::optional<std::string> folder_;
    Array1<Ring, kWriteBuffers> buffers_{};
    // Whether a monitor's file is known to end with a whole line in this run. Not known at the
    // start (the last run may have stopped part-way through a line) nor after a write that may
    // have stopped part-way; the file is checked before it is next appended to.
    Array1<bool, kAddresses> file_whole_{};
    // Bytes at the head of a monitor's pending lines that a write whose flush or close then
    // failed may or may not have left in its file (network, quota and copy-on-write file systems
    // report a full disk only there). Before the file is next appended to, its end is compared
    // with those lines and only the ones really there leave the buffer.
    Array1<std::size_t, kAddresses> file_unconfirmed_{};
    std::string lines_;           // the reading being saved (kept to spare an allocation a save)
    std::string failure_reason_;  // why the latest save failed
    std::string banner_;          // what the banner should say, until taken
    int first_ = 1;               // the range of the latest save
    int last_ = 1;
};

}  // namespace vig
