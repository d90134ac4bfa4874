// The status server over real sockets on the event loop: its routes and refusals, the token off
// the loopback, hostile clients (a huge head, dozens of idle connections), a busy port, and the
// token file.
#include "qt/status_server.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QByteArray>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpSocket>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "e2e_real/real_process.h"
#include "qt/qt_app.h"
#include "status/status_fixtures.h"
#include "status/status_render.h"

namespace vig {
namespace {

using qt_test::RunEventsFor;

// Collects what one client connection received. The socket's signal handlers fill `closed` and
// `text` while the loop runs; the other two fields are cut out of `text` by Exchange, so they stay
// empty in a test that wires its own socket.
struct Answer {
    bool closed = false;  // the server closed the connection
    std::string text;     // all it sent
    std::string status_line;
    std::string body;
};

// Sends `bytes` on a new connection and lets the loop run until the server closes it.
Answer Exchange(quint16 port, const std::string& bytes) {
    QTcpSocket socket;
    // This only starts the connection. The client and the server are both driven by the loop run
    // below, so a blocking read here would keep the server from answering.
    socket.connectToHost(QHostAddress::LocalHost, port);
    Answer a;
    QObject::connect(&socket, &QTcpSocket::readyRead,
                     [&] { a.text += socket.readAll().toStdString(); });
    QObject::connect(&socket, &QTcpSocket::disconnected, [&] { a.closed = true; });
    // The request goes out once the connection stands. Its size is passed along because a request
    // may hold zero bytes: the 12-byte one in the route test would be cut to 3 if it were sent as
    // a C string.
    QObject::connect(&socket, &QTcpSocket::connected,
                     [&] { socket.write(bytes.data(), static_cast<qint64>(bytes.size())); });
    // The server closing the connection marks the end of the answer, so no length header has to be
    // parsed. Running out of the 10 s raises no failure here; it shows as `closed` left false,
    // with whatever text had come.
    RunEventsFor(10000, [&] { return a.closed; });
    // With no line end in the text, find gives npos and the whole text becomes the status line;
    // with no answer at all it is empty, which matches none of the expected lines.
    a.status_line = a.text.substr(0, a.text.find("\r\n"));
    // The body starts 4 bytes after the start of the first blank line: for "HTTP/1.1 200
    // OK\r\n\r\n" the mark is found at 15 and the body would begin at 19. Without a blank line the
    // body stays empty.
    const std::size_t end = a.text.find("\r\n\r\n");
    if (end != std::string::npos) a.body = a.text.substr(end + 4);
    return a;
}

// Gives each test a fresh server that is not yet listening, so limits can be set before Start. The
// server asks for its data through a callback that copies `snapshot_`, so a test changes what is
// served by changing that field between requests.
class StatusServerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The application object has to exist before the server, since Qt's sockets depend on its
        // event loop.
        qt_test::App();
        snapshot_ = statustest::GoodRig();
        server_ = std::make_unique<qt::StatusServer>([this] { return snapshot_; });
        // Whatever the server reports lands in `errors_`, so a test can also check that nothing
        // was reported.
        server_->on_error = [this](const std::string& why) { errors_.push_back(why); };
    }
    // Port 0 lets the system pick a free port, so tests do not collide with each other or with a
    // running program; the real number is known only after Listen. An empty token means that
    // requests need none.
    void Start(const std::string& token = "") {
        ASSERT_TRUE(server_->Listen(QHostAddress::LocalHost, 0, token));
        port_ = server_->Port();
    }

    status::StatusSnapshot snapshot_;
    std::unique_ptr<qt::StatusServer> server_;
    std::vector<std::string> errors_;
    // Stays 0 until the server listens. A test that calls Listen itself has to set it before using
    // it.
    quint16 port_ = 0;
};

