// Thousands of random clicks and keys between ticks: the window must stay in a state its
// operations know, whatever the operator does.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <vector>

#include "core/rules.h"
#include "display/display_helpers.h"

namespace vig::test {
namespace {

struct Target {
    std::function<bool(int, int)> down;
    std::function<void(int, int)> up;
    int width, height;
};

void CheckInvariants(Rig& rig, const std::string& where) {
    const auto& w = *rig.w;
    ASSERT_GE(w.Model().CurrentSettings().MonitorMin, 1) << where;
    ASSERT_LE(w.Model().CurrentSettings().MonitorMin, w.Model().CurrentSettings().MonitorMax)
        << where;
    ASSERT_LE(w.Model().CurrentSettings().MonitorMax, 254) << where;
    ASSERT_LE(w.Model().CurrentSettings().MonitorMax - w.Model().CurrentSettings().MonitorMin + 1,
              32)
        << where;
    static const std::set<int> screens = {0, 1, 2, 3, 4, 6, 7, 8};
    ASSERT_TRUE(screens.count(w.Model().Shown().screen))
        << where << " ShowSelect " << w.Model().Shown().screen;
    ASSERT_GE(w.Model().Shown().monitor, 1) << where;
    ASSERT_LE(w.Model().Shown().monitor, 254) << where;
    ASSERT_GE(w.Model().Shown().tube, 0) << where;
    ASSERT_LE(w.Model().Shown().tube, 16) << where;
    ASSERT_GE(w.Model().Request().DataReturn(), 0) << where;
    ASSERT_LE(w.Model().Request().DataReturn(), 131) << where;
    ASSERT_GE(w.TestMode, -1) << where;
    ASSERT_LE(w.TestMode, 5) << where;
    static const std::set<int> codes = {0,    1,    2,    3,    4,    100,  102, 103,
                                        104,  105,  106,  107,  -1,   -2,   -3,  -4,
                                        -100, -102, -103, -104, -105, -106, -107};
    ASSERT_TRUE(codes.count(w.MouseGo)) << where << " MouseGo " << w.MouseGo;
    // Only an interval the operator can choose: the grid and the settings file know no other.
    ASSERT_NE(std::find(kReadingIntervals.begin(), kReadingIntervals.end(),
                        w.Model().CurrentSettings().UpdateInt),
              kReadingIntervals.end())
        << where << " UpdateInt " << w.Model().CurrentSettings().UpdateInt;
}

TEST(Monkey, RandomClicksAndKeysBetweenTicks) {
    for (unsigned seed : {1u, 2u, 3u}) {
        Rig rig;
        std::mt19937 rng(seed);
        auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };

        std::vector<Target> targets;
        for (auto& control : rig.controls.all) {
            if (auto* l = dynamic_cast<fake::FakeLabel*>(control.get()); l && l->down) {
                targets.push_back({l->down, l->up, l->g.width, l->g.height});
            } else if (auto* r = dynamic_cast<fake::FakeRoundRect*>(control.get()); r && r->down) {
                targets.push_back({r->down, nullptr, r->g.width, r->g.height});
            }
        }
        ASSERT_GT(targets.size(), 357u + 32u);
        // The fixed controls come first: they were made before the grid and the boxes.
        const int fixed = static_cast<int>(targets.size()) - 357 - 32;
        // Ranges at both ends of the chain as the settings file might give them.
        const int ranges[][2] = {{1, 1}, {100, 131}, {240, 254}};
        rig.w->Model().EditSettings().MonitorMin = ranges[seed - 1][0];
        rig.w->Model().EditSettings().MonitorMax = ranges[seed - 1][1];
        rig.w->Model().ShowMonitor(rig.w->Model().CurrentSettings().MonitorMax);
        rig.w->ShowStatusBoxes();
        // Test mode on first, so that the service screens are reachable too.
        rig.w->ShowSelectNext = kScreenPrefs;
        rig.Tick();
        for (const char* k : {"t", "u", "l", "i", "p", "\r"}) {
            rig.w->Event_KeyDown(k);
            rig.Tick();
        }
        ASSERT_EQ(rig.w->TestMode, -1);

        std::set<int> visited;
        std::set<int> intervals;  // every reading interval the clicks chose
        std::vector<std::pair<int, std::pair<int, int>>> held;  // target, press position
        for (int step = 0; step < 4000; ++step) {
            const std::string where =
                "seed " + std::to_string(seed) + " step " + std::to_string(step);
            switch (pick(0, 9)) {
                case 0:
                case 1:
                case 2:
                case 3: {  // a press anywhere on, or just beside, a control
                    // The fixed controls are few beside the 389 cells and boxes: weigh them up.
                    const int i = pick(0, 1) ? pick(0, fixed - 1)
                                             : pick(0, static_cast<int>(targets.size()) - 1);
                    const int x = pick(-3, targets[i].width + 3);
                    const int y = pick(-3, targets[i].height + 3);
                    if (targets[i].down(x, y) && targets[i].up) held.push_back({i, {x, y}});
                    break;
                }
                case 4:  // releases come in any order
                    if (!held.empty()) {
                        const int h = pick(0, static_cast<int>(held.size()) - 1);
                        const auto [i, pos] = held[h];
                        targets[i].up(pos.first, pos.second);
                        held.erase(held.begin() + h);
                    }
                    break;
                case 5: {  // a key of any kind, sometimes more than one character
                    std::string key(pick(0, 3) == 0 ? pick(0, 3) : 1, '\0');
                    for (auto& ch : key) ch = static_cast<char>(pick(0, 255));
                    if (pick(0, 4) == 0) key = "\r";
                    rig.w->Event_KeyDown(key);
                    break;
                }
                case 6: {  // a frame of any bytes for the levels and dump decoders
                    auto& w = *rig.w;
                    FrameBytes frame{};
                    for (int b = 0; b < 64; ++b) frame[b] = pick(0, 255);
                    if (pick(0, 3)) frame[1] = w.Model().Shown().monitor;
                    frame[2] %= pick(0, 1) ? 16 : 256;
                    rig.controls.window.shift = pick(0, 9) == 0;
                    frame[3] = 131;  // as a levels frame, then as a dump frame
                    w.Model().DispatchFrame(frame);
                    frame[3] = pick(1, 127);
                    w.Model().DispatchFrame(frame);
                    rig.controls.window.shift = false;
                    break;
                }
                default:
                    rig.Ticks(pick(1, 3));
                    break;
            }
            CheckInvariants(rig, where);
            visited.insert(rig.w->Model().Shown().screen);
            intervals.insert(rig.w->Model().CurrentSettings().UpdateInt);
            if (HasFatalFailure()) return;
        }
        for (const auto& [i, pos] : held) targets[i].up(pos.first, pos.second);
        rig.Ticks(3);
        CheckInvariants(rig, "end");
        EXPECT_EQ(rig.w->MouseGo, 0);
        // Exactly one display-select label is underlined, and it is the screen on show.
        int underlined = 0;
        for (const char* n : {"CountsText", "MovesText", "DwellText", "PrefsText", "LevelsText",
                              "DumpText", "FrameText", "StatusText"}) {
            underlined += Lbl(rig, n).underline;
        }
        EXPECT_EQ(underlined, 1);
        EXPECT_EQ(visited.size(), 8u) << ::testing::PrintToString(visited);  // every screen reached
        // The interval was moved along its choices, so that their check above was put to work.
        EXPECT_GE(intervals.size(), 3u) << ::testing::PrintToString(intervals);
        EXPECT_EQ(Cell(rig, 1, 1).Visible(), rig.w->Model().Shown().screen != kScreenPrefs);
        EXPECT_EQ(rig.files.at("VIGSystem4 Log.txt").find("MouseGo State Fault"),
                  std::string::npos);
    }
}

}  // namespace
}  // namespace vig::test
