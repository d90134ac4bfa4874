// The golden run: a fixed stretch of the program's work on the simulated unit and the fake clock,
// with every output held byte for byte against the outputs recorded when the table below was
// last renewed. It guards reworks that must change no behaviour: a difference in any data file,
// the log, the settings file, the requests on the wire, the line of each reading or the window
// fails it, naming the output that differs.
//
// The run: the range 1 to 7 on a unit whose monitors 1 to 6 and 8 answer (monitor 3 misses a
// pass now and then; the line drops a frame or corrupts a byte once in a while), every kind of
// line ticked, a reading a minute; a visit to every screen, the engineers' ones too; the clock
// put back an hour; the plug pulled for 90 s; on the Preferences screen the range moved to 2 to 8
// and the interval to 2 minutes; the machine asleep for 5 minutes; the clock put forward an hour;
// a stop in the middle of an interval. The window is looked at every minute and after each click.
//
// It needs no time zone, real clock or disk: everything runs on the fake platform. A change to
// the simulator or to this run changes the outputs too; renew the table then as well.
//
// When a change of output is intended, renew the table and say why in the commit message:
//   VIG_GOLDEN_PRINT=1 build/dev/vig_tests --gtest_filter='GoldenRun.*'
// prints the new table to paste below. To see what changed, VIG_GOLDEN_KEEP=DIR writes the
// outputs into DIR on every run (a failing run writes them to a new temporary folder and names
// it): run the commit before and the one after, each into its own folder, and diff -r them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "e2e_inprocess/data_file_check.h"
#include "support/sim_serial.h"

namespace vig::simtest {
namespace {

// The stop, in simulated seconds from the start: 3 h 45 min and a bit, the events in the first
// 2 h 10 min. A simulated hour costs some 13 s of a core in the sanitizer build, more on a busy
// machine: this keeps the run under a minute.
constexpr std::int64_t kStopAt = 3 * 3600 + 45 * 60 + 37;

struct Recorded {
    const char* name;
    std::uint64_t bytes;
    const char* fnv1a64;
};

// The outputs as the program wrote them when this was recorded.
const std::vector<Recorded> kRecorded = {
    {"VIGSystem4 Data/Monitor1.txt", 397424, "28a9b0451d09d951"},
    {"VIGSystem4 Data/Monitor2.txt", 801403, "be64620483879747"},
    {"VIGSystem4 Data/Monitor3.txt", 805662, "21823250345842c6"},
    {"VIGSystem4 Data/Monitor4.txt", 800594, "734beb1b2dff959b"},
    {"VIGSystem4 Data/Monitor5.txt", 801451, "b7efb53b7824576f"},
    {"VIGSystem4 Data/Monitor6.txt", 801186, "af8a124277166bdb"},
    {"VIGSystem4 Data/Monitor7.txt", 800136, "e12c919fbedef545"},
    {"VIGSystem4 Data/Monitor8.txt", 404464, "90b022e30d611fd8"},
    {"VIGSystem4 Log.txt", 659, "08221ae76bd5f082"},
    {"VIGSystem4 Settings.txt", 149, "cfd61396ebab8842"},
    {"golden-readings.txt", 10321, "06fcb6e791421e2d"},
    {"golden-window.txt", 3457862, "e3bca2cfd4ece23e"},
    {"golden-wire.bin", 3946860, "fa53c46ffd6f1e9b"},
};

std::uint64_t Fnv1a64(const std::string& bytes) {
    std::uint64_t h = 0xcbf29ce484222325ULL;
    for (const char c : bytes) {
        h ^= static_cast<unsigned char>(c);
        h *= 0x100000001b3ULL;
    }
    return h;
}

std::string Hex(std::uint64_t v) {
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(v));
    return text;
}

sim::Options Unit() {
    sim::Options o;
    o.SetAnswering(1, 8);
    o.answering[7] = false;
    o.flaky[3] = 0.02;
    o.drop_rate = 0.00005;
    o.corrupt_rate = 0.000001;
    o.seed = 20100305;
    o.start_time_of_day = 7 * 3600 + 4 * 60 + 9;  // the rig's clock: 07:04:09
    return o;
}

class Scenario {
  public:
    SimRig rig{Unit()};
    std::string wire, readings, window;
    std::unique_ptr<fake::Listen> listen;
    // By monitor: the number of the first reading taken with it in the range, and how many were.
    std::map<int, int> first_reading, readings_in_range;

