#include "platform/qt/status_server.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QRandomGenerator>
#include <QTcpSocket>
#include <QTimer>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

namespace vig::qt {

namespace {

constexpr std::size_t kTokenMinLength = 16;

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
    connect(&server_, &QTcpServer::newConnection, this, [this] { Accept(); });
    connect(&server_, &QTcpServer::acceptError, this, [this](QAbstractSocket::SocketError) {
        // Out of file descriptors, most likely: said once, not at every try.
        if (accept_error_told_) return;
        accept_error_told_ = true;
        if (on_error) on_error("Status server: " + server_.errorString().toStdString());
    });
}

StatusServer::~StatusServer() {
    // The sockets go with the server, after this object: none may call back into it.
    for (const Connection& c : connections_) c.socket->disconnect(this);
    server_.close();
}

bool StatusServer::Listen(const QHostAddress& address, quint16 port, const std::string& token,
                          const std::vector<std::string>& names) {
    if (server_.listen(address, port)) {
        access_ = status::Access(
            token, status::NamesOf(address.toString().toStdString(), server_.serverPort(), names));
        return true;
    }
    if (on_error) {
        on_error("Status server: cannot listen on " + address.toString().toStdString() + ":" +
                 std::to_string(port) + ": " + server_.errorString().toStdString());
    }
    return false;
}

std::list<StatusServer::Connection>::iterator StatusServer::Find(QTcpSocket* socket) {
    return std::find_if(connections_.begin(), connections_.end(),
                        [socket](const Connection& c) { return c.socket == socket; });
}

void StatusServer::Accept() {
    while (QTcpSocket* socket = server_.nextPendingConnection()) {
        if (static_cast<int>(connections_.size()) >= limits_.max_connections) {
            const auto waiting = std::find_if(connections_.begin(), connections_.end(),
                                              [](const Connection& c) { return !c.answered; });
            if (waiting == connections_.end()) {
                socket->abort();
                socket->deleteLater();
                continue;
            }
            Drop(waiting->socket);
        }
        connections_.push_back(Connection{socket, {}, false});
        // Qt would otherwise keep whatever a client sends; a head needs no more than this.
        socket->setReadBufferSize(static_cast<qint64>(status::kMaxHeadBytes) + 1);
        auto* deadline = new QTimer(socket);
        deadline->setSingleShot(true);
        connect(deadline, &QTimer::timeout, this, [this, socket] { Drop(socket); });
        deadline->start(limits_.deadline_ms);
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] { Drop(socket); });
        connect(socket, &QTcpSocket::errorOccurred, this,
                [this, socket](QAbstractSocket::SocketError) { Drop(socket); });
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { Read(socket); });
        // Bytes may have come with the connection itself.
        if (socket->bytesAvailable() > 0) Read(socket);
    }
}

void StatusServer::Drop(QTcpSocket* socket) {
    const auto it = Find(socket);
    if (it == connections_.end()) return;
    connections_.erase(it);
    socket->disconnect(this);
    socket->abort();
    socket->deleteLater();
}

void StatusServer::Read(QTcpSocket* socket) {
    const auto it = Find(socket);
    if (it == connections_.end()) return;
    Connection& c = *it;
    if (c.answered) {
        socket->skip(socket->bytesAvailable());
        return;
    }
    const auto room = static_cast<qint64>(status::kMaxHeadBytes + 1 - c.head.size());
    const QByteArray bytes = socket->read(room);
    c.head.append(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    const status::HeadParse parse = status::ParseRequestHead(c.head);
    if (parse.state == status::HeadParse::State::kIncomplete) return;
    c.answered = true;
    std::string wire;
    if (parse.state == status::HeadParse::State::kRefused) {
        wire = status::Refusal(parse.status).Serialize(false);
    } else {
        wire = status::Respond(parse.request, access_, snapshot_)
                   .Serialize(parse.request.method == "HEAD");
    }
    socket->write(wire.data(), static_cast<qint64>(wire.size()));
    // Closed once the answer is out; a client that does not take it meets the deadline.
    socket->disconnectFromHost();
}

bool ReachableFromOtherMachines(const QHostAddress& address) {
    return !address.isLoopback();
}

std::string LoadOrMakeStatusToken(const std::string& folder, std::string* error) {
    const std::string path = folder + "/" + kStatusTokenFile;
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
    fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        *error = "cannot create " + path + ": " + std::strerror(errno);
        return "";
    }
    ::fchmod(fd, 0600);  // whatever the umask
    static const char kHex[] = "0123456789abcdef";
    std::string token;
    for (int i = 0; i < 8; ++i) {
        quint32 word = QRandomGenerator::system()->generate();
        for (int k = 0; k < 8; ++k, word >>= 4) token += kHex[word & 0xF];
    }
    const std::string text = token + "\n";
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
