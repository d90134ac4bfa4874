/*
 * Clicks, holds and types at the display's controls through a fake rig, then checks the settings,
 * the label texts and the requests left for the main window. A press either changes the model at
 * once, as with the interval, range and header steppers, or leaves a request such as
 * ShowSelectNext, ShowCurrentNext or KeyNext. Waiting keys, the Current/Previous choice and the
 * repeat of a held button need clock ticks to take effect, so tests of these call Tick between
 * input and check. Most tests share the fixture's rig, which starts on the preferences screen with
 * its settings saved.
 */
#include <gtest/gtest.h>

#include "display/display_helpers.h"

namespace vig::test {
namespace {

using platform::kGrey;
using platform::kWhite;

// Labels are 20 high: y 0..10 is the upper half, 11..19 the lower.
constexpr int kUp = 2, kDown = 15;

struct Controls : ::testing::Test {
    Rig rig;
    void SetUp() override {
        rig.Tick();
        SwitchTo(rig, kScreenPrefs);
        // Saving here clears the unsaved mark, so a test that later finds SettingsUnsaved true
        // knows its own edits or clicks caused it.
        rig.w->Model().SaveSettings();
    }
    std::string Log() { return rig.files.at("VIGSystem4 Log.txt"); }
};

// The interval moves along a fixed list of steps and stays put at its ends, 1 and 3600. A value
// not on the list acts as if it were 3600: from 7, down gives 1800 and up gives 3600, and the
// correction is logged. The rows with y 10 and 11 pin the boundary between the two halves of the
// label.
TEST_F(Controls, ReadingIntervalSteps) {
    struct Case {
        int start, y, expected;
        // What the click must cause: saves is the expected SettingsUnsaved, and logs says whether
        // a new "Update Interval" entry appears.
        bool saves, logs;
        const char* text;
    } cases[] = {
        {1800, kUp, 3600, true, false, "60 minutes"}, {3600, kUp, 3600, false, false, "60 minutes"},
        {1, kDown, 1, false, false, "1 second"},      {1, kUp, 2, true, false, "2 seconds"},
        {60, kDown, 30, true, false, "30 seconds"},   {30, kUp, 60, true, false, "1 minute"},
        {7, kDown, 1800, true, true, "30 minutes"},   {7, kUp, 3600, true, true, "60 minutes"},
        {10, 10, 12, true, false, "12 seconds"},      {10, 11, 6, true, false, "6 seconds"},
    };
    auto& label = Lbl(rig, "UpdIntText");
    for (const auto& c : cases) {
        rig.w->Model().EditSettings().UpdateInt = c.start;
        // The edit above is a change too; saving it leaves the unsaved mark to report on the click
        // alone.
        rig.w->Model().SaveSettings();
        // The log keeps growing over the cases, so the search below starts from this length.
        // Otherwise the entries made by the two 7 rows would also be found for the rows starting
        // at 10.
        const auto log_before = Log().size();
        Click(label, 40, c.y);
        EXPECT_EQ(rig.w->Model().CurrentSettings().UpdateInt, c.expected) << c.start;
        EXPECT_EQ(rig.w->Model().SettingsUnsaved(), c.saves) << c.start;
        EXPECT_EQ(label.text, c.text) << c.start;
        EXPECT_EQ(Log().find("Update Interval", log_before) != std::string::npos, c.logs)
            << c.start;
        // Press sets MouseGo to start repeating and release must return it to 0, or later ticks
        // would go on stepping the value.
        EXPECT_EQ(rig.w->MouseGo, 0) << c.start;
    }
}

// The press itself takes the first step, 3600 to 1800, and sets MouseGo to -1 for downwards. Ticks
// then repeat the step, first after a long pause and afterwards at short gaps, until the value
// reaches 1.
TEST_F(Controls, HoldingTheIntervalRepeatsAfterAPause) {
    rig.w->Model().EditSettings().UpdateInt = 3600;
    auto& label = Lbl(rig, "UpdIntText");
    ASSERT_TRUE(label.Press(40, kDown));
    EXPECT_EQ(rig.w->Model().CurrentSettings().UpdateInt, 1800);
    EXPECT_EQ(rig.w->MouseGo, -1);
    const int pressed_at = rig.clock.ticks;
    int last_step = -1, steps = 0;
    std::vector<int> gaps;
    // The limit of 200 passes ends the loop if repeats never come, so the test fails at the checks
    // below instead of hanging.
    for (int i = 0; i < 200 && rig.w->Model().CurrentSettings().UpdateInt > 1; ++i) {
        const int before = rig.w->Model().CurrentSettings().UpdateInt;
        rig.Tick();
        if (rig.w->Model().CurrentSettings().UpdateInt != before) {
            if (steps == 0) {
                // The tick that saw the press sets the pause; the first repeat needs > 34.
                EXPECT_GT(rig.clock.ticks - pressed_at, 30);
                EXPECT_LE(rig.clock.ticks - pressed_at, 40);
            } else {
                // A gap needs two repeats, so the first one is measured from the press above and
                // just sets last_step.
                gaps.push_back(rig.clock.ticks - last_step);
            }
            last_step = rig.clock.ticks;
            ++steps;
        }
    }
    EXPECT_EQ(rig.w->Model().CurrentSettings().UpdateInt, 1);
    // The step made by the press is not counted here: 21 repeats lead from 1800 to 1, which makes
    // 22 steps from 3600.
    EXPECT_EQ(steps, 21);
    for (int gap : gaps) EXPECT_GE(gap, 5);
    for (int gap : gaps) EXPECT_LE(gap, 8);
    label.Release(40, kDown);
    EXPECT_EQ(rig.w->MouseGo, 0);
    rig.Ticks(40);
    EXPECT_EQ(rig.w->Model().CurrentSettings().UpdateInt, 1);
}

TEST_F(Controls, MonitorRangeSteps) {
    struct Case {
        int min, max, x, y, new_min, new_max;
    } cases[] = {
        {1, 1, 75, kUp, 1, 2},         {1, 1, 25, kUp, 2, 2},       {1, 1, 25, kDown, 1, 1},
        {1, 32, 75, kUp, 2, 33},       {5, 36, 25, kDown, 4, 35},   {254, 254, 75, kUp, 254, 254},
        {1, 32, 25, kUp, 2, 32},       {10, 20, 75, kDown, 10, 19}, {10, 10, 75, kDown, 9, 9},
        {250, 254, 25, kUp, 251, 254}, {0, 300, 25, kDown, 1, 32},  {40, 3, 75, kUp, 40, 41},
        {1, 1, 49, kUp, 2, 2},         {1, 1, 50, kUp, 1, 2},
    };
    auto& label = Lbl(rig, "MonRangeText");
    for (const auto& c : cases) {
        rig.w->Model().EditSettings().MonitorMin = c.min;
        rig.w->Model().EditSettings().MonitorMax = c.max;
        // One case starts with a minimum of 0, so the monitor put on show is held at 1 or above.
        rig.w->Model().ShowMonitor(c.min < 1 ? 1 : c.min);
        rig.w->Model().SaveSettings();
        Click(label, c.x, c.y);
        const std::string where = std::to_string(c.min) + ".." + std::to_string(c.max);
        EXPECT_EQ(rig.w->Model().CurrentSettings().MonitorMin, c.new_min) << where;
        EXPECT_EQ(rig.w->Model().CurrentSettings().MonitorMax, c.new_max) << where;
        // A range click marks the settings unsaved even when nothing moves, as with 254..254
        // raised; the interval label does not do so at its limits.
        EXPECT_TRUE(rig.w->Model().SettingsUnsaved()) << where;
        EXPECT_EQ(label.text, std::to_string(c.new_min) + " to " + std::to_string(c.new_max));
        // Boxes are numbered from the bottom of the range, not by monitor: for 4..35, box 1 reads
        // 4 and box 32 reads 35. Boxes past the range's size must be hidden.
        const int n = c.new_max - c.new_min + 1;
        for (int k = 1; k <= 32; ++k) {
            EXPECT_EQ(Box(rig, k).Visible(), k <= n) << where << " box " << k;
            if (k <= n) {
                EXPECT_EQ(BoxLabel(rig, k).text, std::to_string(c.new_min + k - 1));
            }
        }
        // The range may have moved away from the monitor that was on show, which must then be
        // brought back inside it.
        EXPECT_GE(rig.w->Model().Shown().monitor, c.new_min) << where;
        EXPECT_LE(rig.w->Model().Shown().monitor, c.new_max) << where;
    }
}

TEST_F(Controls, NarrowingTheRangeMovesTheMonitorOnShow) {
    rig.w->Model().EditSettings().MonitorMin = 1;
    rig.w->Model().EditSettings().MonitorMax = 10;
    rig.w->Model().ShowMonitor(10);
    Click(Lbl(rig, "MonRangeText"), 75, kDown);
    EXPECT_EQ(rig.w->Model().Shown().monitor, 9);
    EXPECT_EQ(Lbl(rig, "MonitorText").text, "Monitor 9");
}

// A monitor that left the range and comes back must not bring old dwell, rest or counts into
// the first reading after its return; monitors that stayed keep theirs.
TEST_F(Controls, AMonitorEnteringTheRangeStartsAfresh) {
    MainWindow& w = *rig.w;
    w.Model().EditSettings().MonitorMin = 1;
    w.Model().EditSettings().MonitorMax = 3;
    // Monitor 4 is filled as well although it lies outside 1..3, so that joining for the first
    // time is tested alongside returning. The reading status is held in Passes, apart from the
    // values, so both stores have to be cleared.
    for (int m = 1; m <= 4; ++m) {
        w.Model().Values().Live(m).dwell[2][0] = w.Model().Values().Live(m).dwell[2][5] = 500;
        w.Model().Values().Live(m).rest[2] = 700;
        w.Model().Values().Live(m).counts[2][0] = 9;
        w.Model().Values().Live(m).move_position[2] = 5;
        w.Model().Passes().Of(m).reading_status = 51;
    }
    Click(Lbl(rig, "MonRangeText"), 75, kDown);  // 1 to 2: monitor 3 leaves
    Click(Lbl(rig, "MonRangeText"), 75, kUp);    // 1 to 3: monitor 3 is back
    Click(Lbl(rig, "MonRangeText"), 75, kUp);    // 1 to 4: monitor 4 joins
    ASSERT_EQ(w.Model().CurrentSettings().MonitorMax, 4);
    for (int m = 1; m <= 4; ++m) {
        SCOPED_TRACE(m);
        const bool stayed = m <= 2;
        EXPECT_EQ(w.Model().Values().Live(m).dwell[2][0], stayed ? 500 : 0);
        EXPECT_EQ(w.Model().Values().Live(m).dwell[2][5], stayed ? 500 : 0);
        EXPECT_EQ(w.Model().Values().Live(m).rest[2], stayed ? 700 : 0);
        EXPECT_EQ(w.Model().Values().Live(m).counts[2][0], stayed ? 9 : 0);
        EXPECT_EQ(w.Model().Values().Live(m).move_position[2], stayed ? 5 : 0);
        EXPECT_EQ(w.Model().Passes().Of(m).reading_status, stayed ? 51 : 0);
    }
}

// The range is 5..10, but a monitor outside it moves one step at a time instead of jumping in: 1
// goes up to 2 and 12 goes down to 11. The limits stop a step that would lead outwards, so 5 stays
// on down, and so does 1.
TEST_F(Controls, MonitorOnShowSteps) {
    struct Case {
        int show, y, expected;
    } cases[] = {{5, kDown, 5}, {10, kUp, 10}, {7, kUp, 8},    {7, kDown, 6},
                 {1, kDown, 1}, {1, kUp, 2},   {12, kDown, 11}};
    SwitchTo(rig, kScreenCounts);
    rig.w->Model().EditSettings().MonitorMin = 5;
    rig.w->Model().EditSettings().MonitorMax = 10;
    for (const auto& c : cases) {
        rig.w->Model().ShowMonitor(c.show);
        // Cleared for each case so that the flag seen afterwards comes from this click. It is
        // expected even when the monitor stays where it is.
        rig.w->RefreshDataFlag = false;
        Click(Lbl(rig, "MonitorText"), 40, c.y);
        EXPECT_EQ(rig.w->Model().Shown().monitor, c.expected) << c.show;
        EXPECT_EQ(Lbl(rig, "MonitorText").text, "Monitor " + std::to_string(c.expected));
        EXPECT_TRUE(rig.w->RefreshDataFlag);
    }
}

TEST_F(Controls, StatusBoxChoosesTheMonitorOnShow) {
    rig.w->Model().EditSettings().MonitorMin = 3;
    rig.w->Model().EditSettings().MonitorMax = 6;
    // The range was written straight into the model, not clicked, so the boxes are refreshed
    // explicitly. With 3..6, box 2 stands for monitor 4.
    rig.w->ShowStatusBoxes();
    EXPECT_FALSE(Box(rig, 2).Press(4, 4));
    EXPECT_EQ(rig.w->Model().Shown().monitor, 4);
    EXPECT_EQ(Lbl(rig, "MonitorText").text, "Monitor 4");
    // A box beyond the range is hidden and stands for no polled monitor.
    Box(rig, 9).Press(4, 4);
    EXPECT_EQ(rig.w->Model().Shown().monitor, 4);
}

// Here -7 marks a request that was not touched: pressing the label of the screen already on show
// must leave ShowSelectNext as it was, while other labels ask for their own screen.
TEST_F(Controls, DisplaySelectAndDataChoice) {
    struct Case {
        const char* label;
        int on_show, next;
    } cases[] = {
        {"CountsText", kScreenMoves, kScreenCounts},
        {"CountsText", kScreenCounts, -7},
        {"MovesText", kScreenCounts, kScreenMoves},
        {"DwellText", kScreenCounts, kScreenDwell},
        {"PrefsText", kScreenCounts, kScreenPrefs},
        {"PrefsText", kScreenPrefs, -7},
        {"LevelsText", kScreenCounts, kScreenLevels},
        {"DumpText", kScreenCounts, kScreenDump},
        {"StatusText", kScreenCounts, kScreenStatus},
        {"FrameText", kScreenCounts, kScreenFrame},
        {"FrameText", kScreenFrame, -7},
    };
    for (const auto& c : cases) {
        rig.w->Model().ShowScreen(c.on_show);
        rig.w->ShowSelectNext = -7;
        // An index of 40 stands for a log in progress, so a restart shows up as 1 and anything
        // else as 40.
        rig.w->Model().SetFrameLogIndex(40);
        EXPECT_FALSE(Lbl(rig, c.label).Press(10, 10));
        EXPECT_EQ(rig.w->ShowSelectNext, c.next) << c.label << " on " << c.on_show;
        // Only the Frame label on its own screen restarts the frame log.
        const bool restart = c.on_show == kScreenFrame;
        EXPECT_EQ(rig.w->Model().FramesLogged().Index(), restart ? 1 : 40) << c.label;
    }
    rig.w->Model().ShowScreen(kScreenCounts);
    // The last case leaves -7 as the requested screen. Ask for the one already on show before the
    // Tick below runs.
    rig.w->ShowSelectNext = kScreenCounts;

    rig.w->ShowCurrent = true;
    rig.w->ShowCurrentNext = true;
    Lbl(rig, "CurrentText").Press(1, 1);
    EXPECT_TRUE(rig.w->ShowCurrentNext);
    Lbl(rig, "PreviousText").Press(1, 1);
    EXPECT_FALSE(rig.w->ShowCurrentNext);
    // The two labels set just ShowCurrentNext; ShowCurrent follows it on the tick.
    rig.Tick();
    EXPECT_FALSE(rig.w->ShowCurrent);
    Lbl(rig, "CurrentText").Press(1, 1);
    EXPECT_TRUE(rig.w->ShowCurrentNext);
}

TEST_F(Controls, OutputBoxesToggleAndSaveStatusAsksForTheDump) {
    auto& box = rig.controls.rect("OFcheckG3");
    EXPECT_EQ(box.fill, kWhite);
    EXPECT_FALSE(box.Press(2, 2));
    EXPECT_EQ(box.fill, kGrey);
    EXPECT_TRUE(rig.w->Model().SettingsUnsaved());
    // A fill that is neither white nor grey turns white on a press, so the toggle needs no valid
    // starting colour.
    box.SetFill(0x123456);
    box.Press(2, 2);
    EXPECT_EQ(box.fill, kWhite);
    Lbl(rig, "SaveStatusText").Press(2, 2);
    EXPECT_EQ(rig.w->Model().StatusResetAsked(), -1);
}

// The word counts on the preferences screen alone, in either case, and must be followed directly
// by a return. A wrong key throws away the progress and is not itself taken as a new first letter:
// "ttulip" fails because the second t ends the match, while "tuxtulip" succeeds because the x
// comes before a whole new word.
TEST_F(Controls, TestModeKeyWord) {
    struct Case {
        int screen;
        const char* keys;
        int test_mode;
    } cases[] = {
        {kScreenCounts, "tulip\r", 0},   {kScreenPrefs, "tulip\r", -1},
        {kScreenPrefs, "ttulip\r", 0},   {kScreenPrefs, "TULIP\r", -1},
        {kScreenPrefs, "TuLiP\r", -1},   {kScreenPrefs, "tulipx\r", 0},
        {kScreenPrefs, "tuli\r", 0},     {kScreenPrefs, "tuxtulip\r", -1},
        {kScreenPrefs, "\rtulip\r", -1},
    };
    for (const auto& c : cases) {
        // Test mode and partial matches would carry over between cases, so a new rig is built for
        // each in place of the fixture's.
        Rig r;
        r.Tick();
        SwitchTo(r, c.screen);
        for (const char* k = c.keys; *k; ++k) {
            EXPECT_FALSE(r.w->Event_KeyDown(std::string(1, *k)));
            // A tick has to take up the waiting key before the next arrives, or that next key
            // would be dropped.
            r.Tick();
        }
        EXPECT_EQ(r.w->TestMode, c.test_mode) << c.keys << " on " << c.screen;
        EXPECT_EQ(Lbl(r, "VersionText").underline, c.test_mode < 0) << c.keys;
        EXPECT_TRUE(r.w->KeyNext.empty());
    }
}

// The second key is lost, not queued, while the first still waits. TestMode stands at 1 after one
// matching letter and goes to -1 when the word is complete.
TEST_F(Controls, OneKeyWaitsAtATime) {
    EXPECT_FALSE(rig.w->Event_KeyDown("t"));
    EXPECT_FALSE(rig.w->Event_KeyDown("u"));
    EXPECT_EQ(rig.w->KeyNext, "t");
    rig.Tick();
    EXPECT_EQ(rig.w->TestMode, 1);
}

TEST_F(Controls, VersionLabelRevealsServiceLabelsOnlyInTestMode) {
    auto& version = Lbl(rig, "VersionText");
    const char* service[] = {"LevelsText", "DumpText", "FrameText", "StatusText"};
    version.Press(5, 5);
    for (const char* name : service) EXPECT_FALSE(Lbl(rig, name).Visible()) << name;
    for (const char* k : {"t", "u", "l", "i", "p", "\r"}) {
        rig.w->Event_KeyDown(k);
        rig.Tick();
    }
    ASSERT_EQ(rig.w->TestMode, -1);
    // Presses switch the service labels on and off in turn, and the underline shows when they are
    // hidden. The screen on show must not change.
    for (bool shown : {true, false, true}) {
        version.Press(5, 5);
        for (const char* name : service) EXPECT_EQ(Lbl(rig, name).Visible(), shown) << name;
        EXPECT_EQ(version.underline, !shown);
        EXPECT_EQ(rig.w->Model().Shown().screen, kScreenPrefs);
    }
}

TEST_F(Controls, LevelHeaderPairCycles) {
    SwitchTo(rig, kScreenLevels);
    const char* expected[][2] = {
        {"MinD", "MaxD"}, {"MinC", "MaxC"}, {"Min", "Max"}, {"MinD", "MaxD"}};
    for (int i = 0; i < 4; ++i) {
        // Clicks alternate between columns 1 and 2 to show that either header moves the shared
        // pair on, with the fourth click wrapping round to MinD and MaxD.
        Click(Cell(rig, 0, i % 2 ? 2 : 1), 5, 5);
        EXPECT_EQ(Cell(rig, 0, 1).text, expected[i][0]) << i;
        EXPECT_EQ(Cell(rig, 0, 2).text, expected[i][1]) << i;
    }
    Click(Cell(rig, 0, 3), 5, 5);
    Click(Cell(rig, 0, 0), 5, 5);
    EXPECT_EQ(Cell(rig, 0, 1).text, "MinD");
}

// The value a Dump header cell shows, as the screen's state holds it.
void SetDumpHeader(fake::Rig& rig, int column, const std::string& text) {
    MainWindow& w = *rig.w;
    // Columns 0 and 2 carry a one-letter prefix, so "T5" gives 5; offsets are read whole, sign
    // included. Text such as "P4" in another column would make stoi throw, so callers must not
    // pass columns 1 and 8.
    const int value = std::stoi(column == 0 || column == 2 ? text.substr(1) : text);
    if (column == 0) w.Model().ShowTube(value);
    if (column == 2) w.Model().SetDataReturn(value);
    // Columns 3 to 7 map to offsets 1 to 5, so column 5 sets DumpOffsets[3].
    if (column >= 3 && column <= 7) w.DumpOffsets[column - 2] = value;
    Cell(rig, 0, column).SetText(text);
}

// Tubes run from 1 to 16, data returns stop at 1 and 127, and offsets move by 50 but are held
// within 2000 either way, so -1990 goes down to -2000 and not -2040. Columns 1 and 8 accept the
// press but do not change.
TEST_F(Controls, DumpHeaderSteps) {
    SwitchTo(rig, kScreenDump);
    struct Case {
        int column;
        const char* before;
        int y;
        const char* after;
    } cases[] = {
        {0, "T1", kUp, "T2"},         {0, "T2", kDown, "T1"},   {0, "T1", kDown, "T1"},
        {0, "T16", kUp, "T16"},       {2, "D126", kUp, "D127"}, {2, "D127", kUp, "D127"},
        {2, "D1", kDown, "D1"},       {3, "1950", kUp, "2000"}, {3, "2000", kUp, "2000"},
        {7, "-1990", kDown, "-2000"}, {5, "0", kDown, "-50"},   {1, "P4", kUp, "P4"},
        {8, "L", kUp, "L"},
    };
    for (const auto& c : cases) {
        auto& cell = Cell(rig, 0, c.column);
        if (c.column == 0 || (c.column >= 2 && c.column <= 7)) {
            SetDumpHeader(rig, c.column, c.before);
        } else {
            cell.SetText(c.before);
        }
        ASSERT_TRUE(cell.Press(5, c.y));
        EXPECT_EQ(cell.text, c.after) << c.column << " " << c.before;
        const bool stepper = c.column == 0 || (c.column >= 2 && c.column <= 7);
        // MouseGo holds both the column and the direction for the repeat: 100 plus the column,
        // negative for down, so column 2 pressed low gives -102. It is set even at a limit, as
        // with T16 pressed high.
        EXPECT_EQ(rig.w->MouseGo, stepper ? (c.y == kUp ? 1 : -1) * (100 + c.column) : 0);
        cell.Release(5, c.y);
        EXPECT_EQ(rig.w->MouseGo, 0);
    }
    // The cases above compare cell text; these two clicks confirm that the step also reaches the
    // model's tube and data return.
    SetDumpHeader(rig, 0, "T5");
    Click(Cell(rig, 0, 0), 5, kUp);
    EXPECT_EQ(rig.w->Model().Shown().tube, 6);
    SetDumpHeader(rig, 2, "D9");
    Click(Cell(rig, 0, 2), 5, kDown);
    EXPECT_EQ(rig.w->Model().Request().DataReturn(), 8);
}

}  // namespace
}  // namespace vig::test