    Scenario() {
        rig.serial.wire = &wire;
        rig.output_boxes = "111111";
        rig.Open(1, 7, 60);
        listen = std::make_unique<fake::Listen>(*rig.w);
        listen->reading = [this](const Reading& r) {
            readings += rig.w->ReadingReport() + "\n";
            for (int m = r.first; m <= r.last; ++m) {
                first_reading.emplace(m, r.index);
                ++readings_in_range[m];
            }
        };
    }

    // Ticks until `seconds` of simulated time have passed, looking at the window every minute.
    void To(std::int64_t seconds) {
        while (rig.ms < seconds * 1000) {
            rig.Tick();
            if (rig.ms % 60000 == 20000) Look();
        }
    }
    void Ticks(int n) {
        for (int i = 0; i < n; ++i) rig.Tick();
    }
    // A click as the operator makes it, in a quarter of the label, and the tick that acts on it.
    void Click(const std::string& name, bool right_half = false, bool lower_half = false) {
        fake::FakeLabel& label = rig.controls.label(name);
        const int x = label.Width() * (right_half ? 3 : 1) / 4;
        const int y = label.Height() * (lower_half ? 3 : 1) / 4;
        if (label.Press(x, y)) label.Release(x, y);
        rig.Tick();
        Look();
    }
    void Type(const std::string& keys) {
        for (const char c : keys) {
            rig.w->Event_KeyDown(std::string(1, c));
            rig.Tick();
        }
    }
    // The wall clock alone moves, with daylight saving, as at a change of season.
    void StepClock(int seconds) {
        rig.clock.seconds += seconds;
        rig.clock.dst += seconds;
    }
    // No tick while the machine sleeps; the unit and the clocks go on.
    void Sleep(std::int64_t seconds) {
        rig.ms += seconds * 1000;
        rig.clock.Advance(seconds * 1000);
    }

    // What the window shows: every visible control, by place, so that neither the names of the
    // controls nor the order they were made in matter.
    void Look() {
        std::vector<std::string> shown;
        char head[64];
        for (const auto& control : rig.controls.all) {
            if (!control->Visible()) continue;
            std::snprintf(head, sizeof head, "%04d,%04d %dx%d ", control->Top(), control->Left(),
                          control->Width(), control->Height());
            if (const auto* l = dynamic_cast<const fake::FakeLabel*>(control.get())) {
                shown.push_back(std::string(head) + "label " + Hex(l->colour).substr(10) + " " +
                                std::to_string(static_cast<int>(l->align)) + (l->bold ? "B" : "") +
                                (l->underline ? "U" : "") + " \"" + l->text + "\"");
            } else if (const auto* r = dynamic_cast<const fake::FakeRoundRect*>(control.get())) {
                shown.push_back(std::string(head) + "box " + Hex(r->fill).substr(10) + " " +
                                Hex(r->border).substr(10));
            } else if (const auto* n = dynamic_cast<const fake::FakeLine*>(control.get())) {
                shown.push_back(std::string(head) + "line " + Hex(n->colour).substr(10));
            } else if (const auto* c = dynamic_cast<const fake::FakeCanvas*>(control.get())) {
                // What was drawn since the last look, in order.
                std::string drawn;
                for (std::size_t i = canvas_seen_; i < c->lines.size(); ++i) {
                    const fake::DrawnLine& d = c->lines[i];
                    drawn += Hex(d.colour).substr(10) + " " + std::to_string(d.x1) + "," +
                             std::to_string(d.y1) + "," + std::to_string(d.x2) + "," +
                             std::to_string(d.y2) + ";";
                }
                canvas_seen_ = c->lines.size();
                shown.push_back(std::string(head) + "canvas " + std::to_string(c->clears) +
                                " clears, drawn " + Hex(Fnv1a64(drawn)));
            }
        }
        std::sort(shown.begin(), shown.end());
        const fake::FakeWindow& frame = rig.controls.window;
        window += "-- at " + std::to_string(rig.ms) + " ms: " + frame.title + " " +
                  std::to_string(frame.width) + "x" + std::to_string(frame.height) + "\n";
        for (const std::string& line : shown) window += line + "\n";
    }

