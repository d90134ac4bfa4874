// The real vigsystem4-plot program on real files: a week of 8 monitors drawn to PNG, SVG and a
// multi-page PDF (read back by Qt and by pdftoppm, kept in the test artifacts), and bad input.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QSvgRenderer>
#include <QTemporaryDir>
#include <string>
#include <vector>

#include "plot/plot_days.h"
#include "plot/plot_fixture.h"
#include "plot_draw.h"
#include "qt/qt_app.h"

#ifndef VIG_ARTIFACT_DIR
#define VIG_ARTIFACT_DIR "artifacts"
#endif

namespace {

using namespace vig;

struct Ran {
    int status = -1;
    QString out, err;
};

// Runs the program to its end, without the variables `unset`. Leaks that belong to fontconfig
// are not the program's.
Ran RunPlot(const QStringList& args, const QString& work_dir, const QStringList& unset = {}) {
    const QString suppressions = work_dir + "/lsan.supp";
    QFile supp(suppressions);
    if (supp.open(QIODevice::WriteOnly)) supp.write("leak:libfontconfig.so\nleak:libdbus-1.so\n");
    supp.close();
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("LSAN_OPTIONS", "suppressions=" + suppressions);
    env.insert("QT_QPA_PLATFORM", "offscreen");
    for (const QString& name : unset) env.remove(name);
    p.setProcessEnvironment(env);
    p.setWorkingDirectory(work_dir);
    p.start(VIG_PLOT_PROGRAM, args);
    Ran ran;
    if (!p.waitForStarted(10000) || !p.waitForFinished(120000)) {
        p.kill();
        p.waitForFinished();
        ran.err = "did not run to its end";
        return ran;
    }
    ran.status = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    ran.out = QString::fromLocal8Bit(p.readAllStandardOutput());
    ran.err = QString::fromLocal8Bit(p.readAllStandardError());
    return ran;
}

bool IsBar(QRgb c) {
    return qRed(c) < 60 && qGreen(c) < 60 && qBlue(c) < 60;
}
bool IsFlaggedMark(QRgb c) {
    return qRed(c) > 150 && qGreen(c) < 60 && qBlue(c) < 60;
}

// Bar pixels of a panel's left half (day 0 to 24 h of each row) in the hours [from, to).
long BarPixels(const QImage& image, const QRectF& panel, int from, int to) {
    long n = 0;
    const double half = panel.width() / 2;
    for (int x = static_cast<int>(panel.left() + half * from / 24) + 1;
         x < static_cast<int>(panel.left() + half * to / 24) - 1; ++x) {
        for (int y = static_cast<int>(panel.top()) + 1; y < static_cast<int>(panel.bottom()); ++y) {
            n += IsBar(image.pixel(x, y));
        }
    }
    return n;
}

// The pixels of exactly `colour` in the rectangle r, as (x, y).
std::vector<QPoint> PixelsOf(const QImage& image, const QRectF& r, QColor colour) {
    std::vector<QPoint> out;
    for (int y = static_cast<int>(r.top()) + 1; y < static_cast<int>(r.bottom()); ++y) {
        for (int x = static_cast<int>(r.left()) + 1; x < static_cast<int>(r.right()); ++x) {
            if (image.pixel(x, y) == colour.rgb()) out.emplace_back(x, y);
        }
    }
    return out;
}

// The mean height of those pixels between two x positions, from the bottom of r (0 without any).
double MeanHeight(const std::vector<QPoint>& pixels, const QRectF& r, double x0, double x1) {
    double sum = 0;
    int n = 0;
    for (const QPoint& q : pixels) {
        if (q.x() < x0 || q.x() >= x1) continue;
        sum += r.bottom() - q.y();
        ++n;
    }
    return n == 0 ? 0 : sum / n;
}

class PlotWeek : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        qt_test::App();
        dir_ = new QTemporaryDir();
        // 8 monitors, a week of 1-minute readings from Monday 2 March 2026 00:00 with lights
        // on from 08:00 to 20:00; monitor 2 missed polling passes from 10:00 to 11:00 on the
        // third day.
        for (int m = 1; m <= 8; ++m) {
            std::string text;
            const std::int64_t start = plottest::At(2026, 3, 2);
            for (int i = 1; i <= 7 * 1440; ++i) {
                const std::int64_t t = start + i * 60;
                std::array<int, 16> counts{};
                for (int k = 0; k < 16; ++k) counts[k] = plottest::RhythmCount(m, k + 1, t - 60);
                const bool flagged =
                    m == 2 && t > plottest::At(2026, 3, 4, 10) && t <= plottest::At(2026, 3, 4, 11);
                text += plottest::CountsLine(i, t, flagged ? 51 : 1, m, counts);
            }
            const std::string name = "Monitor" + std::to_string(m) + ".txt";
            files_ << QString::fromStdString(name);
            ASSERT_TRUE(plottest::WriteFile(
                dir_->filePath(QString::fromStdString(name)).toStdString(), text));
        }
        // The tests of this suite may run side by side: each replaces its own pictures only.
        artifacts_ = QString(VIG_ARTIFACT_DIR) + "/plot";
        QDir().mkpath(artifacts_);
    }
    static void TearDownTestSuite() {
        delete dir_;
        dir_ = nullptr;
    }

    static QStringList Args(const QStringList& more) { return files_ + more; }

    static inline QTemporaryDir* dir_ = nullptr;
    static inline QStringList files_;
    static inline QString artifacts_;
};

