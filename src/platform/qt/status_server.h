// The read-only status server on the application's event loop: the page, the JSON status and the
// metrics, each request answered from a fresh snapshot and the connection closed. Nothing a client
// does can block the loop: sockets are non-blocking, a head is bounded, connections are few and
// each has a deadline.
#pragma once

#include <QHostAddress>
#include <QObject>
#include <QTcpServer>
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
    // request. A request's Host must be one of the server's names: its address, the loopback's
    // and `names` (the host name, the rig's, the operator's). False when it cannot listen (a busy
    // port): the reason has gone to `on_error`.
    bool Listen(const QHostAddress& address, quint16 port, const std::string& token,
                const std::vector<std::string>& names = {});
    quint16 Port() const { return server_.serverPort(); }
    int OpenConnections() const { return static_cast<int>(connections_.size()); }
    void SetLimits(Limits limits) { limits_ = limits; }

    // Told once for each problem of the server; acquisition goes on whatever it says.
    std::function<void(const std::string&)> on_error;

  private:
    struct Connection {
        QTcpSocket* socket = nullptr;
        std::string head;  // the bytes of the request so far
        bool answered = false;
    };

    void Accept();
    void Read(QTcpSocket* socket);
    void Drop(QTcpSocket* socket);
    std::list<Connection>::iterator Find(QTcpSocket* socket);

    Snapshot snapshot_;
    QTcpServer server_;
    status::Access access_;
    Limits limits_;
    std::list<Connection> connections_;  // oldest first
    bool accept_error_told_ = false;
};

// Whether clients on other machines could reach a server on `address`: then it needs the token.
bool ReachableFromOtherMachines(const QHostAddress& address);

// The token kept in kStatusTokenFile in `folder`: read when the file is there (its mode made
// 0600), else made once from the system's random source and written with mode 0600. Empty, with
// `error` set, when there is no usable token.
std::string LoadOrMakeStatusToken(const std::string& folder, std::string* error);

}  // namespace vig::qt
