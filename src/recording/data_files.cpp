// The monitor data files: at every reading each monitor of the range gets its lines appended to
// "Monitor<address>.txt" in the data folder, one monitor per tick. Lines are built in the
// monitor's write buffer first; when the file cannot be written they wait there and go out with
// the next reading's lines, so nothing is lost until the buffer is full.
//
// Three things here go further than a plain append:
// - a buffer belongs to the monitor whose lines it holds, so a change of the range never sends
//   one monitor's pending lines into another monitor's file;
// - after a write that failed part way, the bytes that reached the file are taken off the
//   buffer, so the retry neither repeats nor loses a line;
// - at quit, whatever is pending is tried once more (FlushWriteBuffers).
#include <algorithm>
#include <charconv>
#include <cstring>
#include <stdexcept>
#include <string>
#include <string_view>

#include "core/main_window.h"

namespace vig {

namespace {

constexpr int kBufferBytes = static_cast<int>(kWriteBufferBytes);

// The six kinds of line, in the order they are written; box k of the Preferences screen ticks
// kind k.
struct Kind {
    const char* code;
    bool per_tube;
};
constexpr Kind kKinds[6] = {{"Ct", false}, {"Ct", true},  {"Mv", false},
                            {"Mv", true},  {"Pn", false}, {"Dw", true}};

struct Overflow {};

// Copies text into a write buffer at its end; a copy that would pass the buffer's end fails.
class BufferWriter {
  public:
    BufferWriter(std::uint8_t* buffer, int used) : buffer_(buffer), used_(used) {}
    void Text(std::string_view text) {
        if (text.size() > static_cast<std::size_t>(kBufferBytes - used_)) throw Overflow{};
        std::memcpy(buffer_ + used_, text.data(), text.size());
        used_ += static_cast<int>(text.size());
    }
    void Field(std::string_view separator, int value) {
        char digits[16];
        const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
        if (separator.size() + static_cast<std::size_t>(end - digits) >
            static_cast<std::size_t>(kBufferBytes - used_)) {
            throw Overflow{};
        }
        std::memcpy(buffer_ + used_, separator.data(), separator.size());
        used_ += static_cast<int>(separator.size());
        std::memcpy(buffer_ + used_, digits, static_cast<std::size_t>(end - digits));
        used_ += static_cast<int>(end - digits);
    }
    int used() const { return used_; }

