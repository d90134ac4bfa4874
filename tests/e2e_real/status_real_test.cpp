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

#include "e2e_real/status_client.h"

namespace vig::realtest {
namespace {

constexpr int kInterval = 2;  // seconds between readings
constexpr int kMonitors = 4;  // the range; monitor 4 is not on the simulated chain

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
            EXPECT_EQ(mon["state"].toString(), "answering");
            EXPECT_EQ(mon["passes_missed_last_reading"].toInt(-1), 0);
            EXPECT_LT(mon["seconds_since_answer"].toDouble(-1), 2 * kInterval);
            EXPECT_GE(mon["seconds_since_answer"].toDouble(-1), 0);
        } else {
            EXPECT_TRUE(mon["status"].toInt() == 51 || mon["status"].toInt() == 50)
                << mon["status"].toInt();
            EXPECT_TRUE(mon["seconds_since_answer"].isNull());  // it never answered
            EXPECT_EQ(mon["state"].toString(), "never_answered");
            EXPECT_TRUE(mon["last_crossing"].isNull());
        }
        EXPECT_EQ(mon["crossings_per_hour"].toObject()["counts"].toArray().size(), 24);
    }
    // A rig that works has nothing in the band.
    EXPECT_EQ(first["faults"].toArray().size(), 0) << page.body;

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
    EXPECT_EQ(samples["vigsystem4_monitor_state{monitor=\"1\",state=\"answering\"}"], 1);
    EXPECT_EQ(samples["vigsystem4_monitor_state{monitor=\"4\",state=\"never_answered\"}"], 1);
    EXPECT_EQ(samples.count("vigsystem4_monitor_state{monitor=\"4\",state=\"silent\"}"), 1u);
    EXPECT_EQ(samples.count("vigsystem4_rig_fault{fault=\"link_closed\"}"), 1u);
    EXPECT_EQ(samples["vigsystem4_rig_fault{fault=\"link_closed\"}"], 0);
    EXPECT_EQ(samples["vigsystem4_readings_waiting"], 0);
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

// Prometheus scrapes the program every second and evaluates the packaged rules: it sees the
// monitors answer, and the link-down alert fires once the unit's plug is pulled.
TEST(StatusServerReal, PrometheusScrapesAndTheLinkDownAlertFires) {
    if (!HasSim()) GTEST_SKIP() << "hbox-sim is not built";
    const std::string prometheus = Which("prometheus");
    if (prometheus.empty())
        GTEST_SKIP() << "prometheus is not installed (Debian package prometheus)";
    StatusRig rig;
    ASSERT_TRUE(rig.Start({"--pull-plug-after", "20", "--pull-plug-for", "120"})) << rig.Said();

    ASSERT_NE(RulesWithoutDelay().find("alert: VIGSystem4LinkDown"), std::string::npos);
    PrometheusServer server(prometheus, rig.dir, rig.port, RulesWithoutDelay());
    const std::string& log = server.log;
    const int web = server.web;
    ASSERT_GT(web, 0) << ReadFile(log);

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
    EXPECT_TRUE(server.End()) << ReadFile(log);
}

// The page in a browser: once its script has read the JSON, it shows every monitor of the range
// with its status and its state (monitor 2 misses one pass in ten, monitor 4 is not on the
// chain: both have status 51, and the page tells them apart), no fault of the rig, and the log's
// routine entries apart from faults; a screenshot is kept as artifacts/status_page.png.
TEST(StatusServerReal, ThePageInHeadlessChromiumShowsEveryMonitor) {
    if (!HasSim()) GTEST_SKIP() << "hbox-sim is not built";
    const std::string chromium = Which("chromium");
    if (chromium.empty()) GTEST_SKIP() << "chromium is not installed (Debian package chromium)";
    StatusRig rig;
    ASSERT_TRUE(rig.Start({"--flaky", "2:0.1"})) << rig.Said();
    ASSERT_TRUE(rig.WaitForReading(2)) << rig.Said();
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
        {1, "answered (1)"}, {2, "no answer (51)"}, {3, "answered (1)"}, {4, "no answer (51)"}};
    EXPECT_EQ(shown, expected) << text;
    std::vector<std::string> states;  // the state column, monitor by monitor
    static const std::regex state(R"re(<td class="state ([a-z_]+)">)re");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), state);
         it != std::sregex_iterator(); ++it) {
        states.push_back((*it)[1].str());
    }
    EXPECT_EQ(states, (std::vector<std::string>{"answering", "missed_passes", "answering",
                                                "never_answered"}))
        << text;
    EXPECT_NE(text.find("never answered since the start"), std::string::npos);
    EXPECT_NE(text.find("<li class=\"well\">No fault of the rig.</li>"), std::string::npos) << text;
    EXPECT_NE(text.find("<h2>Recent log entries</h2>"), std::string::npos);
    EXPECT_TRUE(std::regex_search(
        text, std::regex(R"re(<li class="routine">[^<]*System 1 startup</li>)re")))
        << text;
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
