// The whole window on the real Qt layer (offscreen): every control the core makes stands as a Qt
// widget exactly where the core put it on every screen, the steppers step under real mouse events,
// and a screenshot of the Counts screen with live data from the simulated unit is kept.
#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <QPixmap>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "display/main_window.h"
#include "qt/qt_app.h"
#include "qt/qt_controls.h"
#include "support/fake_platform.h"
#include "support/sim_serial.h"

#ifndef VIG_ARTIFACT_DIR
#define VIG_ARTIFACT_DIR "artifacts"
#endif

namespace vig {
namespace {

// Advances a fake clock by one 40 ms tick as the real clocks would and runs one cycle.
struct TickClock {
    std::int64_t ms = 0;
    void Tick(fake::FakeClock& clock, MainWindow& w) {
        ms += 40;
        clock.Advance(40);
        w.MainTimer_Action();
    }
};

// The window twice over: once on the real Qt controls, once on the recording fakes, with the same
// serial, files and clock behaviour, so that each Qt widget can be held against its fake twin.
struct TwinRigs {
    QApplication& app = qt_test::App();
    qt::QtControls qt_controls;
    fake::FakeSerial qt_serial;
    fake::FakeFiles qt_files;
    fake::FakeClock qt_clock;
    std::unique_ptr<MainWindow> qt_w;
    fake::Rig fake{false};
    TickClock qt_ticks;

    TwinRigs() {
        qt_clock.seconds = fake.clock.seconds;
        qt_w = MakeMainWindow({qt_controls, qt_serial, qt_files, qt_clock});
        qt_w->Event_Open();
        fake.Open();
        qt_controls.Frame().show();
    }
    void Tick() {
        qt_ticks.Tick(qt_clock, *qt_w);
        fake.Tick();
    }
};

// A label's text as the window shows it: the core's CR breaks the line.
std::string Shown(std::string text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\r') {
            out += text[i];
        } else if (i + 1 == text.size() || text[i + 1] != '\n') {
            out += '\n';
        }
    }
    return out;
}