TEST_F(PlotWeek, PngPerMonitorWithDayBarsAboveNightBarsAndFlaggedGaps) {
    const QString out = artifacts_ + "/week.png";
    const QString summary = artifacts_ + "/week_summary.csv";
    const Ran ran =
        RunPlot(Args({"--actogram", "--lights", "08:00-20:00", "-o", out, "--summary", summary}),
                dir_->path());
    ASSERT_EQ(ran.status, 0) << ran.err.toStdString();
    EXPECT_TRUE(ran.err.trimmed().isEmpty() || !ran.err.contains("Monitor"))
        << ran.err.toStdString();
    for (int m = 1; m <= 8; ++m) {
        SCOPED_TRACE(m);
        const QImage image(artifacts_ + QString("/week-M%1.png").arg(m));
        ASSERT_FALSE(image.isNull());
        EXPECT_EQ(image.size(), QSize(plot::kPageWidth, plot::kPageHeight));
        long flagged_pixels = 0;
        for (int k = 0; k < 16; ++k) {
            const QRectF panel = plot::ActogramPanel(k, 16);
            const long day = BarPixels(image, panel, 8, 20);
            const long night = BarPixels(image, panel, 0, 8) + BarPixels(image, panel, 20, 24);
            EXPECT_GT(day, 3 * night) << "tube " << k + 1;
            EXPECT_GT(day, 1000) << "tube " << k + 1;
            for (int x = static_cast<int>(panel.left()); x < panel.right(); ++x) {
                for (int y = static_cast<int>(panel.top()); y < panel.bottom(); ++y) {
                    flagged_pixels += IsFlaggedMark(image.pixel(x, y));
                }
            }
        }
        // The hour of flagged readings stands out as gaps in every tube of monitor 2 only.
        if (m == 2) {
            EXPECT_GT(flagged_pixels, 16 * 2 * 10);
        } else {
            EXPECT_EQ(flagged_pixels, 0);
        }
    }
    QFile csv(summary);
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(csv.readAll()).split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 1 + 8 * 16);
    EXPECT_EQ(lines[0].toStdString(), plot::SummaryHeader());
    const QStringList row = lines[1 + 16].split(',');  // monitor 2, tube 1
    ASSERT_EQ(row.size(), 18);
    EXPECT_EQ(row[0], "2");
    EXPECT_EQ(row[1], "1");
    EXPECT_EQ(row[4], "7.000");
    // Flagged readings: the hour's 60, and the first reading, which covers part of a minute.
    EXPECT_EQ(row[9], "61");
    EXPECT_EQ(lines[1].split(',')[9], "1");  // monitor 1, tube 1: the first reading only
    // Asleep by night, hardly by day.
    EXPECT_GT(row[12].toDouble(), 4 * row[11].toDouble());
}

TEST_F(PlotWeek, SvgPerMonitorReadsBack) {
    const QString out = artifacts_ + "/week.svg";
    const Ran ran = RunPlot(Args({"--lights", "08:00-20:00", "-o", out}), dir_->path());
    ASSERT_EQ(ran.status, 0) << ran.err.toStdString();
    for (int m = 1; m <= 8; ++m) {
        SCOPED_TRACE(m);
        QSvgRenderer svg(artifacts_ + QString("/week-M%1.svg").arg(m));
        ASSERT_TRUE(svg.isValid());
        QImage image(plot::kPageWidth, plot::kPageHeight, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter p(&image);
        svg.render(&p);
        p.end();
        long dark = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) dark += IsBar(image.pixel(x, y));
        }
        EXPECT_GT(dark, 1000);
        // The bars by hour follow the rhythm, tube by tube: busy from 08:00 to 20:00.
        for (int k = 0; k < 16; ++k) {
            const QRectF panel = plot::ActogramPanel(k, 16);
            const long day = BarPixels(image, panel, 8, 20);
            const long night = BarPixels(image, panel, 0, 8) + BarPixels(image, panel, 20, 24);
            EXPECT_GT(day, 3 * night) << "tube " << k + 1;
        }
    }
}

