// hbox-sim: serves the simulated interface unit on a pseudo-terminal, in real time.
//
// The terminal does not pace anything, so the unit's own line model does: bytes are written as
// the simulated line would carry them at 230400 baud. We keep our own end of the slave side open
// the whole time; otherwise the master sees a hang-up whenever the program closes the port.
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "hbox_sim.h"
#include "terminal.h"

namespace {

using vig::sim::CloseTerminal;
using vig::sim::OpenTerminal;
using vig::sim::Terminal;

// How long the reader gets to take what is already in the terminal before it closes.
constexpr int kSettleMs = 300;

volatile std::sig_atomic_t g_stop = 0;
volatile std::sig_atomic_t g_still = -1;  // -1: as it is; 0 or 1: asked for by a signal

void OnSignal(int) {
    g_stop = 1;
}

void OnStillSignal(int sig) {
    g_still = sig == SIGUSR1 ? 1 : 0;
}

// The link is the operator's path: we make it, and replace only a symbolic link there.
bool MakeLink(const std::string& link, const std::string& target, std::string& why) {
    struct stat st {};
    if (lstat(link.c_str(), &st) == 0 && !S_ISLNK(st.st_mode)) {
        why = link + " exists and is not a symbolic link; it is left alone";
        return false;
    }
    const std::string temp = link + ".hbox-sim-" + std::to_string(getpid());
    unlink(temp.c_str());
    if (symlink(target.c_str(), temp.c_str()) != 0) {
        why = "symlink " + temp + ": " + std::strerror(errno);
        return false;
    }
    if (rename(temp.c_str(), link.c_str()) != 0) {
        why = "rename to " + link + ": " + std::strerror(errno);
        unlink(temp.c_str());
        return false;
    }
    return true;
}

// Removes the link only while it still points at our terminal.
void RemoveLink(const std::string& link, const std::string& target) {
    std::vector<char> buf(4096);
    const ssize_t n = readlink(link.c_str(), buf.data(), buf.size() - 1);
    if (n < 0) return;
    if (std::string(buf.data(), static_cast<std::size_t>(n)) == target) unlink(link.c_str());
}

int LocalTimeOfDay() {
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    return tm.tm_hour * 3600 + tm.tm_min * 60 + tm.tm_sec;
}

// The ledger file: the header first, then records appended as they settle (a second at most
// late), and the totals once the stream has ended. Appending keeps it cheap for long runs; a
// test reads it after the simulator has stopped, when its last record is "end".
class LedgerFile {
  public:
    bool Open(const std::string& path, std::uint64_t seed) {
        file_ = std::fopen(path.c_str(), "w");
        if (file_ == nullptr) return false;
        std::fputs(vig::sim::Unit::LedgerHeader().c_str(), file_);
        std::fprintf(file_, "start\t%.3f\t%llu\n", WallSeconds(),
                     static_cast<unsigned long long>(seed));
        std::fflush(file_);
        return true;
    }
    void Append(vig::sim::Unit& unit) {
        if (file_ == nullptr) return;
        const std::string records = unit.ledger().TakeNewRecords();
        std::fputs(records.c_str(), file_);
        std::fflush(file_);
    }
    void Finish(vig::sim::Unit& unit) {
        if (file_ == nullptr) return;
        unit.ledger().Close();
        Append(unit);
        std::fputs(unit.LedgerTotals().c_str(), file_);
        std::fprintf(file_, "end\t%.3f\t%.3f\n", static_cast<double>(unit.NowMicros()) / 1e6,
                     WallSeconds());
        std::fflush(file_);
        fsync(fileno(file_));
        std::fclose(file_);
        file_ = nullptr;
    }

  private:
    static double WallSeconds() {
        timespec ts{};
        clock_gettime(CLOCK_REALTIME, &ts);
        return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
    }
    std::FILE* file_ = nullptr;
};

void Report(const vig::sim::Unit& unit, const char* what) {
    const auto& s = unit.stats();
    std::printf(
        "hbox-sim: %s t=%.1fs requests=%llu bad_requests=%llu passes=%llu frames=%llu "
        "counts_frames=%llu levels_frames=%llu dump_frames=%llu dropped=%llu corrupted_bytes=%llu "
        "bytes_out=%llu\n",
        what, static_cast<double>(unit.NowMicros()) / 1e6,
        static_cast<unsigned long long>(s.requests),
        static_cast<unsigned long long>(s.bad_requests), static_cast<unsigned long long>(s.passes),
        static_cast<unsigned long long>(s.frames), static_cast<unsigned long long>(s.counts_frames),
        static_cast<unsigned long long>(s.levels_frames),
        static_cast<unsigned long long>(s.dump_frames),
        static_cast<unsigned long long>(s.dropped_frames),
        static_cast<unsigned long long>(s.corrupted_bytes),
        static_cast<unsigned long long>(s.bytes_out));
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    vig::sim::CommandLine cl = vig::sim::ParseCommandLine(args);
    if (cl.help) {
        std::fputs(vig::sim::HelpText().c_str(), stdout);
        return 0;
    }
    if (!cl.error.empty()) {
        std::fprintf(stderr, "hbox-sim: %s\nTry 'hbox-sim --help'.\n", cl.error.c_str());
        return 2;
    }
    if (cl.version) {
        std::printf("hbox-sim %s\n", VIG_VERSION);
        return 0;
    }
    if (!cl.time_of_day_set) cl.options.start_time_of_day = LocalTimeOfDay();

    struct sigaction sa {};
    sa.sa_handler = OnSignal;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGHUP, &sa, nullptr);
    sa.sa_handler = OnStillSignal;
    sigaction(SIGUSR1, &sa, nullptr);
    sigaction(SIGUSR2, &sa, nullptr);
    std::signal(SIGPIPE, SIG_IGN);

