#include "terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace vig::sim {

bool OpenTerminal(Terminal& t, std::string& why) {
    t.master = posix_openpt(O_RDWR | O_NOCTTY);
    if (t.master < 0) {
        why = std::string("posix_openpt: ") + std::strerror(errno);
        return false;
    }
    if (grantpt(t.master) != 0 || unlockpt(t.master) != 0) {
        why = std::string("grantpt/unlockpt: ") + std::strerror(errno);
        CloseTerminal(t);
        return false;
    }
    const char* name = ptsname(t.master);
    if (name == nullptr) {
        why = "ptsname failed";
        CloseTerminal(t);
        return false;
    }
    t.slave_path = name;
    // Our end never waits: it is only read to take what the reader left (O_NONBLOCK belongs to
    // this open, not to the reader's).
    t.slave = open(name, O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (t.slave < 0) {
        why = "open " + t.slave_path + ": " + std::strerror(errno);
        CloseTerminal(t);
        return false;
    }
    // Raw bytes both ways: no echo, no line editing, no translation of CR or LF.
    termios tio{};
    if (tcgetattr(t.slave, &tio) == 0) {
        cfmakeraw(&tio);
        cfsetispeed(&tio, B230400);
        cfsetospeed(&tio, B230400);
        tcsetattr(t.slave, TCSANOW, &tio);
    }
    const int flags = fcntl(t.master, F_GETFL);
    fcntl(t.master, F_SETFL, flags | O_NONBLOCK);
    return true;
}

void CloseTerminal(Terminal& t) {
    if (t.master >= 0) close(t.master);
    if (t.slave >= 0) close(t.slave);
    t = Terminal{};
}

bool AllRead(const Terminal& t) {
    if (t.slave < 0) return false;
    // When the slave's input queue is empty, poll first waits for the kernel to push into it
    // what it still holds; no input after that is no byte left for the reader.
    pollfd p{t.slave, POLLIN, 0};
    return poll(&p, 1, 0) == 0;
}

void NoteWhatWasRead(Ledger& ledger, const Terminal& t, std::uint64_t written) {
    if (AllRead(t)) ledger.Read(written);
}

std::vector<std::string> TakeUnread(const Terminal& t) {
    std::vector<std::string> pieces;
    if (t.slave < 0) return pieces;
    // A read of an empty queue also waits for the kernel's push, so this takes the bytes still
    // on their way as well; the reader may take some meanwhile, and each byte goes to one of us.
    char buffer[4096];
    for (;;) {
        const ssize_t n = read(t.slave, buffer, sizeof buffer);
        if (n > 0) {
            pieces.emplace_back(buffer, static_cast<std::size_t>(n));
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            return pieces;  // empty (EAGAIN, or 0 with the reader's "no minimum" settings)
        }
    }
}

void SettleBeforeClosing(Ledger& ledger, const Terminal& t, std::uint64_t written, int wait_ms) {
    for (int waited = 0; waited < wait_ms && !AllRead(t); waited += 2) usleep(2000);
    const std::vector<std::string> pieces = TakeUnread(t);
    if (const auto placed = t.sent.Place(pieces)) {
        for (const auto& [from, to] : *placed) ledger.Lost(from, to, Loss::kUnread);
    } else {
        // Not among the bytes kept, which cannot happen while the terminal holds less than
        // they: count back from the end, and say the ledger may be out.
        std::uint64_t unread = 0;
        for (const std::string& p : pieces) unread += p.size();
        unread = std::min(unread, written);
        ledger.Lost(written - unread, written, Loss::kUnread);
        std::fprintf(stderr, "hbox-sim: %llu bytes left in the terminal could not be placed\n",
                     static_cast<unsigned long long>(unread));
    }
    ledger.Read(written);
}

std::size_t Put(Terminal& t, std::uint64_t offset, std::string_view bytes) {
    if (t.master < 0 || bytes.empty()) return 0;
    const ssize_t n = write(t.master, bytes.data(), bytes.size());
    if (n <= 0) return 0;
    const auto put = static_cast<std::size_t>(n);
    t.sent.Put(offset, bytes.substr(0, put));
    return put;
}

std::uint64_t PutOutput(Ledger& ledger, Terminal& t, std::uint64_t offset, std::string_view out) {
    if (out.empty()) return 0;
    if (t.master < 0) {
        // The unit sees the plug come out at its next step, but the terminal has gone already:
        // the frames under way were cut short, one the reader had begun among them.
        ledger.Lost(offset, offset + out.size(), Loss::kCut);
        return 0;
    }
    const std::uint64_t put = Put(t, offset, out);
    if (put == out.size()) return 0;
    ledger.Lost(offset + put, offset + out.size(), Loss::kUnwritten);
    return out.size() - put;
}

void SentBytes::Put(std::uint64_t offset, std::string_view bytes) {
    if (bytes.empty()) return;
    if (!segments_.empty() && segments_.back().offset + segments_.back().bytes.size() == offset) {
        segments_.back().bytes.append(bytes);
    } else {
        segments_.push_back({offset, std::string(bytes)});
    }
    size_ += bytes.size();
    while (size_ > kKeep && segments_.size() > 1) {
        size_ -= segments_.front().bytes.size();
        segments_.pop_front();
    }
}

std::optional<std::vector<SentBytes::Range>> SentBytes::Place(
    const std::vector<std::string>& pieces) const {
    // The bytes kept, end to end as the terminal held them, and where each segment starts.
    std::string flat;
    flat.reserve(size_);
    std::vector<std::size_t> starts;
    for (const Segment& s : segments_) {
        starts.push_back(flat.size());
        flat += s.bytes;
    }
    const auto offset_of = [&](std::size_t at, bool is_end) {
        // An end that falls on a segment's start belongs to the segment before.
        auto it = std::upper_bound(starts.begin(), starts.end(), at - (is_end ? 1 : 0));
        const std::size_t i = static_cast<std::size_t>(it - starts.begin()) - 1;
        return segments_[i].offset + (at - starts[i]);
    };

    std::vector<Range> ranges(pieces.size());
    std::size_t end = flat.size();  // each piece ends at or before the start of the next
    for (std::size_t k = pieces.size(); k-- > 0;) {
        const std::string& p = pieces[k];
        if (p.empty()) continue;
        if (p.size() > end) return std::nullopt;
        // The nearest place: the reader takes what lies between, and it reads little at a time
        // beside a queue of thousands of numbered frames.
        const std::size_t at = flat.rfind(p, end - p.size());
        if (at == std::string::npos) return std::nullopt;
        ranges[k] = {offset_of(at, false), offset_of(at + p.size(), true)};
        end = at;
    }
    std::erase_if(ranges, [](const Range& r) { return r.first == r.second; });
    return ranges;
}

}  // namespace vig::sim
