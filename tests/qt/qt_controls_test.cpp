// The window and its controls on the real Qt layer (offscreen): the layout lands where it should,
// clones carry their template's properties, presses and keys reach their handlers, and the
// two-step Quit closes the window through its close handler.
#include "qt/qt_controls.h"

#include <gtest/gtest.h>

#include <QCloseEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "display/main_window.h"
#include "qt/qt_app.h"
#include "support/fake_platform.h"

#ifndef VIG_ARTIFACT_DIR
#define VIG_ARTIFACT_DIR "artifacts"
#endif

namespace vig {
namespace {

using platform::Align;

// The real controls with the rest of the platform faked, so nothing is written beside the tests.
struct QtRig {
    QApplication& app = qt_test::App();  // before any widget
    qt::QtControls controls;
    fake::FakeSerial serial;
    fake::FakeFiles files;
    fake::FakeClock clock;
    std::unique_ptr<MainWindow> w;
    int closes = 0;

    void Open() {
        clock.seconds = fake::At(2010, 3, 5, 7, 4, 9);
        w = MakeMainWindow({controls, serial, files, clock});
        controls.Frame().on_close = [this] {
            ++closes;
            w->Event_Close();
        };
        controls.Frame().on_close_request = [this] { w->Event_CloseRequest(); };
        w->Event_Open();
        controls.Frame().show();
    }
    QWidget* Named(const char* name) {
        return controls.Frame().Content()->findChild<QWidget*>(name);
    }
};

void Press(QWidget* target, QPoint at, QEvent::Type type) {
    const Qt::MouseButtons held = type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton;
    QMouseEvent e(type, QPointF(at), QPointF(target->mapTo(target->window(), at)),
                  QPointF(target->mapToGlobal(at)), Qt::LeftButton, held, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &e);
}

void Click(QWidget* target, QPoint at) {
    Press(target, at, QEvent::MouseButtonPress);
    Press(target, at, QEvent::MouseButtonRelease);
}

TEST(QtLayout, FixedAndClonedControlsStandWhereTheLayoutPutsThem) {
    QtRig rig;
    rig.Open();
    struct Case {
        const char* name;
        QRect geometry;
        bool visible;
    };
    const Case cases[] = {
        // Labels.
        {"VIGSystemText", {19, 4, 100, 20}, true},
        {"ErrorBanner", {350, 13, 160, 20}, true},
        {"CountsText", {135, 64, 80, 20}, true},
        {"StatusText", {282, 36, 50, 20}, false},
        {"PortList3", {461, 263, 120, 20}, false},
        {"DataFolderPath", {603, 206, 152, 180}, false},
        {"QuitText", {707, 505, 120, 20}, true},
        {"ChTextT", {28, 145, 39, 20}, false},
        // Lines: the box from one end to the other, one pixel thick.
        {"TitleLine", {19, 22, 101, 1}, true},
        {"LineLeftSep", {147, 168, 1, 318}, true},
        {"LineBottom", {20, 500, 851, 1}, true},
        {"LineSerialPort", {449, 187, 1, 197}, false},
        // Rounded rectangles.
        {"StatusBoxT", {543, 65, 10, 10}, false},
        {"MonShowStRect", {68, 134, 40, 10}, true},
        {"OFcheckG5", {277, 395, 12, 12}, false},
        // The canvas.
        {"DataCanvas", {7, 168, 15, 15}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget* widget = rig.Named(c.name);
        ASSERT_NE(widget, nullptr);
        EXPECT_EQ(widget->geometry(), c.geometry);
        EXPECT_EQ(!widget->isHidden(), c.visible);
    }

    auto* cell = dynamic_cast<qt::QtCell*>(rig.w->ChText[16][20]);
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->Rect(), QRect(828, 465, 39, 20));
    auto* header = dynamic_cast<qt::QtCell*>(rig.w->ChText[0][3]);
    EXPECT_EQ(header->Rect(), QRect(148, 145, 39, 20));
    EXPECT_TRUE(header->Font().bold());
    EXPECT_EQ(header->Shown(), "1");
    auto* box = dynamic_cast<QWidget*>(rig.w->StatusBox[32]);
    EXPECT_EQ(box->geometry(), QRect(823, 113, 10, 10));
    auto* box_label = dynamic_cast<qt::QtCell*>(rig.w->StatusLabel[32]);
    EXPECT_EQ(box_label->Rect(), QRect(836, 108, 30, 20));

    // The title uses the regular face, every other label the small one.
    auto* title = dynamic_cast<QLabel*>(rig.Named("VIGSystemText"));
    auto* quit = dynamic_cast<QLabel*>(rig.Named("QuitText"));
    EXPECT_GT(title->font().pixelSize(), quit->font().pixelSize());
    EXPECT_TRUE(quit->alignment().testFlag(Qt::AlignRight));
    EXPECT_TRUE(dynamic_cast<QLabel*>(rig.Named("DataFolderPath"))->wordWrap());
    EXPECT_TRUE(dynamic_cast<QLabel*>(rig.Named("PortText"))->font().underline());

    // The window: its title, its content size, and no resizing by the operator.
    qt::QtWindow& frame = rig.controls.Frame();
    EXPECT_EQ(frame.windowTitle(), "VIGSystem4");
    EXPECT_EQ(frame.Width(), 890);
    EXPECT_EQ(frame.Height(), 535);
    EXPECT_EQ(frame.Content()->size(), QSize(890, 535));
    EXPECT_EQ(frame.minimumSize(), frame.maximumSize());
    EXPECT_FALSE(frame.windowFlags().testFlag(Qt::WindowCloseButtonHint));
    EXPECT_FALSE(frame.windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
    EXPECT_FALSE(frame.windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
    // The program itself may resize it (the Dump screen does).
    frame.SetSize(1100, 700);
    EXPECT_EQ(frame.Width(), 1100);
    EXPECT_EQ(frame.Height(), 700);
    frame.SetSize(890, 535);
    EXPECT_EQ(frame.Content()->size(), QSize(890, 535));
}

TEST(QtLayout, ClonesCarryEveryPropertyOfTheirTemplate) {
    qt_test::App();
    qt::QtControls controls;
    platform::LabelLayout props;
    props.left = 10, props.top = 20, props.width = 70, props.height = 40;
    props.text = "Tmpl";
    props.align = Align::Right;
    props.colour = platform::kRed;
    props.underline = true;
    props.visible = false;
    props.regular_font = true;
    props.wrap = true;
    platform::Label* tmpl = controls.MakeLabel("Tmpl", props);
    tmpl->SetBold(true);
    int template_presses = 0;
    tmpl->OnMouseDown([&](int, int) { return ++template_presses, false; });

    platform::Label* clone = controls.CloneLabel(*tmpl);
    EXPECT_EQ(clone->Text(), "Tmpl");
    EXPECT_EQ(clone->Alignment(), Align::Right);
    EXPECT_EQ(clone->TextColour(), platform::kRed);
    EXPECT_TRUE(clone->Bold());
    EXPECT_TRUE(clone->Underline());
    EXPECT_FALSE(clone->Visible());
    EXPECT_EQ(clone->Left(), 10);
    EXPECT_EQ(clone->Top(), 20);
    EXPECT_EQ(clone->Width(), 70);
    EXPECT_EQ(clone->Height(), 40);
    // Painted as the template is shown.
    auto* a = dynamic_cast<QLabel*>(tmpl);
    auto* b = dynamic_cast<qt::QtCell*>(clone);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->Shown(), a->text());
    EXPECT_EQ(b->Font(), a->font());
    EXPECT_EQ(b->Flags() & static_cast<int>(a->alignment()), static_cast<int>(a->alignment()));
    EXPECT_TRUE(b->Flags() & Qt::TextWordWrap);
    // A clone is a control of its own: the template's handler is not its handler, and changing
    // the clone leaves the template alone.
    tmpl->SetVisible(true);
    clone->SetVisible(true);
    QCoreApplication::processEvents();
    QWidget* content = controls.Frame().Content();
    QWidget* hit = content->childAt(15, 25);
    ASSERT_NE(hit, nullptr);
    Click(hit, hit->mapFrom(content, QPoint(15, 25)));
    EXPECT_EQ(template_presses, 0);
    clone->SetText("Clone");
    EXPECT_EQ(tmpl->Text(), "Tmpl");

    platform::RoundRectLayout rs;
    rs.left = 3, rs.top = 4, rs.width = 12, rs.height = 12;
    rs.fill = platform::kGreen;
    rs.visible = true;
    platform::RoundRect* rect = controls.MakeRoundRect("Rect", rs);
    rect->SetBorder(platform::kRed);
    platform::RoundRect* rect_clone = controls.CloneRoundRect(*rect);
    EXPECT_EQ(rect_clone->Fill(), platform::kGreen);
    EXPECT_EQ(rect_clone->Border(), platform::kRed);
    EXPECT_TRUE(rect_clone->Visible());
    EXPECT_EQ(dynamic_cast<QWidget*>(rect_clone)->geometry(), QRect(3, 4, 12, 12));
}

// Dark pixels of the content within `r`, as the screen shows it.
int InkIn(QWidget* content, const QRect& r) {
    const QImage image = content->grab(r).toImage();
    int ink = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) ink += qGray(image.pixel(x, y)) < 128 ? 1 : 0;
    }
    return ink;
}

// Cloned labels are cells painted by one layer: each shows its text in its own box while it is
// visible, presses on a cell reach the cell's handlers in the cell's coordinates, and presses
// beside the cells reach the control beneath as if the layer were not there.
TEST(QtLayout, CellsShowTheirTextAndPassOtherPressesToTheControlsBeneath) {
    qt_test::App();
    qt::QtControls controls;
    QWidget* content = controls.Frame().Content();
    platform::LabelLayout under_layout;
    under_layout.left = 0, under_layout.top = 0, under_layout.width = 300,
    under_layout.height = 100;
    under_layout.visible = true;
    platform::Label* under = controls.MakeLabel("Under", under_layout);
    QPoint under_at;
    under->OnMouseDown([&](int x, int y) { return under_at = {x, y}, false; });
    platform::LabelLayout tmpl_layout;
    tmpl_layout.width = 39, tmpl_layout.height = 20;
    tmpl_layout.visible = false;
    platform::Label* tmpl = controls.MakeLabel("Tmpl", tmpl_layout);

    platform::Label* a = controls.CloneLabel(*tmpl);
    platform::Label* b = controls.CloneLabel(*tmpl);
    a->SetLeft(10), a->SetTop(10), a->SetText("88888"), a->SetVisible(true);
    b->SetLeft(60), b->SetTop(10), b->SetText("88888");
    QPoint down_at, up_at;
    a->OnMouseDown([&](int x, int y) { return down_at = {x, y}, true; });
    a->OnMouseUp([&](int x, int y) { up_at = {x, y}; });
    controls.Frame().show();
    QCoreApplication::processEvents();

    EXPECT_GT(InkIn(content, QRect(10, 10, 39, 20)), 10);
    EXPECT_EQ(InkIn(content, QRect(60, 10, 39, 20)), 0) << "a hidden cell shows nothing";
    QWidget* on_a = content->childAt(15, 17);
    ASSERT_NE(on_a, nullptr);
    Press(on_a, on_a->mapFrom(content, QPoint(15, 17)), QEvent::MouseButtonPress);
    Press(on_a, on_a->mapFrom(content, QPoint(16, 18)), QEvent::MouseButtonRelease);
    EXPECT_EQ(down_at, QPoint(5, 7));
    EXPECT_EQ(up_at, QPoint(6, 8));
    QWidget* beside = content->childAt(70, 17);  // where the hidden cell stands
    ASSERT_NE(beside, nullptr);
    Click(beside, beside->mapFrom(content, QPoint(70, 17)));
    EXPECT_EQ(under_at, QPoint(70, 17));

    // New text replaces the old; none and hidden show nothing.
    b->SetVisible(true);
    QCoreApplication::processEvents();
    const int before = InkIn(content, QRect(60, 10, 39, 20));
    EXPECT_GT(before, 10);
    b->SetText("1");
    QCoreApplication::processEvents();
    EXPECT_LT(InkIn(content, QRect(60, 10, 39, 20)), before);
    a->SetText("");
    b->SetVisible(false);
    QCoreApplication::processEvents();
    EXPECT_EQ(InkIn(content, QRect(10, 10, 39, 20)), 0);
    EXPECT_EQ(InkIn(content, QRect(60, 10, 39, 20)), 0);
    // The label beneath gets presses where the cells were once none is shown.
    a->SetVisible(false);
    QCoreApplication::processEvents();
    QWidget* where_a_was = content->childAt(15, 17);
    ASSERT_NE(where_a_was, nullptr);
    Click(where_a_was, where_a_was->mapFrom(content, QPoint(15, 17)));
    EXPECT_EQ(under_at, QPoint(15, 17));
}

TEST(QtLayout, MouseUpReachesOnlyAPressWhoseHandlerAskedForIt) {
    qt_test::App();
    qt::QtControls controls;
    platform::LabelLayout props;
    props.width = 100, props.height = 20;
    for (bool wants_up : {true, false}) {
        SCOPED_TRACE(wants_up);
        platform::Label* label = controls.MakeLabel("L", props);
        QPoint down_at, up_at;
        int downs = 0, ups = 0;
        label->OnMouseDown([&](int x, int y) {
            ++downs, down_at = {x, y};
            return wants_up;
        });
        label->OnMouseUp([&](int x, int y) { ++ups, up_at = {x, y}; });
        auto* widget = dynamic_cast<QWidget*>(label);
        Press(widget, {37, 14}, QEvent::MouseButtonPress);
        Press(widget, {40, 15}, QEvent::MouseButtonRelease);
        EXPECT_EQ(downs, 1);
        EXPECT_EQ(down_at, QPoint(37, 14));
        EXPECT_EQ(ups, wants_up ? 1 : 0);
        if (wants_up) {
            EXPECT_EQ(up_at, QPoint(40, 15));
        }
        // A second release without a press delivers nothing.
        Press(widget, {40, 15}, QEvent::MouseButtonRelease);
        EXPECT_EQ(ups, wants_up ? 1 : 0);
    }

    platform::RoundRectLayout rs;
    rs.width = 12, rs.height = 12;
    platform::RoundRect* rect = controls.MakeRoundRect("R", rs);
    QPoint at;
    rect->OnMouseDown([&](int x, int y) { return at = {x, y}, false; });
    Click(dynamic_cast<QWidget*>(rect), {6, 9});
    EXPECT_EQ(at, QPoint(6, 9));
}

TEST(QtLayout, TypedKeysReachTheWindowAsOneCharacter) {
    qt_test::App();
    qt::QtControls controls;
    std::vector<std::string> keys;
    controls.Frame().on_key = [&](const std::string& k) { return keys.push_back(k), false; };
    struct Case {
        int key;
        QString text;
        const char* expected;  // nullptr: the key is not passed on
    };
    const Case cases[] = {
        {Qt::Key_T, "t", "t"},       {Qt::Key_U, "U", "U"},     {Qt::Key_Return, "\r", "\r"},
        {Qt::Key_Enter, "\r", "\r"}, {Qt::Key_Enter, "", "\r"}, {Qt::Key_Shift, "", nullptr},
        {Qt::Key_Left, "", nullptr},
    };
    for (const Case& c : cases) {
        keys.clear();
        QKeyEvent e(QEvent::KeyPress, c.key, Qt::NoModifier, c.text);
        QCoreApplication::sendEvent(&controls.Frame(), &e);
        if (c.expected) {
            EXPECT_EQ(keys, std::vector<std::string>{c.expected}) << c.key;
        } else {
            EXPECT_TRUE(keys.empty()) << c.key;
        }
    }
}

TEST(QtLayout, CarriageReturnInALabelBreaksTheLine) {
    qt_test::App();
    qt::QtControls controls;
    platform::LabelLayout props;
    props.width = 152, props.height = 180;
    props.wrap = true;
    struct Case {
        const char* text;
        const char* shown;
    };
    const Case cases[] = {
        {"plain", "plain"}, {"home/\rlab/\r", "home/\nlab/\n"}, {"one\r\ntwo", "one\ntwo"},
        {"\r\r", "\n\n"},   {"no\nchange", "no\nchange"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        platform::Label* label = controls.MakeLabel("L", props);
        label->SetText(c.text);
        // The core reads back exactly what it wrote; only the display breaks the line.
        EXPECT_EQ(label->Text(), c.text);
        EXPECT_EQ(dynamic_cast<QLabel*>(label)->text(), QString(c.shown));
    }
}

TEST(QtLayout, DataFolderPathShowsOnePathElementPerLine) {
    QtRig rig;
    rig.files.program_folder = "/home/lab/Lab Data 2026/Group A/Flies/Run 7";
    rig.Open();
    rig.w->ShowSelectNext = kScreenPrefs;
    rig.w->SSChange();
    auto* path = dynamic_cast<QLabel*>(rig.Named("DataFolderPath"));
    ASSERT_NE(path, nullptr);
    ASSERT_TRUE(path->isVisible());
    const QStringList expected = {"home/",  "lab/",   "Lab Data 2026/",  "Group A/",
                                  "Flies/", "Run 7/", "VIGSystem4 Data/"};
    QStringList lines = path->text().split('\n');
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_EQ(lines.takeLast(), "");  // every element ends its line
    EXPECT_EQ(lines, expected);
    // Laid out in the label's width, the text takes one line per element: none of them ran
    // into the next.
    const QFontMetrics metrics(path->font());
    const int height = path->heightForWidth(path->width());
    EXPECT_GE(height, static_cast<int>(expected.size()) * metrics.lineSpacing());
    EXPECT_LE(height, path->height()) << "the label cuts off its last lines";

    // A picture of the screen to look at.
    const std::string dir = VIG_ARTIFACT_DIR;
    std::filesystem::create_directories(dir);
    const std::string file = dir + "/preferences_screen.png";
    ASSERT_TRUE(rig.controls.Frame().grab().toImage().save(QString::fromStdString(file), "PNG"));
    std::printf("Screenshot of the Preferences screen: %s\n", file.c_str());
}

TEST(QtLayout, CanvasDrawsIntoItsImageAndClears) {
    qt_test::App();
    qt::QtControls controls;
    platform::CanvasLayout props;
    props.width = 15, props.height = 15;
    platform::Canvas* canvas = controls.MakeCanvas("C", props);
    canvas->SetSize(40, 30);
    canvas->SetPenColour(platform::kRed);
    canvas->DrawLine(0, 20, 39, 20);
    const QImage& image = dynamic_cast<qt::QtCanvas*>(canvas)->Image();
    EXPECT_EQ(image.size(), QSize(40, 30));
    EXPECT_EQ(image.pixelColor(25, 20), QColor(255, 0, 0));
    // Cleared parts take the window's background and hide what lies beneath.
    const QColor background = dynamic_cast<qt::QtCanvas*>(canvas)->Background();
    EXPECT_EQ(image.pixelColor(39, 5), background);  // grown part
    canvas->ClearRect(0, 0, 20, 30);
    EXPECT_EQ(image.pixelColor(10, 20), background);
    EXPECT_EQ(image.pixelColor(10, 20).alpha(), 255);
    EXPECT_EQ(image.pixelColor(25, 20), QColor(255, 0, 0));
}

TEST(QtLayout, TwoStepQuitClosesTheWindowThroughItsCloseHandler) {
    QtRig rig;
    rig.Open();
    auto* quit = dynamic_cast<QWidget*>(rig.w->QuitText);
    Click(quit, {100, 10});  // right half: asks for confirmation
    EXPECT_EQ(rig.w->QuitText->Text(), "Quit Now / Cancel");
    EXPECT_EQ(rig.closes, 0);
    Click(quit, {10, 10});  // left half: Quit Now
    EXPECT_EQ(rig.closes, 1);
    EXPECT_TRUE(rig.controls.Frame().Closed());
    EXPECT_FALSE(rig.controls.Frame().isVisible());
    const auto log = rig.files.lines("VIGSystem4 Log.txt");
    ASSERT_FALSE(log.empty());
    EXPECT_NE(log.back().find("System 1 shutdown"), std::string::npos);
    // Closing again never runs the close handler a second time.
    rig.controls.Frame().close();
    rig.controls.Frame().RequestQuit();
    EXPECT_EQ(rig.closes, 1);
}

// The window manager's close request (Alt+F4, a close button of the desktop) as Qt delivers it.
bool SendCloseEvent(QWidget& window) {
    QCloseEvent e;
    QCoreApplication::sendEvent(&window, &e);
    return e.isAccepted();
}

TEST(QtLayout, WindowManagerCloseAsksForTheSameConfirmationAsTheQuitLabel) {
    enum class Then { QuitNow, Cancel, MenuQuit, LeftAlone };
    struct Case {
        const char* what;
        Then then;
        int closes;
        const char* label;
    };
    const Case cases[] = {
        {"confirmed with Quit Now", Then::QuitNow, 1, "Quit Now / Cancel"},
        {"cancelled", Then::Cancel, 0, "Quit"},
        {"File > Quit still quits at once", Then::MenuQuit, 1, "Quit Now / Cancel"},
        {"left alone for more than 5 s", Then::LeftAlone, 0, "Quit"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QtRig rig;
        rig.Open();
        rig.clock.ticks = 5000;
        rig.w->MainTimer_Action();
        qt::QtWindow& frame = rig.controls.Frame();
        auto* quit = dynamic_cast<QWidget*>(rig.w->QuitText);

        EXPECT_FALSE(SendCloseEvent(frame)) << "the close was not refused";
        EXPECT_EQ(rig.closes, 0);
        EXPECT_FALSE(frame.Closed());
        EXPECT_TRUE(frame.isVisible());
        EXPECT_EQ(rig.w->QuitText->Text(), "Quit Now / Cancel");
        EXPECT_EQ(rig.w->QuitTimer, 5000);
        // Asked again while the question stands: still only asked.
        rig.clock.ticks = 5100;
        rig.w->MainTimer_Action();
        EXPECT_FALSE(SendCloseEvent(frame));
        EXPECT_EQ(rig.closes, 0);
        EXPECT_EQ(rig.w->QuitTimer, 5100);

        switch (c.then) {
            case Then::QuitNow:
                Click(quit, {10, 10});
                break;
            case Then::Cancel:
                Click(quit, {100, 10});
                break;
            case Then::MenuQuit:
                frame.RequestQuit();
                break;
            case Then::LeftAlone:
                rig.clock.ticks = 5100 + 301;
                rig.w->MainTimer_Action();
                break;
        }
        EXPECT_EQ(rig.closes, c.closes);
        EXPECT_EQ(frame.Closed(), c.closes == 1);
        EXPECT_EQ(rig.w->QuitText->Text(), c.label);
        const auto log = rig.files.lines("VIGSystem4 Log.txt");
        int shutdowns = 0;
        for (const std::string& line : log) {
            shutdowns += line.find("System 1 shutdown") != std::string::npos;
        }
        EXPECT_EQ(shutdowns, c.closes);
        if (c.closes == 0) {
            // Still running: the cycle goes on and the label asks afresh after another request.
            EXPECT_FALSE(SendCloseEvent(frame));
            EXPECT_EQ(rig.w->QuitText->Text(), "Quit Now / Cancel");
            EXPECT_EQ(rig.closes, 0);
        }
    }
}

}  // namespace
}  // namespace vig