    // Every output by name: the program's files beside it, then the run's own records.
    std::map<std::string, std::string> Outputs() const {
        std::map<std::string, std::string> out;
        const std::string folder = rig.files.program_folder + "/";
        for (const auto& [path, content] : rig.files.files) {
            out[path.rfind(folder, 0) == 0 ? path.substr(folder.size()) : path] = content;
        }
        out["golden-wire.bin"] = wire;
        out["golden-readings.txt"] = readings;
        out["golden-window.txt"] = window;
        return out;
    }

  private:
    std::size_t canvas_seen_ = 0;
};

std::string WriteOutputs(const std::map<std::string, std::string>& outputs, std::string folder) {
    namespace fs = std::filesystem;
    if (folder.empty()) {
        std::string pattern = (fs::temp_directory_path() / "vig-golden-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) return "(no temporary folder could be made)";
        folder = pattern;
    }
    for (const auto& [name, content] : outputs) {
        const fs::path path = fs::path(folder) / name;
        fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << content;
    }
    return folder;
}

TEST(GoldenRun, EveryOutputIsAsRecorded) {
    Scenario run;
    SimRig& rig = run.rig;
    MainWindow& w = *rig.w;

    // Every screen once, the engineers' ones after the key word has shown them.
    run.To(600);
    run.Click("PrefsText");
    run.Type("tulip\r");
    run.Click("VersionText");
    run.Click("LevelsText");
    run.To(660);
    run.Click("DumpText");
    run.To(720);
    run.Click("FrameText");
    run.To(750);
    run.Click("StatusText");
    run.To(780);
    run.Click("MovesText");
    run.To(810);
    run.Click("DwellText");
    run.To(840);
    run.Click("PreviousText");
    run.To(870);
    run.Click("CurrentText");
    run.Click("CountsText");
    run.Click("MonitorText");  // the upper half: monitor 2, then 3
    run.Click("MonitorText");

    run.To(1500);
    run.StepClock(-3600);

    run.To(3000);
    rig.unit.ForcePlug(false);
    run.To(3090);
    rig.unit.ForcePlug(true);

    // The Preferences screen: the range's lower end up, its upper end up, the interval up; the
    // settings file is written on leaving it.
    run.To(4500);
    run.Click("PrefsText");
    run.Click("MonRangeText", false, false);
    run.Click("MonRangeText", true, false);
    run.Click("UpdIntText");
    run.Click("CountsText");

    run.To(6000);
    run.Sleep(300);

    run.To(7800);
    run.StepClock(3600);

    run.To(kStopAt);  // in the middle of an interval
    w.Event_Close();
    run.Look();

    const std::map<std::string, std::string> outputs = run.Outputs();

    // The run went through what it is meant to: without this a change to the run itself could
    // leave the table guarding less than it says.
    const std::string log = outputs.at("VIGSystem4 Log.txt");
    for (const char* entry :
         {"Clock set back 3600 s", "Clock set forward 3600 s", "System 1 shutdown"}) {
        EXPECT_NE(log.find(entry), std::string::npos) << entry;
    }
    EXPECT_EQ(rig.serial.opens, 2) << "the port was found again after the plug came back";
    EXPECT_EQ(w.MonitorMin, 2);
    EXPECT_EQ(w.MonitorMax, 8);
    EXPECT_EQ(w.UpdateInt, 120);
    for (int m = 1; m <= 8; ++m) {
        EXPECT_EQ(outputs.count("VIGSystem4 Data/Monitor" + std::to_string(m) + ".txt"), 1u) << m;
    }

    // Every output against the table.
    std::string table, differences;
    std::map<std::string, const Recorded*> recorded;
    for (const Recorded& r : kRecorded) recorded[r.name] = &r;
    for (const auto& [name, content] : outputs) {
        const std::string hash = Hex(Fnv1a64(content));
        table +=
            "    {\"" + name + "\", " + std::to_string(content.size()) + ", \"" + hash + "\"},\n";
        const auto it = recorded.find(name);
        if (it == recorded.end()) {
            differences += name + ": new, " + std::to_string(content.size()) + " bytes\n";
            continue;
        }
        const Recorded& r = *it->second;
        if (r.bytes != content.size() || r.fnv1a64 != hash) {
            differences += name + ": " + std::to_string(content.size()) + " bytes, FNV-1a " + hash +
                           "; recorded " + std::to_string(r.bytes) + " bytes, " + r.fnv1a64 + "\n";
        }
        recorded.erase(it);
    }
    for (const auto& [name, r] : recorded) differences += name + ": not written\n";

    if (std::getenv("VIG_GOLDEN_PRINT") != nullptr) {
        std::printf("The golden run's table:\n%s", table.c_str());
    }
    const char* keep = std::getenv("VIG_GOLDEN_KEEP");
    std::string kept;
    if (keep != nullptr && *keep != '\0') kept = WriteOutputs(outputs, keep);
    if (!differences.empty() && kept.empty()) kept = WriteOutputs(outputs, "");
    EXPECT_TRUE(differences.empty()) << "Outputs unlike the recorded ones:\n"
                                     << differences << "The outputs of this run are in " << kept;

    // The table was recorded from a run: renewed, it would approve whatever that run did. What
    // any run must hold is checked apart from it. Every data file reads back as an analysis reads
    // it (whole lines, every reading of six kinds complete, totals that agree with their parts,
    // numbered on from the first reading taken with the monitor in the range) and holds one
    // reading for each taken while the monitor was in the range; and every crossing the unit
    // delivered whole is in the files once, with nothing else (what a corrupted frame that
    // passed every check claimed, the reader could not tell apart, so it counts as delivered).
    ASSERT_FALSE(rig.serial.open) << "the stop closes the port";
    rig.serial.ReadAll();  // what the unit sent after the port closed is lost unread
    rig.unit.ledger().Close();
    for (int m = 1; m <= 8; ++m) {
        const std::string name = "VIGSystem4 Data/Monitor" + std::to_string(m) + ".txt";
        SCOPED_TRACE(name);
        ASSERT_EQ(run.first_reading.count(m), 1u);
        const datafile::Checked file =
            datafile::CheckAllKindsFile(outputs.at(name), m, run.first_reading[m]);
        EXPECT_EQ(file.problem_count, 0u) << file.Problems();
        EXPECT_EQ(static_cast<int>(file.readings.size()), run.readings_in_range[m]);
        std::uint64_t delivered = 0;
        for (int t = 1; t <= 16; ++t) {
            for (int b = 1; b <= 17; ++b) {
                const std::uint64_t sent =
                    rig.unit.ledger().Delivered(m, t, b) + rig.unit.ledger().Garbled(m, t, b);
                delivered += sent;
                // Monitor 1 leaves the range part-way through an interval: what it delivered
                // since its last reading is written nowhere today (some 30 crossings of this
                // run), so it is held only to nothing invented.
                if (m == 1) {
                    EXPECT_LE(file.counts[t][b], sent) << "tube " << t << " beam " << b;
                } else {
                    EXPECT_EQ(file.counts[t][b], sent) << "tube " << t << " beam " << b;
                }
            }
        }
        // Every monitor that answers delivered crossings: the comparison had something to hold.
        if (m != 7) {
            EXPECT_GT(delivered, 0u);
        }
    }
}

}  // namespace
}  // namespace vig::simtest
