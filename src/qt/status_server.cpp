/*
 * A small HTTP status server that gives one answer per connection and then closes it, working with
 * non-blocking calls on raw descriptors. Accept admits a connection and reads at once; Read
 * gathers the head and builds the answer; Write sends it and drops the connection, with Watch
 * bringing either back when the socket is ready. A connection is known by its descriptor and
 * looked up afresh on each event, so an event for a dropped one finds nothing. One timer enforces
 * the deadlines, and a separate function loads or makes the access token.
 */
#include "qt/status_server.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QRandomGenerator>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <vector>

namespace vig::qt {

namespace {

constexpr std::size_t kTokenMinLength = 16;

// White space is cut from the end first, so a string of nothing else is already empty when the
// front is scanned.
std::string Trimmed(std::string s) {
    const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!s.empty() && space(s.back())) s.pop_back();
    std::size_t i = 0;
    while (i < s.size() && space(s[i])) ++i;
    return s.substr(i);
}

}  // namespace

StatusServer::StatusServer(Snapshot snapshot, QObject* parent)
    : QObject(parent), snapshot_(std::move(snapshot)) {
    connect(&server_, &QTcpServer::acceptError, this, [this](QAbstractSocket::SocketError) {
        // Out of file descriptors, most likely: said once, not at every try.
        if (accept_error_told_) return;
        accept_error_told_ = true;
        if (on_error) on_error("Status server: " + server_.errorString().toStdString());
    });
    clock_.start();
    sweep_.setSingleShot(true);
    connect(&sweep_, &QTimer::timeout, this, [this] { Sweep(); });
}

// Listening ends first. Drop erases the front entry, which is what lets the loop finish.
StatusServer::~StatusServer() {
    server_.close();
    while (!connections_.empty()) Drop(connections_.front().fd);
}

bool StatusServer::Listen(const QHostAddress& address, quint16 port, const std::string& token,
                          const std::vector<std::string>& names, const std::string& token_file) {
    if (!server_.listen(address, port)) {
        if (on_error) {
            on_error("Status server: cannot listen on " + address.toString().toStdString() + ":" +
                     std::to_string(port) + ": " + server_.errorString().toStdString());
        }
        return false;
    }
    // Built only after listening has begun: with port 0 the system picks the port, and
    // serverPort() then gives the real one.
    access_ = status::Access(
        token, status::NamesOf(address.toString().toStdString(), server_.serverPort(), names));
    access_.token_file = token_file;
    return true;
}

std::list<StatusServer::Connection>::iterator StatusServer::Find(int fd) {
    return std::find_if(connections_.begin(), connections_.end(),
                        [fd](const Connection& c) { return c.fd == fd; });
}

// Takes ownership of fd. At the limit the oldest connection still without an answer makes room, as
// new ones join at the back of the list; if all are being answered, the new one is closed instead.
void StatusServer::Accept(int fd) {
    if (static_cast<int>(connections_.size()) >= limits_.max_connections) {
        const auto waiting = std::find_if(connections_.begin(), connections_.end(),
                                          [](const Connection& c) { return !c.answered; });
        if (waiting == connections_.end()) {
            ::close(fd);
            return;
        }
        Drop(waiting->fd);
    }
    Connection c;
    c.fd = fd;
    c.deadline_ms = clock_.elapsed() + limits_.deadline_ms;
    connections_.push_back(std::move(c));
    // A running timer is left alone: with one allowance for all, the earlier connections fall due
    // first, and Sweep sets the timer again for the rest.
    if (!sweep_.isActive()) sweep_.start(limits_.deadline_ms);
    // The head has often come with the connection: then it is answered now.
    Read(fd);
}

// Keeps at most one notifier per connection, for reading or for writing. The slots capture the
// descriptor, not the Connection, which may be gone when they run.
void StatusServer::Watch(Connection& c, QSocketNotifier::Type type) {
    if (c.notifier != nullptr && c.notifier->type() == type) return;
    if (c.notifier != nullptr) {
        c.notifier->setEnabled(false);
        c.notifier->deleteLater();
    }
    c.notifier = new QSocketNotifier(c.fd, type, this);
    const int fd = c.fd;
    if (type == QSocketNotifier::Read) {
        connect(c.notifier, &QSocketNotifier::activated, this, [this, fd] { Read(fd); });
    } else {
        connect(c.notifier, &QSocketNotifier::activated, this, [this, fd] { Write(fd); });
    }
}

void StatusServer::Drop(int fd) {
    const auto it = Find(fd);
    if (it == connections_.end()) return;
    // The notifier may be the one whose signal runs now: it goes once that is over, and being
    // off, it never sees the descriptor again, whatever connection gets its number next.
    if (it->notifier != nullptr) {
        it->notifier->setEnabled(false);
        it->notifier->deleteLater();
    }
    ::close(fd);
    connections_.erase(it);
    if (connections_.empty()) sweep_.stop();
}

// Drops what is overdue and sets the timer for the nearest deadline left. With deadlines at 1000
// and 1300 and a run at 1000, the first goes and the timer starts for 300 ms.
void StatusServer::Sweep() {
    const qint64 now = clock_.elapsed();
    // Collected first, because Drop erases from the list being walked.
    std::vector<int> late;
    qint64 next = -1;
    for (const Connection& c : connections_) {
        if (c.deadline_ms <= now) {
            late.push_back(c.fd);
        } else if (next < 0 || c.deadline_ms < next) {
            next = c.deadline_ms;
        }
    }
    for (const int fd : late) Drop(fd);
    if (next >= 0) sweep_.start(static_cast<int>(next - now));
}

