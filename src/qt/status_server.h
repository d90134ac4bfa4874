// The read-only status server on the application's event loop: the page, the JSON status and the
// metrics, each request answered from a fresh snapshot and the connection closed. Nothing a client
// does can block the loop: sockets are only read and written when they are ready, a head is
// bounded, connections are few and each has a deadline. A request whose head is there when its
// connection is accepted (the usual case) is answered and closed in that same pass of the loop.
#pragma once

#include <QElapsedTimer>
#include <QHostAddress>
#include <QObject>
#include <QSocketNotifier>
#include <QTcpServer>
#include <QTimer>
#include <functional>
#include <list>
#include <string>
#include <vector>

#include "status/http_request.h"
#include "status/status_snapshot.h"

namespace vig::qt {

// The file beside the program that holds the token for clients off the loopback.
inline constexpr const char* kStatusTokenFile = "VIGSystem4 Token.txt";

class StatusServer : public QObject {
  public:
    using Snapshot = std::function<status::StatusSnapshot()>;

    struct Limits {
        // Beyond this, a new client takes the place of the oldest that has not sent a whole
        // request (idle, or sending slowly on purpose); when all are being answered it is closed.
        int max_connections = 32;
        int deadline_ms = 5000;  // from connecting to the end of the answer
    };

    explicit StatusServer(Snapshot snapshot, QObject* parent = nullptr);
    ~StatusServer() override;

    // Listens on `address`:`port` (0: a free port); a non-empty `token` is then asked of every
    // request, and a request without it is told the token's file, `token_file`. A request's Host
    // must be one of the server's names: its address, the loopback's and `names` (the host name,
    // the rig's, the operator's). False when it cannot listen (a busy port): the reason has gone
    // to `on_error`, and ListenError says what it was.
    bool Listen(const QHostAddress& address, quint16 port, const std::string& token,
                const std::vector<std::string>& names = {}, const std::string& token_file = "");
    QAbstractSocket::SocketError ListenError() const { return server_.serverError(); }
    std::string ListenErrorText() const { return server_.errorString().toStdString(); }
    quint16 Port() const { return server_.serverPort(); }
    int OpenConnections() const { return static_cast<int>(connections_.size()); }
    void SetLimits(Limits limits) { limits_ = limits; }

    // Told once for each problem of the server; acquisition goes on whatever it says.
    std::function<void(const std::string&)> on_error;

  private:
    // Hands each accepted connection over as a bare descriptor: a QTcpSocket, its buffers and its
    // own round trips through the loop cost many times the answer.
    class Listener : public QTcpServer {
      public:
        explicit Listener(StatusServer* owner) : owner_(owner) {}

      protected:
        void incomingConnection(qintptr fd) override { owner_->Accept(static_cast<int>(fd)); }

      private:
        StatusServer* owner_;
    };

    struct Connection {
        int fd = -1;
        std::string head;  // the bytes of the request so far
        std::string out;   // the answer, once the head is whole
        std::size_t sent = 0;
        bool answered = false;
        qint64 deadline_ms = 0;               // on clock_
        QSocketNotifier* notifier = nullptr;  // while it waits for the client
    };

    void Accept(int fd);
    void Read(int fd);
    void Write(int fd);
    void Drop(int fd);
    // Waits for the client until `fd` can be read or written, as `type` says.
    void Watch(Connection& c, QSocketNotifier::Type type);
    // Drops the connections past their deadline and sets the timer for the next one.
    void Sweep();
    std::list<Connection>::iterator Find(int fd);

    Snapshot snapshot_;
    Listener server_{this};
    status::Access access_;
    Limits limits_;
    std::list<Connection> connections_;  // oldest first
    // One timer for every connection's deadline, set for the earliest while any is open: a
    // QTimer a connection cost as much as the answer itself.
    QElapsedTimer clock_;
    QTimer sweep_;
    bool accept_error_told_ = false;
};

// Whether clients on other machines could reach a server on `address`: then it needs the token.
bool ReachableFromOtherMachines(const QHostAddress& address);

// The token kept in kStatusTokenFile in `folder`: read when the file is there (its mode made
// 0600), else made once from the system's random source and written with mode 0600. Empty, with
// `error` set, when there is no usable token.
std::string LoadOrMakeStatusToken(const std::string& folder, std::string* error);

}  // namespace vig::qt
