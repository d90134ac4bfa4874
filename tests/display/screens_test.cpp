/*
 * Checks what each screen shows, hides and writes when the window switches to it, and what leaving
 * it must undo. Most tests switch a rig from screen to screen and compare the controls with tables
 * and helpers that hold the expected header, label and visibility. Others count writes to cells or
 * files, to show that a switch does no needless work. The last test builds its window by hand,
 * because it needs a file system that counts writes.
 */
#include <gtest/gtest.h>

#include "display/display_helpers.h"

namespace vig::test {
namespace {

using platform::kBlack;
using platform::kGrey;

constexpr int kScreens[] = {kScreenCounts, kScreenLevels, kScreenDump,  kScreenFrame,
                            kScreenStatus, kScreenPrefs,  kScreenDwell, kScreenMoves};

// All of these are looked up as labels. The lines and the check box of the same area are other
// kinds of control, so the loop checks them separately.
const char* kPrefsArea[] = {"UpdIntLabel",     "UpdIntText",     "MonRangeLabel", "MonRangeText",
                            "DataFolderLabel", "DataFolderPath", "PortText",      "PrefsNoteText",
                            "SaveStatusText",  "OutFileLabel",   "OFcolumnLabel", "OFcntLabel",
                            "OFmovLabel",      "OFdwlLabel",     "OFposLabel",    "PortList0",
                            "PortList7"};

// Joins the titles with bars and pads with empty ones to 21 fields, one for each column 0 to 20.
// The six Frame titles bring 5 bars and the padding 15 more, 20 in all.
std::string Joined(std::initializer_list<std::string> first, int empties_to_21) {
    std::string s;
    // Counts fields rather than testing whether the text is empty: the Frame header starts with an
    // empty title, and the bar after it must still be written.
    int n = 0;
    for (const auto& t : first) s += (n++ ? "|" : "") + t;
    while (n < 21) s += (n++ ? "|" : ""), (void)empties_to_21;
    return s;
}

std::string ExpectedHeader(int screen) {
    std::string beams;
    // Each number brings its own leading bar, so the titles around them need none on that side.
    // Three titles, 17 beams and Rest make the 21 columns.
    for (int b = 1; b <= 17; ++b) beams += "|" + std::to_string(b);
    switch (screen) {
        case kScreenLevels:
            return "Tube|Min|Max" + beams + "|Rest";
        case kScreenDump:
            return Joined({"T1", "P", "D1", "0", "0", "0", "0", "0", "L", "L", "L", "L", "L"}, 21);
        case kScreenStatus:
            return Joined({"Status", "Host", "HBOX", "Mstr", "SL1", "SL2", "SL3", "SL4", "SL5",
                           "SL6", "SL7", "SL8"},
                          21);
        case kScreenFrame:
            return Joined({"", "Frame", "", "", "", "M:T"}, 21);
        default:  // Counts, Moves, Dwell, and Preferences, which keeps the count header
            return "Tube|Posn|Total" + beams + "|Rest";
    }
}

// Any code not listed falls to MovesText, so pass only values from kScreens.
const char* SelectLabel(int screen) {
    switch (screen) {
        case kScreenCounts:
            return "CountsText";
        case kScreenLevels:
            return "LevelsText";
        case kScreenDump:
            return "DumpText";
        case kScreenFrame:
            return "FrameText";
        case kScreenStatus:
            return "StatusText";
        case kScreenPrefs:
            return "PrefsText";
        case kScreenDwell:
            return "DwellText";
        default:
            return "MovesText";
    }
}

// Every screen after every other: what it shows does not depend on where it came from.
TEST(Screens, VisibilityAndHeaderAfterEveryOtherScreen) {
    Rig rig;
    rig.Tick();
    for (int from : kScreens) {
        for (int to : kScreens) {
            // Leaves 8 * 7 = 56 ordered pairs. Both directions count, since entering and leaving a
            // screen undo different things.
            if (from == to) continue;
            SwitchTo(rig, from);
            SwitchTo(rig, to);
            const std::string where = std::to_string(from) + " -> " + std::to_string(to);
            // If the switch itself failed, every later check would mislead, so the test ends here.
            ASSERT_EQ(rig.w->Model().Shown().screen, to) << where;
            const bool prefs = to == kScreenPrefs;
            const bool dump = to == kScreenDump;
            const bool beam = to == kScreenCounts || to == kScreenMoves || to == kScreenDwell ||
                              to == kScreenLevels;
            for (int r = 0; r <= 16; ++r) {
                for (int c = 0; c <= 20; ++c) ASSERT_EQ(Cell(rig, r, c).Visible(), !prefs) << where;
            }
            for (const char* line : {"LineTopSep", "LineLeftSep", "LineRightSep"}) {
                EXPECT_EQ(rig.controls.line(line).visible, !prefs) << where << " " << line;
            }
            EXPECT_EQ(rig.controls.rect("MonShowStRect").Visible(), !prefs) << where;
            EXPECT_EQ(Lbl(rig, "BeamText").Visible(), beam) << where;
            EXPECT_EQ(rig.controls.canvas("DataCanvas").Visible(), dump) << where;
            for (const char* name : kPrefsArea) EXPECT_EQ(Lbl(rig, name).Visible(), prefs) << where;
            EXPECT_EQ(rig.controls.line("LineSerialPort").visible, prefs) << where;
            EXPECT_EQ(rig.controls.line("LineDataFolder").visible, prefs) << where;
            EXPECT_EQ(rig.controls.rect("OFcheckG5").Visible(), prefs) << where;
            // The three data-choice labels: all grey on Preferences, else by ShowCurrent.
            EXPECT_EQ(Lbl(rig, "MonitorText").colour, prefs ? kGrey : kBlack) << where;
            EXPECT_EQ(Lbl(rig, "CurrentText").colour, prefs ? kGrey : kBlack) << where;
            // Nothing in this test asks for the previous data, so this label stays grey on the
            // data screens as well as on Preferences.
            EXPECT_EQ(Lbl(rig, "PreviousText").colour, kGrey) << where;
            // Exactly one underlined black display-select label.
            for (int s : kScreens) {
                EXPECT_EQ(Lbl(rig, SelectLabel(s)).underline, s == to) << where << " " << s;
                EXPECT_EQ(Lbl(rig, SelectLabel(s)).colour, s == to ? kBlack : kGrey) << where;
            }
            EXPECT_EQ(HeaderRow(rig), ExpectedHeader(to)) << where;
            for (int c = 0; c <= 20; ++c) {
                // Columns 3 to 7 of the dump header take entries 1 to 5 of the colour vector.
                // Every other screen must put them back to black.
                const Colour want =
                    dump && c >= 3 && c <= 7 ? rig.w->DumpColorVector[c - 2] : kBlack;
                EXPECT_EQ(Cell(rig, 0, c).colour, want) << where << " column " << c;
            }
            EXPECT_EQ(rig.controls.window.width, dump ? 1040 : 890) << where;
            EXPECT_EQ(rig.controls.window.height, dump ? 835 : 535) << where;
            // The index is nonzero only while the Frame screen is on show, so entering must start
            // it and leaving must return it to 0.
            EXPECT_EQ(rig.w->Model().FramesLogged().Index() != 0, to == kScreenFrame) << where;
        }
    }
}

TEST(Screens, DumpEnlargesTheWindowAndTheCanvasAndLeavingRestoresTheWindow) {
    Rig rig;
    rig.Tick();
    SwitchTo(rig, kScreenDump);
    auto& canvas = rig.controls.canvas("DataCanvas");
    EXPECT_EQ(rig.controls.window.width, 1040);
    EXPECT_EQ(rig.controls.window.height, 835);
    // The canvas reaches from its corner at 7, 168 to the window's far edges: 1040 - 7 = 1033 wide
    // and 835 - 168 = 667 high.
    EXPECT_EQ(canvas.g.left, 7);
    EXPECT_EQ(canvas.g.top, 168);
    EXPECT_EQ(canvas.g.width, 1033);
    EXPECT_EQ(canvas.g.height, 667);
    EXPECT_EQ(rig.w->Model().Shown().tube, 1);
    EXPECT_EQ(rig.w->Model().Request().DataReturn(), 1);
    // Sizes come from the recorded geometry, not from fixed numbers.
    rig.w->WindowTLHW[3] = 500;
    // Entry 3 is the height and entry 4 the width. Changing them while the dump is up shows that
    // leaving reads them at that moment.
    rig.w->WindowTLHW[4] = 800;
    SwitchTo(rig, kScreenCounts);
    EXPECT_EQ(rig.controls.window.width, 800);
    EXPECT_EQ(rig.controls.window.height, 500);
    EXPECT_FALSE(canvas.Visible());
    SwitchTo(rig, kScreenDump);
    // The dump adds 150 to the recorded width and 300 to the height: 800 + 150 = 950 and 500 + 300
    // = 800. The canvas follows with 950 - 7 = 943 and 800 - 168 = 632.
    EXPECT_EQ(rig.controls.window.width, 950);
    EXPECT_EQ(rig.controls.window.height, 800);
    EXPECT_EQ(canvas.g.width, 943);
    EXPECT_EQ(canvas.g.height, 632);
}

TEST(Screens, SwitchesAmongCountScreensWriteNoHeaderAndLeaveGridVisibilityAlone) {
    Rig rig;
    rig.Tick();
    int texts = 0, shows = 0;
    // Recounts from zero each time, because the cells keep running totals. Visibility is summed
    // over all 357 cells, text over the header row only.
    auto sum = [&] {
        texts = shows = 0;
        for (int r = 0; r <= 16; ++r) {
            for (int c = 0; c <= 20; ++c) {
                shows += Cell(rig, r, c).visible_writes;
                if (r == 0) texts += Cell(rig, 0, c).text_writes;
            }
        }
    };
    sum();
    const int texts0 = texts, shows0 = shows;
    // Passes through every screen but Preferences and ends on Counts, so that the count header is
    // back before the next part.
    for (int s : {kScreenMoves, kScreenDwell, kScreenCounts, kScreenLevels, kScreenStatus,
                  kScreenFrame, kScreenDump, kScreenCounts}) {
        SwitchTo(rig, s);
    }
    sum();
    EXPECT_EQ(shows, shows0);  // no screen but Preferences touches the grid's visibility
    SwitchTo(rig, kScreenMoves);
    SwitchTo(rig, kScreenDwell);
    // Still the sum taken before the two switches above, as sum() has not run since. The recount
    // below must equal it, or a switch among count screens wrote a title.
    const int texts1 = texts;
    sum();
    // The tour did rewrite headers, which shows that the counter works and that the equality below
    // means something.
    EXPECT_GT(texts1, texts0);
    EXPECT_EQ(texts, texts1);
    SwitchTo(rig, kScreenPrefs);
    SwitchTo(rig, kScreenCounts);
    sum();
    // Preferences hides each of the 357 cells once and leaving it shows each once, 714 writes in
    // all.
    EXPECT_EQ(shows, shows0 + 2 * 357);
}

TEST(Screens, LevelsAfterStatusRestoresTheCountHeaderFirst) {
    Rig rig;
    rig.Tick();
    // Status titles fill columns 0 to 11. The Levels header differs from the count header only in
    // columns 1 and 2, so writing just those two would leave Status titles among the beams.
    SwitchTo(rig, kScreenStatus);
    SwitchTo(rig, kScreenLevels);
    EXPECT_EQ(HeaderRow(rig), ExpectedHeader(kScreenLevels));
    // Levels clears the values and leaves the tube numbers.
    EXPECT_EQ(Cell(rig, 3, 0).text, "3");
}

TEST(Screens, UnknownScreenCodeShowsCounts) {
    Rig rig;
    rig.Tick();
    SwitchTo(rig, kScreenMoves);
    // 5 is the gap among the known codes, and the others lie below or above them.
    for (int code : {5, -1, 9, 1000}) {
        SwitchTo(rig, code);
        EXPECT_EQ(rig.w->Model().Shown().screen, kScreenCounts) << code;
        // The pending request must be corrected as well, or it would still hold the unknown code.
        EXPECT_EQ(rig.w->ShowSelectNext, kScreenCounts) << code;
        EXPECT_TRUE(Lbl(rig, "CountsText").underline) << code;
        EXPECT_FALSE(Lbl(rig, "MovesText").underline) << code;
        // Back to Moves, so that the next code again has to change the screen to reach Counts.
        SwitchTo(rig, kScreenMoves);
    }
}

TEST(Screens, LeavingPreferencesShowsTheChosenDataLabelInBlack) {
    Rig rig;
    rig.Tick();
    for (bool current : {true, false}) {
        // Chosen before Preferences greys all three labels, so the colours checked afterwards must
        // come from the kept choice and not from what the labels last showed.
        rig.w->ShowCurrentNext = current;
        SwitchTo(rig, kScreenPrefs);
        SwitchTo(rig, kScreenCounts);
        EXPECT_EQ(Lbl(rig, "MonitorText").colour, kBlack);
        EXPECT_EQ(Lbl(rig, "CurrentText").colour, current ? kBlack : kGrey);
        EXPECT_EQ(Lbl(rig, "PreviousText").colour, current ? kGrey : kBlack);
    }
}

// Files that count how often each path is opened for writing or replaced.
struct CountingFiles : fake::FakeFiles {
    // Keyed by path. A path not yet written reads as 0, so a missing write fails as 0 against 1.
    std::map<std::string, int> writes;
    std::unique_ptr<platform::TextStream> Create(const std::string& path) override {
        ++writes[path];
        return FakeFiles::Create(path);
    }
    std::unique_ptr<platform::TextStream> Append(const std::string& path) override {
        ++writes[path];
        return FakeFiles::Append(path);
    }
    bool Rename(const std::string& from, const std::string& to) override {
        // Counts for the target, whose contents are replaced. A save through a temporary file
        // would thus count once under the final name.
        ++writes[to];
        return FakeFiles::Rename(from, to);
    }
};

TEST(Screens, LeavingPreferencesWritesChangedSettingsOnce) {
    // The fakes are declared before the window, so they outlive it, and the test can go on
    // changing the clock and reading the files while it runs.
    fake::FakeControls controls;
    fake::FakeSerial serial;
    CountingFiles files;
    fake::FakeClock clock;
    clock.seconds = fake::At(2010, 3, 5, 7, 4, 9);
    auto w = MakeMainWindow({controls, serial, files, clock});
    w->Event_Open();
    const std::string settings = "/prog/VIGSystem4 Settings.txt";
    // Moves the clock on before running the timer's action, so each call sees that time has
    // passed.
    auto tick = [&] {
        clock.ticks += 2;
        w->MainTimer_Action();
    };
    auto& interval = controls.label("UpdIntText");
    tick();
    w->ShowSelectNext = kScreenPrefs;
    tick();
    // A change, then leaving: one write, and the flag is cleared.
    if (interval.Press(5, 2)) interval.Release(5, 2);
    EXPECT_TRUE(w->Model().SettingsUnsaved());
    // Drops what start-up and entering Preferences wrote, so that the count below covers only the
    // leaving.
    files.writes.clear();
    w->ShowSelectNext = kScreenMoves;
    tick();
    EXPECT_EQ(files.writes[settings], 1);
    EXPECT_FALSE(w->Model().SettingsUnsaved());
    // One click on the interval label chose 3600, and the file must hold the new value, not merely
    // have been rewritten.
    EXPECT_NE(files.files[settings].find("3600"), std::string::npos);
    // Entering and leaving again without a change writes nothing.
    w->ShowSelectNext = kScreenPrefs;
    tick();
    w->ShowSelectNext = kScreenCounts;
    tick();
    // The counter was not cleared after the first leaving, so 1 means that this second visit added
    // nothing.
    EXPECT_EQ(files.writes[settings], 1);
}

}  // namespace
}  // namespace vig::test
