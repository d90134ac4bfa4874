// The fixed controls of the window, as data: position, size, text, alignment, colour, font.
// Controls that belong to one screen only start hidden; the screen switches show them.
#include "display/main_window.h"

namespace vig {

using platform::Align;
using platform::kGrey;
using platform::kRed;
using platform::LabelLayout;
using platform::LineLayout;
using platform::RoundRectLayout;

namespace {

// Where a control of the layout lies and whether it shows from the start.
template <class Props>
Props Boxed(int left, int top, int width, int height, bool visible) {
    Props s;
    s.left = left;
    s.top = top;
    s.width = width;
    s.height = height;
    s.visible = visible;
    return s;
}

LabelLayout L(int left, int top, int width, int height, const char* text, Align align,
              bool visible = true) {
    auto s = Boxed<LabelLayout>(left, top, width, height, visible);
    s.text = text;
    s.align = align;
    return s;
}

LabelLayout Underlined(LabelLayout s) {
    s.underline = true;
    return s;
}

LineLayout Ln(int x1, int y1, int x2, int y2, bool visible = true) {
    return {.x1 = x1, .y1 = y1, .x2 = x2, .y2 = y2, .colour = kGrey, .visible = visible};
}

// White with a black border, as every box of the layout is.
RoundRectLayout RR(int left, int top, int width, int height, bool visible) {
    return Boxed<RoundRectLayout>(left, top, width, height, visible);
}

}  // namespace

void MainWindow::BuildLayout() {
    auto& c = Ui;
    constexpr Align kL = Align::Left, kC = Align::Centre, kR = Align::Right;
    constexpr bool kHidden = false;

    // Title.
    LabelLayout title = L(19, 4, 100, 20, "VIGSystem MB", kC);
    title.regular_font = true;
    VIGSystemText = c.MakeLabel("VIGSystemText", title);
    TitleLine = c.MakeLine("TitleLine", Ln(19, 22, 119, 22));

    // Display-select area.
    LineDSTop = c.MakeLine("LineDSTop", Ln(20, 58, 330, 58));
    LineDSLeft = c.MakeLine("LineDSLeft", Ln(20, 58, 20, 130));
    LineDSRight = c.MakeLine("LineDSRight", Ln(330, 58, 330, 130));
    DispSelText = c.MakeLabel("DispSelText", L(125, 36, 100, 20, "Display Select", kC));
    MonitorText = c.MakeLabel("MonitorText", L(48, 64, 80, 20, "Monitor 3", kC));
    CurrentText = c.MakeLabel("CurrentText", L(48, 84, 80, 20, "Current", kC));
    PreviousText = c.MakeLabel("PreviousText", L(48, 104, 80, 20, "Previous", kC));
    CountsText = c.MakeLabel("CountsText", L(135, 64, 80, 20, "Counts", kC));
    MovesText = c.MakeLabel("MovesText", L(135, 84, 80, 20, "Moves", kC));
    DwellText = c.MakeLabel("DwellText", L(135, 104, 80, 20, "Dwell", kC));
    PrefsText = c.MakeLabel("PrefsText", L(222, 104, 80, 20, "Preferences", kC));
    LevelsText = c.MakeLabel("LevelsText", L(228, 12, 50, 20, "Levels", kC, kHidden));
    DumpText = c.MakeLabel("DumpText", L(282, 12, 50, 20, "Dump", kC, kHidden));
    FrameText = c.MakeLabel("FrameText", L(228, 36, 50, 20, "Frame", kC, kHidden));
    StatusText = c.MakeLabel("StatusText", L(282, 36, 50, 20, "Status", kC, kHidden));

    // Reading area.
    LineReadingTop = c.MakeLine("LineReadingTop", Ln(330, 58, 530, 58));
    LineReadingRt = c.MakeLine("LineReadingRt", Ln(530, 58, 530, 130));
    LabelLayout banner = L(350, 13, 160, 20, "Port Unavailable", kC);
    banner.colour = kRed;
    ErrorBanner = c.MakeLabel("ErrorBanner", banner);
    Time2GoLabel = c.MakeLabel("Time2GoLabel", L(342, 36, 100, 20, "Next:", kR));
    Time2GoNumber = c.MakeLabel("Time2GoNumber", L(443, 36, 20, 20, "30", kR));
    Time2GoUnit = c.MakeLabel("Time2GoUnit", L(468, 36, 60, 20, "minutes", kL));
    DateLabel = c.MakeLabel("DateLabel", L(369, 64, 50, 20, "Date:", kR));
    DateofReading = c.MakeLabel("DateofReading", L(425, 64, 90, 20, "0", kL));
    TimeLabel = c.MakeLabel("TimeLabel", L(369, 84, 50, 20, "Time:", kR));
    TimeofReading = c.MakeLabel("TimeofReading", L(425, 84, 90, 20, "0", kL));
    IndexLabel = c.MakeLabel("IndexLabel", L(369, 104, 50, 20, "Index:", kR));
    IndexText = c.MakeLabel("IndexText", L(425, 104, 90, 20, "0", kL));

    // Monitor status area.
    LineMonTop = c.MakeLine("LineMonTop", Ln(530, 58, 870, 58));
    LineMonRt = c.MakeLine("LineMonRt", Ln(870, 58, 870, 130));
    MonitorStatusLabel =
        c.MakeLabel("MonitorStatusLabel", L(650, 36, 100, 20, "Monitor Status", kC));
    StatusBoxT = c.MakeRoundRect("StatusBoxT", RR(543, 65, 10, 10, kHidden));
    StatusLabelT = c.MakeLabel("StatusLabelT", L(556, 60, 30, 20, "123", kL, kHidden));

    // Channel area.
    LineBeamTop = c.MakeLine("LineBeamTop", Ln(20, 130, 870, 130));
    LineLeft = c.MakeLine("LineLeft", Ln(20, 130, 20, 500));
    LineRight = c.MakeLine("LineRight", Ln(870, 130, 870, 500));
    LineTopSep = c.MakeLine("LineTopSep", Ln(30, 163, 865, 163));
    LineLeftSep = c.MakeLine("LineLeftSep", Ln(147, 168, 147, 485));
    LineRightSep = c.MakeLine("LineRightSep", Ln(827, 168, 827, 485));
    BeamText = c.MakeLabel("BeamText", L(437, 130, 100, 20, "Beam", kC));
    MonShowStRect = c.MakeRoundRect("MonShowStRect", RR(68, 134, 40, 10, true));
    ChTextT = c.MakeLabel("ChTextT", L(28, 145, 39, 20, "12345", kC, kHidden));
    platform::CanvasLayout canvas;
    canvas.left = 7;
    canvas.top = 168;
    canvas.width = 15;
    canvas.height = 15;
    canvas.visible = false;
    DataCanvas = c.MakeCanvas("DataCanvas", canvas);

    // Preferences area: shown on the Preferences screen only.
    UpdIntLabel = c.MakeLabel("UpdIntLabel",
                              Underlined(L(200, 183, 100, 20, "Reading Interval", kC, kHidden)));
    UpdIntText = c.MakeLabel("UpdIntText", L(200, 200, 100, 20, "1 minute", kC, kHidden));
    MonRangeLabel = c.MakeLabel("MonRangeLabel",
                                Underlined(L(331, 183, 100, 20, "Monitor Range", kC, kHidden)));
    MonRangeText = c.MakeLabel("MonRangeText", L(331, 200, 100, 20, "1 to 1", kC, kHidden));
    TimeStampsLabel = c.MakeLabel("TimeStampsLabel",
                                  Underlined(L(331, 292, 100, 20, "Time Stamps", kC, kHidden)));
    TimeStampsText =
        c.MakeLabel("TimeStampsText", L(331, 309, 100, 20, "Standard time", kC, kHidden));
    LineSerialPort = c.MakeLine("LineSerialPort", Ln(449, 187, 449, 383, kHidden));
    PortText =
        c.MakeLabel("PortText", Underlined(L(461, 183, 100, 20, "Serial Port", kL, kHidden)));
    for (int k = 0; k < 8; ++k) {
        PortList[k] = c.MakeLabel("PortList" + std::to_string(k),
                                  L(461, 203 + 20 * k, 120, 20, "Serial Port", kL, kHidden));
    }
    LineDataFolder = c.MakeLine("LineDataFolder", Ln(591, 187, 591, 383, kHidden));
    DataFolderLabel = c.MakeLabel(
        "DataFolderLabel", Underlined(L(603, 183, 150, 20, "Data File Location", kL, kHidden)));
    LabelLayout path = L(603, 206, 152, 180, "Path", kL, kHidden);
    path.wrap = true;
    DataFolderPath = c.MakeLabel("DataFolderPath", path);
    OutFileLabel = c.MakeLabel("OutFileLabel",
                               Underlined(L(201, 292, 120, 20, "Output Data Type", kC, kHidden)));
    OFcolumnLabel =
        c.MakeLabel("OFcolumnLabel", L(210, 312, 100, 20, "Monitor  Tube", kC, kHidden));
    OFcntLabel = c.MakeLabel("OFcntLabel", L(115, 332, 100, 20, "Counts", kR, kHidden));
    OFmovLabel = c.MakeLabel("OFmovLabel", L(115, 352, 100, 20, "Moves", kR, kHidden));
    OFdwlLabel = c.MakeLabel("OFdwlLabel", L(115, 372, 100, 20, "Positions", kR, kHidden));
    OFposLabel = c.MakeLabel("OFposLabel", L(115, 392, 100, 20, "Dwell", kR, kHidden));
    constexpr int kBoxLeftTop[6][2] = {{237, 335}, {277, 335}, {237, 355},
                                       {277, 355}, {237, 375}, {277, 395}};
    for (int k = 0; k < 6; ++k) {
        OFcheckG[k] = c.MakeRoundRect("OFcheckG" + std::to_string(k),
                                      RR(kBoxLeftTop[k][0], kBoxLeftTop[k][1], 12, 12, kHidden));
    }
    PrefsNoteText =
        c.MakeLabel("PrefsNoteText",
                    L(205, 470, 500, 20,
                      "Click a setting to change it: upper half increment, lower half decrement.",
                      kC, kHidden));
    SaveStatusText = c.MakeLabel("SaveStatusText", L(35, 470, 100, 20, "Save Status", kC, kHidden));

    // Bottom line.
    LineBottom = c.MakeLine("LineBottom", Ln(20, 500, 870, 500));
    VersionText = c.MakeLabel("VersionText", L(32, 505, 150, 20, "v1.06   Orbelan Inc", kL));
    QuitText = c.MakeLabel("QuitText", L(707, 505, 120, 20, "Quit", kR));

    // Mouse handlers: the controls only forward their events to the window's handlers.
    auto down = [this](Label* label, bool (MainWindow::*handler)(int, int)) {
        label->OnMouseDown([this, handler](int x, int y) { return (this->*handler)(x, y); });
    };
    auto up = [this](Label* label, void (MainWindow::*handler)(int, int)) {
        label->OnMouseUp([this, handler](int x, int y) { (this->*handler)(x, y); });
    };
    down(QuitText, &MainWindow::QuitText_MouseDown);
    down(PortText, &MainWindow::PortText_MouseDown);
    down(CountsText, &MainWindow::CountsText_MouseDown);
    down(MovesText, &MainWindow::MovesText_MouseDown);
    down(DwellText, &MainWindow::DwellText_MouseDown);
    down(PrefsText, &MainWindow::PrefsText_MouseDown);
    down(LevelsText, &MainWindow::LevelsText_MouseDown);
    down(DumpText, &MainWindow::DumpText_MouseDown);
    down(FrameText, &MainWindow::FrameText_MouseDown);
    down(StatusText, &MainWindow::StatusText_MouseDown);
    down(CurrentText, &MainWindow::CurrentText_MouseDown);
    down(PreviousText, &MainWindow::PreviousText_MouseDown);
    down(MonitorText, &MainWindow::MonitorText_MouseDown);
    up(MonitorText, &MainWindow::MonitorText_MouseUp);
    down(UpdIntText, &MainWindow::UpdIntText_MouseDown);
    up(UpdIntText, &MainWindow::UpdIntText_MouseUp);
    down(MonRangeText, &MainWindow::MonRangeText_MouseDown);
    up(MonRangeText, &MainWindow::MonRangeText_MouseUp);
    down(TimeStampsText, &MainWindow::TimeStampsText_MouseDown);
    down(SaveStatusText, &MainWindow::SaveStatusText_MouseDown);
    down(VersionText, &MainWindow::VersionText_MouseDown);
    for (int k = 0; k < 8; ++k) {
        PortList[k]->OnMouseDown([this, k](int x, int y) { return PortList_MouseDown(k, x, y); });
    }
    for (int k = 0; k < 6; ++k) {
        OFcheckG[k]->OnMouseDown([this, k](int x, int y) { return OFcheckG_MouseDown(k, x, y); });
    }
}

}  // namespace vig