// Sends one request per connection and looks for `has` in the whole answer, head included. That is
// how "Allow: GET, HEAD" and the HEAD request's "version=0.0.4" are found, as both stand in the
// headers.
TEST_F(StatusServerTest, AnswersEachRouteAndRefusesTheRest) {
    Start();
    struct Case {
        std::string request;
        const char* status_line;
        const char* has;
    };
    // The header of 20000 letters is there to pass the server's limit on a head. The last request
    // contains zero bytes, so its length of 12 is given explicitly; otherwise the string would end
    // at the first of them.
    const Case cases[] = {
        {"GET / HTTP/1.1\r\nHost: localhost\r\n\r\n", "HTTP/1.1 200 OK", "<!DOCTYPE html>"},
        {"GET /api/status HTTP/1.1\r\n\r\n", "HTTP/1.1 200 OK", "\"schema_version\":1"},
        {"GET /metrics HTTP/1.1\r\n\r\n", "HTTP/1.1 200 OK", "vigsystem4_link_open 1\n"},
        {"HEAD /metrics HTTP/1.1\r\n\r\n", "HTTP/1.1 200 OK", "version=0.0.4"},
        {"DELETE /metrics HTTP/1.1\r\n\r\n", "HTTP/1.1 405 Method Not Allowed", "Allow: GET, HEAD"},
        {"GET /etc/passwd HTTP/1.1\r\n\r\n", "HTTP/1.1 404 Not Found", "404"},
        {"GET / HTTP/1.1\r\nX: " + std::string(20000, 'a') + "\r\n\r\n",
         "HTTP/1.1 431 Request Header Fields Too Large", "431"},
        {std::string("\x16\x03\x01\x00\xa5\x01\x00\x00\xa1\x03\x03\n", 12),
         "HTTP/1.1 400 Bad Request", "400"},
    };
    for (const Case& c : cases) {
        // The trace is cut to 40 characters because one of the requests is over 20000 bytes long.
        SCOPED_TRACE(c.request.substr(0, 40));
        const Answer a = Exchange(port_, c.request);
        EXPECT_TRUE(a.closed);
        EXPECT_EQ(a.status_line, c.status_line);
        EXPECT_NE(a.text.find(c.has), std::string::npos) << a.text.substr(0, 400);
        // rfind with position 0 can match only at the very start, so this asks whether the request
        // begins with HEAD. Such an answer carries the headers of a GET but no body.
        if (c.request.rfind("HEAD", 0) == 0) {
            EXPECT_EQ(a.body, "");
        }
    }
    EXPECT_EQ(server_->OpenConnections(), 0);
    // A refused request is the client's affair: none of the 4xx answers above may reach the error
    // callback.
    EXPECT_TRUE(errors_.empty());
}

