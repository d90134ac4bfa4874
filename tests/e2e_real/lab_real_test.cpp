// A lab of three rigs watched from one Prometheus, all of it real: three copies of the program,
// each with its own simulated unit, scraped by Debian's Prometheus with the packaged alert rules,
// which sends its alerts to Debian's Alertmanager with the packaged example configuration; the
// packaged overview console read in headless Chromium. One rig's plug is pulled, another's data
// folder fills up, the third's animals never move: each alert names its rig (and, where it is
// about one, the monitor), one alert a cause, and the overview shows the three rigs.
//
// Needs root for the full disk (a small tmpfs mounted over the data folder); Prometheus,
// Alertmanager and Chromium are Debian packages: a missing one skips the test.
// A screenshot of the overview is kept as artifacts/lab_overview.png.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <QJsonArray>
#include <QJsonObject>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "e2e_real/real_process.h"
#include "e2e_real/status_client.h"

namespace vig::realtest {
namespace {

// One rig: the program headless in a folder of its own, serving its status on a loopback port of
// its choice under the rig's name, and the simulator of its unit (monitors 1 to 3) at night, when
// the animals move.
struct LabRig : StatusRig {
    explicit LabRig(std::string rig_name) : StatusRig(2, 3, std::move(rig_name), "23:00") {
        data = dir + "/VIGSystem4 Data";
    }
    ~LabRig() {
        // The program first, so that nothing writes to the small disk while it goes.
        if (program > 0) Stop(program, 30);
        program = -1;
        if (mounted) umount2(data.c_str(), MNT_DETACH);
    }
    LabRig(const LabRig&) = delete;
    LabRig& operator=(const LabRig&) = delete;