void StatusServer::Read(int fd) {
    const auto it = Find(fd);
    if (it == connections_.end() || it->answered) return;
    Connection& c = *it;
    // One more byte than a head may take, so that a longer one is seen as such.
    const std::size_t had = c.head.size();
    c.head.resize(status::kMaxHeadBytes + 1);
    ssize_t n = 0;
    do {
        n = ::recv(fd, c.head.data() + had, c.head.size() - had, MSG_DONTWAIT);
    } while (n < 0 && errno == EINTR);
    // Back to the bytes really held: with 100 before and 50 received it is 150, and with nothing
    // to receive (n is -1) it stays 100.
    c.head.resize(had + static_cast<std::size_t>(std::max<ssize_t>(n, 0)));
    if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
        Drop(fd);
        return;
    }
    const status::HeadParse parse = status::ParseRequestHead(c.head);
    if (parse.state == status::HeadParse::State::kIncomplete) {
        // Gone before its head was whole, or still sending it.
        if (n == 0) {
            Drop(fd);
        } else {
            Watch(c, QSocketNotifier::Read);
        }
        return;
    }
    // From here on Read ignores this connection, and Accept no longer picks it to make room.
    c.answered = true;
    if (parse.state == status::HeadParse::State::kRefused) {
        c.out = status::Refusal(parse.status).Serialize(false);
    } else {
        // True for HEAD, whose answer carries no body in HTTP.
        c.out = status::Respond(parse.request, access_, snapshot_)
                    .Serialize(parse.request.method == "HEAD");
    }
    // Write may drop the connection, so c must not be used after this.
    Write(fd);
}

void StatusServer::Write(int fd) {
    const auto it = Find(fd);
    if (it == connections_.end()) return;
    Connection& c = *it;
    while (c.sent < c.out.size()) {
        const ssize_t n =
            ::send(fd, c.out.data() + c.sent, c.out.size() - c.sent, MSG_DONTWAIT | MSG_NOSIGNAL);
        if (n > 0) {
            // A partial send resumes here: of 1000 bytes with 600 taken, the next call offers the
            // last 400.
            c.sent += static_cast<std::size_t>(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            // The rest when the client takes it; one that does not meets the deadline.
            Watch(c, QSocketNotifier::Write);
            return;
        } else {
            Drop(fd);  // the client is gone
            return;
        }
    }
    Drop(fd);  // all of it is out: every answer closes the connection
}

bool ReachableFromOtherMachines(const QHostAddress& address) {
    return !address.isLoopback();
}

// Returns the token, or an empty string with *error set, so error must not be null. An existing
// file that fails the check is left as it is, not replaced.
std::string LoadOrMakeStatusToken(const std::string& folder, std::string* error) {
    const std::string path = folder + "/" + kStatusTokenFile;
    // With O_NOFOLLOW a symbolic link fails with something other than ENOENT, so it ends in the
    // error below and no new token is made.
    int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0) {
        struct stat st {};
        if (::fstat(fd, &st) == 0 && (st.st_mode & 077) != 0) ::fchmod(fd, 0600);
        std::string text;
        char buf[256];
        ssize_t n = 0;
        while (text.size() < 4096 && (n = ::read(fd, buf, sizeof buf)) > 0) {
            text.append(buf, static_cast<std::size_t>(n));
        }
        ::close(fd);
        text = Trimmed(text);
        // The ends are trimmed already, so white space found here lies inside: "abcdefgh ijklmnop"
        // is long enough but refused.
        if (text.size() < kTokenMinLength || text.find_first_of(" \t\r\n") != std::string::npos) {
            *error = "the token in " + path + " is not one word of at least " +
                     std::to_string(kTokenMinLength) + " characters: remove the file for a new one";
            return "";
        }
        return text;
    }
    if (errno != ENOENT) {
        *error = "cannot read " + path + ": " + std::strerror(errno);
        return "";
    }
    // O_EXCL makes this fail if the file has appeared since the first open, so another process's
    // token is never overwritten.
    fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        *error = "cannot create " + path + ": " + std::strerror(errno);
        return "";
    }
    ::fchmod(fd, 0600);  // whatever the umask
    static const char kHex[] = "0123456789abcdef";
    std::string token;
    // Eight 32-bit words of eight hex digits each give 64 characters, lowest digit first:
    // 0x1234ABCD adds "dcba4321".
    for (int i = 0; i < 8; ++i) {
        quint32 word = QRandomGenerator::system()->generate();
        for (int k = 0; k < 8; ++k, word >>= 4) token += kHex[word & 0xF];
    }
    const std::string text = token + "\n";
    // A short write counts as failure, and the file is then removed so that the next start does
    // not read part of a token.
    const bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    const bool closed = ::close(fd) == 0;
    if (!written || !closed) {
        *error = "cannot write " + path + ": " + std::strerror(errno);
        ::unlink(path.c_str());
        return "";
    }
    return token;
}

}  // namespace vig::qt