    vig::sim::Unit unit(cl.options);
    LedgerFile ledger;
    if (!cl.ledger.empty() && !ledger.Open(cl.ledger, cl.options.seed)) {
        std::fprintf(stderr, "hbox-sim: cannot write the ledger %s: %s\n", cl.ledger.c_str(),
                     std::strerror(errno));
        return 1;
    }
    if (!cl.ports_folder.empty()) {
        // The program only reads its ports folder, and the simulator may start before it.
        std::error_code ec;
        std::filesystem::create_directories(cl.ports_folder, ec);
        if (ec) {
            std::fprintf(stderr, "hbox-sim: cannot make the folder %s: %s\n",
                         cl.ports_folder.c_str(), ec.message().c_str());
            return 1;
        }
    }
    Terminal term;
    std::string why;
    if (!OpenTerminal(term, why)) {
        std::fprintf(stderr, "hbox-sim: %s\n", why.c_str());
        return 1;
    }
    if (!MakeLink(cl.link, term.slave_path, why)) {
        std::fprintf(stderr, "hbox-sim: %s\n", why.c_str());
        CloseTerminal(term);
        return 1;
    }
    std::string linked_to = term.slave_path;
    std::printf("hbox-sim: serving %s -> %s\n", cl.link.c_str(), term.slave_path.c_str());
    std::fflush(stdout);

    using Clock = std::chrono::steady_clock;
    auto last = Clock::now();
    auto next_report = last;
    auto next_ledger = last + std::chrono::seconds(1);
    std::uint64_t lost_writes = 0;
    std::uint64_t written = 0;  // offset in the unit's output of the next byte to write
    int exit_code = 0;
    std::vector<char> buf(4096);
    while (!g_stop) {
        if (term.master >= 0) {
            pollfd p{term.master, POLLIN, 0};
            poll(&p, 1, 2);
            while (true) {
                const ssize_t n = read(term.master, buf.data(), buf.size());
                if (n <= 0) break;
                unit.Receive(std::string_view(buf.data(), static_cast<std::size_t>(n)));
            }
        } else {
            usleep(2000);
        }
        if (term.master >= 0) vig::sim::NoteWhatWasRead(unit.ledger(), term, written);
        if (g_still >= 0) {
            unit.SetStill(g_still == 1);
            g_still = -1;
        }
        const auto now = Clock::now();
        const auto us = std::chrono::duration_cast<std::chrono::microseconds>(now - last).count();
        if (us > 0) {
            unit.Advance(us);
            last += std::chrono::microseconds(us);
        }

        // The pulled plug: the terminal and its link vanish, and come back later as a new
        // terminal under the same link, as a USB converter does.
        if (!unit.PlugIn() && term.master >= 0) {
            vig::sim::SettleBeforeClosing(unit.ledger(), term, written, kSettleMs);
            written = unit.OutputTaken();
            RemoveLink(cl.link, linked_to);
            CloseTerminal(term);
            std::printf("hbox-sim: plug pulled\n");
            std::fflush(stdout);
        } else if (unit.PlugIn() && term.master < 0) {
            if (!OpenTerminal(term, why) || !MakeLink(cl.link, term.slave_path, why)) {
                std::fprintf(stderr, "hbox-sim: %s\n", why.c_str());
                exit_code = 1;
                break;
            }
            linked_to = term.slave_path;
            std::printf("hbox-sim: plug back, serving %s -> %s\n", cl.link.c_str(),
                        term.slave_path.c_str());
            std::fflush(stdout);
        }

        lost_writes += vig::sim::PutOutput(unit.ledger(), term, written, unit.TakeOutput());
        written = unit.OutputTaken();
        if (now >= next_ledger) {
            ledger.Append(unit);
            next_ledger = now + std::chrono::seconds(1);
        }
        if (cl.report_every > 0 && now >= next_report) {
            Report(unit, "report");
            next_report =
                now + std::chrono::microseconds(static_cast<long long>(cl.report_every * 1e6));
        }
    }
    if (term.master >= 0) {
        vig::sim::SettleBeforeClosing(unit.ledger(), term, written, kSettleMs);
        RemoveLink(cl.link, linked_to);
    }
    CloseTerminal(term);
    ledger.Finish(unit);
    Report(unit, "stopped");
    if (lost_writes > 0) {
        std::printf("hbox-sim: %llu bytes found nobody reading\n",
                    static_cast<unsigned long long>(lost_writes));
    }
    return exit_code;
}