TEST_F(PlotWeek, MultiPagePdfRendersWithPdftoppm) {
    const QString out = artifacts_ + "/week.pdf";
    const Ran ran = RunPlot(Args({"--actogram", "--profile", "--lights", "08:00-20:00", "-o", out}),
                            dir_->path());
    ASSERT_EQ(ran.status, 0) << ran.err.toStdString();
    for (const QString& old : QDir(artifacts_).entryList({"week-pdf-page-*.png"}, QDir::Files)) {
        QFile::remove(artifacts_ + "/" + old);
    }
    QProcess render;
    render.start("pdftoppm", {"-r", "30", "-png", out, artifacts_ + "/week-pdf-page"});
    ASSERT_TRUE(render.waitForFinished(60000)) << "pdftoppm (Debian poppler-utils) did not run";
    ASSERT_EQ(render.exitCode(), 0) << render.readAllStandardError().toStdString();
    const QStringList pages =
        QDir(artifacts_).entryList({"week-pdf-page-*.png"}, QDir::Files, QDir::Name);
    ASSERT_EQ(pages.size(), 16);  // an actogram and a profile a monitor
    for (const QString& page : pages) {
        const QImage image(artifacts_ + "/" + page);
        ASSERT_FALSE(image.isNull()) << page.toStdString();
        EXPECT_GT(image.width(), image.height());  // landscape
        long dark = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) dark += qGray(image.pixel(x, y)) < 128;
        }
        EXPECT_GT(dark, 200) << page.toStdString();
    }
    // The first page, monitor 1's actogram, at 100 dpi: the logical page stands centred inside
    // margins of 8 mm, and its bars follow the rhythm tube by tube.
    QProcess first;
    first.start("pdftoppm", {"-r", "100", "-f", "1", "-l", "1", "-singlefile", "-png", out,
                             artifacts_ + "/week-pdf-first"});
    ASSERT_TRUE(first.waitForFinished(60000));
    const QImage page(artifacts_ + "/week-pdf-first.png");
    ASSERT_FALSE(page.isNull());
    const double margin = 8 / 25.4 * 100;
    const double w = page.width() - 2 * margin, h = page.height() - 2 * margin;
    const double scale = std::min(w / plot::kPageWidth, h / plot::kPageHeight);
    const double ox = margin + (w - plot::kPageWidth * scale) / 2;
    const double oy = margin + (h - plot::kPageHeight * scale) / 2;
    for (int k = 0; k < 16; ++k) {
        const QRectF panel = plot::ActogramPanel(k, 16);
        const QRectF on_page(ox + panel.left() * scale, oy + panel.top() * scale,
                             panel.width() * scale, panel.height() * scale);
        const long day = BarPixels(page, on_page, 8, 20);
        const long night = BarPixels(page, on_page, 0, 8) + BarPixels(page, on_page, 20, 24);
        EXPECT_GT(day, 3 * night) << "tube " << k + 1;
        EXPECT_GT(day, 100) << "tube " << k + 1;
    }
}

TEST_F(PlotWeek, ProfilePngForTheArtifacts) {
    const QString out = artifacts_ + "/week-profile.png";
    const Ran ran =
        RunPlot({files_[0], "--profile", "--lights", "08:00-20:00", "-o", out}, dir_->path());
    ASSERT_EQ(ran.status, 0) << ran.err.toStdString();
    const QImage image(out);
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.size(), QSize(plot::kPageWidth, plot::kPageHeight));
    // The monitor's mean at the foot of the page, hour by hour: higher by day (08:00 to 20:00)
    // than by night, as the rhythm was made.
    const QRectF monitor(40, 825, 1516, 235);
    const auto line = PixelsOf(image, monitor, QColor(20, 60, 160));
    ASSERT_GT(line.size(), 100u);
    const auto x_of = [&](double hour) { return monitor.left() + monitor.width() * hour / 24; };
    const double day = MeanHeight(line, monitor, x_of(9), x_of(19));
    const double night = (MeanHeight(line, monitor, x_of(0), x_of(7)) +
                          MeanHeight(line, monitor, x_of(21), x_of(24))) /
                         2;
    EXPECT_GT(day, 3 * night) << day << " " << night;
}