QColor Rgb(platform::Colour c) {
    return QColor((c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF);
}

Qt::Alignment Horizontal(platform::Align a) {
    switch (a) {
        case platform::Align::Left:
            return Qt::AlignLeft;
        case platform::Align::Centre:
            return Qt::AlignHCenter;
        case platform::Align::Right:
            return Qt::AlignRight;
    }
    return Qt::AlignLeft;
}

// Every control of the fake window against the Qt widget of the same name: box, visibility and,
// for labels, text, alignment, colour, bold and underline. `held` counts the named controls.
void ExpectSameControls(TwinRigs& rigs, const std::string& screen, int& held) {
    SCOPED_TRACE(screen);
    QWidget* content = rigs.qt_controls.Frame().Content();
    held = 0;
    for (const auto& control : rigs.fake.controls.all) {
        std::string name;
        if (auto* l = dynamic_cast<fake::FakeLabel*>(control.get())) name = l->name;
        if (auto* l = dynamic_cast<fake::FakeLine*>(control.get())) name = l->name;
        if (auto* r = dynamic_cast<fake::FakeRoundRect*>(control.get())) name = r->name;
        if (auto* c = dynamic_cast<fake::FakeCanvas*>(control.get())) name = c->name;
        // Clones have no name of their own in the fakes; the grid and the boxes are held below.
        if (name.empty() || rigs.fake.controls.by_name.count(name) == 0) continue;
        SCOPED_TRACE(name);
        auto* widget = content->findChild<QWidget*>(QString::fromStdString(name));
        if (widget == nullptr) {
            ADD_FAILURE() << "no Qt widget";
            continue;
        }
        ++held;
        EXPECT_EQ(widget->geometry(),
                  QRect(control->Left(), control->Top(), control->Width(), control->Height()));
        EXPECT_EQ(!widget->isHidden(), control->Visible());
        if (auto* fl = dynamic_cast<fake::FakeLabel*>(control.get())) {
            auto* ql = qobject_cast<QLabel*>(widget);
            ASSERT_NE(ql, nullptr);
            EXPECT_EQ(dynamic_cast<platform::Label*>(widget)->Text(), fl->text);
            EXPECT_EQ(ql->text().toStdString(), Shown(fl->text));
            EXPECT_EQ(ql->alignment() & Qt::AlignHorizontal_Mask, Horizontal(fl->align));
            EXPECT_EQ(ql->palette().color(QPalette::WindowText), Rgb(fl->colour));
            EXPECT_EQ(ql->font().bold(), fl->bold);
            EXPECT_EQ(ql->font().underline(), fl->underline);
        }
        if (auto* fr = dynamic_cast<fake::FakeRoundRect*>(control.get())) {
            auto* qr = dynamic_cast<platform::RoundRect*>(widget);
            ASSERT_NE(qr, nullptr);
            EXPECT_EQ(qr->Fill(), fr->fill);
        }
    }
    // The cloned grid and status boxes, cell by cell.
    for (int r = 0; r <= 16; ++r) {
        for (int c = 0; c <= 20; ++c) {
            auto* ql = dynamic_cast<qt::QtCell*>(rigs.qt_w->ChText[r][c]);
            const platform::Label* fl = rigs.fake.w->ChText[r][c];
            ASSERT_NE(ql, nullptr);
            EXPECT_EQ(ql->Rect(), QRect(fl->Left(), fl->Top(), fl->Width(), fl->Height()))
                << r << "," << c;
            EXPECT_EQ(ql->Visible(), fl->Visible()) << r << "," << c;
            EXPECT_EQ(ql->Shown().toStdString(), fl->Text()) << r << "," << c;
            EXPECT_EQ(ql->Font().bold(), fl->Bold()) << r << "," << c;
        }
    }
    for (int k = 1; k <= 32; ++k) {
        auto* qb = dynamic_cast<QWidget*>(rigs.qt_w->StatusBox[k]);
        const platform::RoundRect* fb = rigs.fake.w->StatusBox[k];
        EXPECT_EQ(qb->geometry(), QRect(fb->Left(), fb->Top(), fb->Width(), fb->Height())) << k;
        EXPECT_EQ(!qb->isHidden(), fb->Visible()) << k;
        auto* ql = dynamic_cast<qt::QtCell*>(rigs.qt_w->StatusLabel[k]);
        const platform::Label* fl = rigs.fake.w->StatusLabel[k];
        ASSERT_NE(ql, nullptr);
        EXPECT_EQ(ql->Rect(), QRect(fl->Left(), fl->Top(), fl->Width(), fl->Height())) << k;
        EXPECT_EQ(ql->Shown().toStdString(), fl->Text()) << k;
    }
    qt::QtWindow& frame = rigs.qt_controls.Frame();
    EXPECT_EQ(frame.Width(), rigs.fake.controls.window.width);
    EXPECT_EQ(frame.Height(), rigs.fake.controls.window.height);
    EXPECT_EQ(frame.Content()->size(), QSize(frame.Width(), frame.Height()));
}

// The layout tables are checked on the fakes; here every one of those controls, and every clone,
// must be a real widget with the same box and state, on every screen the operator can reach.
TEST(QtWindow, EveryControlStandsWhereTheCoreHasItOnEveryScreen) {
    TwinRigs rigs;
    rigs.Tick();  // the first cycle's full screen change
    // Labels, lines, rounded rectangles and the canvas of the layout.
    int held = 0;
    ExpectSameControls(rigs, "Counts", held);
    EXPECT_EQ(held, 54 + 17 + 8 + 1);  // labels, lines, rounded rectangles, the canvas
    struct Screen {
        int code;
        const char* name;
    };
    const Screen screens[] = {{6, "Preferences"}, {8, "Moves"}, {7, "Dwell"},  {1, "Levels"},
                              {2, "Dump"},        {3, "Frame"}, {4, "Status"}, {0, "Counts again"}};
    for (const Screen& s : screens) {
        rigs.qt_w->ShowSelectNext = s.code;
        rigs.fake.w->ShowSelectNext = s.code;
        rigs.Tick();
        ASSERT_EQ(rigs.qt_w->Model().Shown().screen, s.code);
        ExpectSameControls(rigs, s.name, held);
        // The labels the operator leaves by and reveals the service screens with are seen and
        // clicked, also where the Dump screen's enlarged plot lies under them.
        QWidget* content = rigs.qt_controls.Frame().Content();
        const QWidget* canvas = content->findChild<QWidget*>("DataCanvas");
        ASSERT_NE(canvas, nullptr);
        for (const char* name : {"QuitText", "VersionText"}) {
            auto* label = content->findChild<QWidget*>(name);
            ASSERT_NE(label, nullptr);
            EXPECT_EQ(content->childAt(label->geometry().center()), label) << s.name << " " << name;
            if (canvas->isVisible() && canvas->geometry().intersects(label->geometry())) {
                // Siblings stack in the order of the children: later ones are painted over.
                EXPECT_GT(content->children().indexOf(label), content->children().indexOf(canvas))
                    << name << " lies under the plot of the " << s.name << " screen";
            }
        }
    }
}

void Mouse(QWidget* target, QPoint at, QEvent::Type type) {
    const Qt::MouseButtons held = type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton;
    QMouseEvent e(type, QPointF(at), QPointF(target->mapTo(target->window(), at)),
                  QPointF(target->mapToGlobal(at)), Qt::LeftButton, held, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &e);
}

// The steppers of the Preferences screen under real presses and releases: the upper half
// (y 0 to 10 of the 20-pixel label) increments, the lower half decrements, the left half of the
// range label moves its lower end, and every release ends the hold.
TEST(QtWindow, PreferenceSteppersFollowRealMouseEvents) {
    TwinRigs rigs;
    MainWindow& w = *rigs.qt_w;
    QWidget* content = rigs.qt_controls.Frame().Content();
    rigs.Tick();
    Mouse(content->findChild<QWidget*>("PrefsText"), {40, 10}, QEvent::MouseButtonPress);
    Mouse(content->findChild<QWidget*>("PrefsText"), {40, 10}, QEvent::MouseButtonRelease);
    rigs.Tick();
    ASSERT_EQ(w.Model().Shown().screen, 6);
    auto* interval = content->findChild<QLabel*>("UpdIntText");
    auto* range = content->findChild<QLabel*>("MonRangeText");
    ASSERT_TRUE(interval && range);
    ASSERT_FALSE(interval->isHidden());
    EXPECT_EQ(interval->text(), "30 minutes");
    EXPECT_EQ(range->text(), "1 to 1");

    struct Case {
        QLabel* target;
        QPoint at;
        const char* interval;
        const char* range;
    };
    const Case cases[] = {
        {interval, {50, 2}, "60 minutes", "1 to 1"},   // upper half: up
        {interval, {50, 10}, "60 minutes", "1 to 1"},  // last row of the upper half; at the end
        {interval, {50, 11}, "30 minutes", "1 to 1"},  // first row of the lower half: down
        {interval, {99, 19}, "20 minutes", "1 to 1"},  // bottom right corner: down
        {range, {60, 5}, "20 minutes", "1 to 2"},      // upper right: upper end up
        {range, {49, 5}, "20 minutes", "2 to 2"},      // upper left: lower end up, drags the top
        {range, {49, 15}, "20 minutes", "1 to 2"},     // lower left: lower end down
        {range, {50, 15}, "20 minutes", "1 to 1"},     // x 50 is the right half: upper end down
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.target->objectName().toStdString()) + " at " +
                     std::to_string(c.at.x()) + "," + std::to_string(c.at.y()));
        Mouse(c.target, c.at, QEvent::MouseButtonPress);
        EXPECT_NE(w.MouseGo, 0);  // held until the release
        Mouse(c.target, c.at, QEvent::MouseButtonRelease);
        EXPECT_EQ(w.MouseGo, 0);
        EXPECT_EQ(interval->text().toStdString(), c.interval);
        EXPECT_EQ(range->text().toStdString(), c.range);
    }
    EXPECT_EQ(w.Model().CurrentSettings().UpdateInt, 1200);
    EXPECT_TRUE(w.Model().SettingsUnsaved());
}