// Compares the JSON field by field with the snapshot it was made from, once for each state in the
// fixtures' table. Sizes are checked with ASSERT before each loop, so that no index runs past the
// end of an array.
TEST_F(StatusServerTest, JsonShowsEachStateOfTheRig) {
    Start();
    for (const auto& state : statustest::kRigStates) {
        SCOPED_TRACE(state.name);
        // Each state starts again from the good rig, so the changes of one state do not leak into
        // the next.
        snapshot_ = statustest::GoodRig();
        state.change(snapshot_);
        const Answer a = Exchange(port_, "GET /api/status HTTP/1.1\r\n\r\n");
        QJsonParseError error{};
        const QJsonDocument doc =
            QJsonDocument::fromJson(QByteArray::fromStdString(a.body), &error);
        ASSERT_EQ(error.error, QJsonParseError::NoError) << a.body;
        const QJsonObject o = doc.object();
        // The server copied the snapshot during the request and nothing has changed it since, so
        // it still holds the expected values.
        const status::StatusSnapshot& s = snapshot_;
        EXPECT_EQ(o["schema_version"].toInt(), status::kStatusSchemaVersion);
        EXPECT_EQ(o["rig"].toString().toStdString(), s.rig_name);
        EXPECT_EQ(o["link"]["open"].toBool(), s.link_open);
        EXPECT_EQ(o["link"]["port"].toString().toStdString(), s.port_name);
        EXPECT_EQ(o["link"]["device"].toString().toStdString(), s.port_device);
        EXPECT_EQ(o["range"]["max"].toInt(), s.monitor_max);
        const QJsonObject r = o["reading"].toObject();
        EXPECT_EQ(r["index"].toInteger(), s.reading_index);
        EXPECT_EQ(r["stamp"].toString().toStdString(), s.reading_stamp);
        // A value that is not known must be sent as an explicit null. A key left out would read as
        // undefined, for which isNull() is false, and the comparison would fail. The other
        // optional fields below are held to the same rule.
        EXPECT_EQ(r["wall_time"].isNull(), !s.reading_wall_time);
        if (s.reading_wall_time) {
            EXPECT_EQ(r["wall_time"].toInteger(), *s.reading_wall_time);
        }
        EXPECT_EQ(r["age_seconds"].isNull(), !s.reading_age_seconds);
        if (s.reading_age_seconds) {
            // The comparison is exact, so the number has to survive being written as text and
            // parsed back.
            EXPECT_EQ(r["age_seconds"].toDouble(), *s.reading_age_seconds);
        }
        EXPECT_EQ(r["next_in_seconds"].toInteger(), s.seconds_to_next_reading);
        EXPECT_EQ(r["interval_seconds"].toInteger(), s.interval_seconds);
        const QJsonArray monitors = o["monitors"].toArray();
        ASSERT_EQ(monitors.size(), static_cast<qsizetype>(s.monitors.size()));
        for (qsizetype i = 0; i < monitors.size(); ++i) {
            const QJsonObject m = monitors[i].toObject();
            const status::MonitorSnapshot& want = s.monitors[static_cast<std::size_t>(i)];
            EXPECT_EQ(m["address"].toInt(), want.address);
            EXPECT_EQ(m["status"].toInt(), want.status);
            EXPECT_EQ(m["seconds_since_answer"].isNull(), !want.seconds_since_answer);
            if (want.seconds_since_answer) {
                EXPECT_EQ(m["seconds_since_answer"].toDouble(), *want.seconds_since_answer);
            }
            const QJsonArray counts = m["counts"].toArray();
            const QJsonArray totals = m["crossings_total"].toArray();
            ASSERT_EQ(counts.size(), status::kTubes);
            ASSERT_EQ(totals.size(), status::kTubes);
            for (int t = 0; t < status::kTubes; ++t) {
                EXPECT_EQ(counts[t].toInteger(), want.counts[t]);
                EXPECT_EQ(totals[t].toInteger(), static_cast<qint64>(want.crossings_total[t]));
            }
            EXPECT_EQ(m["missed_passes"].toInteger(), static_cast<qint64>(want.missed_passes));
            EXPECT_EQ(m["write_buffer_bytes"].toInteger(),
                      static_cast<qint64>(want.write_buffer_bytes));
            EXPECT_EQ(m["state"].toString().toStdString(), status::MonitorStateName(want.state));
            EXPECT_EQ(m["passes_missed_last_reading"].toInteger(),
                      static_cast<qint64>(want.passes_missed_last_reading));
            EXPECT_EQ(m["silent_since"].isNull(), !want.silent_since);
            EXPECT_EQ(m["last_crossing"].isNull(), !want.last_crossing);
            if (want.last_crossing) {
                EXPECT_EQ(m["last_crossing"].toInteger(), *want.last_crossing);
            }
            EXPECT_EQ(m["crossing_silence_seconds"].toDouble(), want.crossing_silence_seconds);
            const QJsonObject hours = m["crossings_per_hour"].toObject();
            // The start of the history belongs to the whole snapshot and is repeated inside each
            // monitor's object.
            EXPECT_EQ(hours["start"].toInteger(), s.history_start);
            const QJsonArray per_hour = hours["counts"].toArray();
            // The array has its full length of kHistoryHours whatever the state of the rig; hours
            // are not left out.
            ASSERT_EQ(per_hour.size(), status::kHistoryHours);
            for (int h = 0; h < status::kHistoryHours; ++h) {
                EXPECT_EQ(
                    per_hour[h].toInteger(),
                    static_cast<qint64>(want.crossings_per_hour[static_cast<std::size_t>(h)]));
            }
        }
        EXPECT_EQ(o["readings_waiting"].toInteger(), static_cast<qint64>(s.readings_waiting));
        const QJsonArray faults = o["faults"].toArray();
        ASSERT_EQ(faults.size(), static_cast<qsizetype>(s.faults.size()));
        for (qsizetype i = 0; i < faults.size(); ++i) {
            const status::RigFault& want = s.faults[static_cast<std::size_t>(i)];
            // Kinds travel as names, not numbers, so renaming one changes what readers of the JSON
            // see.
            EXPECT_EQ(faults[i]["kind"].toString().toStdString(), status::RigFaultName(want.kind));
            // Text from outside (a port's or a folder's name) is still valid JSON, made UTF-8.
            EXPECT_FALSE(faults[i]["text"].toString().isEmpty());
            EXPECT_EQ(faults[i]["since"].toInteger(), want.since);
            EXPECT_EQ(faults[i]["for_seconds"].toDouble(), want.for_seconds);
        }
        EXPECT_EQ(o["data_folder_free_bytes"].isNull(), !s.data_folder_free_bytes);
        if (s.data_folder_free_bytes) {
            EXPECT_EQ(o["data_folder_free_bytes"].toInteger(),
                      static_cast<qint64>(*s.data_folder_free_bytes));
        }
        const QJsonArray log = o["fault_log"].toArray();
        ASSERT_EQ(log.size(), static_cast<qsizetype>(s.fault_log_tail.size()));
        for (qsizetype i = 0; i < log.size(); ++i) {
            EXPECT_EQ(log[i].toString().toStdString(),
                      s.fault_log_tail[static_cast<std::size_t>(i)].text);
        }
        // The same log lines are sent twice: "fault_log" as plain strings and "log" as objects
        // that add the kind. Both keep the order and the length of the snapshot's tail.
        const QJsonArray kinds = o["log"].toArray();
        ASSERT_EQ(kinds.size(), log.size());
        for (qsizetype i = 0; i < kinds.size(); ++i) {
            const status::LogLine& want = s.fault_log_tail[static_cast<std::size_t>(i)];
            EXPECT_EQ(kinds[i]["text"].toString().toStdString(), want.text);
            EXPECT_EQ(kinds[i]["kind"].toString().toStdString(), status::LogKindName(want.kind));
        }
    }
}

