/*
 * Checks the window's controls as a user would meet them: texts, fonts, colours, positions,
 * visibility, and which number a clicked grid cell passes on. Each test builds its own Rig and
 * reads the fake controls through it, grid cells by row and column and the other controls by
 * number or name, so no test depends on another. The tests on Built look at the window straight
 * after CreateScreen, while FixedLabels reads the controls without that call, so the same label
 * can be expected to look different in the two. The last test ticks a default Rig and walks it
 * through eight screens, measuring what is visible on each.
 */
#include <gtest/gtest.h>

#include "display/display_helpers.h"

namespace vig::test {
namespace {

using platform::Align;
using platform::kBlack;
using platform::kGrey;

// The window as CreateScreen leaves it, before the open handler goes on.
struct Built : ::testing::Test {
    // Built calls CreateScreen itself, and its tests run no Tick, so what they see is the state
    // that call alone leaves behind.
    Rig rig{false};
    void SetUp() override { rig.w->CreateScreen(); }
};

// Row 0 holds the headings and column 0 of rows 1 to 16 the tube numbers, both in bold. The other
// 16 x 20 = 320 cells start as a plain black "0". CountHeader has to hold the same 21 texts as the
// heading cells.
TEST_F(Built, GridTextsAndBoldCells) {
    EXPECT_EQ(HeaderRow(rig), "Tube|Posn|Total|1|2|3|4|5|6|7|8|9|10|11|12|13|14|15|16|17|Rest");
    for (int c = 0; c <= 20; ++c) {
        EXPECT_TRUE(Cell(rig, 0, c).bold) << c;
        EXPECT_EQ(rig.w->CountHeader[c], Cell(rig, 0, c).text);
    }
    for (int r = 1; r <= 16; ++r) {
        EXPECT_EQ(Cell(rig, r, 0).text, std::to_string(r));
        EXPECT_TRUE(Cell(rig, r, 0).bold);
        for (int c = 1; c <= 20; ++c) {
            // ASSERT ends the test at the first wrong cell; with EXPECT one slip in the shared
            // cell set-up could print hundreds of failures.
            ASSERT_EQ(Cell(rig, r, c).text, "0") << r << "," << c;
            ASSERT_FALSE(Cell(rig, r, c).bold);
            ASSERT_TRUE(Cell(rig, r, c).Visible());
            ASSERT_EQ(Cell(rig, r, c).colour, kBlack);
        }
    }
}

// Grid cells step 40 pixels across and 20 down from 28,145. Cell 16,20 is therefore at 28 + 20 *
// 40 = 828 and 145 + 16 * 20 = 465. At 39 pixels wide, each cell leaves a one-pixel gap before the
// next.
TEST_F(Built, Positions) {
    // Status boxes run down in columns of four, 16 pixels apart, and the columns are 40 apart. Box
    // 4 is at 65 + 3 * 16 = 113, box 5 starts the next column at 583, and box 32 ends the eighth
    // at 543 + 7 * 40 = 823. Each label listed sits 13 pixels right of its box and 5 above it.
    struct Case {
        const char* what;
        const platform::Control& control;
        int left, top, width, height;
    } cases[] = {
        {"cell 0,0", Cell(rig, 0, 0), 28, 145, 39, 20},
        {"cell 16,20", Cell(rig, 16, 20), 828, 465, 39, 20},
        {"cell 0,3", Cell(rig, 0, 3), 148, 145, 39, 20},
        {"cell 0,20", Cell(rig, 0, 20), 828, 145, 39, 20},
        {"box 1", Box(rig, 1), 543, 65, 10, 10},
        {"label 1", BoxLabel(rig, 1), 556, 60, 30, 20},
        {"box 4", Box(rig, 4), 543, 113, 10, 10},
        {"box 5", Box(rig, 5), 583, 65, 10, 10},
        {"box 32", Box(rig, 32), 823, 113, 10, 10},
        {"label 32", BoxLabel(rig, 32), 836, 108, 30, 20},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.control.Left(), c.left) << c.what;
        EXPECT_EQ(c.control.Top(), c.top) << c.what;
        EXPECT_EQ(c.control.Width(), c.width) << c.what;
        EXPECT_EQ(c.control.Height(), c.height) << c.what;
    }
    // Boxes and labels are numbered from 1. CreateScreen places all 32 pairs but leaves them
    // hidden, so the positions above are those of controls not yet on view.
    for (int k = 1; k <= 32; ++k) {
        EXPECT_FALSE(Box(rig, k).Visible());
        EXPECT_FALSE(BoxLabel(rig, k).Visible());
    }
    // Elements 3 and 4 are the height and then the width, the same 535 and 890 that the window
    // itself must report in StartsOnTheCountsScreen.
    EXPECT_EQ(rig.w->WindowTLHW[1], 40);
    EXPECT_EQ(rig.w->WindowTLHW[2], 20);
    EXPECT_EQ(rig.w->WindowTLHW[3], 535);
    EXPECT_EQ(rig.w->WindowTLHW[4], 890);
}

// A click on a cell hands its number to the handler: shown through the Frame and Status screens.
TEST_F(Built, CellNumbers) {
    // The number lands in the frame log's ask (Frame) or in the reset asked for (Status).
    const auto frame_ask = [](MainWindow& w) { return w.Model().FramesLogged().Index(); };
    // Neither reader captures anything, which is what lets both convert to the plain function
    // pointer held in Case.
    const auto reset_code = [](MainWindow& w) { return w.Model().StatusResetAsked(); };
    // Cells are numbered along the rows, 21 to a row: 21 * row + column. Cell 2,3 gives 42 + 3 =
    // 45 and cell 16,0 gives 336. The Frame screen stores the number negated, so cell 1,1 reads
    // back as -22.
    struct Case {
        int screen, row, column;
        int (*read)(MainWindow&);
        int expected;
    } cases[] = {
        {kScreenFrame, 1, 1, frame_ask, -22},
        {kScreenStatus, 0, 5, reset_code, 5},
        {kScreenStatus, 16, 0, reset_code, 336},
        {kScreenStatus, 2, 3, reset_code, 45},
    };
    for (const auto& c : cases) {
        // Both stores go back to 0 before the click, so a number left by an earlier case can't
        // pass for the result of this one. No expected value is 0, so a click that does nothing
        // fails too.
        rig.w->Model().ShowScreen(c.screen);
        rig.w->Model().SetFrameLogIndex(0);
        rig.w->Model().AskStatusReset(0);
        Click(Cell(rig, c.row, c.column), 5, 5);
        EXPECT_EQ(c.read(*rig.w), c.expected) << c.row << "," << c.column;
    }
}

// The label of the current screen is black and underlined, the other screen labels grey and plain.
// Changing the starting screen means changing both lists here.
TEST_F(Built, StartsOnTheCountsScreen) {
    EXPECT_TRUE(Lbl(rig, "CountsText").underline);
    EXPECT_EQ(Lbl(rig, "CountsText").colour, kBlack);
    for (const char* name : {"MovesText", "DwellText", "PrefsText", "LevelsText", "DumpText",
                             "FrameText", "StatusText"}) {
        EXPECT_FALSE(Lbl(rig, name).underline) << name;
        EXPECT_EQ(Lbl(rig, name).colour, kGrey) << name;
    }
    // LevelsText, DumpText, FrameText and StatusText are in both lists: they must already have the
    // grey look while still hidden.
    for (const char* name : {"LevelsText", "DumpText", "FrameText", "StatusText", "UpdIntText",
                             "MonRangeText", "PortList3", "DataFolderPath", "SaveStatusText"}) {
        EXPECT_FALSE(Lbl(rig, name).Visible()) << name;
    }
    EXPECT_FALSE(rig.controls.canvas("DataCanvas").Visible());
    EXPECT_FALSE(rig.controls.rect("OFcheckG5").Visible());
    EXPECT_TRUE(Lbl(rig, "BeamText").Visible());
    EXPECT_EQ(rig.controls.window.width, 890);
    EXPECT_EQ(rig.controls.window.height, 535);
}

// The fixed labels against the layout tables: a slip in one number puts a control astray.
TEST(Layout, FixedLabels) {
    // CreateScreen is not called here, so the labels are still in their first state: CountsText
    // has no underline and MovesText is black, whereas after CreateScreen the first is underlined
    // and the second grey.
    Rig rig{false};
    struct Case {
        const char* name;
        int left, top, width, height;
        const char* text;
        Align align;
        bool underline;
    } cases[] = {
        {"VIGSystemText", 19, 4, 100, 20, "VIGSystem MB", Align::Centre, false},
        {"DispSelText", 125, 36, 100, 20, "Display Select", Align::Centre, false},
        {"MonitorText", 48, 64, 80, 20, "Monitor 3", Align::Centre, false},
        {"CurrentText", 48, 84, 80, 20, "Current", Align::Centre, false},
        {"PreviousText", 48, 104, 80, 20, "Previous", Align::Centre, false},
        {"CountsText", 135, 64, 80, 20, "Counts", Align::Centre, false},
        {"MovesText", 135, 84, 80, 20, "Moves", Align::Centre, false},
        {"DwellText", 135, 104, 80, 20, "Dwell", Align::Centre, false},
        {"PrefsText", 222, 104, 80, 20, "Preferences", Align::Centre, false},
        {"LevelsText", 228, 12, 50, 20, "Levels", Align::Centre, false},
        {"DumpText", 282, 12, 50, 20, "Dump", Align::Centre, false},
        {"FrameText", 228, 36, 50, 20, "Frame", Align::Centre, false},
        {"StatusText", 282, 36, 50, 20, "Status", Align::Centre, false},
        {"ErrorBanner", 350, 13, 160, 20, "Port Unavailable", Align::Centre, false},
        {"Time2GoLabel", 342, 36, 100, 20, "Next:", Align::Right, false},
        {"Time2GoNumber", 443, 36, 20, 20, "30", Align::Right, false},
        {"Time2GoUnit", 468, 36, 60, 20, "minutes", Align::Left, false},
        {"DateLabel", 369, 64, 50, 20, "Date:", Align::Right, false},
        {"DateofReading", 425, 64, 90, 20, "0", Align::Left, false},
        {"TimeLabel", 369, 84, 50, 20, "Time:", Align::Right, false},
        {"TimeofReading", 425, 84, 90, 20, "0", Align::Left, false},
        {"IndexLabel", 369, 104, 50, 20, "Index:", Align::Right, false},
        {"IndexText", 425, 104, 90, 20, "0", Align::Left, false},
        {"MonitorStatusLabel", 650, 36, 100, 20, "Monitor Status", Align::Centre, false},
        {"StatusLabelT", 556, 60, 30, 20, "123", Align::Left, false},
        {"BeamText", 437, 130, 100, 20, "Beam", Align::Centre, false},
        {"ChTextT", 28, 145, 39, 20, "12345", Align::Centre, false},
        {"UpdIntLabel", 200, 183, 100, 20, "Reading Interval", Align::Centre, true},
        {"UpdIntText", 200, 200, 100, 20, "1 minute", Align::Centre, false},
        {"MonRangeLabel", 331, 183, 100, 20, "Monitor Range", Align::Centre, true},
        {"MonRangeText", 331, 200, 100, 20, "1 to 1", Align::Centre, false},
        {"PortText", 461, 183, 100, 20, "Serial Port", Align::Left, true},
        {"PortList0", 461, 203, 120, 20, "Serial Port", Align::Left, false},
        {"PortList7", 461, 343, 120, 20, "Serial Port", Align::Left, false},
        {"DataFolderLabel", 603, 183, 150, 20, "Data File Location", Align::Left, true},
        {"DataFolderPath", 603, 206, 152, 180, "Path", Align::Left, false},
        {"OutFileLabel", 201, 292, 120, 20, "Output Data Type", Align::Centre, true},
        {"OFcolumnLabel", 210, 312, 100, 20, "Monitor  Tube", Align::Centre, false},
        {"OFcntLabel", 115, 332, 100, 20, "Counts", Align::Right, false},
        {"OFmovLabel", 115, 352, 100, 20, "Moves", Align::Right, false},
        {"OFdwlLabel", 115, 372, 100, 20, "Positions", Align::Right, false},
        {"OFposLabel", 115, 392, 100, 20, "Dwell", Align::Right, false},
        {"PrefsNoteText", 205, 470, 500, 20,
         "Click a setting to change it: upper half increment, lower half decrement.", Align::Centre,
         false},
        {"SaveStatusText", 35, 470, 100, 20, "Save Status", Align::Centre, false},
        {"VersionText", 32, 505, 150, 20, "v1.06   Orbelan Inc", Align::Left, false},
        {"QuitText", 707, 505, 120, 20, "Quit", Align::Right, false},
    };
    for (const auto& c : cases) {
        const auto& l = Lbl(rig, c.name);
        EXPECT_EQ(l.g.left, c.left) << c.name;
        EXPECT_EQ(l.g.top, c.top) << c.name;
        EXPECT_EQ(l.g.width, c.width) << c.name;
        EXPECT_EQ(l.g.height, c.height) << c.name;
        EXPECT_EQ(l.text, c.text) << c.name;
        EXPECT_EQ(l.align, c.align) << c.name;
        EXPECT_EQ(l.underline, c.underline) << c.name;
        // Three labels break the common style, and they are picked out by name instead of by a
        // column in the table: VIGSystemText has the regular font, DataFolderPath wraps and
        // ErrorBanner is red. Another exception needs its own condition here.
        EXPECT_EQ(l.regular_font, std::string(c.name) == "VIGSystemText") << c.name;
        EXPECT_EQ(l.wrap, std::string(c.name) == "DataFolderPath") << c.name;
        EXPECT_EQ(l.colour, std::string(c.name) == "ErrorBanner" ? platform::kRed : kBlack)
            << c.name;
    }
    // Left and top of each box. The first four fill two columns, at 237 and 277, on two rows; the
    // last two have a row each. Every top is 3 pixels below that of the label on its row, as 335
    // is to the 332 of OFcntLabel.
    const int boxes[6][2] = {{237, 335}, {277, 335}, {237, 355},
                             {277, 355}, {237, 375}, {277, 395}};
    for (int k = 0; k < 6; ++k) {
        const auto& b = rig.controls.rect("OFcheckG" + std::to_string(k));
        EXPECT_EQ(b.g.left, boxes[k][0]) << k;
        EXPECT_EQ(b.g.top, boxes[k][1]) << k;
        EXPECT_EQ(b.g.width, 12);
    }
    const auto& canvas = rig.controls.canvas("DataCanvas");
    EXPECT_EQ(canvas.g.left, 7);
    EXPECT_EQ(canvas.g.top, 168);
    // For the lines only the colour is compared, so a line that moves goes unnoticed here.
    for (const char* name :
         {"TitleLine", "LineDSTop", "LineDSLeft", "LineDSRight", "LineReadingTop", "LineReadingRt",
          "LineMonTop", "LineMonRt", "LineBeamTop", "LineLeft", "LineRight", "LineTopSep",
          "LineLeftSep", "LineRightSep", "LineSerialPort", "LineDataFolder", "LineBottom"}) {
        EXPECT_EQ(rig.controls.line(name).colour, kGrey) << name;
    }
}

// Properties of the layout on every screen, which a copy of the layout table in the test could
// not satisfy by itself: every visible label, box and plot lies inside the window, and no two
// visible ones cover each other. A label is held to the box its text takes (its lines of about
// 13 pixels, about 6 pixels a character, placed by its alignment), not its whole box: the layout
// lets label boxes overlap where their texts do not. Lines cross anything (they frame panels and
// rule the grid), and the Dump screen's plot lies over the grid's tube rows and the bottom labels
// by design (the window keeps the labels the operator clicks above it).
TEST(Layout, OnEveryScreenEveryControlLiesInsideTheWindowAndNoneCoversAnother) {
    Rig rig;
    rig.Tick();
    // Inside this test the name Box means this struct and hides the helper function Box(rig, k).
    // Right and bottom are the first pixels past the rectangle.
    struct Box {
        std::string what;
        int left, top, right, bottom;
    };
    // Estimates the rectangle the text fills, never larger than the label. "Counts" has 6
    // characters, so it is 36 wide and 13 high; centred in the 80 x 20 label at 135,64 it runs
    // from 157,67 to 193,80.
    auto text_box = [](const fake::FakeLabel& l) {
        int lines = 1, longest = 0, run = 0;
        for (char ch : l.text) {
            // Either character starts a new line, so a "\r\n" pair counts as two. That can only
            // make the estimate taller, up to the label's own height.
            if (ch == '\r' || ch == '\n') {
                ++lines, run = 0;
            } else {
                longest = std::max(longest, ++run);
            }
        }
        const int width = std::min(l.Width(), 6 * longest);
        const int height = std::min(l.Height(), 13 * lines);
        const int left = l.align == Align::Left     ? l.Left()
                         : l.align == Align::Centre ? l.Left() + (l.Width() - width) / 2
                                                    : l.Left() + l.Width() - width;
        // Wrapped text starts at the top of its label; other text is centred vertically.
        const int top = l.wrap ? l.Top() : l.Top() + (l.Height() - height) / 2;
        return Box{l.name.empty() ? "cell '" + l.text + "'" : l.name, left, top, left + width,
                   top + height};
    };
    for (int screen : {kScreenCounts, kScreenPrefs, kScreenMoves, kScreenDwell, kScreenLevels,
                       kScreenDump, kScreenFrame, kScreenStatus}) {
        SwitchTo(rig, screen);
        // If the switch had not happened, the checks below would measure the previous screen again
        // and could pass for the wrong one.
        ASSERT_EQ(rig.w->Model().Shown().screen, screen);
        SCOPED_TRACE("screen " + std::to_string(screen));
        const auto& window = rig.controls.window;
        std::vector<Box> boxes;
        for (const auto& control : rig.controls.all) {
            // Screens share the same area: UpdIntText at 200,200 lies across grid rows 2 and 3.
            // Hidden controls must be left out, or they would count as overlaps.
            if (!control->Visible()) continue;
            EXPECT_TRUE(control->Left() >= 0 && control->Top() >= 0 &&
                        control->Left() + control->Width() <= window.width &&
                        control->Top() + control->Height() <= window.height)
                << "a control at " << control->Left() << "," << control->Top() << " sized "
                << control->Width() << " by " << control->Height() << " outside the window of "
                << window.width << " by " << window.height;
            // The window bounds above apply to any visible control, but only labels with text and
            // round boxes join the overlap check. An empty label covers nothing.
            if (auto* l = dynamic_cast<fake::FakeLabel*>(control.get())) {
                if (!l->text.empty()) boxes.push_back(text_box(*l));
            } else if (auto* r = dynamic_cast<fake::FakeRoundRect*>(control.get())) {
                boxes.push_back({r->name.empty() ? "status box" : r->name, r->Left(), r->Top(),
                                 r->Left() + r->Width(), r->Top() + r->Height()});
            }
        }
        int overlaps = 0;
        // Starting j at i + 1 compares each pair once and never a box with itself.
        for (std::size_t i = 0; i < boxes.size(); ++i) {
            for (std::size_t j = i + 1; j < boxes.size(); ++j) {
                const Box& a = boxes[i];
                const Box& b = boxes[j];
                // The comparisons are strict, so boxes that merely touch, one's right equal to the
                // other's left, do not overlap.
                if (a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom) {
                    // Details are printed for the first ten overlaps on a screen, but all are
                    // counted, so the check after the loops still shows the full number.
                    if (++overlaps <= 10) {
                        ADD_FAILURE() << a.what << " (" << a.left << "," << a.top << "-" << a.right
                                      << "," << a.bottom << ") covers " << b.what << " (" << b.left
                                      << "," << b.top << "-" << b.right << "," << b.bottom << ")";
                    }
                }
            }
        }
        EXPECT_EQ(overlaps, 0);
    }
}

}  // namespace
}  // namespace vig::test
