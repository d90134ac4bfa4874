// The built program's status server seen from outside, with the built simulator serving monitors
// 1 to 3 of the range 1 to 4: over HTTP from plain sockets, by a real Prometheus that scrapes it
// and evaluates the packaged alert rules, and in headless Chromium running the page's script.
// Prometheus, promtool and Chromium are Debian packages; a case that needs a missing one is
// skipped.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <algorithm>
#include <array>
#include <cstdlib>
#include <fstream>
#include <map>
#include <numeric>
#include <regex>

#include "e2e_real/real_process.h"

namespace vig::realtest {
namespace {

constexpr int kInterval = 2;  // seconds between readings
constexpr int kMonitors = 4;  // the range; monitor 4 is not on the simulated chain

// The full path of `name` on PATH, or "".
std::string Which(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::stringstream dirs(path ? path : "/usr/bin:/bin");
    for (std::string dir; std::getline(dirs, dir, ':');) {
        const std::string candidate = dir + "/" + name;
        if (access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    return "";
}

// A blocking TCP connection to the loopback, with 5 s timeouts; -1 when refused.
int Connect(int port) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    timeval timeout{5, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<std::uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// The port that process `pid` listens on at 127.0.0.1, from the system's tables (its socket
// files matched with the listening sockets of /proc/net/tcp); 0 while it listens on none. The
// process is asked to take any free port (":0") and its choice read back here: a free port found
// beforehand could be taken by anyone before the process binds it.
int ListeningPort(pid_t pid) {
    std::vector<std::string> inodes;
    std::error_code ec;
    for (const auto& fd : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ec)) {
        const std::string target = fs::read_symlink(fd.path(), ec).string();
        if (!ec && target.rfind("socket:[", 0) == 0) {
            inodes.push_back(target.substr(8, target.size() - 9));
        }
    }
    std::stringstream rows(ReadFile("/proc/net/tcp"));
    std::string row;
    std::getline(rows, row);  // the titles
    while (std::getline(rows, row)) {
        // sl local_address rem_address st tx_queue:rx_queue tr:tm->when retrnsmt uid timeout inode
        std::stringstream f(row);
        std::string sl, local, remote, state, queues, timer, retransmits, uid, timeout, inode;
        f >> sl >> local >> remote >> state >> queues >> timer >> retransmits >> uid >> timeout >>
            inode;
        const bool ours = std::find(inodes.begin(), inodes.end(), inode) != inodes.end();
        // 0100007F: 127.0.0.1 as the kernel prints it; 0A: listening.
        if (ours && state == "0A" && local.rfind("0100007F:", 0) == 0) {
            return std::stoi(local.substr(9), nullptr, 16);
        }
    }
    return 0;
}

struct Answer {
    int status = 0;  // 0: no answer
    std::string head, body;
    std::string Header(const std::string& name) const {
        const std::regex line("\r\n" + name + ": *([^\r]*)", std::regex::icase);
        std::smatch m;
        return std::regex_search(head, m, line) ? m[1].str() : "";
    }
};

// GET `target` over HTTP/1.1 with `host` as Host (over HTTP/1.0 without a Host when it is empty),
// and the whole answer (by its Content-Length, or up to the close).
Answer Get(int port, const std::string& target, const std::string& host = "127.0.0.1") {
    Answer a;
    const int fd = Connect(port);
    if (fd < 0) return a;
    const std::string request = host.empty() ? "GET " + target + " HTTP/1.0\r\n\r\n"
                                             : "GET " + target + " HTTP/1.1\r\nHost: " + host +
                                                   "\r\nConnection: close\r\n\r\n";
    std::string got;
    if (send(fd, request.data(), request.size(), MSG_NOSIGNAL) ==
        static_cast<ssize_t>(request.size())) {
        std::array<char, 8192> buffer{};
        std::size_t want = std::string::npos;
        while (got.size() < want) {
            const ssize_t n = recv(fd, buffer.data(), buffer.size(), 0);
            if (n <= 0) break;
            got.append(buffer.data(), static_cast<std::size_t>(n));
            const std::size_t end = got.find("\r\n\r\n");
            if (end != std::string::npos && want == std::string::npos) {
                a.head = got.substr(0, end);
                const std::string length = a.Header("Content-Length");
                if (!length.empty()) want = end + 4 + std::stoull(length);
            }
        }
    }
    close(fd);
    const std::size_t end = got.find("\r\n\r\n");
    if (got.rfind("HTTP/1.", 0) != 0 || end == std::string::npos) return a;
    a.status = std::atoi(got.c_str() + 9);
    a.head = got.substr(0, end);
    a.body = got.substr(end + 4);
    return a;
}

QJsonObject Json(const std::string& text) {
    return QJsonDocument::fromJson(QByteArray::fromStdString(text)).object();
}

// The samples of a Prometheus text exposition by "name{labels}"; lines that are neither a sample
// nor a comment go to `bad`.
std::map<std::string, double> Samples(const std::string& text, std::vector<std::string>& bad) {
    static const std::regex sample(R"(([a-zA-Z_:][a-zA-Z0-9_:]*(\{[^}]*\})?) (\S+))");
    std::map<std::string, double> out;
    std::stringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        if (line.empty() || line[0] == '#') continue;
        std::smatch m;
        char* end = nullptr;
        const std::string value = std::regex_match(line, m, sample) ? m[3].str() : "";
        const double v = std::strtod(value.c_str(), &end);
        if (value.empty() || *end != '\0' || out.count(m[1].str()) != 0) {
            bad.push_back(line);
            continue;
        }
        out[m[1].str()] = v;
    }
    return out;
}

// The program, headless and serving its status on a loopback port of its choice, and the
// simulator on its ports folder.
struct StatusRig {
    Folder folder{"vig_status_"};
    std::string dir, link, sim_out, err;
    pid_t sim = -1, program = -1;
    int port = 0;

    StatusRig() {
        dir = folder.path;
        link = dir + "/VIGSystem4 Ports/SLAB_USBtoUART";
        sim_out = dir + "/hbox-sim.out";
        err = dir + "/vigsystem4.err";
        InstallProgram(dir, SettingsFor(kInterval, 1, kMonitors, "100000"));
    }
    ~StatusRig() {
        if (program > 0) Stop(program, 30);
        if (sim > 0) Stop(sim, 10);
    }
    // Starts both; true once the program has said on which port it serves.
    bool Start(const std::vector<std::string>& sim_options = {}) {
        std::vector<std::string> argv = {VIG_SIM_PROGRAM, "--link",        link,   "--monitors",
                                         "1-3",           "--time-of-day", "12:00"};
        argv.insert(argv.end(), sim_options.begin(), sim_options.end());
        sim = Spawn(argv, sim_out, dir);
        if (sim <= 0 || !WaitUntil(10, [&] { return fs::is_symlink(link); })) return false;
        program = Spawn({dir + "/vigsystem4", "--headless", "--listen", "127.0.0.1:0", "--rig-name",
                         "rig-7", "--listen-name", "status.lab.example"},
                        err, dir);
        static const std::regex page("Status page: http://127\\.0\\.0\\.1:([0-9]+)/\n");
        return program > 0 && WaitUntil(30, [&] {
                   std::smatch m;
                   const std::string text = ReadFile(err);
                   if (!std::regex_search(text, m, page)) return false;
                   port = std::stoi(m[1].str());
                   return true;
               });
    }
    QJsonObject Status() const { return Json(Get(port, "/api/status").body); }
    // Waits until the JSON shows at least `index` readings taken.
    bool WaitForReading(int index, int seconds = 60) const {
        return WaitUntil(seconds,
                         [&] { return Status()["reading"].toObject()["index"].toInt() >= index; });
    }
    std::string Said() const { return ReadFile(err) + ReadFile(dir + "/VIGSystem4 Log.txt"); }
    // The reading numbers of the program's "Reading N ..." lines on stderr, in order.
    std::vector<int> ReadingLines() const {
        std::vector<int> out;
        std::stringstream lines(ReadFile(err));
        for (std::string line; std::getline(lines, line);) {
            if (line.rfind("Reading ", 0) == 0) out.push_back(std::atoi(line.c_str() + 8));
        }
        return out;
    }
};

// The counts per tube of a data file's counts-per-monitor lines summed over its readings up to
// `last`, and the highest reading number in it.
struct FileCounts {
    std::array<std::uint64_t, 16> per_tube{};
    int last_reading = 0;
};

FileCounts SumCounts(const std::string& path, int last) {
    FileCounts out;
    std::stringstream lines(ReadFile(path));
    for (std::string line; std::getline(lines, line, '\n');) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::vector<std::string> f;
        std::stringstream fields(line);
        for (std::string field; std::getline(fields, field, '\t');) f.push_back(field);
        if (f.size() != 42 || f[6] != "0" || f[7] != "Ct") continue;
        const int index = std::atoi(f[0].c_str());
        out.last_reading = std::max(out.last_reading, index);
        if (index > last) continue;
        for (int t = 0; t < 16; ++t)
            out.per_tube[t] += std::strtoull(f[10 + t].c_str(), nullptr, 10);
    }
    return out;
}

bool HasSim() {
    return !std::string(VIG_SIM_PROGRAM).empty();
}

std::string MonitorKey(const char* name, int m) {
    return std::string(name) + "{monitor=\"" + std::to_string(m) + "\"}";
}

TEST(StatusServerReal, PageJsonAndMetricsOverHttpAndRecordingUnderIdleClients) {
    if (!HasSim()) GTEST_SKIP() << "hbox-sim is not built";
    StatusRig rig;
    ASSERT_TRUE(rig.Start()) << rig.Said();
    ASSERT_TRUE(rig.WaitForReading(2)) << rig.Said();

    const Answer page = rig.port ? Get(rig.port, "/") : Answer{};
    EXPECT_EQ(page.status, 200);
    EXPECT_EQ(page.Header("Content-Type").rfind("text/html", 0), 0u) << page.head;
    EXPECT_NE(page.body.find("</html>"), std::string::npos);
    // It works offline: nothing of it comes from another address.
    EXPECT_FALSE(std::regex_search(page.body, std::regex(R"((https?:)?//[A-Za-z0-9])")))
        << page.body;

    // Only the program's own names are answered: a page of another site whose name was made to
    // resolve to 127.0.0.1 ("DNS rebinding") gets 421 and nothing of the rig.
    char host_name[256] = {};
    gethostname(host_name, sizeof host_name - 1);
    const std::string port = ":" + std::to_string(rig.port);
    const std::string other_port = ":" + std::to_string(rig.port == 65535 ? 1 : rig.port + 1);
    const std::vector<std::string> own = {
        "127.0.0.1" + port, "localhost" + port,          "LocalHost",      "[::1]" + port,
        "rig-7" + port,     "status.lab.example" + port, host_name + port, ""};
    for (const std::string& host : own) {
        SCOPED_TRACE("Host: " + host);
        const Answer a = Get(rig.port, "/api/status", host);
        EXPECT_EQ(a.status, 200) << a.head << a.body;
        EXPECT_EQ(Json(a.body)["rig"].toString(), "rig-7");
    }
    for (const std::string& host : {"evil.example" + port, "127.0.0.1.evil.example" + port,
                                    std::string("rig-7.evil.example"), "localhost" + other_port}) {
        SCOPED_TRACE("Host: " + host);
        const Answer a = Get(rig.port, "/api/status", host);
        EXPECT_EQ(a.status, 421) << a.head;
        EXPECT_EQ(a.body.rfind("421 Misdirected Request: ", 0), 0U) << a.body;
        EXPECT_EQ(a.body.find("rig-7\""), std::string::npos) << a.body;
    }

    // The JSON: every monitor of the range; the three on the chain answered, the fourth did not.
    const QJsonObject first = rig.Status();
    EXPECT_EQ(first["schema_version"].toInt(), 1);
    EXPECT_EQ(first["rig"].toString(), "rig-7");
    EXPECT_TRUE(first["link"].toObject()["open"].toBool());
    const QJsonArray monitors = first["monitors"].toArray();
    ASSERT_EQ(monitors.size(), kMonitors) << page.body;
    for (int m = 1; m <= kMonitors; ++m) {
        const QJsonObject mon = monitors[m - 1].toObject();
        SCOPED_TRACE("monitor " + std::to_string(m));
        EXPECT_EQ(mon["address"].toInt(), m);
        if (m < kMonitors) {
            EXPECT_EQ(mon["status"].toInt(), 1);
            EXPECT_EQ(mon["status_text"].toString(), "answered");
            EXPECT_LT(mon["seconds_since_answer"].toDouble(-1), 2 * kInterval);
            EXPECT_GE(mon["seconds_since_answer"].toDouble(-1), 0);
        } else {
            EXPECT_TRUE(mon["status"].toInt() == 51 || mon["status"].toInt() == 50)
                << mon["status"].toInt();
            EXPECT_TRUE(mon["seconds_since_answer"].isNull());  // it never answered
        }
    }

    // The reading number grows, and the crossings since the start are what the data files hold,
    // tube by tube (compared when the files have caught up with the reading the JSON shows).
    ASSERT_TRUE(rig.WaitForReading(first["reading"].toObject()["index"].toInt() + 1)) << rig.Said();
    std::uint64_t all_crossings = 0;
    bool compared = false;
    WaitUntil(20, [&] {
        const QJsonObject now = rig.Status();
        const int index = now["reading"].toObject()["index"].toInt();
        std::vector<FileCounts> files;
        for (int m = 1; m <= kMonitors; ++m) {
            files.push_back(SumCounts(
                rig.dir + "/VIGSystem4 Data/Monitor" + std::to_string(m) + ".txt", index));
            if (files.back().last_reading != index) return false;
        }
        for (int m = 1; m <= kMonitors; ++m) {
            const QJsonArray totals =
                now["monitors"].toArray()[m - 1].toObject()["crossings_total"].toArray();
            EXPECT_EQ(totals.size(), 16);
            for (int t = 0; t < 16 && t < totals.size(); ++t) {
                EXPECT_EQ(static_cast<std::uint64_t>(totals[t].toDouble()),
                          files[m - 1].per_tube[t])
                    << "monitor " << m << " tube " << t + 1 << " at reading " << index;
                all_crossings += files[m - 1].per_tube[t];
            }
        }
        compared = true;
        return true;
    });
    ASSERT_TRUE(compared) << "the data files never caught up with the JSON\n" << rig.Said();
    EXPECT_GT(all_crossings, 0u) << "no crossings to compare: the animals did not move";

    // The metrics parse; promtool finds nothing to say; the silent monitor's silence grows.
    std::vector<std::string> bad;
    const Answer metrics = Get(rig.port, "/metrics");
    EXPECT_EQ(metrics.status, 200);
    EXPECT_EQ(metrics.Header("Content-Type").rfind("text/plain; version=0.0.4", 0), 0u)
        << metrics.head;
    auto samples = Samples(metrics.body, bad);
    EXPECT_TRUE(bad.empty()) << (bad.empty() ? "" : bad.front());
    EXPECT_EQ(samples["vigsystem4_link_open"], 1);
    for (int m = 1; m <= kMonitors; ++m) {
        EXPECT_EQ(samples.count(MonitorKey("vigsystem4_monitor_status", m)), 1u) << m;
    }
    EXPECT_EQ(samples[MonitorKey("vigsystem4_monitor_status", 1)], 1);
    const double status4 = samples[MonitorKey("vigsystem4_monitor_status", 4)];
    EXPECT_TRUE(status4 == 50 || status4 == 51) << status4;
    const double silence = samples[MonitorKey("vigsystem4_monitor_silence_seconds", 4)];
    EXPECT_TRUE(WaitUntil(10, [&] {
        std::vector<std::string> ignored;
        return Samples(Get(rig.port, "/metrics").body,
                       ignored)[MonitorKey("vigsystem4_monitor_silence_seconds", 4)] > silence;
    })) << "the silence of monitor 4 does not grow";
    if (const std::string promtool = Which("promtool"); !promtool.empty()) {
        const std::string file = rig.dir + "/metrics.txt";
        std::ofstream(file, std::ios::binary) << metrics.body;
        const std::string said = rig.dir + "/promtool.out";
        const int rc = std::system(
            (promtool + " check metrics < '" + file + "' > '" + said + "' 2>&1").c_str());
        EXPECT_EQ(rc, 0) << ReadFile(said);
        EXPECT_EQ(ReadFile(said), "") << ReadFile(said);
    }

    // 50 idle clients, put back as the server drops them: readings go on and none is skipped,
    // and a client that asks still gets its answer.
    std::vector<int> idle(50, -1);
    const int before = rig.Status()["reading"].toObject()["index"].toInt();
    bool answered_meanwhile = false;
    const bool went_on = WaitUntil(60, [&] {
        for (int& fd : idle) {
            char byte = 0;
            pollfd p{fd, POLLIN, 0};
            if (fd >= 0 && poll(&p, 1, 0) == 1 && recv(fd, &byte, 1, MSG_DONTWAIT) <= 0) {
                close(fd);
                fd = -1;
            }
            if (fd < 0) fd = Connect(rig.port);
        }
        const std::vector<int> readings = rig.ReadingLines();
        if (!readings.empty() && readings.back() > before + 1 && !answered_meanwhile) {
            answered_meanwhile = Get(rig.port, "/api/status").status == 200;
        }
        return !readings.empty() && readings.back() >= before + 4 && answered_meanwhile;
    });
    for (int fd : idle) {
        if (fd >= 0) close(fd);
    }
    EXPECT_TRUE(went_on) << "readings stopped or no answer while 50 clients were idle\n"
                         << rig.Said();
    EXPECT_TRUE(answered_meanwhile);
    const std::vector<int> readings = rig.ReadingLines();
    std::vector<int> every(readings.size());
    std::iota(every.begin(), every.end(), 1);
    EXPECT_EQ(readings, every) << "a reading was skipped\n" << rig.Said();
    EXPECT_EQ(rig.Status()["counters"].toObject()["skipped_readings"].toInt(-1), 0);

    EXPECT_TRUE(ExitedWithZero(Stop(rig.program, 30)));
    rig.program = -1;
}

// The packaged alert rules with every `for:` made 0s: they wait minutes before firing, which a
// test does not; the expressions are left as they are.
std::string RulesWithoutDelay() {
    const std::string rules = ReadFile(VIG_SOURCE_DIR "/packaging/vigsystem4-alerts.yml");
    return std::regex_replace(rules, std::regex(R"((\n\s+for:) *\S+)"), "$1 0s");
}

// The alerts of state `state` that Prometheus reports by the name of their rule.
std::vector<std::string> Alerts(int port, const std::string& state) {
    std::vector<std::string> out;
    const QJsonArray alerts =
        Json(Get(port, "/api/v1/alerts").body)["data"].toObject()["alerts"].toArray();
    for (const QJsonValue& a : alerts) {
        if (a.toObject()["state"].toString().toStdString() == state) {
            out.push_back(a.toObject()["labels"].toObject()["alertname"].toString().toStdString());
        }
    }
    return out;
}

// The value of an instant query's only sample, or "" when it has none.
std::string Query(int port, const std::string& encoded_query) {
    const QJsonArray result = Json(Get(port, "/api/v1/query?query=" + encoded_query).body)["data"]
                                  .toObject()["result"]
                                  .toArray();
    if (result.size() != 1) return "";
    return result[0].toObject()["value"].toArray()[1].toString().toStdString();
}

bool Contains(const std::vector<std::string>& names, const std::string& name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

// Prometheus scrapes the program every second and evaluates the packaged rules: it sees the
// monitors answer, and the link-down alert fires once the unit's plug is pulled.
TEST(StatusServerReal, PrometheusScrapesAndTheLinkDownAlertFires) {
    if (!HasSim()) GTEST_SKIP() << "hbox-sim is not built";
    const std::string prometheus = Which("prometheus");
    if (prometheus.empty())
        GTEST_SKIP() << "prometheus is not installed (Debian package prometheus)";
    StatusRig rig;
    ASSERT_TRUE(rig.Start({"--pull-plug-after", "20", "--pull-plug-for", "120"})) << rig.Said();

    const std::string rules = rig.dir + "/alerts.yml";
    std::ofstream(rules, std::ios::binary) << RulesWithoutDelay();
    ASSERT_NE(ReadFile(rules).find("alert: VIGSystem4LinkDown"), std::string::npos);
    const std::string config = rig.dir + "/prometheus.yml";
    std::ofstream(config, std::ios::binary)
        << "global:\n  scrape_interval: 1s\n  evaluation_interval: 1s\n"
        << "rule_files:\n  - " << rules << "\n"
        << "scrape_configs:\n  - job_name: vigsystem4\n    static_configs:\n"
        << "      - targets: ['127.0.0.1:" << rig.port << "']\n";
    const std::string log = rig.dir + "/prometheus.out";
    const pid_t server =
        Spawn({prometheus, "--config.file=" + config, "--storage.tsdb.path=" + rig.dir + "/tsdb",
               "--web.listen-address=127.0.0.1:0"},
              log, rig.dir);
    ASSERT_GT(server, 0);
    struct Stopper {
        pid_t pid;
        ~Stopper() {
            if (pid > 0) Stop(pid, 30);
        }
    } stopper{server};
    int web = 0;
    ASSERT_TRUE(WaitUntil(30, [&] { return (web = ListeningPort(server)) > 0; })) << ReadFile(log);

    // Before the plug is pulled: monitor 1 answered, the link is open, no link-down alert.
    const bool answered = WaitUntil(
        30, [&] { return Query(web, "vigsystem4_monitor_status%7Bmonitor%3D%221%22%7D") == "1"; });
    const bool still_plugged = ReadFile(rig.sim_out).find("plug pulled") == std::string::npos;
    ASSERT_TRUE(answered) << ReadFile(log) << rig.Said();
    ASSERT_TRUE(still_plugged) << "too slow: the plug was pulled before Prometheus saw a reading";
    const std::string silent = Query(web, "vigsystem4_monitor_status%7Bmonitor%3D%224%22%7D");
    EXPECT_TRUE(silent == "51" || silent == "50") << silent;
    EXPECT_EQ(Query(web, "vigsystem4_link_open"), "1");
    EXPECT_FALSE(Contains(Alerts(web, "firing"), "VIGSystem4LinkDown"));

    // The plug is pulled: the port closes and the alert fires.
    ASSERT_TRUE(WaitUntil(40, [&] {
        return ReadFile(rig.sim_out).find("plug pulled") != std::string::npos;
    })) << ReadFile(rig.sim_out);
    EXPECT_TRUE(
        WaitUntil(30, [&] { return Contains(Alerts(web, "firing"), "VIGSystem4LinkDown"); }))
        << Get(web, "/api/v1/alerts").body << "\n"
        << ReadFile(log) << rig.Said();
    EXPECT_EQ(Query(web, "vigsystem4_link_open"), "0");

    // Prometheus ends cleanly on SIGTERM.
    EXPECT_TRUE(ExitedWithZero(Stop(server, 30))) << ReadFile(log);
    stopper.pid = -1;
}

// Runs headless Chromium on `url` with the given options, its standard output to `out`; true
// when it ended well within a minute.
bool Chromium(const std::string& chromium, const std::string& profile, const std::string& options,
              const std::string& url, const std::string& out) {
    const std::string command = "timeout 60 '" + chromium +
                                "' --headless --no-sandbox --disable-gpu --user-data-dir='" +
                                profile + "' --window-size=1200,900 --virtual-time-budget=5000 " +
                                options + " '" + url + "' > '" + out + "' 2> '" + out + ".err'";
    return std::system(command.c_str()) == 0;
}

// The page in a browser: once its script has read the JSON, it shows every monitor of the range
// with its status; a screenshot is kept as artifacts/status_page.png.
TEST(StatusServerReal, ThePageInHeadlessChromiumShowsEveryMonitor) {
    if (!HasSim()) GTEST_SKIP() << "hbox-sim is not built";
    const std::string chromium = Which("chromium");
    if (chromium.empty()) GTEST_SKIP() << "chromium is not installed (Debian package chromium)";
    StatusRig rig;
    ASSERT_TRUE(rig.Start()) << rig.Said();
    ASSERT_TRUE(rig.WaitForReading(1)) << rig.Said();
    const std::string url = "http://127.0.0.1:" + std::to_string(rig.port) + "/";
    const std::string profile = rig.dir + "/chromium";

    const std::string dom = rig.dir + "/dom.html";
    ASSERT_TRUE(Chromium(chromium, profile, "--dump-dom", url, dom)) << ReadFile(dom + ".err");
    const std::string text = ReadFile(dom);
    std::map<int, std::string> shown;  // monitor: "status text (code)" of its box
    static const std::regex box(R"re(title="Monitor ([0-9]+): ([a-z ]+ \([0-9]+\)),)re");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), box);
         it != std::sregex_iterator(); ++it) {
        shown[std::stoi((*it)[1].str())] = (*it)[2].str();
    }
    const std::map<int, std::string> expected = {
        {1, "answered (1)"}, {2, "answered (1)"}, {3, "answered (1)"}, {4, "no answer (51)"}};
    EXPECT_EQ(shown, expected) << text;
    EXPECT_NE(text.find(">rig-7<"), std::string::npos) << "the rig's name is not shown";

    const std::string artifacts = VIG_ARTIFACT_DIR;
    fs::create_directories(artifacts);
    const std::string png = artifacts + "/status_page.png";
    fs::remove(png);
    const std::string shot = rig.dir + "/shot.out";
    EXPECT_TRUE(Chromium(chromium, profile, "--screenshot='" + png + "'", url, shot))
        << ReadFile(shot + ".err");
    EXPECT_TRUE(fs::exists(png) && fs::file_size(png) > 1000) << ReadFile(shot + ".err");
}

}  // namespace
}  // namespace vig::realtest
