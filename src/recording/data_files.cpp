// The monitor data files: at every reading each monitor of the range gets its lines appended to
// "Monitor<address>.txt" in the data folder, one monitor per tick. Lines are built in the
// monitor's write buffer first; when the file cannot be written they wait there and go out with
// the next reading's lines, so nothing is lost until the buffer is full.
//
// What a reader of the files can rely on:
// - a data file holds whole lines only. Before the first append of a run, and after a write that
//   may have stopped part-way, a file that does not end with CR LF is cut back to its last CR LF;
//   the unfinished bytes are appended, as one line, to "Monitor<address>.txt.partial" beside it,
//   never thrown away. Within a run the line that a partial write began is written again whole, so
//   nothing is lost and no line is fused with the next;
// - on a file system that reserves room before writing (local ones do), a full disk takes each
//   reading whole or not at all, so a stop while the disk is full leaves no part of a reading;
// - every reading is put on the disk (fdatasync) by the save of its monitor. That costs one to a
//   few milliseconds per save on a local disk, well within the 40 ms tick, so it stays on this
//   thread;
// - when that flush, or the close after it, fails (network, quota and copy-on-write file systems
//   report a full disk or an I/O error only there), the lines stay in the buffer and the file's
//   end is taken as unknown: before the next append it is brought back to a line boundary and
//   compared with the pending lines, and only those not found there are written again;
// - a buffer belongs to the monitor whose lines it holds, so a change of the range never sends
//   one monitor's pending lines into another monitor's file;
// - a buffer that fills up during a long outage gives up its oldest whole readings, never part of
//   one, and the number given up is logged once the outage ends (or at quit);
// - at quit, whatever is pending is tried once more (FlushWriteBuffers); the readings that still
//   cannot be written are counted in the log.
#include <algorithm>
#include <charconv>
#include <cstring>
#include <new>
#include <stdexcept>
#include <string>
#include <string_view>

#include "core/acquisition.h"
#include "core/rules.h"
#include "recording/line_layout.h"
#include "recording/reading_lines.h"
#include "recording/system_reason.h"

namespace vig {

namespace {

// A line of this program is under 300 bytes: the unfinished end of one is always found within
// this many bytes of the end of the file.
constexpr std::size_t kTailBytes = 64 * 1024;

// This reading's lines of monitor m, into w.ReadingLines (kept to spare an allocation a save).
void BuildLines(Acquisition& w, int m) {
    w.ReadingLines.clear();
    AppendReadingLines({w.ReadingIndex, w.ReadingStringDate, w.ReadingStringTime,
                        w.MonitorStatusBinP[m], m, w.Values().Frozen(m)},
                       w.OutputKinds, w.ReadingLines);
}

std::string Source(int m) {
    char text[8] = {'M'};
    const auto end = std::to_chars(text + 1, text + sizeof text, m).ptr;
    return std::string(text, end);
}

// The log names the system's reason where there is one ("M3: File write error: No space left on
// device"); the banner keeps the short text.
void ReportFailure(Acquisition& w, int m, const std::string& e, int code = 0) {
    const std::string reason = SystemReason(code);
    w.ReportFault(Source(m), Source(m) + ": " + e + (reason.empty() ? "" : ": " + reason));
    w.ErrorTextNext = e;
    w.FileFailureReason = reason.empty() ? e : reason;
}

// The pending lines of a write buffer, kept as a ring: they begin WriteBufferStart bytes into the
// buffer and, on reaching its end, run on from its beginning. Giving up the oldest reading only
// moves the start, so a full buffer drops a reading for the cost of finding where it ends rather
// than moving up to 16 MiB a reading (32 monitors read every second move half a gigabyte a
// second that way for as long as the disk is gone). Positions below count from the oldest
// pending byte.
struct Pending {
    const std::uint8_t* data;
    std::size_t size;   // the buffer's bytes
    std::size_t start;  // where in them the oldest pending byte is
    std::size_t n;      // the pending bytes