TEST_F(StatusServerTest, OffTheLoopbackEveryRequestNeedsTheToken) {
    EXPECT_FALSE(qt::ReachableFromOtherMachines(QHostAddress("127.0.0.1")));
    EXPECT_FALSE(qt::ReachableFromOtherMachines(QHostAddress("::1")));
    EXPECT_TRUE(qt::ReachableFromOtherMachines(QHostAddress("0.0.0.0")));
    EXPECT_TRUE(qt::ReachableFromOtherMachines(QHostAddress("::")));
    EXPECT_TRUE(qt::ReachableFromOtherMachines(QHostAddress("192.168.1.20")));
    // The server still listens on the loopback here: it is the token handed to Listen that makes
    // it ask for one, while the function above only judges an address.
    Start("5ecret5ecret5ecret");
    struct Case {
        std::string request;
        const char* status_line;
    };
    // A missing token and a wrong one get the same 401. The right one is accepted either as a
    // Bearer header or as the `token` parameter of the address.
    const Case cases[] = {
        {"GET /metrics HTTP/1.1\r\n\r\n", "HTTP/1.1 401 Unauthorized"},
        {"GET / HTTP/1.1\r\n\r\n", "HTTP/1.1 401 Unauthorized"},
        {"GET /metrics HTTP/1.1\r\nAuthorization: Bearer wrong\r\n\r\n",
         "HTTP/1.1 401 Unauthorized"},
        {"GET /metrics HTTP/1.1\r\nAuthorization: Bearer 5ecret5ecret5ecret\r\n\r\n",
         "HTTP/1.1 200 OK"},
        {"GET /?token=5ecret5ecret5ecret HTTP/1.1\r\n\r\n", "HTTP/1.1 200 OK"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.request);
        EXPECT_EQ(Exchange(port_, c.request).status_line, c.status_line);
    }
}

