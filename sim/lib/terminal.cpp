#include "terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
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

std::uint64_t TakeUnread(const Terminal& t) {
    if (t.slave < 0) return 0;
    // A read of an empty queue also waits for the kernel's push, so this takes the bytes still
    // on their way as well; the reader may take some meanwhile, and each byte goes to one of us.
    std::uint64_t taken = 0;
    char buffer[4096];
    for (;;) {
        const ssize_t n = read(t.slave, buffer, sizeof buffer);
        if (n > 0) {
            taken += static_cast<std::uint64_t>(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            return taken;  // empty (EAGAIN, or 0 with the reader's "no minimum" settings)
        }
    }
}

void SettleBeforeClosing(Ledger& ledger, const Terminal& t, std::uint64_t written, int wait_ms) {
    for (int waited = 0; waited < wait_ms && !AllRead(t); waited += 2) usleep(2000);
    const std::uint64_t unread = std::min(TakeUnread(t), written);
    ledger.Lost(written - unread, written, Loss::kUnread);
    ledger.Read(written);
}

}  // namespace vig::sim
