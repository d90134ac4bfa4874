// The real program and the simulated unit through the faults a lab meets: the link (a pulled
// plug, a silent unit, corrupt bytes, lost frames, a monitor that misses passes), the storage
// (the data folder gone or a file, a monitor's file a folder, a full disk), the process (killed
// outright, stopped while the disk is full, started twice) and the clock (set back and forward).
//
// Each case runs vigsystem4 with hbox-sim keeping its ledger, stops the animals, lets two more
// readings pass so that every crossing delivered is in a reading, quits the program with
// SIGTERM and then holds the data files against the ledger: the readings due are there, each
// delivered crossing is recorded exactly once (nothing invented), no line is broken or written
// twice, a reading that lost frames says so in its status, and the program recovered by itself.
// Every case prints one row of a table and appends it to artifacts/fault_suite.tsv.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/wait.h>

#include <array>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>

#include "e2e_inprocess/data_file_check.h"
#include "e2e_real/real_process.h"
#include "support/ledger_file.h"

namespace vig::realtest {
namespace {

constexpr int kMonitors = 8;

double WallNow() {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

void Sleep(double seconds) {
    std::this_thread::sleep_for(std::chrono::milliseconds(static_cast<long long>(seconds * 1000)));
}

// The UNIX time a reading's local date and time stand for.
double ReadingWall(const datafile::Reading& r) {
    static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    std::tm tm{};
    char month[4] = {};
    int year = 0;
    if (std::sscanf(r.date.c_str(), "%d %3s %d", &tm.tm_mday, month, &year) != 3) return 0;
    for (int i = 0; i < 12; ++i) {
        if (std::string(month) == kMonths[i]) tm.tm_mon = i;
    }
    tm.tm_year = year + 100;
    std::sscanf(r.time.c_str(), "%d:%d:%d", &tm.tm_hour, &tm.tm_min, &tm.tm_sec);
    tm.tm_isdst = -1;
    return static_cast<double>(std::mktime(&tm));
}

// One case's programs, folder and what happened to them.
struct Rig {
    Folder folder{"vig_fault_"};
    std::string dir, link, ledger, data;
    int interval = 1;
    pid_t sim = -1, program = -1;
    std::vector<std::pair<double, double>> runs;  // wall clock of each start and stop
    std::vector<std::pair<std::string, std::string>> env;
    std::string mounted;             // a tmpfs mounted for the case, unmounted at the end
    std::vector<std::string> aside;  // data folders moved away by the case, read with the rest
    std::string notes;               // what went wrong in the case, for the failure message

    explicit Rig(int seconds_per_reading) : interval(seconds_per_reading) {
        dir = folder.path;
        link = dir + "/VIGSystem4 Ports/SLAB_USBtoUART";
        ledger = dir + "/ledger.tsv";
        data = dir + "/VIGSystem4 Data";
        InstallProgram(dir, SettingsFor(interval, 1, kMonitors, "111111"));
    }
    ~Rig() {
        if (program > 0) Stop(program, 10, SIGKILL);
        if (sim > 0) Stop(sim, 10);
        if (!mounted.empty()) umount2(mounted.c_str(), MNT_DETACH);
    }
    bool StartSim(const std::vector<std::string>& fault) {
        std::vector<std::string> argv = {VIG_SIM_PROGRAM,
                                         "--link",
                                         link,
                                         "--monitors",
                                         "1-" + std::to_string(kMonitors),
                                         "--seed",
                                         "17",
                                         "--time-of-day",
                                         "08:00",
                                         "--ledger",
                                         ledger};
        argv.insert(argv.end(), fault.begin(), fault.end());
        sim = Spawn(argv, dir + "/hbox-sim.out", dir);
        return sim > 0 && WaitUntil(10, [&] { return fs::is_symlink(link); });
    }
    bool StartProgram() {
        readings_before_run = Readings(1);
        const std::string log_path = dir + "/VIGSystem4 Log.txt";
        // The log lines of the program's start-up entries, in order.
        const auto starts = [&] {
            std::vector<std::string> lines;
            std::istringstream log(ReadFile(log_path));
            for (std::string line; std::getline(log, line);) {
                if (line.find(" System 1 startup") != std::string::npos) lines.push_back(line);
            }
            return lines;
        };
        const std::size_t before = starts().size();
        runs.emplace_back(WallNow(), 0);
        program = Spawn({dir + "/vigsystem4"}, dir + "/vigsystem4.out", dir, env);
        // Readings are due from the program's first tick, which comes right after its start-up
        // entry: on a loaded machine a sanitized program takes seconds to get there, and those
        // seconds are the machine's, not readings the program missed. The run is counted from
        // the whole second the entry is stamped with (no boundary lies between it and the first
        // tick that follows at once). Under a faked clock, or with a log that cannot be written,
        // the run is counted from the spawn.
        if (program > 0 && env.empty() && WaitUntil(30, [&] { return starts().size() > before; })) {
            const std::string line = starts()[before];
            datafile::Reading stamp;
            std::istringstream fields(line);
            std::string day, month, year;
            fields >> day >> month >> year >> stamp.time;
            stamp.date = day + " " + month + " " + year;
            const double at = ReadingWall(stamp);
            if (at > 0) runs.back().first = std::max(runs.back().first, at);
        }
        return program > 0;
    }
    // Ends the program with `sig`: its wait status. The run ends when the program is told to
    // stop: no reading is due while it shuts down, however long that takes on a loaded machine.
    int StopProgram(int sig = SIGTERM) {
        runs.back().second = WallNow();
        const int status = Stop(program, 60, sig);
        program = -1;
        return status;
    }
    std::string File(int m) const { return data + "/Monitor" + std::to_string(m) + ".txt"; }
    std::size_t Readings(int m) const {
        return datafile::CheckAllKindsFile(ReadFile(File(m)), m).readings.size();
    }
    // Waits for `n` more readings in the first monitor's file (at most a generous while).
    void WaitForReadings(int n) {
        const std::size_t now = Readings(1);
        WaitUntil(n * interval + 20, [&] { return Readings(1) >= now + n; });
    }
    // Lets the copy just started record about `seconds` of readings: waits until its readings
    // in the first monitor's file are those of that long after the start (less the first, which
    // a slow start may miss), however long a loaded machine takes to get there.
    void RecordFor(int seconds) {
        const std::size_t n = static_cast<std::size_t>(std::max(1, seconds / interval - 1));
        EXPECT_TRUE(WaitUntil(seconds + 30, [&] { return Readings(1) >= readings_before_run + n; }))
            << "no " << n << " readings after " << seconds + 30 << " s\n"
            << ReadFile(dir + "/VIGSystem4 Log.txt");
    }
    std::size_t readings_before_run = 0;  // in the first monitor's file when this copy started
    // True once every monitor's last two readings say that every pass was answered; keeps the
    // time stamp of the later of the two for each monitor.
    bool LastReadingsAnswered() {
        for (int m = 1; m <= kMonitors; ++m) {
            const auto r = datafile::WholeIntervals(
                datafile::CheckAllKindsFile(ReadFile(File(m)), m).readings);
            if (r.size() < 2 || r[r.size() - 1].status != 1 || r[r.size() - 2].status != 1) {
                return false;
            }
            answered_at[m] = ReadingWall(r.back());
        }
        return true;
    }
    std::array<double, kMonitors + 1> answered_at{};  // 0 until the readings were seen answered
    void Still() { kill(sim, SIGUSR1); }
    void Moving() { kill(sim, SIGUSR2); }
    // The reading a second into the next interval: a saving pass is under way.
    void SleepToMidSave() {
        const double now = WallNow();
        Sleep(std::ceil(now / interval) * interval - now + 0.05);
    }
    // Takes the data folder, or one data file, out of the program's way; what it held is read
    // with the rest at the end.
    void MoveAside(const std::string& path) {
        const std::string to = dir + "/aside" + std::to_string(aside.size());
        if (path == data) {
            fs::rename(data, to);
        } else {
            fs::create_directory(to);
            fs::rename(path, to + "/" + fs::path(path).filename().string());
        }
        aside.push_back(to);
    }
    // A small tmpfs as the data folder; false where the test may not mount one.
    bool MountSmallDisk() {
        fs::create_directory(data);
        if (mount("tmpfs", data.c_str(), "tmpfs", 0, "size=4m") != 0) return false;
        mounted = data;
        return true;
    }
    // Fills the disk of the data folder to the last byte.
    void FillDisk() {
        std::ofstream out(data + "/filler", std::ios::binary);
        const std::string block(4096, 'x');
        while (out.write(block.data(), static_cast<std::streamsize>(block.size()))) {
        }
        out.close();
        std::ofstream small(data + "/filler2", std::ios::binary);
        for (int i = 0; i < 4096 && small.put('x'); ++i) small.flush();
    }
    void FreeDisk() {
        fs::remove(data + "/filler");
        fs::remove(data + "/filler2");
    }
};

struct FaultCase {
    const char* name;
    int interval;
    std::vector<std::string> sim_fault;
    double run_seconds;  // of the program's first run, before the animals are stopped
    // Things done to the running program while it records (may restart it).
    std::function<void(Rig&)> during{};
    bool faults_persist = false;  // the fault lasts to the end: recovery means readings go on
    bool needs_faketime = false;
    bool needs_mount = false;
    // A fault of the program that this case shows and that is not mended yet: the case is
    // skipped with this reason unless VIG_RUN_OPEN_FAULTS is set.
    const char* open_fault = nullptr;
};

// Lines of a data file: whole ones by their text, and the broken ones.
struct LineCount {
    std::size_t broken = 0, duplicated = 0;
};

LineCount CountLines(const std::string& text) {
    LineCount n;
    std::set<std::string> heads;
    std::size_t pos = 0;
    while (pos < text.size()) {
        const std::size_t end = text.find("\r\n", pos);
        const std::string line = text.substr(pos, end == std::string::npos ? end : end - pos);
        pos = end == std::string::npos ? text.size() : end + 2;
        const auto fields = ledger::SplitTabs(line);
        if (end == std::string::npos || fields.size() != 42 ||
            line.find_first_of("\r\n") != std::string::npos) {
            ++n.broken;
            continue;
        }
        // A reading is named by its number, date, time and monitor; its lines by kind and tube.
        std::string head;
        for (int k : {0, 1, 2, 5, 6, 7}) head += fields[static_cast<std::size_t>(k)] + "\t";
        if (!heads.insert(head).second) ++n.duplicated;
    }
    return n;
}

// Splits a file at each start of the program: reading numbers start again from 1.
std::vector<std::string> Runs(const std::string& text) {
    std::vector<std::string> out(1);
    std::size_t pos = 0;
    bool previous_first = false;
    while (pos < text.size()) {
        std::size_t end = text.find("\r\n", pos);
        end = end == std::string::npos ? text.size() : end + 2;
        const std::string line = text.substr(pos, end - pos);
        const bool first = line.rfind("1\t", 0) == 0;
        if (first && !previous_first && !out.back().empty()) out.emplace_back();
        previous_first = first;
        out.back() += line;
        pos = end;
    }
    return out;
}

struct Row {
    std::string fault;
    long long expected = 0, recorded = 0;
    std::uint64_t sent = 0, delivered = 0, counted = 0;
    std::size_t broken = 0, duplicated = 0;
    bool recovered = false;
};

const char* const kHeader =
    "fault\treadings expected\treadings recorded\tcounts sent\tdelivered\trecorded\t"
    "broken lines\tduplicated lines\trecovered\n";

std::string FileName(const std::string& fault) {
    std::string out;
    for (char ch : fault) out += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
    return out;
}

void Report(const Row& r);

class FaultSuite : public ::testing::TestWithParam<FaultCase> {};

TEST_P(FaultSuite, RecordsWhatTheLedgerSaysWasDelivered) {
    const FaultCase& c = GetParam();
    if (std::string(VIG_SIM_PROGRAM).empty()) GTEST_SKIP() << "hbox-sim is not built";
    if (c.open_fault != nullptr && std::getenv("VIG_RUN_OPEN_FAULTS") == nullptr) {
        GTEST_SKIP() << "open fault: " << c.open_fault;
    }
    Rig rig(c.interval);
    ASSERT_FALSE(rig.dir.empty());
    if (c.needs_faketime) {
        const std::string faketime = FakeTimeLibrary();
        if (faketime.empty()) GTEST_SKIP() << "libfaketime is not installed (Debian's faketime)";
        std::ofstream(rig.dir + "/faketime.offset") << "+0\n";
        const char* asan = std::getenv("ASAN_OPTIONS");
        rig.env = {{"LD_PRELOAD", faketime},
                   {"FAKETIME_TIMESTAMP_FILE", rig.dir + "/faketime.offset"},
                   {"FAKETIME_NO_CACHE", "1"},
                   {"FAKETIME_DONT_FAKE_MONOTONIC", "1"},
                   {"ASAN_OPTIONS", std::string(asan ? asan : "") + ":verify_asan_link_order=0"}};
    }
    if (c.needs_mount && !rig.MountSmallDisk()) {
        GTEST_SKIP() << "cannot mount a small tmpfs here (" << std::strerror(errno)
                     << "): the full-disk case needs one";
    }
    ASSERT_TRUE(rig.StartSim(c.sim_fault)) << ReadFile(rig.dir + "/hbox-sim.out");
    ASSERT_TRUE(rig.StartProgram());
    if (c.during) c.during(rig);
    const double left = c.run_seconds - (WallNow() - rig.runs.front().first);
    if (left > 0) Sleep(left);

    // Nothing more to count; two more readings take in everything delivered so far.
    rig.Still();
    rig.WaitForReadings(2);
    // Recovering means the readings come back to every pass answered by themselves once a
    // passing fault is over: they are given a few more intervals to do so. What is judged is
    // the pair of readings seen answered then: on a loaded machine the simulator or the program
    // can be held up for a second later on, and the reading of that second rightly says that a
    // pass went unanswered, which tells of the load, not of the fault.
    if (!c.faults_persist) {
        WaitUntil(5 * c.interval + 10, [&] { return rig.LastReadingsAnswered(); });
    }
    const int status = rig.StopProgram();
    const int sim_status = Stop(rig.sim, 20);
    rig.sim = -1;
    const std::string log = ReadFile(rig.dir + "/VIGSystem4 Log.txt");
    EXPECT_TRUE(ExitedWithZero(status)) << status << "\n"
                                        << ReadFile(rig.dir + "/vigsystem4.out") << log;
    EXPECT_TRUE(ExitedWithZero(sim_status)) << ReadFile(rig.dir + "/hbox-sim.out");
    const ledger::LedgerFile l = ledger::ReadLedger(ReadFile(rig.ledger));
    ASSERT_TRUE(l.complete) << "the ledger has no end record";

    Row row;
    row.fault = c.name;
    const double n = c.interval;
    for (const auto& [from, to] : rig.runs) {
        row.expected +=
            kMonitors * static_cast<long long>(std::floor(to / n) - std::floor(from / n));
    }
    bool recovered = true;
    std::string not_recovered;  // why not, monitor by monitor
    std::size_t unflagged = 0;
    for (int m = 1; m <= kMonitors; ++m) {
        SCOPED_TRACE("Monitor" + std::to_string(m) + ".txt");
        std::string text;
        for (const std::string& aside : rig.aside) {
            text += ReadFile(aside + "/Monitor" + std::to_string(m) + ".txt");
        }
        text += ReadFile(rig.File(m));
        const LineCount lines = CountLines(text);
        row.broken += lines.broken;
        row.duplicated += lines.duplicated;
        std::vector<datafile::Reading> readings;
        std::array<std::array<std::uint64_t, 18>, 17> counts{};
        for (const std::string& run : Runs(text)) {
            const datafile::Checked file = datafile::CheckAllKindsFile(run, m);
            EXPECT_EQ(file.problem_count, 0u) << file.Problems();
            // The reading a stop writes holds crossings but closes no interval.
            const auto whole = datafile::WholeIntervals(file.readings);
            readings.insert(readings.end(), whole.begin(), whole.end());
            row.recorded -= static_cast<long long>(file.readings.size() - whole.size());
            for (int t = 1; t <= 16; ++t) {
                for (int b = 1; b <= 17; ++b) counts[t][b] += file.counts[t][b];
            }
        }
        // One counts-per-monitor line a reading, also where a reading was cut short.
        std::size_t heads = 0;
        for (std::size_t p = text.find("\t0\tCt\t"); p != std::string::npos;
             p = text.find("\t0\tCt\t", p + 1)) {
            ++heads;
        }
        row.recorded += static_cast<long long>(heads);
        // Each crossing delivered whole is recorded once; a corrupted frame that passed every
        // check is taken for what it claims.
        for (int t = 1; t <= 16; ++t) {
            for (int b = 1; b <= 17; ++b) {
                const std::size_t i = ledger::LedgerFile::At(m, t, b);
                row.sent += l.sent[i];
                row.delivered += l.delivered[i];
                row.counted += counts[t][b];
                EXPECT_EQ(counts[t][b], l.delivered[i] + l.garbled[i])
                    << "tube " << t << " beam " << b << ": sent " << l.sent[i] << ", lost "
                    << l.lost[i];
            }
        }
        // A reading whose interval lost one of this monitor's frames, or in which it missed a
        // pass, must not say it answered every pass.
        std::map<long long, int> status_at;
        for (const auto& r : readings) status_at[static_cast<long long>(ReadingWall(r))] = r.status;
        for (const auto& f : l.frames) {
            if (f.monitor != m || (f.kind != "lost" && f.kind != "missed")) continue;
            const double w = l.start_wall + f.t;
            const long long due = static_cast<long long>(std::floor(w / n) * n + n);
            const double into = w - (due - n);
            // Which reading takes a frame's pass: its own interval's, the one before when the
            // pass was still open at the boundary (frames just after it), or the one after when
            // the frame reached the program late. The ledger's time is the simulator's line
            // time; on a loaded machine (two sanitized cases at once on two cores) the simulator
            // may write a frame, or the program read it, most of a second after that, and the
            // pass is then counted, and flagged, in the next reading.
            constexpr double kPassOpenAtBoundary = 0.3, kReadLate = 1.0;
            bool flagged = false;
            for (long long s :
                 {due - static_cast<long long>(n), due, due + static_cast<long long>(n)}) {
                const bool near = (s == due) || (s < due && into < kPassOpenAtBoundary) ||
                                  (s > due && n - into < kReadLate);
                auto it = status_at.find(s);
                if (near && (it == status_at.end() || it->second != 1)) flagged = true;
            }
            if (!flagged) {
                ++unflagged;
                // Whether the unit's own frame of that pass was lost too: the pass then runs on
                // into the next one, which may bring the missing group.
                bool pass_unclosed = false;
                for (const auto& g : l.frames) {
                    pass_unclosed |= g.kind == "lost" && g.monitor == 0 && g.pass == f.pass;
                }
                rig.notes += "monitor " + std::to_string(m) + ": frame of group " +
                             std::to_string(f.group) + " " + f.kind + " " + f.why + " in pass " +
                             std::to_string(f.pass) + " at " + std::to_string(w) +
                             (pass_unclosed ? " (the unit's frame of that pass lost too)" : "") +
                             ", reading says 1\n";
            }
        }
        // Recovered: readings came to the end, and once a passing fault was over, the last
        // ones say every pass was answered.
        if (readings.size() < 3) {
            recovered = false;
            not_recovered += "monitor " + std::to_string(m) + ": only " +
                             std::to_string(readings.size()) + " readings\n";
            continue;
        }
        const double last = ReadingWall(readings.back());
        if (!c.needs_faketime && rig.runs.back().second - last > 3 * n + 1) {
            recovered = false;
            not_recovered += "monitor " + std::to_string(m) + ": last reading " +
                             std::to_string(rig.runs.back().second - last) +
                             " s before the program stopped\n";
        }
        if (!c.faults_persist) {
            // The two readings seen answered while the program ran, read again from the files
            // as they stand at the end. Where they never came, the last two readings stamped an
            // interval or more before the stop say why (a reading that the stop itself closed
            // tells how the stop fell, not whether the program recovered).
            std::size_t end = readings.size();
            if (rig.answered_at[m] > 0) {
                while (end > 2 && ReadingWall(readings[end - 1]) > rig.answered_at[m]) --end;
            } else {
                not_recovered += "monitor " + std::to_string(m) +
                                 ": no two readings in a row answered every pass by the stop\n";
                recovered = false;
                while (end > 2 && ReadingWall(readings[end - 1]) > rig.runs.back().second - n) {
                    --end;
                }
            }
            for (std::size_t k = end - 2; k < end; ++k) {
                if (readings[k].status == 1) continue;
                recovered = false;
                not_recovered += "monitor " + std::to_string(m) + ": reading at " +
                                 std::to_string(ReadingWall(readings[k])) + " has status " +
                                 std::to_string(readings[k].status) + "\n";
            }
        }
    }
    row.recovered = recovered;
    Report(row);
    EXPECT_EQ(row.broken, 0u);
    EXPECT_EQ(row.duplicated, 0u);
    EXPECT_EQ(unflagged, 0u) << "readings that lost frames said status 1:\n" << rig.notes;
    EXPECT_TRUE(row.recovered) << not_recovered << log;
    // Readings due: one per interval while a copy ran; the first may be lost to a slow start.
    // A step of the wall clock may end the interval under way early: a reading more a step.
    const long long steps = c.needs_faketime ? 2 * kMonitors : 0;
    // A stop keeps the part of the interval under way as one more reading, marked 2 only where
    // every pass of that part was answered: a stop soon after a reading, before a pass ended,
    // writes it with status 0, which counts here like a whole reading. At most one a run.
    const long long stop_parts = kMonitors * static_cast<long long>(rig.runs.size());
    EXPECT_LE(row.recorded, row.expected + steps + stop_parts) << log;
    EXPECT_GE(row.recorded, row.expected - static_cast<long long>(kMonitors * 2 * rig.runs.size()))
        << log << rig.notes;
    EXPECT_GT(row.delivered, 0u);
}

// Restarts the program after `how` ended it, the animals still meanwhile so that nothing
// delivered is lost with the killed copy's live sums.
void KillMidSaveAndRestart(Rig& rig) {
    rig.RecordFor(6);
    rig.Still();
    rig.WaitForReadings(2);
    rig.SleepToMidSave();
    rig.StopProgram(SIGKILL);
    ASSERT_TRUE(rig.StartProgram());
    rig.Moving();
    rig.RecordFor(6);
}

const FaultCase kCases[] = {
    {"plug pulled 5 s", 1, {"--pull-plug-after", "6", "--pull-plug-for", "5"}, 22},
    {"plug pulled 30 s", 1, {"--pull-plug-after", "6", "--pull-plug-for", "30"}, 52},
    {"silent unit 8 s", 1, {"--silent-after", "6", "--silent-for", "8"}, 24},
    {"1% corrupt bytes", 1, {"--corrupt-rate", "0.01"}, 16, nullptr, true},
    {"5% dropped frames", 1, {"--drop-rate", "0.05"}, 16, nullptr, true},
    {"flaky monitor 2", 1, {"--flaky", "2:0.3"}, 16, nullptr, true},
    {"data folder deleted",
     2,
     {},
     20,
     [](Rig& rig) {
         rig.RecordFor(6);
         rig.MoveAside(rig.data);
     }},
    {"data folder replaced by a file",
     2,
     {},
     24,
     [](Rig& rig) {
         rig.RecordFor(6);
         rig.MoveAside(rig.data);
         // The program makes a missing data folder again at its next save: if it did so between
         // the move and the file (a loaded machine shows it), that folder goes aside as well and
         // the file is tried again, made only where nothing is.
         std::FILE* file = nullptr;
         for (int tries = 0; tries < 20 && (file = std::fopen(rig.data.c_str(), "wx")) == nullptr;
              ++tries) {
             rig.MoveAside(rig.data);
         }
         ASSERT_NE(file, nullptr) << std::strerror(errno);
         std::fputs("not a folder", file);
         std::fclose(file);
         Sleep(8);
         fs::remove(rig.data);
     }},
    {"monitor file replaced by a folder",
     2,
     {},
     24,
     [](Rig& rig) {
         rig.RecordFor(6);
         rig.MoveAside(rig.File(2));
         // A reading saved between the move and the folder makes the file again: that one goes
         // aside as well (a loaded machine shows it).
         std::error_code ec;
         for (int tries = 0; tries < 20 && !fs::create_directory(rig.File(2), ec); ++tries) {
             rig.MoveAside(rig.File(2));
         }
         ASSERT_TRUE(fs::is_directory(rig.File(2))) << ec.message();
         Sleep(8);
         fs::remove(rig.File(2));
     }},
    {"disk full 14 s",
     1,
     {},
     26,
     [](Rig& rig) {
         rig.RecordFor(5);
         rig.FillDisk();
         Sleep(14);
         rig.FreeDisk();
     },
     false,
     false,
     true},
    {"SIGKILL mid-save, restart", 1, {}, 0, KillMidSaveAndRestart},
    {"SIGTERM while disk full, restart",
     1,
     {},
     0,
     [](Rig& rig) {
         rig.RecordFor(5);
         rig.Still();
         rig.WaitForReadings(2);
         rig.FillDisk();
         const double filled = WallNow();
         // Readings taken while the disk is full: 3.5 s of them, and at least one that failed.
         EXPECT_TRUE(WaitUntil(30, [&] {
             return ReadFile(rig.dir + "/VIGSystem4 Log.txt").find("No space left on device") !=
                    std::string::npos;
         }));
         Sleep(std::max(0.0, filled + 3.5 - WallNow()));
         const int status = rig.StopProgram(SIGTERM);
         EXPECT_TRUE(ExitedWithZero(status)) << status;
         // Readings taken while the disk was full could not be kept by a copy that quit, and
         // the log says so; none of them is in a file in part.
         rig.runs.back().second = filled;
         EXPECT_NE(ReadFile(rig.dir + "/VIGSystem4 Log.txt").find("not saved before shutdown"),
                   std::string::npos);
         rig.FreeDisk();
         ASSERT_TRUE(rig.StartProgram());
         rig.Moving();
         rig.RecordFor(6);
     },
     false,
     false,
     true},
    {"second copy",
     1,
     {},
     14,
     [](Rig& rig) {
         rig.RecordFor(5);
         const pid_t second = Spawn({rig.dir + "/vigsystem4"}, rig.dir + "/second.out", rig.dir);
         const int status = WaitExit(second, 30);
         EXPECT_TRUE(status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 1)
             << status << ReadFile(rig.dir + "/second.out");
     }},
    {"clock back and forward",
     1,
     {},
     22,
     [](Rig& rig) {
         rig.RecordFor(6);
         std::ofstream(rig.dir + "/faketime.offset") << "-3600\n";
         Sleep(7);
         std::ofstream(rig.dir + "/faketime.offset") << "+0\n";
     },
     false,
     true},
};

INSTANTIATE_TEST_SUITE_P(Faults, FaultSuite, ::testing::ValuesIn(kCases));

// Prints the case's row and keeps it as a file of its own; the table of every case that has run
// is then written anew (atomically, as cases run in parallel) in the order of the cases.
void Report(const Row& r) {
    char text[256];
    std::snprintf(text, sizeof text, "%s\t%lld\t%lld\t%llu\t%llu\t%llu\t%zu\t%zu\t%s\n",
                  r.fault.c_str(), r.expected, r.recorded, static_cast<unsigned long long>(r.sent),
                  static_cast<unsigned long long>(r.delivered),
                  static_cast<unsigned long long>(r.counted), r.broken, r.duplicated,
                  r.recovered ? "yes" : "no");
    std::printf("%s%s", kHeader, text);
    const std::string rows = std::string(VIG_ARTIFACT_DIR) + "/fault_suite_rows";
    std::error_code ec;
    fs::create_directories(rows, ec);
    std::ofstream(rows + "/" + FileName(r.fault) + ".tsv") << text;
    std::string table = kHeader;
    for (const FaultCase& c : kCases) table += ReadFile(rows + "/" + FileName(c.name) + ".tsv");
    const std::string path = std::string(VIG_ARTIFACT_DIR) + "/fault_suite.tsv";
    const std::string temp = path + "." + std::to_string(getpid());
    std::ofstream(temp) << table;
    fs::rename(temp, path, ec);
}

}  // namespace
}  // namespace vig::realtest