    // Where pending byte i is in the buffer (i <= size).
    std::size_t At(std::size_t i) const {
        const std::size_t at = start + i;
        return at >= size ? at - size : at;
    }
    std::uint8_t operator[](std::size_t i) const { return data[At(i)]; }
    // How many of the pending bytes [from, to) follow each other in the buffer from `from` on.
    std::size_t Run(std::size_t from, std::size_t to) const {
        return std::min(to - from, size - At(from));
    }
    // Where byte `ch` first stands in [from, to), or to.
    std::size_t Find(std::size_t from, std::size_t to, int ch) const {
        while (from < to) {
            const std::size_t run = Run(from, to);
            const std::uint8_t* piece = data + At(from);
            const void* hit = std::memchr(piece, ch, run);
            if (hit != nullptr) {
                return from +
                       static_cast<std::size_t>(static_cast<const std::uint8_t*>(hit) - piece);
            }
            from += run;
        }
        return to;
    }
    // Whether the pending bytes [from, from + length) are `text`.
    bool Equals(std::size_t from, const void* text, std::size_t length) const {
        const auto* bytes = static_cast<const std::uint8_t*>(text);
        while (length > 0) {
            const std::size_t run = Run(from, from + length);
            if (std::memcmp(data + At(from), bytes, run) != 0) return false;
            from += run;
            bytes += run;
            length -= run;
        }
        return true;
    }
    // The pending bytes [from, to) in one piece: where they stand, or copied into `scratch` when
    // they run on from the buffer's end to its beginning.
    std::string_view View(std::size_t from, std::size_t to, std::string& scratch) const {
        if (from == to) return {};
        if (Run(from, to) == to - from) {
            return {reinterpret_cast<const char*>(data + At(from)), to - from};
        }
        scratch.clear();
        while (from < to) {
            const std::size_t run = Run(from, to);
            scratch.append(reinterpret_cast<const char*>(data + At(from)), run);
            from += run;
        }
        return scratch;
    }
};

Pending PendingOf(const Acquisition& w, int b) {
    return {w.WriteBuffer[b].data(), w.WriteBuffer[b].size(), w.WriteBufferStart[b],
            static_cast<std::size_t>(w.WriteBufferIndex[b])};
}

// Takes the oldest `bytes` pending bytes off buffer b.
void TakeOff(Acquisition& w, int b, std::size_t bytes) {
    const Pending pending = PendingOf(w, b);
    const std::size_t left = pending.n - bytes;
    w.WriteBufferIndex[b] = static_cast<int>(left);
    w.WriteBufferStart[b] = left == 0 ? 0 : pending.At(bytes);
}

// Where the reading that begins at `start` of the pending bytes [0, n) ends. Every line begins
// with its reading's number and a tab, and the lines of one reading follow each other, so a
// reading ends where that beginning changes.
std::size_t ReadingEnd(const Pending& pending, std::size_t start, std::size_t n) {
    const std::size_t key = std::min(pending.Find(start, n, '\t') + 1, n) - start;
    const auto same_key = [&](std::size_t next) {
        for (std::size_t i = 0; i < key; ++i) {
            if (pending[next + i] != pending[start + i]) return false;
        }
        return true;
    };
    std::size_t next = start;
    do {
        next = std::min(pending.Find(next, n, '\n') + 1, n);
    } while (next < n && n - next >= key && same_key(next));
    return next;
}

int ReadingsPending(const Acquisition& w, int b) {
    const Pending pending = PendingOf(w, b);
    int readings = 0;
    for (std::size_t start = 0; start < pending.n; start = ReadingEnd(pending, start, pending.n)) {
        ++readings;
    }
    return readings;
}

// Drops the oldest whole readings of buffer b until `room` more bytes fit within `limit`; gives
// how many readings went.
int DropOldestReadings(Acquisition& w, int b, std::size_t limit, std::size_t room) {
    const Pending pending = PendingOf(w, b);
    const std::size_t n = pending.n;
    std::size_t start = 0;
    int dropped = 0;
    while (start < n && n - start + room > limit) {
        start = ReadingEnd(pending, start, n);
        ++dropped;
    }
    TakeOff(w, b, start);
    return dropped;
}

int DropAllReadings(Acquisition& w, int b) {
    return DropOldestReadings(w, b, 0, 1);
}

void LogDropped(Acquisition& w, int b, int m) {
    const int dropped = w.WriteBufferDropped[b];
    if (dropped == 0) return;
    w.WriteBufferDropped[b] = 0;
    w.WriteFaultLog(Source(m) + ": Write buffer overflow, " + std::to_string(dropped) +
                    (dropped == 1 ? " reading" : " readings") + " dropped");
}

// Brings the pending lines of buffer b to its beginning, where the buffer can grow behind them.
// Only before it grows: a few times in an outage.
void Straighten(Acquisition& w, int b) {
    std::vector<std::uint8_t>& buffer = w.WriteBuffer[b];
    const auto start = static_cast<std::ptrdiff_t>(w.WriteBufferStart[b]);
    if (start == 0) return;
    std::rotate(buffer.begin(), buffer.begin() + start, buffer.end());
    w.WriteBufferStart[b] = 0;
}

// Puts a reading's lines behind the pending lines of buffer b. The buffer grows up to its
// limit; when that is not enough, or memory runs out, the oldest whole readings make room.
bool AddReading(Acquisition& w, int b, const std::string& lines) {
    std::vector<std::uint8_t>& buffer = w.WriteBuffer[b];
    int dropped = 0;
    if (w.WriteBufferIndex[b] + lines.size() > kWriteBufferBytes) {
        dropped += DropOldestReadings(w, b, kWriteBufferBytes, lines.size());
    }
    const auto needed = static_cast<std::size_t>(w.WriteBufferIndex[b]) + lines.size();
    if (needed > buffer.size()) {
        Straighten(w, b);
        try {
            buffer.resize(std::min(kWriteBufferBytes, std::max(needed, 2 * buffer.size())));
        } catch (const std::bad_alloc&) {
            dropped += DropOldestReadings(w, b, buffer.size(), lines.size());
        }
    }
    const Pending pending = PendingOf(w, b);
    const bool added = pending.n + lines.size() <= pending.size;
    if (added) {
        if (!lines.empty()) {
            // Behind the last pending byte, running on at the buffer's beginning if need be.
            const std::size_t at = pending.At(pending.n);
            const std::size_t first = std::min(lines.size(), pending.size - at);
            std::memcpy(buffer.data() + at, lines.data(), first);
            std::memcpy(buffer.data(), lines.data() + first, lines.size() - first);
        }
        w.WriteBufferIndex[b] = static_cast<int>(pending.n + lines.size());
    } else {
        ++dropped;  // not even this reading fits
    }
    w.WriteBufferDropped[b] += dropped;
    return added;
}

// After an outage the buffer goes back to its first size, so memory does not stay taken.
void ShrinkEmptyBuffer(Acquisition& w, int b) {
    std::vector<std::uint8_t>& buffer = w.WriteBuffer[b];
    if (w.WriteBufferIndex[b] != 0 || buffer.size() <= kWriteBufferStartBytes) return;
    try {
        std::vector<std::uint8_t>(kWriteBufferStartBytes).swap(buffer);
        w.WriteBufferStart[b] = 0;
    } catch (const std::bad_alloc&) {
    }
}

// Brings the file of monitor m back to a line boundary: the bytes after its last CR LF are
// appended to the side file and put on the disk first, and only then cut from the data file, so
// a stop in between leaves them in both places rather than in neither. Gives the failure text,
// empty on success.
std::string RepairLineEnd(Acquisition& w, int m, const std::string& path) {
    auto& files = w.Host.files;
    const auto tail = files.ReadTail(path, kTailBytes);
    if (!tail) return "Unable to read file end";
    const std::string& bytes = tail->bytes;
    if (bytes.empty() || bytes.ends_with("\r\n")) return {};
    const auto crlf = bytes.rfind("\r\n");
    if (crlf == std::string::npos && bytes.size() < tail->size) {
        // Far more than a line without a line end: not a file of this program. It is left as it
        // is, and the lines wait, rather than fuse with it.
        return "Unable to repair file end";
    }
    const std::size_t keep = crlf == std::string::npos ? 0 : crlf + 2;
    const std::size_t cut = bytes.size() - keep;
    // One fragment per line of the side file.
    const std::string fragment = bytes.substr(keep) + std::string(line::kEnd);
    auto stream = files.Append(path + ".partial");
    if (!stream) return "Unable to repair file end";
    const bool saved =
        stream->Write(fragment) == fragment.size() && stream->LastError() == 0 && stream->Sync();
    if (!stream->Close() || !saved) return "Unable to repair file end";
    if (!files.Truncate(path, tail->size - cut)) return "Unable to repair file end";
    // Logged once; should it happen at every reading (a disk that keeps filling up part-way
    // through a write), the repeats are counted like those of a fault.
    const std::string name = "Monitor" + std::to_string(m) + ".txt";
    w.ReportFault(Source(m) + " line end",
                  Source(m) + ": Unfinished line moved from " + name + " to " + name + ".partial");
    return {};
}

// After a write whose flush or close failed, the lines it wrote may or may not be in the file.
// Those that are (the longest run of the buffer's first lines that the file ends with) leave the
// buffer, so that nothing is written twice and nothing is lost. The file's end has been brought
// back to a line boundary first. Gives the failure text, empty on success.
std::string DropLinesInFile(Acquisition& w, int b, int m, const std::string& path) {
    const auto n = static_cast<std::size_t>(w.WriteBufferIndex[b]);
    const std::size_t bound = std::min(w.DataFileUnconfirmed[m], n);
    const auto tail = w.Host.files.ReadTail(path, bound + kTailBytes);
    if (!tail) return "Unable to read file end";
    w.DataFileUnconfirmed[m] = 0;
    const std::string& bytes = tail->bytes;
    if (bytes.size() < 2 || !bytes.ends_with("\r\n")) return {};
    // The file's last line; the lines of the buffer are unique (each holds its reading's number,
    // stamp, monitor, tube and kind), so only a line equal to it can end the run looked for.
    const auto before = bytes.rfind("\r\n", bytes.size() - 3);
    const std::size_t last_start = before == std::string::npos ? 0 : before + 2;
    const std::string_view last(bytes.data() + last_start, bytes.size() - last_start);
    const Pending pending = PendingOf(w, b);
    std::size_t in_file = 0;
    for (std::size_t start = 0; start < bound;) {
        const std::size_t end = std::min(pending.Find(start, n, '\n') + 1, n);
        if (end > bound) break;
        if (end - start == last.size() && end <= bytes.size() &&
            pending.Equals(start, last.data(), last.size()) &&
            pending.Equals(0, bytes.data() + bytes.size() - end, end)) {
            in_file = end;
        }
        start = end;
    }
    if (in_file > 0) TakeOff(w, b, in_file);
    return {};
}

// Writes the pending lines of buffer b to the file of monitor m and takes off the buffer what is
// safely in the file. Failures of the folder, the stream, the file's end and the write are
// reported here; anything else raised (such as a failing existence test) goes to the caller.
// The data folder, made when it is missing: empty when it is there, else why not.
std::string CheckDataFolder(Acquisition& w) {
    auto& files = w.Host.files;
    if (!w.DataFolder) return "Unable to access data folder";
    if (files.IsFolder(*w.DataFolder)) {
        w.ClearFault("Data folder");
        return "";
    }
    files.CreateFolder(*w.DataFolder);
    w.ReportFault("Data folder", "Create data folder");
    w.ErrorTextNext = "New data folder";
    if (!files.IsFolder(*w.DataFolder)) return "Unable to create data folder";
    w.ClearFault("Data folder");
    return "";
}

// What one append did: the bytes of the buffer that reached the file (and are known to be
// there), and why it failed, with the stream's error code when it gave one.
struct Appended {
    std::size_t written = 0;
    std::string error;
    int code = 0;
};

// One write per reading, oldest first: a disk that reserves room takes each reading whole or not
// at all, so a full disk never leaves part of a reading in the file, and a disk with room for
// some of a backlog takes those. Even after a failed write, what did get in goes to the disk.
// False when the sync failed: what was written may or may not be in the file.
bool WriteReadings(platform::TextStream& stream, const Pending& pending, Appended& out) {
    const std::size_t n = pending.n;
    std::string scratch;  // a reading that runs on from the buffer's end to its beginning
    while (out.written < n) {
        const std::size_t end = ReadingEnd(pending, out.written, n);
        const std::size_t wrote =
            std::min(stream.Write(pending.View(out.written, end, scratch)), end - out.written);
        const bool whole = wrote == end - out.written;
        out.written += wrote;
        if (!whole || stream.LastError() != 0) break;
    }
    if (stream.LastError() != 0 || out.written < n) {
        out.error = "File write error";
        out.code = stream.LastError();
    }
    if (out.written > 0 && !stream.Sync()) {
        if (out.error.empty()) {
            out.error = "File write error";
            out.code = stream.LastError();
        }
        return false;
    }
    return true;
}

// Appends monitor m's pending lines (buffer b) to its file. The file is created at every
// reading, even with nothing to write; its end is repaired first when it may hold part of a
// line, and lines that a failed flush may have left in it are looked for there.
Appended AppendPending(Acquisition& w, int b, int m) {
    Appended out;
    std::unique_ptr<platform::TextStream> stream;
    std::string path;
    try {
        path = platform::Files::Child(*w.DataFolder, "Monitor" + std::to_string(m) + ".txt");
        stream = w.Host.files.Append(path);
    } catch (...) {
        out.error = "File stream exception";
    }
    if (!stream) {
        // The file could not be opened (a read-only or vanished folder): the system says why.
        if (out.error.empty()) {
            out.error = "File write error";
            out.code = w.Host.files.OpenError();
        }
        return out;
    }
    if (!w.DataFileWhole[m]) {
        try {
            out.error = RepairLineEnd(w, m, path);
        } catch (...) {
            out.error = "Unable to repair file end";
        }
        w.DataFileWhole[m] = out.error.empty();
    }
    if (out.error.empty() && w.DataFileUnconfirmed[m] > 0) {
        try {
            out.error = DropLinesInFile(w, b, m, path);
        } catch (...) {
            out.error = "Unable to read file end";
        }
    }
    const auto n = static_cast<std::size_t>(w.WriteBufferIndex[b]);
    bool confirmed = true;  // what was written is known to be in the file
    if (out.error.empty()) {
        try {
            confirmed = WriteReadings(*stream, PendingOf(w, b), out);
        } catch (...) {
            out.written = 0;
            out.error = "File write exception";
        }
    }
    bool closed = false;
    try {
        closed = stream->Close();
    } catch (...) {
    }
    if (!closed) {
        if (out.error.empty()) {
            out.error = "File stream exception";
            out.code = stream->LastError();
        }
        confirmed = false;
    }
    // A write that stopped part-way left part of a line in the file.
    if (out.written > 0 && out.written < n) w.DataFileWhole[m] = false;
    if (!confirmed) {
        // The file system may or may not have kept what was written: the lines stay, the file's
        // end is looked at before the next append, and only the lines not found there are
        // written again.
        w.DataFileWhole[m] = false;
        w.DataFileUnconfirmed[m] = std::max(w.DataFileUnconfirmed[m], out.written);
        out.written = 0;
    }
    return out;
}

// Whole lines that reached the file leave the buffer; the line a failed write stopped in stays
// whole, to be written again once the file's end is repaired.
void DropWritten(Acquisition& w, int b, std::size_t written) {
    const Pending pending = PendingOf(w, b);
    std::size_t done = written;
    while (done > 0 && done < pending.n && pending[done - 1] != '\n') --done;
    if (done > 0) TakeOff(w, b, done);
}

void WritePending(Acquisition& w, int b, int m) {
    Appended out;
    out.error = CheckDataFolder(w);
    if (out.error.empty()) out = AppendPending(w, b, m);
    DropWritten(w, b, out.written);
    if (!out.error.empty()) {
        ReportFailure(w, m, out.error, out.code);
        return;
    }
    w.ClearFault(Source(m));
    LogDropped(w, b, m);
    ShrinkEmptyBuffer(w, b);
}

bool InRange(const Acquisition& w, int m) {
    return m >= w.MonitorMin && m <= w.MonitorMax;
}

// The buffer of monitor m: the one that already holds its lines, else a free one (its place in
// the range when that is free). Only when every buffer holds lines, some of a monitor that left
// the range, are those written out (or, failing that, dropped) to make room.
int BufferOf(Acquisition& w, int m) {
    for (int s = 0; s < static_cast<int>(kWriteBuffers); ++s) {
        if (w.WriteBufferIndex[s] > 0 && w.WriteBufferMonitor[s] == m) return s;
    }
    const int place = std::min(kRangeMonitors, m - w.MonitorMin);  // the spare after the range
    if (place >= 0 && w.WriteBufferIndex[place] == 0) return place;
    for (int s = 0; s < static_cast<int>(kWriteBuffers); ++s) {
        if (w.WriteBufferIndex[s] == 0) return s;
    }
    for (int s = 0; s < static_cast<int>(kWriteBuffers); ++s) {
        const int owner = w.WriteBufferMonitor[s];
        if (InRange(w, owner)) continue;
        WritePending(w, s, owner);
        if (w.WriteBufferIndex[s] > 0) {
            w.WriteBufferDropped[s] += DropAllReadings(w, s);
            w.ErrorTextNext = "Write buffer overflow";
        }
        LogDropped(w, s, owner);
        return s;
    }
    throw std::logic_error("no write buffer free");
}

}  // namespace

void Acquisition::BeginSavingPass() {
    SaveMonitorMin = MonitorMin;
    SaveMonitorMax = MonitorMax;
    SaveMonitorIndex = MonitorMin;
}

void Acquisition::SaveMonitorData() {
    try {
        SaveMonitorIndex = std::clamp(SaveMonitorIndex, SaveMonitorMin, SaveMonitorMax);
        const int m = SaveMonitorIndex;
        if (m < 1 || m > 254) throw std::out_of_range("monitor address");
        const int b = BufferOf(*this, m);
        // A free buffer may still carry the count of another monitor's lost readings.
        if (WriteBufferMonitor[b] != m) LogDropped(*this, b, WriteBufferMonitor[b]);
        WriteBufferMonitor[b] = m;

        bool built = true;
        bool added = false;
        try {
            BuildLines(*this, m);
            added = AddReading(*this, b, ReadingLines);
        } catch (const std::bad_alloc&) {
            built = false;
        }
        if (built) {
            try {
                WritePending(*this, b, m);
            } catch (...) {
                // An error that is no failure of the file (such as a folder test that raises)
                // stops before anything is written: this reading is not saved, the pending
                // lines of earlier ones stay.
                if (added) WriteBufferIndex[b] -= static_cast<int>(ReadingLines.size());
                throw;
            }
        } else {
            // No memory even for this reading's lines: it is lost, the pending ones are kept.
            ++WriteBufferDropped[b];
            ReportFailure(*this, m, "Write buffer overflow");
        }
        // While readings are being lost the banner says so, over the fault that causes it.
        if (WriteBufferDropped[b] > 0) ErrorTextNext = "Write buffer overflow";

        if (SaveMonitorIndex < SaveMonitorMax) {
            ++SaveMonitorIndex;
            return;
        }
        SaveMonitorIndex = 0;
        // The pass is over: lines still held for monitors that have left the range go to their
        // own files now rather than wait for those monitors to come back.
        for (int s = 0; s < static_cast<int>(kWriteBuffers); ++s) {
            if (WriteBufferIndex[s] > 0 && !InRange(*this, WriteBufferMonitor[s])) {
                WritePending(*this, s, WriteBufferMonitor[s]);
            }
        }
    } catch (...) {
        WriteFaultLog("Write Data Exception");
        SaveMonitorIndex = 0;
    }
    // The pass is over: monitors that failed alike share their entries.
    WriteHeldFaults();
}

Acquisition::Waiting Acquisition::WaitingFiles() const {
    std::vector<int> monitors;
    int most = 0;
    for (int s = 0; s < static_cast<int>(kWriteBuffers); ++s) {
        if (WriteBufferIndex[s] <= 0) continue;
        monitors.push_back(WriteBufferMonitor[s]);
        most = std::max(most, ReadingsPending(*this, s));
    }
    if (monitors.empty()) return {};
    return {MonitorRanges(monitors) + " waiting, " + std::to_string(most) +
                (most == 1 ? " reading, " : " readings, ") +
                (FileFailureReason.empty() ? "cause unknown" : FileFailureReason),
            most};
}

bool Acquisition::AnyFileWaiting() const {
    for (std::size_t s = 0; s < kWriteBuffers; ++s) {
        if (WriteBufferIndex[s] > 0) return true;
    }
    return false;
}

void Acquisition::FlushWriteBuffers() {
    for (int s = 0; s < static_cast<int>(kWriteBuffers); ++s) {
        try {
            const int m = WriteBufferMonitor[s];
            if (WriteBufferIndex[s] > 0) WritePending(*this, s, m);
            // The count of readings lost to a full buffer goes into the log before the run ends,
            // and so do the readings that end with the program because their file still takes
            // nothing.
            LogDropped(*this, s, m);
            if (const int unsaved = ReadingsPending(*this, s); unsaved > 0) {
                WriteFaultLog(Source(m) + ": " + std::to_string(unsaved) +
                              (unsaved == 1 ? " reading" : " readings") +
                              " not saved before shutdown");
            }
        } catch (...) {
            WriteFaultLog("Write Data Exception");
        }
    }
}

}  // namespace vig
