// The monitor data files: at every reading each monitor of the range gets its lines appended
// to "Monitor<address>.txt" in the data folder, one monitor per tick. Lines are built in the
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
// - at quit, whatever is pending is tried once more (Flush); the readings that still
//   cannot be written are counted in the log.
#include "recording/recorder.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <new>
#include <stdexcept>
#include <string>
#include <string_view>

#include "core/rules.h"
#include "recording/line_layout.h"
#include "recording/reading_lines.h"
#include "recording/system_reason.h"

namespace vig {

// The pending lines of a write buffer, kept as a ring: they begin `start` bytes into the
// buffer and, on reaching its end, run on from its beginning. Giving up the oldest reading only
// moves the start, so a full buffer drops a reading for the cost of finding where it ends rather
// than moving up to 16 MiB a reading (32 monitors read every second move half a gigabyte a
// second that way for as long as the disk is gone). Positions below count from the oldest
// pending byte.
struct Recorder::Pending {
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

// What one append did: the bytes of the buffer that reached the file (and are known to be
// there), and why it failed, with the stream's error code when it gave one.
struct Recorder::Appended {
    std::size_t written = 0;
    std::string error;
    int code = 0;
};

namespace {

using Pending = Recorder::Pending;
using Appended = Recorder::Appended;

// A line of this program is under 300 bytes: the unfinished end of one is always found within
// this many bytes of the end of the file.
constexpr std::size_t kTailBytes = 64 * 1024;

std::string Source(int m) {
    char text[8] = {'M'};
    const auto end = std::to_chars(text + 1, text + sizeof text, m).ptr;
    return std::string(text, end);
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

}  // namespace

// The log names the system's reason where there is one ("M3: File write error: No space left on
// device"); the banner keeps the short text.
void Recorder::ReportFailure(int m, const std::string& e, int code) {
    const std::string reason = SystemReason(code);
    faults_.ReportFault(Source(m), Source(m) + ": " + e + (reason.empty() ? "" : ": " + reason));
    banner_ = e;
    failure_reason_ = reason.empty() ? e : reason;
}

Recorder::Pending Recorder::PendingOf(int b) const {
    return {buffers_[b].bytes.data(), buffers_[b].bytes.size(), buffers_[b].start,
            static_cast<std::size_t>(buffers_[b].pending)};
}

// Takes the oldest `bytes` pending bytes off buffer b.
void Recorder::TakeOff(int b, std::size_t bytes) {
    const Pending pending = PendingOf(b);
    const std::size_t left = pending.n - bytes;
    buffers_[b].pending = static_cast<int>(left);
    buffers_[b].start = left == 0 ? 0 : pending.At(bytes);
}

int Recorder::ReadingsPending(int b) const {
    const Pending pending = PendingOf(b);
    int readings = 0;
    for (std::size_t start = 0; start < pending.n; start = ReadingEnd(pending, start, pending.n)) {
        ++readings;
    }
    return readings;
}

// Drops the oldest whole readings of buffer b until `room` more bytes fit within `limit`; gives
// how many readings went.
int Recorder::DropOldestReadings(int b, std::size_t limit, std::size_t room) {
    const Pending pending = PendingOf(b);
    const std::size_t n = pending.n;
    std::size_t start = 0;
    int dropped = 0;
    while (start < n && n - start + room > limit) {
        start = ReadingEnd(pending, start, n);
        ++dropped;
    }
    TakeOff(b, start);
    return dropped;
}

int Recorder::DropAllReadings(int b) {
    return DropOldestReadings(b, 0, 1);
}

void Recorder::LogDropped(int b, int m) {
    const int dropped = buffers_[b].dropped;
    if (dropped == 0) return;
    buffers_[b].dropped = 0;
    faults_.WriteFaultLog(Source(m) + ": Write buffer overflow, " + std::to_string(dropped) +
                          (dropped == 1 ? " reading" : " readings") + " dropped");
}

// Brings the pending lines of buffer b to its beginning, where the buffer can grow behind them.
// Only before it grows: a few times in an outage.
void Recorder::Straighten(int b) {
    std::vector<std::uint8_t>& buffer = buffers_[b].bytes;
    const auto start = static_cast<std::ptrdiff_t>(buffers_[b].start);
    if (start == 0) return;
    std::rotate(buffer.begin(), buffer.begin() + start, buffer.end());
    buffers_[b].start = 0;
}

// Puts a reading's lines behind the pending lines of buffer b. The buffer grows up to its
// limit; when that is not enough, or memory runs out, the oldest whole readings make room.
bool Recorder::AddReading(int b, const std::string& lines) {
    std::vector<std::uint8_t>& buffer = buffers_[b].bytes;
    int dropped = 0;
    if (buffers_[b].pending + lines.size() > kWriteBufferBytes) {
        dropped += DropOldestReadings(b, kWriteBufferBytes, lines.size());
    }
    const auto needed = static_cast<std::size_t>(buffers_[b].pending) + lines.size();
    if (needed > buffer.size()) {
        Straighten(b);
        try {
            buffer.resize(std::min(kWriteBufferBytes, std::max(needed, 2 * buffer.size())));
        } catch (const std::bad_alloc&) {
            dropped += DropOldestReadings(b, buffer.size(), lines.size());
        }
    }
    const Pending pending = PendingOf(b);
    const bool added = pending.n + lines.size() <= pending.size;
    if (added) {
        if (!lines.empty()) {
            // Behind the last pending byte, running on at the buffer's beginning if need be.
            const std::size_t at = pending.At(pending.n);
            const std::size_t first = std::min(lines.size(), pending.size - at);
            std::memcpy(buffer.data() + at, lines.data(), first);
            std::memcpy(buffer.data(), lines.data() + first, lines.size() - first);
        }
        buffers_[b].pending = static_cast<int>(pending.n + lines.size());
    } else {
        ++dropped;  // not even this reading fits
    }
    buffers_[b].dropped += dropped;
    return added;
}

// After an outage the buffer goes back to its first size, so memory does not stay taken.
void Recorder::ShrinkEmptyBuffer(int b) {
    std::vector<std::uint8_t>& buffer = buffers_[b].bytes;
    if (buffers_[b].pending != 0 || buffer.size() <= kWriteBufferStartBytes) return;
    try {
        std::vector<std::uint8_t>(kWriteBufferStartBytes).swap(buffer);
        buffers_[b].start = 0;
    } catch (const std::bad_alloc&) {
    }
}

// Brings the file of monitor m back to a line boundary: the bytes after its last CR LF are
// appended to the side file and put on the disk first, and only then cut from the data file, so
// a stop in between leaves them in both places rather than in neither. Gives the failure text,
// empty on success.
std::string Recorder::RepairLineEnd(int m, const std::string& path) {
    auto& files = files_;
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
    faults_.ReportFault(Source(m) + " line end", Source(m) + ": Unfinished line moved from " +
                                                     name + " to " + name + ".partial");
    return {};
}

// After a write whose flush or close failed, the lines it wrote may or may not be in the file.
// Those that are (the longest run of the buffer's first lines that the file ends with) leave the
// buffer, so that nothing is written twice and nothing is lost. The file's end has been brought
// back to a line boundary first. Gives the failure text, empty on success.
std::string Recorder::DropLinesInFile(int b, int m, const std::string& path) {
    const auto n = static_cast<std::size_t>(buffers_[b].pending);
    const std::size_t bound = std::min(file_unconfirmed_[m], n);
    const auto tail = files_.ReadTail(path, bound + kTailBytes);
    if (!tail) return "Unable to read file end";
    file_unconfirmed_[m] = 0;
    const std::string& bytes = tail->bytes;
    if (bytes.size() < 2 || !bytes.ends_with("\r\n")) return {};
    // The file's last line; the lines of the buffer are unique (each holds its reading's number,
    // stamp, monitor, tube and kind), so only a line equal to it can end the run looked for.
    const auto before = bytes.rfind("\r\n", bytes.size() - 3);
    const std::size_t last_start = before == std::string::npos ? 0 : before + 2;
    const std::string_view last(bytes.data() + last_start, bytes.size() - last_start);
    const Pending pending = PendingOf(b);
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
    if (in_file > 0) TakeOff(b, in_file);
    return {};
}

// Writes the pending lines of buffer b to the file of monitor m and takes off the buffer what is
// safely in the file. Failures of the folder, the stream, the file's end and the write are
// reported here; anything else raised (such as a failing existence test) goes to the caller.
// The data folder, made when it is missing: empty when it is there, else why not.
std::string Recorder::CheckDataFolder() {
    auto& files = files_;
    if (!folder_) return "Unable to access data folder";
    if (files.IsFolder(*folder_)) {
        faults_.ClearFault("Data folder");
        return "";
    }
    files.CreateFolder(*folder_);
    faults_.ReportFault("Data folder", "Create data folder");
    banner_ = "New data folder";
    if (!files.IsFolder(*folder_)) return "Unable to create data folder";
    faults_.ClearFault("Data folder");
    return "";
}

// Appends monitor m's pending lines (buffer b) to its file. The file is created at every
// reading, even with nothing to write; its end is repaired first when it may hold part of a
// line, and lines that a failed flush may have left in it are looked for there.
Recorder::Appended Recorder::AppendPending(int b, int m) {
    Appended out;
    std::unique_ptr<platform::TextStream> stream;
    std::string path;
    try {
        path = platform::Files::Child(*folder_, "Monitor" + std::to_string(m) + ".txt");
        stream = files_.Append(path);
    } catch (...) {
        out.error = "File stream exception";
    }
    if (!stream) {
        // The file could not be opened (a read-only or vanished folder): the system says why.
        if (out.error.empty()) {
            out.error = "File write error";
            out.code = files_.OpenError();
        }
        return out;
    }
    if (!file_whole_[m]) {
        try {
            out.error = RepairLineEnd(m, path);
        } catch (...) {
            out.error = "Unable to repair file end";
        }
        file_whole_[m] = out.error.empty();
    }
    if (out.error.empty() && file_unconfirmed_[m] > 0) {
        try {
            out.error = DropLinesInFile(b, m, path);
        } catch (...) {
            out.error = "Unable to read file end";
        }
    }
    const auto n = static_cast<std::size_t>(buffers_[b].pending);
    bool confirmed = true;  // what was written is known to be in the file
    if (out.error.empty()) {
        try {
            confirmed = WriteReadings(*stream, PendingOf(b), out);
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
    if (out.written > 0 && out.written < n) file_whole_[m] = false;
    if (!confirmed) {
        // The file system may or may not have kept what was written: the lines stay, the file's
        // end is looked at before the next append, and only the lines not found there are
        // written again.
        file_whole_[m] = false;
        file_unconfirmed_[m] = std::max(file_unconfirmed_[m], out.written);
        out.written = 0;
    }
    return out;
}

// Whole lines that reached the file leave the buffer; the line a failed write stopped in stays
// whole, to be written again once the file's end is repaired.
void Recorder::DropWritten(int b, std::size_t written) {
    const Pending pending = PendingOf(b);
    std::size_t done = written;
    while (done > 0 && done < pending.n && pending[done - 1] != '\n') --done;
    if (done > 0) TakeOff(b, done);
}

void Recorder::WritePending(int b, int m) {
    Appended out;
    out.error = CheckDataFolder();
    if (out.error.empty()) out = AppendPending(b, m);
    DropWritten(b, out.written);
    if (!out.error.empty()) {
        ReportFailure(m, out.error, out.code);
        return;
    }
    faults_.ClearFault(Source(m));
    LogDropped(b, m);
    ShrinkEmptyBuffer(b);
}

bool Recorder::InRange(int m) const {
    return m >= first_ && m <= last_;
}

// The buffer of monitor m: the one that already holds its lines, else a free one (its place in
// the range when that is free). Only when every buffer holds lines, some of a monitor that left
// the range, are those written out (or, failing that, dropped) to make room.
int Recorder::BufferOf(int m) {
    for (int s = 0; s < static_cast<int>(kWriteBuffers); ++s) {
        if (buffers_[s].pending > 0 && buffers_[s].monitor == m) return s;
    }
    const int place = std::min(kRangeMonitors, m - first_);  // the spare after the range
    if (place >= 0 && buffers_[place].pending == 0) return place;
    for (int s = 0; s < static_cast<int>(kWriteBuffers); ++s) {
        if (buffers_[s].pending == 0) return s;
    }
    for (int s = 0; s < static_cast<int>(kWriteBuffers); ++s) {
        const int owner = buffers_[s].monitor;
        if (InRange(owner)) continue;
        WritePending(s, owner);
        if (buffers_[s].pending > 0) {
            buffers_[s].dropped += DropAllReadings(s);
            banner_ = "Write buffer overflow";
        }
        LogDropped(s, owner);
        return s;
    }
    throw std::logic_error("no write buffer free");
}

Recorder::Recorder(platform::Files& files, FaultLog& faults) : files_(files), faults_(faults) {}

void Recorder::Start() {
    for (Ring& buffer : buffers_) {
        buffer.bytes.assign(kWriteBufferStartBytes, 0);
        buffer.pending = 0;
        buffer.start = 0;
        buffer.dropped = 0;
    }
    lines_.reserve(16 * 1024);  // a reading of every kind is about 12 KB
    file_whole_.fill(false);
    file_unconfirmed_.fill(0);
}

void Recorder::Save(const MonitorReading& reading, const Array1<bool, 6>& kinds, int first,
                    int last) {
    first_ = first;
    last_ = last;
    const int m = reading.monitor;
    if (m < 1 || m > 254) throw std::out_of_range("monitor address");
    const int b = BufferOf(m);
    // A free buffer may still carry the count of another monitor's lost readings.
    if (buffers_[b].monitor != m) LogDropped(b, buffers_[b].monitor);
    buffers_[b].monitor = m;

    bool built = true;
    bool added = false;
    try {
        lines_.clear();
        AppendReadingLines(reading, kinds, lines_);
        added = AddReading(b, lines_);
    } catch (const std::bad_alloc&) {
        built = false;
    }
    if (built) {
        try {
            WritePending(b, m);
        } catch (...) {
            // An error that is no failure of the file (such as a folder test that raises) stops
            // before anything is written: this reading is not saved, the pending lines of
            // earlier ones stay.
            if (added) buffers_[b].pending -= static_cast<int>(lines_.size());
            throw;
        }
    } else {
        // No memory even for this reading's lines: it is lost, the pending ones are kept.
        ++buffers_[b].dropped;
        ReportFailure(m, "Write buffer overflow");
    }
    // While readings are being lost the banner says so, over the fault that causes it.
    if (buffers_[b].dropped > 0) banner_ = "Write buffer overflow";
}

void Recorder::WriteLeftRange(int first, int last) {
    first_ = first;
    last_ = last;
    for (int s = 0; s < static_cast<int>(kWriteBuffers); ++s) {
        if (buffers_[s].pending > 0 && !InRange(buffers_[s].monitor)) {
            WritePending(s, buffers_[s].monitor);
        }
    }
}

std::string Recorder::TakeBanner() {
    std::string text;
    text.swap(banner_);
    return text;
}

Recorder::Waiting Recorder::WaitingFiles() const {
    std::vector<int> monitors;
    int most = 0;
    for (int s = 0; s < static_cast<int>(kWriteBuffers); ++s) {
        if (buffers_[s].pending <= 0) continue;
        monitors.push_back(buffers_[s].monitor);
        most = std::max(most, ReadingsPending(s));
    }
    if (monitors.empty()) return {};
    return {MonitorRanges(monitors) + " waiting, " + std::to_string(most) +
                (most == 1 ? " reading, " : " readings, ") +
                (failure_reason_.empty() ? "cause unknown" : failure_reason_),
            most};
}

bool Recorder::AnyWaiting() const {
    for (const Ring& buffer : buffers_) {
        if (buffer.pending > 0) return true;
    }
    return false;
}

std::uint64_t Recorder::BytesWaiting(int m) const {
    std::uint64_t bytes = 0;
    for (const Ring& buffer : buffers_) {
        if (buffer.pending > 0 && buffer.monitor == m) {
            bytes += static_cast<std::uint64_t>(buffer.pending);
        }
    }
    return bytes;
}

Recorder::BufferState Recorder::Buffer(int slot) const {
    const Ring& b = buffers_[static_cast<std::size_t>(
        std::clamp(slot, 0, static_cast<int>(kWriteBuffers) - 1))];
    return {b.monitor, b.pending, b.bytes.size(), b.dropped};
}

void Recorder::Flush() {
    for (int s = 0; s < static_cast<int>(kWriteBuffers); ++s) {
        try {
            const int m = buffers_[s].monitor;
            if (buffers_[s].pending > 0) WritePending(s, m);
            // The count of readings lost to a full buffer goes into the log before the run ends,
            // and so do the readings that end with the program because their file still takes
            // nothing.
            LogDropped(s, m);
            if (const int unsaved = ReadingsPending(s); unsaved > 0) {
                faults_.WriteFaultLog(Source(m) + ": " + std::to_string(unsaved) +
                                      (unsaved == 1 ? " reading" : " readings") +
                                      " not saved before shutdown");
            }
        } catch (...) {
            faults_.WriteFaultLog("Write Data Exception");
        }
    }
}

}  // namespace vig
