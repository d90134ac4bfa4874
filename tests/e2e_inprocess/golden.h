// What the golden runs share: a run of the window on the simulated unit and the fake clock that
// records the bytes on the wire, the line of each reading and what the window shows, and the
// comparison of every output with a table recorded from an earlier run.
//
// When a change of output is intended, renew a run's table and say why in the commit message:
//   VIG_GOLDEN_PRINT=1 build/dev/vig_tests --gtest_filter='GoldenRun.*'
// prints the new tables to paste. To see what changed, VIG_GOLDEN_KEEP=DIR writes each run's
// outputs into DIR/<the test's name> (a failing run writes them to a new temporary folder and
// names it): run the commit before and the one after, each into its own folder, and diff -r them.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "e2e_inprocess/data_file_check.h"
#include "support/sim_serial.h"

namespace vig::simtest::golden {

struct Recorded {
    const char* name;
    std::uint64_t bytes;
    const char* fnv1a64;
};

inline std::uint64_t Fnv1a64(const std::string& bytes) {
    std::uint64_t h = 0xcbf29ce484222325ULL;
    for (const char c : bytes) {
        h ^= static_cast<unsigned char>(c);
        h *= 0x100000001b3ULL;
    }
    return h;
}

inline std::string Hex(std::uint64_t v) {
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(v));
    return text;
}

class Scenario {
  public:
    SimRig rig;
    std::string wire, readings, window;
    std::unique_ptr<fake::Listen> listen;
    // By monitor: the number of the first reading taken with it in the range, and how many were.
    std::map<int, int> first_reading, readings_in_range;

    explicit Scenario(sim::Options unit) : rig(std::move(unit)) { rig.serial.wire = &wire; }

    // Starts hearing the readings; the window must be open.
    void Listen() {
        listen = std::make_unique<fake::Listen>(rig.w->Model());
        listen->reading = [this](const Reading& r) {
            readings += rig.w->Model().ReadingReport() + "\n";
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

inline std::string WriteOutputs(const std::map<std::string, std::string>& outputs,
                                std::string folder) {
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

// Every output against the table, each that differs named (and the outputs kept in a folder);
// with VIG_GOLDEN_PRINT set, the table of this run is printed under the test's name.
inline void ExpectAsRecorded(const std::map<std::string, std::string>& outputs,
                             const std::vector<Recorded>& table_recorded) {
    const std::string run = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    std::string table, differences;
    std::map<std::string, const Recorded*> recorded;
    for (const Recorded& r : table_recorded) recorded[r.name] = &r;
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
        std::printf("The table of %s:\n%s", run.c_str(), table.c_str());
    }
    const char* keep = std::getenv("VIG_GOLDEN_KEEP");
    std::string kept;
    if (keep != nullptr && *keep != '\0') {
        kept = WriteOutputs(outputs, std::string(keep) + "/" + run);
    }
    if (!differences.empty() && kept.empty()) kept = WriteOutputs(outputs, "");
    EXPECT_TRUE(differences.empty()) << "Outputs unlike the recorded ones:\n"
                                     << differences << "The outputs of this run are in " << kept;
}

// What any run must hold, apart from the table (renewed, a table would approve whatever its run
// did), once the program has stopped: every data file of monitors `first` to `last` reads back
// as an analysis reads it (whole lines, every reading of six kinds complete, totals that agree
// with their parts, numbered on from the first reading taken with the monitor in the range) and
// holds one reading for each taken while the monitor was in the range; no file holds a crossing
// its monitor did not deliver, and where `all_written(m)` every crossing monitor m delivered
// whole is in its file once (what a corrupted frame that passed every check claimed, the reader
// could not tell apart, so it counts as delivered). A monitor that `answers(m)` delivered some.
inline void ExpectFilesHoldTheLedger(Scenario& run,
                                     const std::map<std::string, std::string>& outputs, int first,
                                     int last, bool (*all_written)(int), bool (*answers)(int)) {
    SimRig& rig = run.rig;
    ASSERT_FALSE(rig.serial.open) << "the stop closes the port";
    rig.serial.ReadAll();  // what the unit sent after the port closed is lost unread
    rig.unit.ledger().Close();
    for (int m = first; m <= last; ++m) {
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
                if (all_written(m)) {
                    EXPECT_EQ(file.counts[t][b], sent) << "tube " << t << " beam " << b;
                } else {
                    EXPECT_LE(file.counts[t][b], sent) << "tube " << t << " beam " << b;
                }
            }
        }
        // The comparison had something to hold.
        if (answers(m)) {
            EXPECT_GT(delivered, 0u);
        }
    }
}

}  // namespace vig::simtest::golden