  private:
    std::uint8_t* buffer_;
    int used_;
};

std::string Repeat(const std::string& piece, int times) {
    std::string out;
    out.reserve(piece.size() * static_cast<std::size_t>(times));
    for (int i = 0; i < times; ++i) out += piece;
    return out;
}

// Appends this reading's lines of monitor m behind the n bytes already pending; gives the new
// count. Raises Overflow when the buffer cannot take them.
int BuildLines(MainWindow& w, std::uint8_t* buffer, int n, int m) {
    const std::string& tab = w.HTab;
    const std::string zero = tab + "0";
    const std::string zeros12 = Repeat(zero, 12);
    const std::string zeros16 = Repeat(zero, 16);
    const std::string head = std::to_string(w.ReadingIndex) + tab + w.ReadingStringDate + tab +
                             w.ReadingStringTime + tab + std::to_string(w.MonitorStatusBinP[m]) +
                             tab + "0" + tab + std::to_string(m);

    BufferWriter out(buffer, n);
    for (int k = 0; k < 6; ++k) {
        RoundRect* box = w.OFcheckG[k];
        if (box == nullptr || box->Fill() == platform::kWhite) continue;
        const std::string code_fields = tab + kKinds[k].code + zero + zero;
        if (!kKinds[k].per_tube) {
            out.Text(head);
            out.Text(zero);  // field 7: a monitor line
            out.Text(code_fields);
            for (int t = 1; t <= 16; ++t) {
                const int value = k == 0   ? w.CountsP[m][t][0]
                                  : k == 2 ? w.MovesP[m][t][0]
                                           : w.PositionMP[m][t];
                out.Field(tab, value);
            }
            out.Text(zeros16);
            out.Text(w.CRLF);
            continue;
        }
        for (int t = 1; t <= 16; ++t) {
            out.Text(head);
            out.Field(tab, t);
            out.Text(code_fields);
            const auto& values = k == 1   ? w.CountsP[m][t]
                                 : k == 3 ? w.MovesP[m][t]
                                          : w.DwellP[m][t];
            out.Field(tab, k == 1 ? w.PositionP[m][t] : w.PositionMP[m][t]);
            for (int j = 0; j <= 17; ++j) out.Field(tab, values[j]);
            out.Field(tab, k == 3 ? w.RestCountP[m][t] : 0);
            out.Text(zeros12);
            out.Text(w.CRLF);
        }
    }
    return out.used();
}

void ReportFailure(MainWindow& w, int m, const std::string& e) {
    w.WriteFaultLog("M" + std::to_string(m) + ": " + e);
    w.ErrorTextNext = e;
}

// Writes the n pending bytes of buffer b to the file of monitor m; gives the bytes still pending.
// Failures of the folder, the stream and the write are reported here; anything else raised
// (such as a failing existence test) goes to the caller.
int WritePending(MainWindow& w, int b, int m, int n) {
    std::uint8_t* buffer = w.WriteBuffer[b].get();
    if (buffer == nullptr) throw std::logic_error("write buffer not allocated");
    auto& files = w.Platform.files;

    std::string e;
    if (!w.DataFolder) {
        e = "Unable to access data folder";
    } else if (!files.IsFolder(*w.DataFolder)) {
        files.CreateFolder(*w.DataFolder);
        w.WriteFaultLog("Create data folder");
        w.ErrorTextNext = "New data folder";
        if (!files.IsFolder(*w.DataFolder)) e = "Unable to create data folder";
    }

    std::size_t done = 0;
    if (e.empty()) {
        std::unique_ptr<platform::TextStream> stream;
        try {
            const std::string path =
                platform::Files::Child(*w.DataFolder, "Monitor" + std::to_string(m) + ".txt");
            stream = files.Append(path);
        } catch (...) {
            e = "File stream exception";
        }
        if (e.empty() && !stream) e = "Write buffer";
        if (stream) {
            // All pending text in one write, even none: the file is created at every reading.
            try {
                done = std::min<std::size_t>(
                    stream->Write(std::string(reinterpret_cast<const char*>(buffer),
                                              static_cast<std::size_t>(n))),
                    static_cast<std::size_t>(n));
                if (stream->LastError() != 0 || done < static_cast<std::size_t>(n)) {
                    e = "File write error";
                }
            } catch (...) {
                done = 0;
                e = "File write exception";
            }
            try {
                stream->Close();
            } catch (...) {
                if (e.empty()) e = "File stream exception";
            }
        }
    }

    // Whatever reached the file leaves the buffer, so a retry starts right behind it.
    if (done > 0) {
        const int written = static_cast<int>(done);
        w.WriteBufferMidLine[b] = buffer[written - 1] != '\n';
        std::memmove(buffer, buffer + written, static_cast<std::size_t>(n - written));
        n -= written;
    }
    if (n == 0) w.WriteBufferMidLine[b] = false;
    if (!e.empty()) ReportFailure(w, m, e);
    return n;
}

// The bytes to keep when a monitor's pending lines are dropped: the rest of a line whose start
// is already in the file, so that the file never holds half a line.
int UnfinishedLine(const MainWindow& w, int b, int n) {
    if (!w.WriteBufferMidLine[b] || n <= 0) return 0;
    const std::uint8_t* buffer = w.WriteBuffer[b].get();
    const void* lf = std::memchr(buffer, '\n', static_cast<std::size_t>(n));
    return lf == nullptr ? n : static_cast<int>(static_cast<const std::uint8_t*>(lf) - buffer) + 1;
}

bool InRange(const MainWindow& w, int m) {
    return m >= w.MonitorMin && m <= w.MonitorMax;
}

// The buffer of monitor m: the one that already holds its lines, else a free one (its place in
// the range when that is free). Only when every buffer holds lines, some of a monitor that left
// the range, are those written out (or, failing that, dropped) to make room.
int BufferOf(MainWindow& w, int m) {
    for (int s = 0; s < static_cast<int>(kWriteBuffers); ++s) {
        if (w.WriteBufferIndex[s] > 0 && w.WriteBufferMonitor[s] == m) return s;
    }
    const int place = std::min(32, m - w.MonitorMin);
    if (place >= 0 && w.WriteBufferIndex[place] == 0) return place;
    for (int s = 0; s < static_cast<int>(kWriteBuffers); ++s) {
        if (w.WriteBufferIndex[s] == 0) return s;
    }
    for (int s = 0; s < static_cast<int>(kWriteBuffers); ++s) {
        const int owner = w.WriteBufferMonitor[s];
        if (InRange(w, owner)) continue;
        int n = WritePending(w, s, owner, w.WriteBufferIndex[s]);
        if (n > 0) {
            ReportFailure(w, owner, "Write buffer overflow");
            n = 0;
            w.WriteBufferMidLine[s] = false;
        }
        w.WriteBufferIndex[s] = n;
        return s;
    }
    throw std::logic_error("no write buffer free");
}

}  // namespace

void MainWindow::SaveMonitorData() {
    try {
        SaveMonitorIndex = std::min(std::max(SaveMonitorIndex, MonitorMin), MonitorMax);
        const int m = SaveMonitorIndex;
        if (m < 1 || m > 254) throw std::out_of_range("monitor address");
        const int b = BufferOf(*this, m);
        std::uint8_t* buffer = WriteBuffer[b].get();
        if (buffer == nullptr) throw std::logic_error("write buffer not allocated");
        int n = WriteBufferIndex[b];

        bool built = true;
        try {
            n = BuildLines(*this, buffer, n, m);
        } catch (...) {
            built = false;
        }
        if (built) {
            n = WritePending(*this, b, m, n);
        } else {
            ReportFailure(*this, m, "Write buffer overflow");
            n = UnfinishedLine(*this, b, n);
            if (n == 0) WriteBufferMidLine[b] = false;
        }
        WriteBufferIndex[b] = n;
        WriteBufferMonitor[b] = m;

        if (SaveMonitorIndex < MonitorMax) {
            ++SaveMonitorIndex;
            return;
        }
        SaveMonitorIndex = 0;
        // The pass is over: lines still held for monitors that have left the range go to their
        // own files now rather than wait for those monitors to come back.
        for (int s = 0; s < static_cast<int>(kWriteBuffers); ++s) {
            if (WriteBufferIndex[s] > 0 && !InRange(*this, WriteBufferMonitor[s])) {
                WriteBufferIndex[s] =
                    WritePending(*this, s, WriteBufferMonitor[s], WriteBufferIndex[s]);
            }
        }
    } catch (...) {
        WriteFaultLog("Write Data Exception");
        SaveMonitorIndex = 0;
    }
}

void MainWindow::FlushWriteBuffers() {
    for (int s = 0; s < static_cast<int>(kWriteBuffers); ++s) {
        if (WriteBufferIndex[s] <= 0) continue;
        try {
            WriteBufferIndex[s] =
                WritePending(*this, s, WriteBufferMonitor[s], WriteBufferIndex[s]);
        } catch (...) {
            WriteFaultLog("Write Data Exception");
        }
    }
}

}  // namespace vig
