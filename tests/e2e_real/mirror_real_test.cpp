// The built vigsystem4 recording from the built simulator while vigsystem4-mirror copies its
// folder every few seconds to a real sshd on the loopback (tests/mirror/loopback_sshd.sh), which
// is stopped for a while and started again: the program's JSON and metrics show the copies, the
// outage and the catch-up, a real Prometheus fires the packaged alert and resolves it, and once
// the program has stopped and a last run is done the server's files are the rig's, byte for byte;
// a file there that is not the start of the rig's is left as it is.
#include <gtest/gtest.h>

#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "e2e_real/status_client.h"

namespace vig::realtest {
namespace {

const std::string kSshd = VIG_SOURCE_DIR "/tests/mirror/loopback_sshd.sh";
const std::string kMirror = VIG_MIRROR_PROGRAM;
const std::string kData = "VIGSystem4 Data/";

// The loopback sshd of the mirror's tests, in a folder of its own (no spaces: ssh's options are
// split on them); stopped at the end.
struct LoopbackSshd {
    Folder folder{"vig_sshd_"};
    std::string dir = folder.path + "/sshd";
    int status = -1;  // of the start: 0 running, 77 sshd not installed
    LoopbackSshd() { status = Run("start"); }
    ~LoopbackSshd() { Run("stop"); }
    LoopbackSshd(const LoopbackSshd&) = delete;
    LoopbackSshd& operator=(const LoopbackSshd&) = delete;
    int Run(const std::string& action) const {
        const int rc = std::system(
            ("'" + kSshd + "' " + action + " '" + dir + "' >> '" + Log() + "' 2>&1").c_str());
        return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    }
    std::string Log() const { return folder.path + "/sshd.out"; }
    std::string Rsh() const { return "ssh -F " + dir + "/ssh_config"; }
};

// The reading numbers of a data file's lines, in order.
std::vector<int> ReadingNumbers(const std::string& path) {
    std::vector<int> out;
    std::stringstream lines(ReadFile(path));
    for (std::string line; std::getline(lines, line);) out.push_back(std::atoi(line.c_str()));
    return out;
}

// The mirror's two metrics as the program serves them: the last success (0 when absent) and the
// failures (-1 when absent).
struct MirrorMetrics {
    double last_success = 0;
    double failures = -1;
};
MirrorMetrics ReadMirrorMetrics(int port) {
    std::vector<std::string> bad;
    const auto samples = Samples(Get(port, "/metrics").body, bad);
    MirrorMetrics m;
    if (const auto it = samples.find("vigsystem4_mirror_last_success_timestamp_seconds");
        it != samples.end()) {
        m.last_success = it->second;
    }
    if (const auto it = samples.find("vigsystem4_mirror_failures_total"); it != samples.end()) {
        m.failures = it->second;
    }
    return m;
}

struct MirrorRun {
    int status = -1;  // exit status; -1 when it did not end
    std::string said;
};

TEST(MirrorReal, RecordingMirroredThroughAnOutageEndsByteIdentical) {
    if (!HasSim()) GTEST_SKIP() << "hbox-sim is not built";
    LoopbackSshd sshd;
    if (sshd.status == 77) GTEST_SKIP() << "sshd is not installed (Debian package openssh-server)";
    ASSERT_EQ(sshd.status, 0) << ReadFile(sshd.Log());
    StatusRig rig(2, 3);
    ASSERT_TRUE(rig.Start()) << rig.Said();
    Folder server{"vig_server_"};
    const std::string copy = server.path + "/rig 7 copy";
    const std::string to = "loopback:" + copy;
    const std::string out = rig.dir + "/mirror.out";
    const auto mirror = [&] {
        MirrorRun run;
        const pid_t pid = Spawn({kMirror, "--folder", rig.dir, "--to", to}, out, rig.dir,
                                {{"RSYNC_RSH", sshd.Rsh()}});
        const int status = pid > 0 ? WaitExit(pid, 120) : -1;
        run.status = status != -1 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        run.said = ReadFile(out);
        return run;
    };
    // Runs the mirror every 2 s until `readings` more readings are taken; the statuses of the
    // runs.
    const auto mirror_while_recording = [&](int readings) {
        std::vector<int> statuses;
        const int until = static_cast<int>(rig.ReadingLines().size()) + readings;
        const auto give_up = Clock::now() + std::chrono::seconds(90);
        while (static_cast<int>(rig.ReadingLines().size()) < until && Clock::now() < give_up) {
            const MirrorRun run = mirror();
            statuses.push_back(run.status);
            std::this_thread::sleep_for(std::chrono::seconds(2));
        }
        return statuses;
    };
    ASSERT_TRUE(rig.WaitForReading(1)) << rig.Said();
    // Before any run: no status file, no mirror set up, nothing alarming.
    EXPECT_TRUE(rig.Status()["mirror"].isNull());
    EXPECT_EQ(ReadMirrorMetrics(rig.port).failures, -1);
    // The program reads the status file every 2 s: the metrics once they show `done`.
    const auto metrics_when = [&](const std::function<bool(const MirrorMetrics&)>& done) {
        MirrorMetrics m;
        WaitUntil(10, [&] { return done(m = ReadMirrorMetrics(rig.port)); });
        return m;
    };
    const auto summary = [&] {
        return rig.Status()["mirror"].toObject()["summary"].toString().toStdString();
    };

    // A real Prometheus with the packaged rules, every `for:` 0 s.
    const std::string prometheus = Which("prometheus");
    std::unique_ptr<PrometheusServer> watcher;
    if (!prometheus.empty()) {
        watcher =
            std::make_unique<PrometheusServer>(prometheus, rig.dir, rig.port, RulesWithoutDelay());
        ASSERT_GT(watcher->web, 0) << ReadFile(watcher->log);
    }
    const auto alert_firing = [&] {
        return Contains(Alerts(watcher->web, "firing"), "VIGSystem4NotMirrored");
    };

    for (int status : mirror_while_recording(3)) EXPECT_EQ(status, 0) << ReadFile(out);
    const MirrorMetrics before =
        metrics_when([](const MirrorMetrics& m) { return m.failures == 0; });
    EXPECT_EQ(before.failures, 0);
    EXPECT_NEAR(before.last_success, static_cast<double>(std::time(nullptr)), 30);
    EXPECT_EQ(summary().rfind("Mirrored ", 0), 0u) << summary();
    EXPECT_NE(summary().find(" ago to " + to), std::string::npos) << summary();
    EXPECT_FALSE(rig.Status()["mirror"].toObject()["attention"].toBool());

    ASSERT_EQ(sshd.Run("stop"), 0);
    const std::vector<int> failed = mirror_while_recording(3);
    for (int status : failed) EXPECT_EQ(status, 1) << ReadFile(out);
    EXPECT_NE(ReadFile(out).find("Connection refused"), std::string::npos) << ReadFile(out);
    const auto runs = static_cast<double>(failed.size());
    const MirrorMetrics during =
        metrics_when([&](const MirrorMetrics& m) { return m.failures == runs; });
    EXPECT_EQ(during.failures, runs);
    EXPECT_EQ(during.last_success, before.last_success);
    EXPECT_NE(summary().find("failed: ssh: connect to host 127.0.0.1"), std::string::npos)
        << summary();
    EXPECT_TRUE(rig.Status()["mirror"].toObject()["attention"].toBool());
    if (watcher) {
        // The outage made two hours long: the status file's last success moved back, as the
        // failing runs carry it on. The alert fires, naming the rig.
        const std::string status_file = rig.dir + "/VIGSystem4 Mirror.txt";
        const std::string text = ReadFile(status_file);
        const std::string key = "last_success=";
        const std::size_t at = text.find("\n" + key);
        ASSERT_NE(at, std::string::npos) << text;
        const std::size_t from = at + 1 + key.size();
        std::ofstream(status_file + ".tmp", std::ios::binary)
            << text.substr(0, from) << std::time(nullptr) - 7200
            << text.substr(text.find('\n', from));
        fs::rename(status_file + ".tmp", status_file);
        EXPECT_TRUE(WaitUntil(30, alert_firing)) << Get(watcher->web, "/api/v1/alerts").body;
        EXPECT_NE(Get(watcher->web, "/api/v1/alerts").body.find("\"rig_name\":\"rig-7\""),
                  std::string::npos);
    }
    ASSERT_EQ(sshd.Run("resume"), 0) << ReadFile(sshd.Log());
    for (int status : mirror_while_recording(3)) EXPECT_EQ(status, 0) << ReadFile(out);
    const MirrorMetrics after =
        metrics_when([&](const MirrorMetrics& m) { return m.last_success > before.last_success; });
    EXPECT_GT(after.last_success, before.last_success);
    EXPECT_EQ(after.failures, during.failures);
    EXPECT_EQ(summary().find("failed"), std::string::npos) << summary();
    if (watcher) {
        EXPECT_TRUE(WaitUntil(30, [&] { return !alert_firing(); }))
            << Get(watcher->web, "/api/v1/alerts").body;
    }
    const auto shown = [](const MirrorMetrics& m) {
        return "last success " + std::to_string(static_cast<std::int64_t>(m.last_success)) +
               ", failures " + std::to_string(static_cast<std::int64_t>(m.failures));
    };
    std::cout << "mirror metrics: before the outage " << shown(before) << "; during "
              << shown(during) << "; after " << shown(after) << "\n";

    ASSERT_TRUE(ExitedWithZero(Stop(rig.program, 30))) << rig.Said();
    rig.program = -1;
    const MirrorRun last = mirror();
    ASSERT_EQ(last.status, 0) << last.said;

    // Byte for byte, and every reading once, in order.
    const int readings = static_cast<int>(rig.ReadingLines().size());
    for (const std::string& name :
         {kData + "Monitor1.txt", kData + "Monitor2.txt", kData + "Monitor3.txt",
          std::string("VIGSystem4 Log.txt"), std::string("VIGSystem4 Settings.txt")}) {
        SCOPED_TRACE(name);
        const std::string rig_file = ReadFile(rig.dir + "/" + name);
        ASSERT_FALSE(rig_file.empty());
        EXPECT_TRUE(ReadFile(copy + "/" + name) == rig_file) << "the copy differs";
    }
    std::vector<int> every(static_cast<std::size_t>(readings));
    for (int i = 0; i < readings; ++i) every[static_cast<std::size_t>(i)] = i + 1;
    EXPECT_EQ(ReadingNumbers(copy + "/" + kData + "Monitor1.txt"), every);

    // A file at the server that is not the start of the rig's stays as it is.
    const std::string foreign = "another rig's readings\r\n";
    std::ofstream(copy + "/" + kData + "Monitor2.txt", std::ios::binary) << foreign;
    const MirrorRun kept = mirror();
    EXPECT_EQ(kept.status, 3) << kept.said;
    EXPECT_EQ(ReadFile(copy + "/" + kData + "Monitor2.txt"), foreign);
    EXPECT_TRUE(ReadFile(copy + "/" + kData + "Monitor2.txt.mirror-conflict") ==
                ReadFile(rig.dir + "/" + kData + "Monitor2.txt"));
}

}  // namespace
}  // namespace vig::realtest
