// Reads the ledger that hbox-sim writes (--ledger), as a test holds data files against it.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace vig::ledger {

// A frame of a pass that went wrong: lost (WHY dropped, corrupted, ...), garbled, unsent or a
// monitor that missed the pass (group -1).
struct FrameRecord {
    std::string kind;  // lost, garbled, unsent, missed
    double t = 0;
    std::uint64_t pass = 0;
    int monitor = 0, group = -1;
    std::string why{};
    std::uint64_t crossings = 0;
};

struct Event {
    double t = 0;
    std::string what;
};

struct LedgerFile {
    bool complete = false;  // the "end" record is there
    double start_wall = 0;  // wall clock (UNIX seconds) at simulated time 0
    std::uint64_t passes = 0;
    std::vector<std::uint64_t> losses;  // frames by reason, in the order of the passes record
    std::vector<FrameRecord> frames;
    std::vector<Event> events;
    std::size_t bad_lines = 0;  // records that could not be read
    // By monitor 0..254, tube 0..16, beam 0..17 (tube and beam 0 unused here).
    std::vector<std::uint64_t> crossed, sent, delivered, lost, garbled;

    static std::size_t At(int m, int t, int b) {
        return (static_cast<std::size_t>(m) * 17 + static_cast<std::size_t>(t)) * 18 +
               static_cast<std::size_t>(b);
    }
    // Sums over the beams of a tube (b = 0) or the tubes of a monitor (t = 0, b = 0).
    static std::uint64_t Sum(const std::vector<std::uint64_t>& v, int m, int t = 0, int b = 0) {
        std::uint64_t n = 0;
        for (int tt = t == 0 ? 1 : t; tt <= (t == 0 ? 16 : t); ++tt) {
            for (int bb = b == 0 ? 1 : b; bb <= (b == 0 ? 17 : b); ++bb) n += v[At(m, tt, bb)];
        }
        return n;
    }
    std::size_t Count(const std::string& kind, const std::string& why = "") const {
        std::size_t n = 0;
        for (const auto& f : frames) n += f.kind == kind && (why.empty() || f.why == why);
        return n;
    }
};

inline std::vector<std::string> SplitTabs(const std::string& line) {
    std::vector<std::string> out;
    std::size_t a = 0;
    while (true) {
        const std::size_t tab = line.find('\t', a);
        out.push_back(line.substr(a, tab == std::string::npos ? tab : tab - a));
        if (tab == std::string::npos) return out;
        a = tab + 1;
    }
}

inline LedgerFile ReadLedger(const std::string& text) {
    LedgerFile l;
    const std::size_t cells = 255 * 17 * 18;
    for (auto* v : {&l.crossed, &l.sent, &l.delivered, &l.lost, &l.garbled}) v->assign(cells, 0);
    std::istringstream in(text);
    std::string line;
    const auto u64 = [](const std::string& s) { return std::strtoull(s.c_str(), nullptr, 10); };
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        const std::vector<std::string> f = SplitTabs(line);
        const std::string& kind = f[0];
        if (kind == "start" && f.size() == 3) {
            l.start_wall = std::atof(f[1].c_str());
        } else if (kind == "event" && f.size() == 3) {
            l.events.push_back({std::atof(f[1].c_str()), f[2]});
        } else if (kind == "missed" && f.size() == 4) {
            l.frames.push_back({kind, std::atof(f[1].c_str()), u64(f[2]), std::atoi(f[3].c_str())});
        } else if ((kind == "lost" && f.size() == 7) || (kind == "unsent" && f.size() == 6) ||
                   (kind == "garbled" && f.size() == 6)) {
            FrameRecord r{kind, std::atof(f[1].c_str()), u64(f[2]), std::atoi(f[3].c_str()),
                          std::atoi(f[4].c_str())};
            if (kind == "lost") r.why = f[5], r.crossings = u64(f[6]);
            if (kind == "unsent") r.why = f[5];
            if (kind == "garbled") r.crossings = u64(f[5]);
            l.frames.push_back(r);
        } else if (kind == "crossings" && f.size() == 9) {
            const int m = std::atoi(f[1].c_str()), t = std::atoi(f[2].c_str()),
                      b = std::atoi(f[3].c_str());
            if (m < 1 || m > 254 || t < 1 || t > 16 || b < 1 || b > 17) {
                ++l.bad_lines;
                continue;
            }
            const std::size_t i = LedgerFile::At(m, t, b);
            l.crossed[i] = u64(f[4]), l.sent[i] = u64(f[5]), l.delivered[i] = u64(f[6]);
            l.lost[i] = u64(f[7]), l.garbled[i] = u64(f[8]);
        } else if (kind == "passes" && f.size() == 8) {
            l.passes = u64(f[1]);
            for (std::size_t k = 2; k < f.size(); ++k) l.losses.push_back(u64(f[k]));
        } else if (kind == "end" && f.size() == 3) {
            l.complete = true;
        } else {
            ++l.bad_lines;
        }
    }
    return l;
}

}  // namespace vig::ledger