// The window on the simulated unit, in-process on simulated time, through the real Qt controls.
struct QtSimRig {
    QApplication& app = qt_test::App();
    sim::Unit unit;
    qt::QtControls controls;
    simtest::SimSerial serial;
    fake::FakeFiles files;
    fake::FakeClock clock;
    std::unique_ptr<MainWindow> w;
    TickClock ticks;

    explicit QtSimRig(sim::Options options)
        : unit(std::move(options)), serial(unit, [this] { return ticks.ms * 1000; }) {
        clock.seconds = fake::At(2010, 3, 5, 10, 0, 0);
        files.files[files.program_folder + "/VIGSystem4 Settings.txt"] =
            "VIGSystem4 Settings File\r\nUpdate Interval: 60\r\nMonitor Min: 1\r\n"
            "Monitor Max: 8\r\nComm Port: OrbelanHBOX\r\nOutput File Checkboxes: 100000\r\n"
            "End of File\r\n";
        w = MakeMainWindow({controls, serial, files, clock});
        w->Event_Open();
        controls.Frame().show();
    }
    void Ticks(int n) {
        for (int i = 0; i < n; ++i) ticks.Tick(clock, *w);
    }
};

TEST(QtWindow, ScreenshotOfTheCountsScreenWithLiveData) {
    sim::Options options;
    options.SetAnswering(1, 8);
    options.seed = 7;
    options.start_time_of_day = 10 * 3600;  // by day the animals are busy
    QtSimRig rig(options);
    ASSERT_EQ(rig.w->Model().CurrentSettings().MonitorMax, 8) << "the settings file was not taken";
    rig.Ticks(30 * 25);  // half a simulated minute
    qt_test::RunEventsFor(50);

    MainWindow& w = *rig.w;
    ASSERT_TRUE(w.Model().Ports().Open());
    ASSERT_EQ(w.Model().Shown().screen, 0);
    ASSERT_TRUE(w.ShowCurrent);

    // Live counts of monitor 1 in the grid's "Total" column, on the Qt labels themselves.
    int busy_tubes = 0;
    for (int tube = 1; tube <= 16; ++tube) {
        auto* total = dynamic_cast<qt::QtCell*>(w.ChText[tube][2]);
        ASSERT_NE(total, nullptr);
        busy_tubes += total->Shown().toInt() > 0;
    }
    EXPECT_GE(busy_tubes, 3) << "too few tubes with counts after half a minute of a busy day";

    qt::QtWindow& frame = rig.controls.Frame();
    const QImage shot = frame.grab().toImage();
    const std::string dir = VIG_ARTIFACT_DIR;
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(dir)));
    const std::string path = dir + "/counts_screen.png";
    ASSERT_TRUE(shot.save(QString::fromStdString(path), "PNG"));
    std::printf("Screenshot of the Counts screen: %s\n", path.c_str());

    // What the picture shows: the status boxes of the eight answering monitors green, the
    // ninth not there, the box of the monitor on show green too.
    const qreal ratio = shot.devicePixelRatio();
    auto pixel = [&](QPoint in_content) {
        const QPoint p = frame.Content()->mapTo(&frame, in_content) * ratio;
        return shot.pixelColor(p);
    };
    // Every cell of the "Total" column shows its number: ink in its box.
    for (int tube = 1; tube <= 16; ++tube) {
        const platform::Label* total = w.ChText[tube][2];
        int ink = 0;
        for (int x = total->Left(); x < total->Left() + total->Width(); ++x) {
            for (int y = total->Top(); y < total->Top() + total->Height(); ++y) {
                ink += qGray(pixel({x, y}).rgb()) < 128 ? 1 : 0;
            }
        }
        EXPECT_GT(ink, 5) << "tube " << tube << " total " << total->Text();
    }
    const QColor green(0x00, 0xC8, 0x00);
    for (int k = 1; k <= 8; ++k) {
        const platform::RoundRect* box = w.StatusBox[k];
        EXPECT_EQ(pixel({box->Left() + 5, box->Top() + 5}), green) << "status box " << k;
    }
    const platform::RoundRect* ninth = w.StatusBox[9];
    EXPECT_NE(pixel({ninth->Left() + 5, ninth->Top() + 5}), green);
    EXPECT_EQ(pixel({68 + 20, 134 + 5}), green) << "status of the monitor on show";
    // The error banner has nothing to say: no red in its box.
    bool red = false;
    for (int x = 350; x < 510; ++x) {
        for (int y = 13; y < 33; ++y) red = red || pixel({x, y}) == QColor(255, 0, 0);
    }
    EXPECT_FALSE(red) << w.ErrorBanner->Text();

    // The Preferences screen, kept beside it: every setting is there to be read, the time stamps
    // in use among them.
    w.ShowSelectNext = kScreenPrefs;
    rig.Ticks(2);
    qt_test::RunEventsFor(50);
    const QImage prefs = frame.grab().toImage();
    const std::string prefs_path = dir + "/prefs_screen.png";
    ASSERT_TRUE(prefs.save(QString::fromStdString(prefs_path), "PNG"));
    std::printf("Screenshot of the Preferences screen: %s\n", prefs_path.c_str());
    for (const platform::Label* label :
         {w.UpdIntText, w.MonRangeText, w.TimeStampsLabel, w.TimeStampsText, w.OutFileLabel}) {
        int ink = 0;
        for (int x = label->Left(); x < label->Left() + label->Width(); ++x) {
            for (int y = label->Top(); y < label->Top() + label->Height(); ++y) {
                const QPoint p = frame.Content()->mapTo(&frame, QPoint(x, y)) * ratio;
                ink += qGray(prefs.pixelColor(p).rgb()) < 128 ? 1 : 0;
            }
        }
        EXPECT_GT(ink, 5) << label->Text();
    }
}

}  // namespace
}  // namespace vig