    // The data folder on a small file system of its own, filled to the last byte.
    bool FillDisk() {
        if (mount("tmpfs", data.c_str(), "tmpfs", 0, "size=64k") != 0) return false;
        mounted = true;
        std::ofstream filler(data + "/filler", std::ios::binary);
        const std::string block(4096, 'x');
        for (int i = 0; i < 64 && filler.write(block.data(), block.size()); ++i) {
        }
        filler.close();
        return true;
    }
    std::string data;
    bool mounted = false;
};

// Debian's Alertmanager with the packaged example configuration, on a loopback port of its own.
// Its mail relay does not exist: what the test reads is what Alertmanager holds, not what it sent.
struct Alertmanager {
    pid_t pid = -1;
    int web = 0;
    std::string log;
    Alertmanager(const std::string& program, const std::string& dir) {
        log = dir + "/alertmanager.out";
        pid = Spawn(
            {program, "--config.file=" VIG_SOURCE_DIR "/packaging/vigsystem4-alertmanager.yml",
             "--storage.path=" + dir + "/alertmanager", "--web.listen-address=127.0.0.1:0",
             "--cluster.listen-address="},
            log, dir);
        if (pid > 0) WaitUntil(30, [&] { return (web = ListeningPort(pid)) > 0; });
    }
    ~Alertmanager() {
        if (pid > 0) Stop(pid, 30);
    }
    Alertmanager(const Alertmanager&) = delete;
    Alertmanager& operator=(const Alertmanager&) = delete;
};

// Prometheus scraping the rigs every second with the packaged rules, made quick for a test: every
// `for:` 0 s and the no-crossing alert's 3 hours made 20 s; the expressions otherwise as shipped.
std::string QuickLabRules() {
    std::string rules = RulesWithoutDelay();
    const std::string hours = "vigsystem4_monitor_crossing_silence_seconds > 3 * 3600";
    const std::size_t at = rules.find(hours);
    if (at != std::string::npos) {
        rules.replace(at, hours.size(), "vigsystem4_monitor_crossing_silence_seconds > 20");
    }
    return rules;
}

// The rigs' list as the example has it, a file_sd file in `dir`, and Alertmanager at
// 127.0.0.1:`alertmanager`: the configuration's sections for them.
std::string LabSections(const std::string& dir, const std::vector<std::string>& targets,
                        int alertmanager) {
    std::ofstream rigs(dir + "/rigs.yml", std::ios::binary);
    rigs << "- targets:\n";
    for (const std::string& t : targets) rigs << "    - " << t << "\n";
    rigs << "  labels:\n    rig: \"bench\"\n";  // the lab's own label: no exported_ clash
    rigs.close();
    return "alerting:\n  alertmanagers:\n    - static_configs:\n"
           "        - targets: ['127.0.0.1:" +
           std::to_string(alertmanager) +
           "']\n"
           "scrape_configs:\n  - job_name: vigsystem4\n    file_sd_configs:\n"
           "      - files: [" +
           dir + "/rigs.yml]\n";
}

std::string Label(const QJsonObject& labels, const char* key) {
    return labels[key].toString().toStdString();
}

// "alertname rig_name monitor" of each alert in `alerts`, monitor "-" when it has none.
std::set<std::string> Named(const QJsonArray& alerts) {
    std::set<std::string> out;
    for (const QJsonValue& a : alerts) {
        const QJsonObject labels = a.toObject()["labels"].toObject();
        const std::string monitor = Label(labels, "monitor");
        out.insert(Label(labels, "alertname") + " " + Label(labels, "rig_name") + " " +
                   (monitor.empty() ? "-" : monitor));
    }
    return out;
}

// A JSON answer of Prometheus or Alertmanager, asked in HTTP/1.0: a long one then comes whole
// rather than in chunks.
std::string Whole(int port, const std::string& target) {
    return Get(port, target, "").body;
}

// The alerts firing in Prometheus, each with its rig's name and monitor.
std::set<std::string> Firing(int prometheus) {
    QJsonArray firing;
    for (const QJsonValue& a :
         Json(Whole(prometheus, "/api/v1/alerts"))["data"].toObject()["alerts"].toArray()) {
        if (a.toObject()["state"].toString() == "firing") firing.append(a);
    }
    return Named(firing);
}

// The alerts Alertmanager would send now: active, neither inhibited nor silenced.
std::set<std::string> Notified(int alertmanager) {
    const std::string body =
        Whole(alertmanager, "/api/v2/alerts?active=true&inhibited=false&silenced=false");
    return Named(QJsonDocument::fromJson(QByteArray::fromStdString(body)).array());
}

std::string Show(const std::set<std::string>& names) {
    std::string out;
    for (const std::string& n : names) out += "  " + n + "\n";
    return out;
}

TEST(LabReal, ThreeRigsEachAlertNamesItsRigOneAlertACauseAndTheOverviewShowsThem) {
    if (!HasSim()) GTEST_SKIP() << "hbox-sim is not built";
    if (geteuid() != 0) GTEST_SKIP() << "filling a disk of its own needs root (mount)";
    const std::string prometheus = Which("prometheus");
    const std::string alertmanager = Which("prometheus-alertmanager");
    const std::string chromium = Which("chromium");
    if (prometheus.empty() || alertmanager.empty() || chromium.empty()) {
        GTEST_SKIP() << "needs Debian's prometheus, prometheus-alertmanager and chromium";
    }
    LabRig unplugged("rig-a"), full("rig-b"), still("rig-c");
    ASSERT_TRUE(unplugged.Start({"--pull-plug-after", "12", "--pull-plug-for", "600"}))
        << ReadFile(unplugged.err);
    ASSERT_TRUE(full.Start()) << ReadFile(full.err);
    ASSERT_TRUE(still.Start({"--still"})) << ReadFile(still.err);

    Folder lab("vig_lab_watch_");
    Alertmanager manager(alertmanager, lab.path);
    ASSERT_GT(manager.web, 0) << ReadFile(manager.log);
    PrometheusServer watcher(
        prometheus, lab.path, QuickLabRules(),
        LabSections(lab.path, {unplugged.Target(), full.Target(), still.Target()}, manager.web),
        {"--web.console.templates=" VIG_SOURCE_DIR "/packaging/consoles"});
    ASSERT_GT(watcher.web, 0) << ReadFile(watcher.log);

    // Every rig recording before anything goes wrong.
    ASSERT_TRUE(WaitUntil(30, [&] {
        return Query(watcher.web, "count(vigsystem4_readings_total%20%3E%200)") == "3";
    })) << ReadFile(watcher.log);
    ASSERT_TRUE(full.FillDisk()) << std::strerror(errno);

    std::set<std::string> expected = {
        "VIGSystem4LinkDown rig-a -",       "VIGSystem4ReadingsUnwritten rig-b -",
        "VIGSystem4DiskNearlyFull rig-b -", "VIGSystem4NoCrossings rig-c 1",
        "VIGSystem4NoCrossings rig-c 2",    "VIGSystem4NoCrossings rig-c 3",
    };
    // On a machine whose own disk is under the alert's limit, the two other rigs say so too.
    struct statvfs disk {};
    if (statvfs(unplugged.dir.c_str(), &disk) == 0 &&
        static_cast<double>(disk.f_bavail) * static_cast<double>(disk.f_frsize) < 1.2e9) {
        expected.insert({"VIGSystem4DiskNearlyFull rig-a -", "VIGSystem4DiskNearlyFull rig-c -"});
    }
    std::set<std::string> firing;
    EXPECT_TRUE(WaitUntil(90, [&] { return (firing = Firing(watcher.web)) == expected; }))
        << "firing:\n"
        << Show(firing) << "expected:\n"
        << Show(expected) << ReadFile(watcher.log);
    // The lab's own target label stays beside the program's name.
    EXPECT_NE(Whole(watcher.web, "/api/v1/alerts").find("\"rig\":\"bench\""), std::string::npos);
    EXPECT_EQ(Whole(watcher.web, "/api/v1/alerts").find("exported_"), std::string::npos);

    // Alertmanager holds back the nearly-full disk behind the readings it keeps from being
    // written (whose alert says the disk is full).
    std::set<std::string> notified;
    std::set<std::string> want = expected;
    want.erase("VIGSystem4DiskNearlyFull rig-b -");
    EXPECT_TRUE(WaitUntil(30, [&] { return (notified = Notified(manager.web)) == want; }))
        << Show(notified) << ReadFile(manager.log);
    const std::string alerts = Whole(watcher.web, "/api/v1/alerts");
    EXPECT_NE(alerts.find("The data folder's disk is full."), std::string::npos) << alerts;

    // The overview, as a person sees it in a browser.
    const std::string url =
        "http://127.0.0.1:" + std::to_string(watcher.web) + "/consoles/vigsystem4.html";
    const std::string dom = lab.path + "/overview.html";
    ASSERT_TRUE(Chromium(chromium, lab.path + "/chromium", "--dump-dom", url, dom))
        << ReadFile(dom + ".err");
    const std::string page = ReadFile(dom);
    for (const char* text :
         {">rig-a</a>", ">rig-b</a>", ">rig-c</a>", ">closed<", "LinkDown", "ReadingsUnwritten",
          "NoCrossings (monitor 2)", "class=\"m answering\""}) {
        EXPECT_NE(page.find(text), std::string::npos) << text << "\n" << page;
    }
    // rig-b's free space in red: under the alert's limit.
    EXPECT_TRUE(std::regex_search(page, std::regex(R"(class="num bad">[0-9.]+B<)"))) << page;
    // Kept beside the other tests' pictures, to look at.
    const std::string artifacts = VIG_ARTIFACT_DIR;
    fs::create_directories(artifacts);
    const std::string png = artifacts + "/lab_overview.png";
    fs::remove(png);
    EXPECT_TRUE(Chromium(chromium, lab.path + "/chromium",
                         "--window-size=1300,700 --screenshot='" + png + "'", url,
                         lab.path + "/shot.out"))
        << ReadFile(lab.path + "/shot.out.err");
    EXPECT_TRUE(fs::exists(png));
}

}  // namespace
}  // namespace vig::realtest