TEST_F(StatusServerTest, IdleClientsAreDroppedAndAnswersStillGo) {
    // At most 32 connections at a time, and 500 ms for a client to send its request.
    server_->SetLimits({32, 500});
    Start();
    // Held by pointer because a QTcpSocket can be neither copied nor moved, which a growing vector
    // would need.
    std::vector<std::unique_ptr<QTcpSocket>> idle;
    int closed = 0;
    for (int i = 0; i < 50; ++i) {
        idle.push_back(std::make_unique<QTcpSocket>());
        QObject::connect(idle.back().get(), &QTcpSocket::disconnected, [&closed] { ++closed; });
        idle.back()->connectToHost(QHostAddress::LocalHost, port_);
    }
    // Half a request on one of them: a slow client is no better than a silent one.
    RunEventsFor(10000, [&] { return idle.back()->state() == QAbstractSocket::ConnectedState; });
    idle.back()->write("GET /metr");
    // 50 clients for 32 places leave 18 to be closed. Both conditions are needed: the count of
    // open connections also passes 32 on the way up, before the surplus clients have arrived.
    RunEventsFor(10000, [&] { return server_->OpenConnections() == 32 && closed >= 18; });
    EXPECT_EQ(server_->OpenConnections(), 32);
    // A client with a whole request is answered, not turned away by the idle ones.
    const Answer a = Exchange(port_, "GET /metrics HTTP/1.1\r\n\r\n");
    EXPECT_EQ(a.status_line, "HTTP/1.1 200 OK");
    // Every idle one goes at its deadline.
    EXPECT_TRUE(RunEventsFor(10000, [&] { return closed == 50; })) << closed;
    EXPECT_EQ(server_->OpenConnections(), 0);
}

