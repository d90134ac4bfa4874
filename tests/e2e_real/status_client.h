// The built program's status server seen from outside, for the tests of the real programs: plain
// HTTP over sockets, its metrics parsed, the program and the simulator started together, and a
// real Prometheus that scrapes the program and evaluates the packaged alert rules.
#pragma once

#include <arpa/inet.h>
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
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "e2e_real/real_process.h"

namespace vig::realtest {

// The full path of `name` on PATH, or "".
inline std::string Which(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::stringstream dirs(path ? path : "/usr/bin:/bin");
    for (std::string dir; std::getline(dirs, dir, ':');) {
        const std::string candidate = dir + "/" + name;
        if (access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    return "";
}

// A blocking TCP connection to the loopback, with 5 s timeouts; -1 when refused.
inline int Connect(int port) {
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
inline int ListeningPort(pid_t pid) {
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
inline Answer Get(int port, const std::string& target, const std::string& host = "127.0.0.1") {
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

inline QJsonObject Json(const std::string& text) {
    return QJsonDocument::fromJson(QByteArray::fromStdString(text)).object();
}

// The samples of a Prometheus text exposition by "name{labels}"; lines that are neither a sample
// nor a comment go to `bad`.
inline std::map<std::string, double> Samples(const std::string& text,
                                             std::vector<std::string>& bad) {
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

// The program, headless and serving its status on a loopback port of its choice under the rig's
// name, and the simulator on its ports folder.
struct StatusRig {
    Folder folder{"vig_status_"};
    std::string dir, link, sim_out, err;
    pid_t sim = -1, program = -1;
    int port = 0;
    std::string name;         // the rig's name, as the program gives it on its page
    std::string time_of_day;  // the simulator's: at noon the animals rest, at night they move

    // A reading every `interval` seconds of monitors 1 to `monitors`, of which the simulator
    // serves 1 to 3.
    explicit StatusRig(int interval = 2, int monitors = 4, std::string rig_name = "rig-7",
                       std::string sim_time_of_day = "12:00")
        : name(std::move(rig_name)), time_of_day(std::move(sim_time_of_day)) {
        dir = folder.path;
        link = dir + "/VIGSystem4 Ports/SLAB_USBtoUART";
        sim_out = dir + "/hbox-sim.out";
        err = dir + "/vigsystem4.err";
        InstallProgram(dir, SettingsFor(interval, 1, monitors, "100000"));
    }
    ~StatusRig() {
        if (program > 0) Stop(program, 30);
        if (sim > 0) Stop(sim, 10);
    }
    StatusRig(const StatusRig&) = delete;
    StatusRig& operator=(const StatusRig&) = delete;
    // Starts both; true once the program has said on which port it serves.
    bool Start(const std::vector<std::string>& sim_options = {}) {
        std::vector<std::string> argv = {VIG_SIM_PROGRAM, "--link",        link,       "--monitors",
                                         "1-3",           "--time-of-day", time_of_day};
        argv.insert(argv.end(), sim_options.begin(), sim_options.end());
        sim = Spawn(argv, sim_out, dir);
        if (sim <= 0 || !WaitUntil(10, [&] { return fs::is_symlink(link); })) return false;
        program = Spawn({dir + "/vigsystem4", "--headless", "--listen", "127.0.0.1:0", "--rig-name",
                         name, "--listen-name", "status.lab.example"},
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
    std::string Target() const { return "127.0.0.1:" + std::to_string(port); }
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

inline bool HasSim() {
    return !std::string(VIG_SIM_PROGRAM).empty();
}

// The packaged alert rules with every `for:` made 0s: they wait minutes before firing, which a
// test does not; the expressions are left as they are.
inline std::string RulesWithoutDelay() {
    const std::string rules = ReadFile(VIG_SOURCE_DIR "/packaging/vigsystem4-alerts.yml");
    return std::regex_replace(rules, std::regex(R"((\n\s+for:) *\S+)"), "$1 0s");
}

// The alerts of state `state` that Prometheus reports by the name of their rule.
inline std::vector<std::string> Alerts(int port, const std::string& state) {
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
inline std::string Query(int port, const std::string& encoded_query) {
    const QJsonArray result = Json(Get(port, "/api/v1/query?query=" + encoded_query).body)["data"]
                                  .toObject()["result"]
                                  .toArray();
    if (result.size() != 1) return "";
    return result[0].toObject()["value"].toArray()[1].toString().toStdString();
}

inline bool Contains(const std::vector<std::string>& names, const std::string& name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

// Runs headless Chromium on `url` with the given options, its standard output to `out`; true
// when it ended well within a minute.
inline bool Chromium(const std::string& chromium, const std::string& profile,
                     const std::string& options, const std::string& url, const std::string& out) {
    const std::string command = "timeout 60 '" + chromium +
                                "' --headless --no-sandbox --disable-gpu --user-data-dir='" +
                                profile + "' --window-size=1200,900 --virtual-time-budget=5000 " +
                                options + " '" + url + "' > '" + out + "' 2> '" + out + ".err'";
    return std::system(command.c_str()) == 0;
}

// A real Prometheus (Debian's `prometheus`) on a free loopback port, its files in `dir`: it
// evaluates `rules_text` every second, with the scrape (and alerting) sections `sections` of its
// configuration, and takes `options` besides.
struct PrometheusServer {
    pid_t pid = -1;
    int web = 0;  // its port, once it listens
    std::string log;

    PrometheusServer(const std::string& program, const std::string& dir,
                     const std::string& rules_text, const std::string& sections,
                     const std::vector<std::string>& options) {
        const std::string rules = dir + "/alerts.yml";
        std::ofstream(rules, std::ios::binary) << rules_text;
        const std::string config = dir + "/prometheus.yml";
        std::ofstream(config, std::ios::binary)
            << "global:\n  scrape_interval: 1s\n  evaluation_interval: 1s\n"
            << "rule_files:\n  - " << rules << "\n"
            << sections;
        log = dir + "/prometheus.out";
        std::vector<std::string> argv = {program, "--config.file=" + config,
                                         "--storage.tsdb.path=" + dir + "/tsdb",
                                         "--web.listen-address=127.0.0.1:0"};
        argv.insert(argv.end(), options.begin(), options.end());
        pid = Spawn(argv, log, dir);
        if (pid > 0) WaitUntil(30, [&] { return (web = ListeningPort(pid)) > 0; });
    }
    // Scraping the program at 127.0.0.1:`target` every second.
    PrometheusServer(const std::string& program, const std::string& dir, int target,
                     const std::string& rules_text)
        : PrometheusServer(program, dir, rules_text,
                           "scrape_configs:\n  - job_name: vigsystem4\n    static_configs:\n"
                           "      - targets: ['127.0.0.1:" +
                               std::to_string(target) + "']\n",
                           {}) {}
    ~PrometheusServer() {
        if (pid > 0) Stop(pid, 30);
    }
    PrometheusServer(const PrometheusServer&) = delete;
    PrometheusServer& operator=(const PrometheusServer&) = delete;
    // Ends it with SIGTERM: true when it ended cleanly.
    bool End() {
        const bool clean = ExitedWithZero(Stop(pid, 30));
        pid = -1;
        return clean;
    }
};

}  // namespace vig::realtest