// Bad input: clear messages, and exit status 1 only when nothing could be read.
TEST(PlotProgram, BadInput) {
    qt_test::App();
    QTemporaryDir dir;
    const std::string good = plottest::CountsLine(1, plottest::At(2026, 3, 2, 0, 1), 1, 4, {3}) +
                             plottest::CountsLine(2, plottest::At(2026, 3, 2, 0, 2), 1, 4, {5});
    std::string binary(50000, '\0');
    for (std::size_t i = 0; i < binary.size(); ++i) binary[i] = static_cast<char>(i * 131 % 251);
    std::string unknown = good;
    for (std::size_t at = unknown.find("\tCt\t"); at != std::string::npos;
         at = unknown.find("\tCt\t", at + 1)) {
        unknown.replace(at, 4, "\tQq\t");
    }
    const std::pair<const char*, std::string> files[] = {
        {"empty.txt", ""},
        {"binary.txt", binary},
        {"truncated.txt", good + good.substr(0, 40)},
        {"unknown.txt", unknown},
        {"good.txt", good},
    };
    for (const auto& [name, bytes] : files) {
        ASSERT_TRUE(plottest::WriteFile(dir.filePath(name).toStdString(), bytes));
    }
    struct Case {
        QStringList args;
        int status;
        std::vector<QString> err;  // parts of stderr
    };
    const Case cases[] = {
        {{"empty.txt", "--summary", "s.csv"},
         1,
         {"empty.txt: empty file", "nothing could be read"}},
        {{"binary.txt", "--summary", "s.csv"}, 1, {"binary.txt:", "nothing could be read"}},
        {{"missing.txt", "-o", "a.png"}, 1, {"missing.txt: cannot open", "nothing could be read"}},
        {{"unknown.txt", "--summary", "s.csv"}, 1, {"unknown.txt:1: unknown kind \"Qq\""}},
        {{"truncated.txt", "--summary", "s.csv"},
         0,
         {"truncated.txt:3: the last line has no line end"}},
        {{"good.txt", "missing.txt", "empty.txt", "-o", "b.png"},
         0,
         {"missing.txt: cannot open", "empty.txt: empty file"}},
        {{"good.txt", "-o", "c.gif"}, 2, {"must end with .png, .svg or .pdf"}},
        {{"good.txt"}, 2, {"nothing to write"}},
        {{"good.txt", "--tubes", "0-3", "-o", "d.png"}, 2, {"--tubes"}},
        {{"good.txt", "--from", "2026-13-01", "-o", "d.png"}, 2, {"--from"}},
        {{"good.txt", "--from", "2026-03-03", "-o", "d.png"}, 1, {"no readings between"}},
        {{"good.txt", "-o", "no-such-folder/e.png"}, 1, {"cannot be written"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const Ran ran = RunPlot(c.args, dir.path());
        EXPECT_EQ(ran.status, c.status) << ran.err.toStdString();
        for (const QString& part : c.err) {
            EXPECT_TRUE(ran.err.contains(part)) << ran.err.toStdString();
        }
        EXPECT_FALSE(ran.err.contains("AddressSanitizer") || ran.err.contains("runtime error"))
            << ran.err.toStdString();
    }
    EXPECT_TRUE(QFile::exists(dir.filePath("b.png")));
    EXPECT_TRUE(QFile::exists(dir.filePath("s.csv")));
}

// The command line as the manual page has it: exit statuses, --version, and messages that say
// what to do, each once; Qt's harmless notes (no XDG_RUNTIME_DIR here) are not among them.
TEST(PlotProgram, CommandLineAnswersAsItsManualSays) {
    qt_test::App();
    QTemporaryDir dir;
    const std::int64_t start = plottest::At(2026, 3, 2, 14, 3);
    std::string good;
    for (int i = 1; i <= 18; ++i) good += plottest::CountsLine(i, start + 10 * (i - 1), 1, 4, {3});
    ASSERT_TRUE(plottest::WriteFile(dir.filePath("good.txt").toStdString(), good));
    ASSERT_TRUE(plottest::WriteFile(dir.filePath("one.txt").toStdString(),
                                    plottest::CountsLine(1, start, 1, 4, {3})));
    ASSERT_TRUE(QDir(dir.path()).mkpath("lab/VIGSystem4 Data"));
    struct Case {
        QStringList args;
        int status;
        std::vector<QString> out, err;  // parts of stdout and stderr
        QString once;                   // a part of stderr that stands there exactly once
    };
    const Case cases[] = {
        {{"--bogus", "good.txt"},
         2,
         {},
         {"vigsystem4-plot: Unknown option 'bogus'.", "--help"},
         "Unknown option"},
        {{"good.txt", "--bin"}, 2, {}, {"Missing value after '--bin'."}, ""},
        {{"--version"}, 0, {"vigsystem4-plot " VIG_VERSION "\n"}, {}, ""},
        {{"--help"},
         0,
         {"--version", "--summary", "--tz", "--stamps", "--to-standard", "Exit status"},
         {},
         ""},
        {{"good.txt", "--tz", "Mars/Olympus", "-o", "a.png"},
         2,
         {},
         {"vigsystem4-plot: --tz Mars/Olympus: no such zone"},
         ""},
        {{"good.txt", "--stamps", "utc", "-o", "a.png"},
         2,
         {},
         {"--stamps utc: want local or standard"},
         ""},
        {{"good.txt", "--to-standard", "."},
         2,
         {},
         {"--to-standard .: the folder of good.txt"},
         ""},
        {{"good.txt", "--to-standard", "copies", "--tz", "Europe/London"},
         0,
         {"wrote copies/good.txt"},
         {},
         ""},
        {{"lab/VIGSystem4 Data", "-o", "a.png"},
         1,
         {},
         {"lab/VIGSystem4 Data: is a folder: give the Monitor files, such as "
          "lab/VIGSystem4 Data/Monitor*.txt"},
         "is a folder"},
        {{"good.txt", "-o", "good.txt/a.png"},
         1,
         {"18 readings every 10 s"},
         {"good.txt/a.png: cannot be written: Not a directory"},
         ""},
        {{"good.txt", "-o", "missing/a.pdf"},
         1,
         {},
         {"missing/a.pdf: cannot be written: No such file or directory"},
         ""},
        {{"good.txt", "-o", "missing/a.svg"},
         1,
         {},
         {"missing/a.svg: cannot be written: No such file or directory"},
         ""},
        {{"good.txt", "--summary", "good.txt/s.csv"},
         1,
         {},
         {"good.txt/s.csv: cannot be written: Not a directory",
          "good.txt: the readings cover 3 min, less than a day: the summary's per-day columns "
          "are left empty"},
         ""},
        {{"one.txt", "-o", "one.png"},
         0,
         {"one.txt: monitor 4, 1 reading, 1 flagged"},
         {"one.txt: actogram: no whole reading"},
         ""},
        {{"good.txt", "--profile", "-o", "profile.png"},
         0,
         {"wrote profile.png"},
         {"good.txt: profile: no bin of 30 min holds all its readings"},
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const Ran ran = RunPlot(c.args, dir.path(), {"XDG_RUNTIME_DIR"});
        EXPECT_EQ(ran.status, c.status) << ran.err.toStdString();
        for (const QString& part : c.out) {
            EXPECT_TRUE(ran.out.contains(part)) << ran.out.toStdString();
        }
        for (const QString& part : c.err) {
            EXPECT_TRUE(ran.err.contains(part)) << ran.err.toStdString();
        }
        if (!c.once.isEmpty()) {
            EXPECT_EQ(ran.err.count(c.once), 1) << ran.err.toStdString();
        }
        EXPECT_FALSE(ran.err.contains("XDG_RUNTIME_DIR")) << ran.err.toStdString();
        EXPECT_FALSE(ran.out.contains("readings every 0 s")) << ran.out.toStdString();
    }
    EXPECT_TRUE(QFile::exists(dir.filePath("one.png")));
    EXPECT_TRUE(QFile::exists(dir.filePath("profile.png")));
    QFile copy(dir.filePath("copies/good.txt"));
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    EXPECT_EQ(copy.readAll().toStdString(), good);  // a winter's file: its stamps stay
}

// Lines of a CSV on standard output: those that start with "monitor," or a digit.
QStringList CsvLines(const QString& out) {
    QStringList lines;
    for (const QString& line : out.split('\n')) {
        if (line.startsWith("monitor,") || (!line.isEmpty() && line[0].isDigit())) lines << line;
    }
    return lines;
}

// A file stamped on London's wall clock across the autumn change: the same summary as the file
// of the same run stamped in standard time, said on stderr; its copy in standard time is that
// file; and a restart that cannot be placed is refused, with its line, leaving nothing behind.
TEST(PlotProgram, ALocalFileAcrossAClockChange) {
    qt_test::App();
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkpath("lab/VIGSystem4 Data"));
    ASSERT_TRUE(QDir(dir.path()).mkpath("standard"));
    const std::vector<plottest::LondonRun> runs = {{plottest::At(2026, 10, 24, 22, 0), 300, 60}};
    const std::string local = plottest::LondonFile(runs, true, true);
    const std::string standard = plottest::LondonFile(runs, false, true);
    ASSERT_TRUE(
        plottest::WriteFile(dir.filePath("lab/VIGSystem4 Data/Monitor1.txt").toStdString(), local));
    ASSERT_TRUE(plottest::WriteFile(dir.filePath("standard/Monitor1.txt").toStdString(), standard));
    const QString tz = "Europe/London";

    const Ran a =
        RunPlot({"lab/VIGSystem4 Data/Monitor1.txt", "--tz", tz, "--summary", "-"}, dir.path());
    const Ran b = RunPlot({"standard/Monitor1.txt", "--tz", tz, "--summary", "-"}, dir.path());
    ASSERT_EQ(a.status, 0) << a.err.toStdString();
    ASSERT_EQ(b.status, 0) << b.err.toStdString();
    EXPECT_TRUE(
        a.err.contains("lab/VIGSystem4 Data/Monitor1.txt: time stamps read as local time "
                       "(the stamps go back between lines"))
        << a.err.toStdString();
    EXPECT_TRUE(a.err.contains("placed on the standard time of Europe/London, UTC+0"));
    const QStringList sa = CsvLines(a.out), sb = CsvLines(b.out);
    ASSERT_EQ(sa.size(), 17);
    EXPECT_EQ(sa, sb);
    const QStringList row = sa[1].split(',');
    ASSERT_EQ(row.size(), 18);
    EXPECT_EQ(row[7], "300");  // readings
    EXPECT_EQ(row[8], "0");    // missing
    EXPECT_EQ(row[15], "standard time of Europe/London UTC+0");

    const Ran converted = RunPlot(
        {"lab/VIGSystem4 Data/Monitor1.txt", "--tz", tz, "--to-standard", "copies"}, dir.path());
    ASSERT_EQ(converted.status, 0) << converted.err.toStdString();
    EXPECT_TRUE(converted.out.contains("wrote copies/Monitor1.txt"));
    QFile copy(dir.filePath("copies/Monitor1.txt"));
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    EXPECT_TRUE(copy.readAll().toStdString() == standard);

    // The program started again at 01:20 in the repeated hour and stopped ten minutes later.
    const std::vector<plottest::LondonRun> restart = {{plottest::At(2026, 10, 24, 23, 0), 40, 60},
                                                      {plottest::At(2026, 10, 25, 1, 20), 10, 60}};
    ASSERT_TRUE(plottest::WriteFile(dir.filePath("Monitor9.txt").toStdString(),
                                    plottest::LondonFile(restart, true)));
    const Ran refused = RunPlot(
        {"Monitor9.txt", "--tz", tz, "--stamps", "local", "--to-standard", "refused"}, dir.path());
    EXPECT_EQ(refused.status, 1);
    EXPECT_TRUE(refused.err.contains("Monitor9.txt:41: reading 1, stamped 25 Oct 26 01:20:00"))
        << refused.err.toStdString();
    EXPECT_TRUE(refused.err.contains("Monitor9.txt: not converted"));
    EXPECT_TRUE(QDir(dir.filePath("refused")).exists());
    EXPECT_TRUE(QDir(dir.filePath("refused")).isEmpty());
    // Drawn all the same, with the warning.
    const Ran drawn =
        RunPlot({"Monitor9.txt", "--tz", tz, "--stamps", "local", "--summary", "-"}, dir.path());
    EXPECT_EQ(drawn.status, 0);
    EXPECT_TRUE(drawn.err.contains("Monitor9.txt:41: reading 1")) << drawn.err.toStdString();
}

// A run of three minutes fills its panel: zoomed to the span it covers, not three minutes of a
// 48-hour row.
TEST(PlotProgram, AShortRunIsDrawnAcrossItsPanel) {
    qt_test::App();
    QTemporaryDir dir;
    const std::int64_t start = plottest::At(2026, 3, 2, 14, 3);
    std::string text;
    for (int i = 1; i <= 18; ++i) text += plottest::CountsLine(i, start + 10 * i, 1, 1, {5});
    ASSERT_TRUE(plottest::WriteFile(dir.filePath("Monitor1.txt").toStdString(), text));
    const QString artifacts = QString(VIG_ARTIFACT_DIR) + "/plot";
    QDir().mkpath(artifacts);
    const QString out = artifacts + "/short-run.png";
    const Ran ran = RunPlot({"Monitor1.txt", "--tubes", "1", "-o", out}, dir.path());
    ASSERT_EQ(ran.status, 0) << ran.err.toStdString();
    const QImage image(out);
    ASSERT_FALSE(image.isNull());
    const QRectF panel = plot::ActogramPanel(0, 1);
    int columns = 0;  // of the panel, holding a bar
    for (int x = static_cast<int>(panel.left()) + 1; x < static_cast<int>(panel.right()); ++x) {
        bool bar = false;
        for (int y = static_cast<int>(panel.top()) + 1; y < panel.bottom() && !bar; ++y) {
            bar = IsBar(image.pixel(x, y));
        }
        columns += bar;
    }
    // 17 whole readings of the 18 (the first is partial: a gap).
    EXPECT_GT(columns, panel.width() * 0.8) << columns << " of " << panel.width();
}

// Windows from a time of day, the sheet template on standard output, and a sheet that cannot be
// taken: its errors with line and column, and nothing written.
TEST(PlotProgram, WindowsAndTheExperimentSheet) {
    qt_test::App();
    QTemporaryDir dir;
    ASSERT_TRUE(plottest::WriteFile(dir.filePath("Monitor2.txt").toStdString(),
                                    plottest::RhythmFile(2, plottest::At(2026, 3, 2), 2)));
    const Ran window = RunPlot({"Monitor2.txt", "--from", "2026-03-02 08:00", "--to",
                                "2026-03-03T08:00", "--summary", "-"},
                               dir.path());
    ASSERT_EQ(window.status, 0) << window.err.toStdString();
    EXPECT_TRUE(window.out.contains("Monitor2.txt: monitor 2, 1440 readings every 60 s"))
        << window.out.toStdString();
    EXPECT_TRUE(window.out.contains(",2026-03-02 08:01,2026-03-03 08:00,"))
        << window.out.toStdString();
    const Ran wrong =
        RunPlot({"Monitor2.txt", "--from", "2026-03-02 8:00", "--summary", "-"}, dir.path());
    EXPECT_EQ(wrong.status, 2);
    EXPECT_TRUE(wrong.err.contains("want a date or a date and time")) << wrong.err.toStdString();

    // Tables want a sheet; a tube is dead after an hour or more.
    const Ran no_sheet = RunPlot({"Monitor2.txt", "--tables", "t"}, dir.path());
    EXPECT_EQ(no_sheet.status, 2);
    EXPECT_TRUE(no_sheet.err.contains("--tables wants the experiment sheet: give --sheet FILE"))
        << no_sheet.err.toStdString();
    EXPECT_FALSE(QDir(dir.filePath("t")).exists());
    const Ran zero = RunPlot({"Monitor2.txt", "--dead-after", "0", "--summary", "-"}, dir.path());
    EXPECT_EQ(zero.status, 2);
    EXPECT_TRUE(zero.err.contains("--dead-after 0: want hours, 1 to 8760"))
        << zero.err.toStdString();

    const Ran sheet = RunPlot({"Monitor2.txt", "--sheet-template"}, dir.path());
    ASSERT_EQ(sheet.status, 0) << sheet.err.toStdString();
    EXPECT_EQ(sheet.out.toStdString(),
              "experiment,monitor,tubes,genotype,treatment,sex,age_days,start,end,lights,exclude,"
              "notes\n,2,1-16,,,,,2026-03-02 00:01,2026-03-04 00:00,,,\n");
    EXPECT_TRUE(sheet.err.contains("Monitor2.txt: monitor 2")) << sheet.err.toStdString();

    // Experiment.csv beside the data is read without being named; a bad one stops the run.
    ASSERT_TRUE(plottest::WriteFile(
        dir.filePath("Experiment.csv").toStdString(),
        sheet.out.toStdString() + "e,2,3-5,ctrl,,,,2026-03-02 00:01,2026-03-03 00:00,,,\n"));
    const Ran bad = RunPlot({"Monitor2.txt", "--summary", "s.csv"}, dir.path());
    EXPECT_EQ(bad.status, 1);
    EXPECT_TRUE(bad.err.contains("Experiment.csv:3:3: tube 3 of monitor 2 is also on line 2"))
        << bad.err.toStdString();
    EXPECT_FALSE(QFile::exists(dir.filePath("s.csv")));
}

// A lab's run from the files to the figures: generated days of two groups (deaths, an empty tube,
// a flagged gap) with Experiment.csv beside them; the left-out tubes printed, the tables and the
// metadata written, and the group figures read back for what they show.
TEST(PlotProgram, FromTubesToGroups) {
    qt_test::App();
    QTemporaryDir dir;
    const plottest::DaysSet set = plottest::MakeDays(plottest::TypicalSet());
    ASSERT_TRUE(QDir(dir.path()).mkpath("data"));
    for (std::size_t i = 0; i < set.files.size(); ++i) {
        ASSERT_TRUE(plottest::WriteFile(
            dir.filePath(QString::fromStdString("data/" + set.names[i])).toStdString(),
            set.files[i]));
    }
    ASSERT_TRUE(plottest::WriteFile(dir.filePath("data/Experiment.csv").toStdString(), set.sheet));
    const QString artifacts = QString(VIG_ARTIFACT_DIR) + "/plot";
    QDir().mkpath(artifacts);
    const QString out = artifacts + "/groups.png";
    const Ran ran = RunPlot({"data/Monitor1.txt", "data/Monitor2.txt", "--tables", "tables",
                             "--export-metadata", "meta.csv", "-o", out},
                            dir.path());
    ASSERT_EQ(ran.status, 0) << ran.err.toStdString();
    EXPECT_TRUE(ran.err.contains("data/Experiment.csv: experiment sheet, 4 rows"))
        << ran.err.toStdString();
    for (const char* line :
         {"Monitor1 tube 5 (ctrl): no crossing from 2026-03-04 00:10 to the end (3 d 7 h): dead, "
          "left out\n",
          "Monitor2 tube 12 (short): no crossing from 2026-03-04 15:00 to the end (2 d 17 h): "
          "dead, left out\n",
          "Monitor2 tube 16 (short): no crossing from 2026-03-02 08:00 to 2026-03-07 08:00 (5 d): "
          "empty, left out\n",
          "wrote tables/animals.csv", "wrote tables/groups.csv", "wrote tables/stats.csv",
          "wrote meta.csv"}) {
        EXPECT_TRUE(ran.out.contains(line)) << line << "\n" << ran.out.toStdString();
    }
    QFile stats(dir.filePath("tables/stats.csv"));
    ASSERT_TRUE(stats.open(QIODevice::ReadOnly));
    const QStringList rows = QString::fromUtf8(stats.readAll()).split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(rows.size(), 1 + 6);
    const QStringList sleep = rows[1].split(',');
    EXPECT_EQ(sleep[0], "sleep_min");
    EXPECT_EQ(sleep[3], "15");
    EXPECT_EQ(sleep[4], "14");
    EXPECT_LT(sleep[7].toDouble(), -100);  // the short sleepers sleep far less
    EXPECT_LT(sleep[13].toDouble(), 1e-6);
    EXPECT_TRUE(rows[1].endsWith("\"percentile interval, 10000 resamples, seed 20260303\""));

    // The profile: both groups asleep more in the dark (hours 12 to 24 from lights-on), the
    // controls more than the short sleepers there.
    const QImage profile(artifacts + "/groups-groups-profile.png");
    ASSERT_FALSE(profile.isNull());
    const QRectF area = plot::GroupPlotArea(plot::PageKind::kGroupProfile);
    const double mid = area.left() + area.width() / 2;
    double dark[2] = {0, 0};
    for (int g = 0; g < 2; ++g) {
        const auto line = PixelsOf(profile, area, plot::GroupColour(g));
        ASSERT_GT(line.size(), 200u) << g;
        const double light = MeanHeight(line, area, area.left() + area.width() / 8, mid);
        dark[g] = MeanHeight(line, area, mid + area.width() / 8, area.right());
        EXPECT_GT(dark[g], 2 * light) << g;
    }
    EXPECT_GT(dark[0], dark[1] + area.height() * 0.1);
    // Sleep per day: each group's mean bar where its mean stands on the axis, the controls'
    // higher, in the total and in the dark.
    const QImage per_day(artifacts + "/groups-groups-sleep.png");
    ASSERT_FALSE(per_day.isNull());
    for (const int panel : {0, 2}) {
        const QRectF r = plot::GroupPlotArea(plot::PageKind::kGroupSleep, panel, 3);
        int bar_y[2] = {0, 0};
        for (int g = 0; g < 2; ++g) {
            int best = 0;
            for (int y = static_cast<int>(r.top()); y < r.bottom(); ++y) {
                int n = 0;
                for (int x = static_cast<int>(r.left()); x < r.right(); ++x) {
                    n += per_day.pixel(x, y) == plot::GroupColour(g).rgb();
                }
                if (n > best) best = n, bar_y[g] = y;
            }
            EXPECT_GT(best, 40) << "panel " << panel << " group " << g;
        }
        EXPECT_LT(bar_y[0], bar_y[1]) << "panel " << panel;
    }
    // The averaged actograms: busy by day, still by night, in both groups.
    const QImage actogram(artifacts + "/groups-groups-actogram.png");
    ASSERT_FALSE(actogram.isNull());
    for (int g = 0; g < 2; ++g) {
        const QRectF r = plot::GroupPlotArea(plot::PageKind::kGroupActogram, g, 2);
        const long day = BarPixels(actogram, r, 0, 12);
        const long night = BarPixels(actogram, r, 12, 24);
        EXPECT_GT(day, 3 * night) << g;
        EXPECT_GT(day, 2000) << g;
    }
    EXPECT_FALSE(QImage(artifacts + "/groups-groups-bouts.png").isNull());
    EXPECT_FALSE(QImage(artifacts + "/groups-M2.png").isNull());

    // The PDF holds the same pages, its tubes titled with their genotype and state (words with
    // "fi" are left out: the font sets them as a ligature).
    const Ran pdf = RunPlot({"--sheet", "data/Experiment.csv", "-o", "groups.pdf"}, dir.path());
    ASSERT_EQ(pdf.status, 0) << pdf.err.toStdString();
    QProcess text;
    text.start("pdftotext", {dir.filePath("groups.pdf"), "-"});
    ASSERT_TRUE(text.waitForFinished(60000));
    const QString words = QString::fromUtf8(text.readAllStandardOutput());
    for (const char* want :
         {"— groups of Experiment.csv", "Sleep per day", "Sleep bouts against their mean length",
          "Averaged actogram", "Tube 5 — ctrl, dead", "Tube 16 — short, empty", "Tube 9 — short",
          "hours from lights-on"}) {
        EXPECT_TRUE(words.contains(QString::fromUtf8(want))) << want;
    }
}

}  // namespace