// A head that comes in several pieces is answered once it is whole, and only then; each piece
// is flushed and the loop run before the next, so the server sees them one by one.
TEST_F(StatusServerTest, AHeadInPiecesIsAnsweredWhenWhole) {
    Start();
    const std::string request = "GET /metrics HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    // The request is 42 bytes long, so this is 38, and a cut at end + 3 = 41 leaves only the last
    // LF for the second piece.
    const std::size_t end = request.size() - 4;  // where "\r\n\r\n" begins
    struct Case {
        const char* name;
        // Offsets in rising order, without the end of the request, which the loop adds as the last
        // cut.
        std::vector<std::size_t> cuts;  // where a piece ends
    };
    // Cuts at 1 to 41, which with the added end make 42 pieces of one byte each.
    std::vector<std::size_t> every_byte;
    for (std::size_t i = 1; i < request.size(); ++i) every_byte.push_back(i);
    const Case cases[] = {
        {"byte by byte", every_byte},
        {"halves across the blank line: CR LF CR | LF", {end + 3}},
        {"halves across the blank line: CR LF | CR LF", {end + 2}},
        {"halves across the blank line: CR | LF CR LF", {end + 1}},
        {"the head, then its blank line", {end}},
        {"in the request line", {5, 12}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTcpSocket socket;
        socket.setSocketOption(QAbstractSocket::LowDelayOption, 1);
        Answer a;
        QObject::connect(&socket, &QTcpSocket::readyRead,
                         [&] { a.text += socket.readAll().toStdString(); });
        QObject::connect(&socket, &QTcpSocket::disconnected, [&] { a.closed = true; });
        socket.connectToHost(QHostAddress::LocalHost, port_);
        ASSERT_TRUE(
            RunEventsFor(10000, [&] { return socket.state() == QAbstractSocket::ConnectedState; }));
        std::size_t from = 0;
        std::vector<std::size_t> cuts = c.cuts;
        cuts.push_back(request.size());
        // The checks at the top of each round judge what the pieces sent so far have caused, so
        // the last of them runs when everything but the final piece is out.
        for (const std::size_t to : cuts) {
            // Nothing comes back before the head is whole.
            EXPECT_EQ(a.text, "") << "answered after " << from << " bytes";
            EXPECT_FALSE(a.closed);
            socket.write(request.data() + from, static_cast<qint64>(to - from));
            socket.flush();
            from = to;
            // An unfinished head should cause nothing, so the loop runs only 3 ms to let the
            // server read the piece; after the last piece it waits up to 10 s for the close.
            RunEventsFor(to == request.size() ? 10000 : 3, [&] { return a.closed; });
        }
        EXPECT_TRUE(a.closed);
        EXPECT_EQ(a.text.substr(0, a.text.find("\r\n")), "HTTP/1.1 200 OK");
        EXPECT_NE(a.text.find("vigsystem4_link_open 1\n"), std::string::npos);
    }
    EXPECT_EQ(server_->OpenConnections(), 0);
}

// Only the server's names are answered, with its real port when it took a free one.
TEST_F(StatusServerTest, AnswersOnlyItsOwnNames) {
    // Start passes no names, so this test calls Listen itself, with two names besides the
    // loopback's own.
    ASSERT_TRUE(server_->Listen(QHostAddress::LocalHost, 0, "", {"rig-7", "status.lab.example"}));
    port_ = server_->Port();
    const std::string port = ":" + std::to_string(server_->Port());
    // A neighbouring port that is surely not the server's; 65535 wraps to 1, as 65536 is no port.
    const std::string other =
        ":" + std::to_string(server_->Port() == 65535 ? 1 : server_->Port() + 1);
    struct Case {
        std::string host;  // empty: none, over HTTP/1.0
        const char* status_line;
    };
    // Names match without regard to case, and a name may come without a port. A port that is given
    // must be the one really taken: ":0" is refused although 0 was what Listen was asked for.
    const Case cases[] = {
        {"127.0.0.1" + port, "HTTP/1.1 200 OK"},
        {"localhost" + port, "HTTP/1.1 200 OK"},
        {"[::1]" + port, "HTTP/1.1 200 OK"},
        {"Rig-7" + port, "HTTP/1.1 200 OK"},
        {"status.lab.example", "HTTP/1.1 200 OK"},
        {"", "HTTP/1.1 200 OK"},
        {"evil.example" + port, "HTTP/1.1 421 Misdirected Request"},
        {"localhost" + other, "HTTP/1.1 421 Misdirected Request"},
        {"127.0.0.1:0", "HTTP/1.1 421 Misdirected Request"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.host);
        const std::string request =
            c.host.empty() ? std::string("GET /api/status HTTP/1.0\r\n\r\n")
                           : "GET /api/status HTTP/1.1\r\nHost: " + c.host + "\r\n\r\n";
        const Answer a = Exchange(port_, request);
        EXPECT_EQ(a.status_line, c.status_line) << a.body;
    }
}

// One timer keeps every deadline: none is dropped before its time, and those that come later
// are dropped in their turn after the first ones.
TEST_F(StatusServerTest, EachIdleClientGoesAtItsOwnDeadline) {
    constexpr int kDeadline = 800;
    server_->SetLimits({32, kDeadline});
    Start();
    struct Idle {
        std::unique_ptr<QTcpSocket> socket = std::make_unique<QTcpSocket>();
        QElapsedTimer since;  // started before connecting: never shorter than the server's view
        // -1 means still open; the wait below ends when no client holds it any more.
        qint64 closed_after = -1;
    };
    // The full size is set at once and never changes, because the handlers keep references to the
    // elements and a reallocation would leave them dangling.
    std::vector<Idle> idle(3);
    for (Idle& c : idle) {
        QObject::connect(c.socket.get(), &QTcpSocket::disconnected,
                         [&c] { c.closed_after = c.since.elapsed(); });
        c.since.start();
        c.socket->connectToHost(QHostAddress::LocalHost, port_);
        RunEventsFor(10000, [&] { return c.socket->state() == QAbstractSocket::ConnectedState; });
        // 800 / 3 gives 266 ms, so the clients connect at about 0, 266 and 532 ms and all are in
        // before the first deadline at 800.
        RunEventsFor(kDeadline / 3);
    }
    EXPECT_TRUE(RunEventsFor(20000, [&] {
        return std::all_of(idle.begin(), idle.end(),
                           [](const Idle& c) { return c.closed_after >= 0; });
    }));
    // Only the lower bound is exact. How late a client may go is limited just by the 20 s wait, so
    // a slow machine does not fail the test.
    for (const Idle& c : idle) EXPECT_GE(c.closed_after, kDeadline);
    EXPECT_EQ(server_->OpenConnections(), 0);
}

TEST_F(StatusServerTest, ABusyPortIsToldOnce) {
    Start();
    // The second server has its own error list, so what it says cannot be mixed up with reports of
    // the first.
    qt::StatusServer second([this] { return snapshot_; });
    std::vector<std::string> said;
    second.on_error = [&said](const std::string& why) { said.push_back(why); };
    EXPECT_FALSE(second.Listen(QHostAddress::LocalHost, port_, ""));
    ASSERT_EQ(said.size(), 1U);
    // The message must name the port in the form ":40123: ", so that the user can tell which one
    // is taken.
    EXPECT_NE(said[0].find(":" + std::to_string(port_) + ": "), std::string::npos) << said[0];
    // The first one serves on regardless.
    EXPECT_EQ(Exchange(port_, "GET /metrics HTTP/1.1\r\n\r\n").status_line, "HTTP/1.1 200 OK");
}

mode_t ModeOf(const std::string& path) {
    struct stat st {};
    ::stat(path.c_str(), &st);
    // Drops the file type and keeps the permission bits: 0100600 for a regular file becomes 0600.
    return st.st_mode & 0777;
}

TEST(StatusToken, MadeOnceWithMode0600AndKeptAfter) {
    realtest::Folder tmp("vig_token_");
    ASSERT_FALSE(tmp.path.empty());
    const std::string file = tmp.path + "/VIGSystem4 Token.txt";
    std::string error;
    const std::string token = qt::LoadOrMakeStatusToken(tmp.path, &error);
    EXPECT_EQ(error, "");
    // 64 hexadecimal digits of 4 bits each make 256 bits.
    EXPECT_EQ(token.size(), 64U);
    EXPECT_EQ(token.find_first_not_of("0123456789abcdef"), std::string::npos) << token;
    EXPECT_EQ(ModeOf(file), 0600U);
    // The second call finds the file and must return its token; a new one at every start would
    // lock out clients that were given the old one.
    EXPECT_EQ(qt::LoadOrMakeStatusToken(tmp.path, &error), token);
    // A file another program left readable by all is tightened; a hand-made token is taken.
    std::ofstream(file, std::ios::trunc) << "  my-own-token-of-the-lab\n";
    ::chmod(file.c_str(), 0644);
    // The blanks before the token and the line end after it do not belong to it. Loading is also
    // what tightens the mode, so the mode is checked after this call.
    EXPECT_EQ(qt::LoadOrMakeStatusToken(tmp.path, &error), "my-own-token-of-the-lab");
    EXPECT_EQ(ModeOf(file), 0600U);
    // Another folder, another token.
    realtest::Folder other("vig_token_");
    EXPECT_NE(qt::LoadOrMakeStatusToken(other.path, &error), token);
}

TEST(StatusToken, AnUnusableTokenIsRefusedWithTheReason) {
    realtest::Folder tmp("vig_token_");
    ASSERT_FALSE(tmp.path.empty());
    const std::string file = tmp.path + "/VIGSystem4 Token.txt";
    // An empty file, a token that is too short and one with blanks inside. The empty file counts
    // as unusable too: it is refused, not filled with a new token.
    for (const char* text : {"", "short\n", "two words of a token\n"}) {
        SCOPED_TRACE(text);
        // The temporary stream is closed at the end of this statement, so the text is in the file
        // before it is loaded.
        std::ofstream(file, std::ios::trunc) << text;
        std::string error;
        EXPECT_EQ(qt::LoadOrMakeStatusToken(tmp.path, &error), "");
        EXPECT_NE(error.find("remove the file"), std::string::npos) << error;
    }
    std::string error;
    // A folder that does not exist is not made on the way: the caller gets an empty token and the
    // reason.
    EXPECT_EQ(qt::LoadOrMakeStatusToken(tmp.path + "/missing folder", &error), "");
    EXPECT_NE(error.find("cannot create"), std::string::npos) << error;
}

}  // namespace
}  // namespace vig
