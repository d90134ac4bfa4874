/*
 * Draws pages of tube activity (double-plotted actograms, runs shorter than a day, mean daily
 * profiles) and writes them as PNG, SVG or PDF. WritePages takes the format from the output name,
 * opens the file, sets up a painter and hands pages to DrawPage, which passes them on to
 * DrawActogram, DrawProfile or DrawGroupPage. Drawing uses logical units of kPageWidth by
 * kPageHeight, so the formats differ in painter set-up and not in layout. Within a panel, order
 * matters: shading goes down first, then the data, then the frame. Tubes count from 1 in options
 * and titles but from 0 in the binned sums.
 */
#include "plot_draw.h"

#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QImage>
#include <QPageSize>
#include <QPainter>
#include <QPainterPath>
#include <QPdfWriter>
#include <QPolygonF>
#include <QSvgGenerator>
#include <algorithm>
#include <cmath>
#include <set>

#include "plot_groups.h"

namespace vig::plot {

namespace {

// The colours with a fourth component are translucent, so that the dark-phase shading painted
// before them still shows through.
const QColor kBar(20, 20, 20);
const QColor kDark(214, 221, 234);        // dark phase
const QColor kFlagged(220, 40, 40, 120);  // flagged or partial readings
const QColor kFlaggedEdge(200, 0, 0);
const QColor kMissing(150, 150, 150);  // no reading
const QColor kFrame(120, 120, 120);
const QColor kMean(20, 60, 160);
const QColor kSpread(120, 150, 220, 110);

// Sizes are in logical page units, so text grows with the painter's scale and keeps its proportion
// to the panels on paper.
void SetFont(QPainter& p, int pixels, bool bold = false) {
    QFont f("DejaVu Sans");
    f.setPixelSize(pixels);
    f.setBold(bold);
    p.setFont(f);
}

// Returns the ticked tube numbers in ascending order, which is also the order of the panels.
// Numbers run from 1 to kTubes, so o.tubes must be indexable by kTubes itself and its entry 0 is
// not read here.
std::vector<int> Ticked(const DrawOptions& o) {
    std::vector<int> out;
    for (int t = 1; t <= kTubes; ++t) {
        if (o.tubes[t]) out.push_back(t);
    }
    return out;
}

// Columns and rows of a grid of n panels.
std::pair<int, int> Grid(int n) {
    // Five panels give 3 columns and (5 + 2) / 3 = 2 rows. Zero panels still give a 1 by 1 grid,
    // so callers can divide by both counts.
    const int cols = n <= 1 ? 1 : n <= 4 ? 2 : n <= 9 ? 3 : 4;
    return {cols, std::max(1, (n + cols - 1) / cols)};
}

// Whole minutes are shown as minutes and the rest as seconds: 300 gives "5 min", 90 gives "90 s".
QString Minutes(int seconds) {
    if (seconds % 60 != 0) return QString::number(seconds) + " s";
    return QString::number(seconds / 60) + " min";
}

// The title names the days shown, or the times of a zoomed run.
QString Title(const Page& page, const char* what, const TimeAxis* zoom) {
    const MonitorData& d = *page.data;
    const Binned& b = *page.binned;
    QString t = QString("Monitor %1 — %2 — %3")
                    .arg(d.monitor)
                    .arg(what)
                    .arg(QFileInfo(QString::fromStdString(d.file)).fileName());
    if (zoom != nullptr) {
        const auto at = [](std::int64_t time) {
            return QString::fromStdString(DayText(DayOf(time)) + " " + StampText(time)[1]);
        };
        t += QString(" — %1 to %2").arg(at(zoom->from), at(zoom->to));
    } else if (b.days > 0) {
        // The range is inclusive, hence the minus one: three days from day 10 are titled 10 to 12.
        // With no days binned the title has no range.
        t += QString(" — %1 to %2")
                 .arg(QString::fromStdString(DayText(b.first_day)),
                      QString::fromStdString(DayText(b.first_day + b.days - 1)));
    }
    return t;
}

// Shades the dark phase over [x0, x1), standing for the seconds [from, to) since 2000.
void ShadeDarkSpan(QPainter& p, const std::optional<Lights>& lights, std::int64_t from,
                   std::int64_t to, double x0, double x1, double y0, double y1) {
    // Equal on and off times leave no dark phase to shade. An empty span must stop here too, since
    // its length is the divisor below.
    if (!lights || lights->on == lights->off || to <= from) return;
    const double per_second = (x1 - x0) / static_cast<double>(to - from);
    // Clips an interval to the window before painting, so the loop below may pass whole days
    // without checking the edges.
    const auto span = [&](std::int64_t a, std::int64_t b) {
        a = std::max(a, from);
        b = std::min(b, to);
        if (b > a)
            p.fillRect(QRectF(x0 + (a - from) * per_second, y0, (b - a) * per_second, y1 - y0),
                       kDark);
    };
    // Starts at the midnight at or before the window, because a dark phase may already be running
    // at its left edge.
    for (std::int64_t day = DayOf(from) * kDay; day < to; day += kDay) {
        // Lights on at 8:00 and off at 20:00 leave two dark pieces, 0-8 and 20-24. On at 20:00 and
        // off at 8:00 leave one, 8-20.
        if (lights->on < lights->off) {
            span(day, day + lights->on);
            span(day + lights->off, day + kDay);
        } else {
            span(day + lights->off, day + lights->on);
        }
    }
}

// The same over one day of seconds.
void ShadeDark(QPainter& p, const std::optional<Lights>& lights, double x0, double x1, double y0,
               double y1) {
    ShadeDarkSpan(p, lights, 0, kDay, x0, x1, y0, y1);
}

// The value a full bar stands for in a tube's panel: a high percentile of its complete bins,
// so that a few bursts do not flatten the rest.
double FullBar(const Binned& b, int tube) {
    // Here tube is the zero-based index into the sums. Bins with a zero sum are left out, as a
    // mostly idle tube would otherwise pull the percentile down towards nothing.
    std::vector<std::int64_t> values;
    for (std::size_t i = 0; i < b.state.size(); ++i) {
        if (b.state[i] == BinState::kOk && b.sums[tube][i] > 0) values.push_back(b.sums[tube][i]);
    }
    // The result is at least 1 on both return paths, so DrawBins can divide by it even for a tube
    // without activity.
    if (values.empty()) return 1;
    // With 200 values k is 196, so at most three values lie above the full bar. nth_element puts
    // that value in place without sorting the rest.
    const std::size_t k = std::min(values.size() - 1, values.size() * 98 / 100);
    std::nth_element(values.begin(), values.begin() + static_cast<long>(k), values.end());
    return std::max<double>(1, static_cast<double>(values[k]));
}

// The bins first..first + count - 1 of a tube (counted from the first bin of the first day; those
// outside the days binned have no reading) in the rectangle r: bars, gaps for flagged and missing
// readings. Bins are gathered into at most `columns` columns (several bins to a device pixel look
// the same), each the tallest of its bins; a column with a flagged bin is a flagged gap.
void DrawBins(QPainter& p, const Binned& b, int tube, std::int64_t first, int count,
              const QRectF& r, double full, int columns) {
    const int nb = count;
    const auto total = static_cast<std::int64_t>(b.state.size());
    // There are no more columns than bins, so a bin is never split, and at least one column, so
    // the width can be divided.
    const int cols = std::max(1, std::min(nb, columns));
    const double cw = r.width() / cols;
    // The bars as one outline along the row: a point pair wherever the height changes.
    QPolygonF bars;
    double last_h = 0;
    // Steps the outline at x from the old height to the new one. An unchanged height adds no
    // points, so a long level stretch costs nothing in a vector file.
    const auto level = [&](double x, double h) {
        if (h == last_h) return;
        bars << QPointF(x, r.bottom() - last_h) << QPointF(x, r.bottom() - h);
        last_h = h;
    };
    // The outline starts on the baseline and the last call to level brings it back there, so
    // closing the polygon runs along the bottom edge.
    bars << QPointF(r.left(), r.bottom());
    // A run is a stretch of neighbouring gap columns in one state; -1 means that none is open.
    int run_start = -1;
    BinState run_state = BinState::kOk;
    // Paints the open run up to column c, which is not part of it, and closes it. Without an open
    // run it does nothing, so it can be called at any column.
    const auto end_run = [&](int c) {
        if (run_start < 0) return;
        const QRectF gap(r.left() + run_start * cw, r.top(), (c - run_start) * cw, r.height());
        if (run_state == BinState::kFlagged) {
            p.fillRect(gap, kFlagged);
            p.fillRect(
                QRectF(gap.left(), r.bottom() - r.height() * 0.2, gap.width(), r.height() * 0.2),
                kFlaggedEdge);
        } else {
            p.fillRect(gap, QBrush(kMissing, Qt::BDiagPattern));
        }
        run_start = -1;
    };
    for (int c = 0; c < cols; ++c) {
        // The product is taken in 64 bits so that it cannot overflow. With 1440 bins in 500
        // columns, column 0 takes bins 0-1 and column 1 takes bins 2-4; each column begins where
        // the one before ended, so no bin is lost or counted twice.
        const int from = static_cast<int>(static_cast<std::int64_t>(c) * nb / cols);
        const int to =
            std::max(from + 1, static_cast<int>(static_cast<std::int64_t>(c + 1) * nb / cols));
        std::int64_t top = 0;
        bool flagged = false, any = false;
        for (int i = from; i < to && i < nb; ++i) {
            const std::int64_t at = first + i;
            // A bin outside the data sets neither mark, so a column made up of such bins ends as
            // missing and is hatched.
            if (at < 0 || at >= total) continue;
            const BinState s = b.state[static_cast<std::size_t>(at)];
            if (s == BinState::kFlagged) flagged = true;
            if (s != BinState::kMissing) any = true;
            top = std::max(top, b.sums[tube][static_cast<std::size_t>(at)]);
        }
        // One flagged bin decides the column, whatever the others hold. A column is missing when
        // none of its bins has a reading; a single complete bin among missing ones is enough to
        // draw a bar.
        const BinState s = flagged ? BinState::kFlagged : any ? BinState::kOk : BinState::kMissing;
        if (s != BinState::kOk) {
            // The bar outline must drop to the baseline before a gap, or the last height would be
            // carried across it.
            level(r.left() + c * cw, 0);
            // A change from flagged to missing, or back, closes the first run so that each keeps
            // its own fill. Columns in the same state join into one rectangle.
            if (run_start >= 0 && run_state != s) end_run(c);
            if (run_start < 0) run_start = c, run_state = s;
            continue;
        }
        end_run(c);
        // Bars are capped at the row's height: with a full bar of 50 in a row 20 high, a sum of 25
        // is drawn 10 high and a sum of 80 is drawn 20 high.
        level(r.left() + c * cw, std::min(1.0, static_cast<double>(top) / full) * r.height());
    }
    end_run(cols);
    level(r.right(), 0);
    // A single point means that the height never left zero, so there is nothing to fill.
    if (bars.size() > 1) {
        p.setPen(Qt::NoPen);
        p.setBrush(kBar);
        p.drawPolygon(bars);
        // The brush is cleared so that a frame drawn next is an outline and does not cover the
        // bars.
        p.setBrush(Qt::NoBrush);
    }
}

// One day of a tube in the rectangle r.
void DrawDay(QPainter& p, const Binned& b, int tube, int day, const QRectF& r, double full,
             int columns) {
    // Days count from the first day binned: with 1440 bins a day, day 2 starts at bin 2880.
    DrawBins(p, b, tube, static_cast<std::int64_t>(day) * b.bins_per_day, b.bins_per_day, r, full,
             columns);
}

// What the sheet says of a tube of the page's monitor: "ctrl", "ctrl, dead", ...; `marked` when
// it is left out of the groups.
QString TubeTitle(const Page& page, int tube, bool& marked) {
    marked = false;
    // An empty title makes DrawPanelHead fall back on the bare tube number.
    if (page.analysis == nullptr || page.data == nullptr) return {};
    QStringList parts;
    for (const Animal& animal : page.analysis->animals) {
        // The page's data is matched by address, so the animals must point to the same MonitorData
        // object as the page, not to an equal copy.
        if (animal.data != page.data || animal.tube != tube) continue;
        QString part = QString::fromStdString(animal.row->Field(kColGenotype));
        // A row without a genotype is named by the label of its group instead.
        if (part.isEmpty()) {
            part = QString::fromStdString(page.analysis->groups[animal.group].label);
        }
        if (animal.fate.status != TubeStatus::kKept) {
            part += QString(", %1").arg(StatusName(animal.fate.status));
            // Once set, the mark stays: a tube with several matching animals is marked if even one
            // of them was not kept.
            marked = true;
        }
        // Equal descriptions appear once and different ones are joined, as in "ctrl / ctrl, dead".
        if (!parts.contains(part)) parts << part;
    }
    return parts.join(" / ");
}

// Writes into the 18 units above r, which the layout must keep free. Without a page the heading is
// the tube number alone and no frame is drawn.
void DrawPanelHead(QPainter& p, const QRectF& r, int tube, double full,
                   const Page* page = nullptr) {
    SetFont(p, 13, true);
    bool marked = false;
    const QString title = page == nullptr ? QString() : TubeTitle(*page, tube, marked);
    // A tube left out of the groups is framed in vermillion, its state in its title.
    p.setPen(marked ? QColor(213, 94, 0) : QColor(Qt::black));
    p.drawText(QRectF(r.left(), r.top() - 18, r.width() - 90, 16), Qt::AlignLeft | Qt::AlignVCenter,
               title.isEmpty() ? QString("Tube %1").arg(tube)
                               : QString("Tube %1 — %2").arg(tube).arg(title));
    if (marked) {
        // The state is saved because the thick pen belongs to this frame alone.
        p.save();
        p.setPen(QPen(QColor(213, 94, 0), 3));
        p.setBrush(Qt::NoBrush);
        p.drawRect(r.adjusted(-3, -3, 3, 3));
        p.restore();
    }
    p.setPen(Qt::black);
    SetFont(p, 11);
    p.drawText(QRectF(r.left(), r.top() - 18, r.width(), 16), Qt::AlignRight | Qt::AlignVCenter,
               QString("full bar %1").arg(full, 0, 'f', 0));
}

// A run shorter than a day: one row across the panel from axis.from to axis.to, ticks in
// minutes from its start.
void DrawZoomedPanel(QPainter& p, const Page& page, const DrawOptions& o, const TimeAxis& axis,
                     int tube, const QRectF& r, bool day_label) {
    const Binned& b = *page.binned;
    // The tube arrives as its number from 1, as the heading needs it, and is lowered by one for
    // the sums.
    const double full = FullBar(b, tube - 1);
    DrawPanelHead(p, r, tube, full);
    ShadeDarkSpan(p, o.lights, axis.from, axis.to, r.left(), r.right(), r.top(), r.bottom());
    // Bins count from midnight of the first day: a run starting at 10:00 that day with bins of 300
    // s begins at bin 36000 / 300 = 120.
    const std::int64_t first = (axis.from - b.first_day * kDay) / b.bin;
    // Rounded up so that a partly covered last bin is drawn: 1000 s in bins of 300 s needs 4.
    const int count = static_cast<int>((axis.to - axis.from + b.bin - 1) / b.bin);
    // The bins in whole widths: the last one may reach past the axis's end.
    const double bin_width = r.width() * b.bin / static_cast<double>(axis.to - axis.from);
    // In that case a bin is 0.3 of the panel wide and the four reach 1.2 widths; the clip below
    // cuts off the excess. The top tenth stays free above the bars.
    const QRectF bars(r.left(), r.top() + r.height() * 0.1, bin_width * count, r.height() * 0.9);
    p.save();
    p.setClipRect(r);
    DrawBins(p, b, tube - 1, first, count, bars, full, static_cast<int>(bars.width()));
    p.restore();
    // The label keeps the first two words of the day's text, to fit the narrow margin left of the
    // panel.
    if (day_label) {
        SetFont(p, 10);
        p.setPen(Qt::black);
        p.drawText(QRectF(r.left() - 62, r.top(), 58, r.height()),
                   Qt::AlignRight | Qt::AlignVCenter,
                   QString::fromStdString(DayText(DayOf(axis.from))).section(' ', 0, 1));
    }
    p.setPen(QPen(kFrame, 1));
    p.setBrush(Qt::NoBrush);
    p.drawRect(r);
    SetFont(p, 10);
    // Labels are minutes since the run began, not clock times. The tick must be positive for the
    // loop to end, and the right edge gets a tick when the run's length is a multiple of it.
    for (std::int64_t t = 0; t <= axis.to - axis.from; t += axis.tick) {
        const double x = r.left() + r.width() * t / static_cast<double>(axis.to - axis.from);
        p.drawLine(QPointF(x, r.bottom()), QPointF(x, r.bottom() + 4));
        p.drawText(QRectF(x - 20, r.bottom() + 4, 40, 12), Qt::AlignCenter,
                   QString::number(t / 60));
    }
}

void DrawActogramPanel(QPainter& p, const Page& page, const DrawOptions& o, int tube,
                       const QRectF& r, bool day_labels) {
    const Binned& b = *page.binned;
    const double full = FullBar(b, tube - 1);
    DrawPanelHead(p, r, tube, full, &page);
    // At least one row, so that a page without days still has a row height and gets an empty
    // frame.
    const int rows = std::max(1, b.days);
    const double row_h = r.height() / rows;
    const double half = r.width() / 2;
    // A column a logical pixel: as fine as a PNG shows, and fine enough on paper.
    const int columns = static_cast<int>(half);
    for (int row = 0; row < b.days; ++row) {
        // Gives the day for the left half and the one for the right half. A negative entry means
        // there is no such day, and that half stays blank, without shading.
        const auto days = DoublePlotRow(b, row);
        const double y0 = r.top() + row * row_h;
        for (int side = 0; side < 2; ++side) {
            const double x0 = r.left() + side * half;
            if (days[side] < 0) continue;
            // Shading covers the full row height and must come before the bars, which would
            // otherwise be hidden under it.
            ShadeDark(p, o.lights, x0, x0 + half, y0, y0 + row_h);
            DrawDay(p, b, tube - 1, days[side], QRectF(x0, y0 + row_h * 0.1, half, row_h * 0.9),
                    full, columns);
        }
        // Labels are thinned to at most 16: with 40 rows the step is 55 / 16 = 3, so every third
        // row is labelled.
        if (day_labels && (rows <= 16 || row % ((rows + 15) / 16) == 0)) {
            SetFont(p, 10);
            p.setPen(Qt::black);
            p.drawText(QRectF(r.left() - 62, y0, 58, row_h), Qt::AlignRight | Qt::AlignVCenter,
                       QString::fromStdString(DayText(b.first_day + row)).section(' ', 0, 1));
        }
    }
    // The frame and the middle line come after the rows so that shading and bars do not paint over
    // them.
    p.setPen(QPen(kFrame, 1));
    p.setBrush(Qt::NoBrush);
    p.drawRect(r);
    p.drawLine(QPointF(r.left() + half, r.top()), QPointF(r.left() + half, r.bottom()));
    // Hours under the panel: 0 to 48.
    SetFont(p, 10);
    // Ticks cover both days but labels start again at midnight: 0, 6, 12, 18, 0 and so on.
    for (int h = 0; h <= 48; h += 6) {
        const double x = r.left() + r.width() * h / 48.0;
        p.drawLine(QPointF(x, r.bottom()), QPointF(x, r.bottom() + 4));
        p.drawText(QRectF(x - 15, r.bottom() + 4, 30, 12), Qt::AlignCenter,
                   QString::number(h % 24));
    }
}

// Lays the entries out from left to right with fixed advances. An entry that is switched off takes
// no space, so the closing text moves left to follow the last one drawn.
void DrawLegend(QPainter& p, const QRectF& r, const QString& text, bool gaps, bool lights) {
    SetFont(p, 12);
    double x = r.left();
    const double y = r.top();
    if (gaps) {
        p.fillRect(QRectF(x, y, 18, 12), kFlagged);
        p.fillRect(QRectF(x, y + 9, 18, 3), kFlaggedEdge);
        x += 22;
        p.setPen(Qt::black);
        p.drawText(QPointF(x, y + 11), "reading flagged or partial: gap");
        x += 250;
        p.fillRect(QRectF(x, y, 18, 12), QBrush(kMissing, Qt::BDiagPattern));
        x += 22;
        p.drawText(QPointF(x, y + 11), "no reading");
        x += 90;
    }
    p.setPen(Qt::black);
    if (lights) {
        p.fillRect(QRectF(x, y, 18, 12), kDark);
        x += 22;
        p.drawText(QPointF(x, y + 11), "dark phase");
        x += 100;
    }
    p.drawText(QPointF(x, y + 11), text);
}

void DrawProfilePanel(QPainter& p, const Profile& prof, const DrawOptions& o, int bin,
                      const QRectF& r, const QString& label) {
    const int nb = static_cast<int>(prof.mean.size());
    double top = 0;
    // The scale reaches the highest mean plus deviation, so the upper edge of the band fits in the
    // panel.
    for (int i = 0; i < nb; ++i) top = std::max(top, prof.mean[i] + prof.sd[i]);
    // A profile that is zero throughout would otherwise make y_of divide by zero.
    if (top <= 0) top = 1;
    SetFont(p, 13, true);
    p.setPen(Qt::black);
    p.drawText(QRectF(r.left(), r.top() - 18, r.width(), 16), Qt::AlignLeft | Qt::AlignVCenter,
               label);
    SetFont(p, 11);
    p.drawText(QRectF(r.left(), r.top() - 18, r.width(), 16), Qt::AlignRight | Qt::AlignVCenter,
               QString("top %1 per %2").arg(top, 0, 'f', top < 10 ? 1 : 0).arg(Minutes(bin)));
    ShadeDark(p, o.lights, r.left(), r.right(), r.top(), r.bottom());
    // Positions are in bins, and points sit at i + 0.5, the middle of a bin: with 48 bins the
    // first lies at 1/96 of the width.
    const auto x_of = [&](double i) { return r.left() + r.width() * i / nb; };
    const auto y_of = [&](double v) { return r.bottom() - r.height() * std::min(v, top) / top; };
    QPainterPath band, line;
    bool started = false;
    for (int i = 0; i < nb; ++i) {
        // A bin without readings adds no point, so the line runs straight from its left neighbour
        // to its right one instead of falling to zero.
        if (prof.n[i] == 0) continue;
        const double x = x_of(i + 0.5);
        const QPointF at(x, y_of(prof.mean[i]));
        if (!started) {
            line.moveTo(at);
            started = true;
        } else {
            line.lineTo(at);
        }
    }
    // The spread: mean plus and minus one standard deviation over the days.
    std::vector<QPointF> upper, lower;
    for (int i = 0; i < nb; ++i) {
        if (prof.n[i] == 0) continue;
        upper.emplace_back(x_of(i + 0.5), y_of(prof.mean[i] + prof.sd[i]));
        // Cut at zero, so a deviation larger than the mean does not push the band below the panel:
        // 3 with a deviation of 5 gives a band from 0 to 8.
        lower.emplace_back(x_of(i + 0.5), y_of(std::max(0.0, prof.mean[i] - prof.sd[i])));
    }
    if (!upper.empty()) {
        band.moveTo(upper.front());
        for (const QPointF& q : upper) band.lineTo(q);
        // The lower edge is walked backwards so that the path goes round the band; in forward
        // order its edges would cross.
        for (auto it = lower.rbegin(); it != lower.rend(); ++it) band.lineTo(*it);
        band.closeSubpath();
        p.fillPath(band, kSpread);
        p.setPen(QPen(kMean, 1.6));
        p.setBrush(Qt::NoBrush);
        p.drawPath(line);
    }
    // Drawn even when no bin has readings, which leaves an empty framed panel with its hours.
    p.setPen(QPen(kFrame, 1));
    p.drawRect(r);
    SetFont(p, 10);
    for (int h = 0; h <= 24; h += 6) {
        const double x = r.left() + r.width() * h / 24.0;
        p.drawLine(QPointF(x, r.bottom()), QPointF(x, r.bottom() + 4));
        p.drawText(QRectF(x - 15, r.bottom() + 4, 30, 12), Qt::AlignCenter, QString::number(h));
    }
}

// Light times are seconds after midnight: 30600 gives 30600 / 3600 = 8 and 510 % 60 = 30, shown as
// 08:30. Odd seconds are dropped.
QString BinText(const Binned& b, const DrawOptions& o) {
    QString t = QString("bins of %1").arg(Minutes(b.bin));
    if (o.lights) {
        t += QString(", lights on %1:%2 to %3:%4")
                 .arg(o.lights->on / 3600, 2, 10, QChar('0'))
                 .arg(o.lights->on / 60 % 60, 2, 10, QChar('0'))
                 .arg(o.lights->off / 3600, 2, 10, QChar('0'))
                 .arg(o.lights->off / 60 % 60, 2, 10, QChar('0'));
    }
    return t;
}

// A white page with its title.
void BeginPage(QPainter& p, const Page& page, const char* what, const TimeAxis* zoom = nullptr) {
    // Must be the first thing drawn on a page, as it covers whatever is there.
    p.fillRect(QRectF(0, 0, kPageWidth, kPageHeight), Qt::white);
    SetFont(p, 18, true);
    p.setPen(Qt::black);
    p.drawText(QRectF(20, 10, kPageWidth - 40, 26), Qt::AlignLeft | Qt::AlignVCenter,
               Title(page, what, zoom));
    // The time line of every time on the page, so that pictures of files stamped in local and in
    // standard time are not taken for one another.
    const std::string time_line = TimeLineOf(*page.data);
    if (!time_line.empty()) {
        SetFont(p, 13);
        p.drawText(QRectF(20, 10, kPageWidth - 40, 26), Qt::AlignRight | Qt::AlignVCenter,
                   QString::fromStdString("times in " + time_line));
    }
}

// Kinds other than the first two are group pages, which are drawn without the options.
void DrawPage(QPainter& p, const Page& page, const DrawOptions& o) {
    if (page.kind == PageKind::kActogram) {
        DrawActogram(p, page, o);
    } else if (page.kind == PageKind::kProfile) {
        DrawProfile(p, page, o);
    } else {
        DrawGroupPage(p, page);
    }
}

// The name a page adds to the output's name when each page has a file of its own.
QString PageSuffix(const Page& page) {
    // Suffixes are not unique: two pages of the same kind for one monitor number get the same one,
    // and WritePages then adds a count. The group cases do not touch page.data.
    switch (page.kind) {
        case PageKind::kActogram:
            return QString("-M%1").arg(page.data->monitor);
        case PageKind::kProfile:
            return QString("-M%1-profile").arg(page.data->monitor);
        case PageKind::kGroupProfile:
            return "-groups-profile";
        case PageKind::kGroupSleep:
            return "-groups-sleep";
        case PageKind::kGroupBouts:
            return "-groups-bouts";
        case PageKind::kGroupActogram:
            return "-groups-actogram";
    }
    return {};
}

}  // namespace

// Panels fill the grid row by row, k counting from 0: with n = 5 the grid is 3 by 2 and k = 4 is
// the middle panel of the lower row.
QRectF ActogramPanel(int k, int n) {
    const auto [cols, rows] = Grid(n);
    const QRectF area(80, 62, kPageWidth - 100, kPageHeight - 62 - 50);
    const double cell_w = area.width() / cols, cell_h = area.height() / rows;
    const int c = k % cols, r = k / cols;
    // Columns after the first give up 40 units on the left for their day labels; the first uses
    // the page margin. The 40 taken off the height hold the hour labels and the heading of the
    // panel below.
    return QRectF(area.left() + c * cell_w + (c > 0 ? 40 : 0), area.top() + r * cell_h,
                  cell_w - 20 - (c > 0 ? 40 : 0), cell_h - 40);
}

void DrawActogram(QPainter& p, const Page& page, const DrawOptions& o) {
    // The axis decides the form of the whole page: title, panels and legend all follow axis.zoomed
    // and must agree.
    const TimeAxis axis = ActogramAxis(*page.data, *page.binned);
    BeginPage(p, page, axis.zoomed ? "activity over the run" : "actogram, double-plotted",
              axis.zoomed ? &axis : nullptr);
    const std::vector<int> tubes = Ticked(o);
    for (std::size_t k = 0; k < tubes.size(); ++k) {
        const QRectF panel = ActogramPanel(static_cast<int>(k), static_cast<int>(tubes.size()));
        if (axis.zoomed) {
            DrawZoomedPanel(p, page, o, axis, tubes[k], panel, true);
        } else {
            DrawActogramPanel(p, page, o, tubes[k], panel, true);
        }
    }
    // The message goes across the middle of the page, over any empty frames already drawn.
    if (page.binned->days == 0) {
        SetFont(p, 16);
        p.drawText(QRectF(0, 0, kPageWidth, kPageHeight), Qt::AlignCenter, "No readings");
    }
    const QString layout = axis.zoomed ? QString("; a run shorter than a day: minutes from %1")
                                             .arg(QString::fromStdString(StampText(axis.from)[1]))
                                       : QString("; each row: a day and the next; hours 0-48");
    DrawLegend(p, QRectF(20, kPageHeight - 26, kPageWidth - 40, 16),
               BinText(*page.binned, o) + layout, true, o.lights.has_value());
}

void DrawProfile(QPainter& p, const Page& page, const DrawOptions& o) {
    BeginPage(p, page, "mean daily profile");
    const Binned& b = *page.binned;
    const std::vector<int> tubes = Ticked(o);
    const auto [cols, rows] = Grid(static_cast<int>(tubes.size()));
    // The tube panels take 72% of the usable height; the monitor's own profile gets the rest.
    const QRectF area(40, 62, kPageWidth - 60, (kPageHeight - 62 - 50) * 0.72);
    const double cell_w = area.width() / cols, cell_h = area.height() / rows;
    for (std::size_t k = 0; k < tubes.size(); ++k) {
        const int c = static_cast<int>(k) % cols, r = static_cast<int>(k) / cols;
        const QRectF panel(area.left() + c * cell_w, area.top() + r * cell_h, cell_w - 24,
                           cell_h - 40);
        // The tube index counts from 0 here, and -1 below asks for the mean over the ticked tubes.
        DrawProfilePanel(p, DailyProfile(b, tubes[k] - 1, o.tubes), o, b.bin, panel,
                         QString("Tube %1").arg(tubes[k]));
    }
    // Starts 30 units below the grid to make room for its heading and ends 70 above the page's
    // edge, clear of the hour labels and the legend.
    const QRectF monitor(area.left(), area.bottom() + 30, area.width() - 24,
                         kPageHeight - 50 - area.bottom() - 50);
    DrawProfilePanel(p, DailyProfile(b, -1, o.tubes), o, b.bin, monitor,
                     QString("Monitor %1: mean of the tubes shown").arg(page.data->monitor));
    DrawLegend(p, QRectF(20, kPageHeight - 26, kPageWidth - 40, 16),
               BinText(b, o) +
                   "; line: mean over the days with complete readings; band: "
                   "plus and minus one standard deviation; hours 0-24",
               false, o.lights.has_value());
}

namespace {

// The file of a picture, opened here so that a failure can give the system's reason.
bool OpenOutput(QFile& file, std::string& error) {
    // Truncating means that an existing file of that name loses its contents at this point, even
    // if drawing fails later.
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return true;
    error =
        file.fileName().toStdString() + ": cannot be written: " + file.errorString().toStdString();
    return false;
}

// Closes it; a full disk or an I/O error may show only then.
bool CloseOutput(QFile& file, bool drawn, std::string& error) {
    // The error is read after closing, since closing flushes what is still buffered.
    file.close();
    if (drawn && file.error() == QFileDevice::NoError) return true;
    // Drawing can fail without a file error; the message then stands without a system reason.
    error = file.fileName().toStdString() + ": cannot be written" +
            (file.error() == QFileDevice::NoError ? std::string()
                                                  : ": " + file.errorString().toStdString());
    return false;
}

}  // namespace

std::string FormatOf(const std::string& out) {
    // The suffix is what follows the last dot, in any case: "a.b.PNG" gives "png". Other endings,
    // or none, give an empty string, which WritePages reports as an error.
    const std::string suffix =
        QFileInfo(QString::fromStdString(out)).suffix().toLower().toStdString();
    return suffix == "png" || suffix == "svg" || suffix == "pdf" ? suffix : std::string();
}

// Returns the names of the files completed. At the first failure it sets error and stops, so the
// list may hold earlier pages although the call failed; callers must look at error too, which is
// left untouched on success.
std::vector<std::string> WritePages(const std::string& out, const std::vector<Page>& pages,
                                    const DrawOptions& o, std::string& error) {
    std::vector<std::string> written;
    const std::string format = FormatOf(out);
    if (format.empty()) {
        error = out + ": the output must end with .png, .svg or .pdf";
        return written;
    }
    if (pages.empty()) {
        error = "nothing to draw";
        return written;
    }
    const QString target = QString::fromStdString(out);
    if (format == "pdf") {
        QFile file(target);
        if (!OpenOutput(file, error)) return written;
        bool drawn = false;
        {
            // The inner block destroys the painter and then the writer while the file is still
            // open, so that all output has reached it before CloseOutput runs.
            QPdfWriter pdf(&file);
            pdf.setPageSize(QPageSize(QPageSize::A4));
            pdf.setPageOrientation(QPageLayout::Landscape);
            pdf.setPageMargins(QMarginsF(8, 8, 8, 8), QPageLayout::Millimeter);
            pdf.setResolution(300);
            pdf.setTitle("vigsystem4-plot");
            pdf.setCreator("vigsystem4-plot");
            QPainter p;
            if (p.begin(&pdf)) {
                for (std::size_t i = 0; i < pages.size(); ++i) {
                    // The writer begins with a page of its own, so a new one is started from the
                    // second page on.
                    if (i > 0) pdf.newPage();
                    const QRect device = p.viewport();
                    // The logical page keeps its proportions, centred on the paper.
                    const double scale = std::min(device.width() / double(kPageWidth),
                                                  device.height() / double(kPageHeight));
                    // The transform outlives a page, so without the reset the scales would
                    // multiply. The shift comes before the scale to be in device units: a logical
                    // page of 1000 by 800 on a device of 3000 by 2000 gets scale 2.5 and is moved
                    // right by 250.
                    p.resetTransform();
                    p.translate((device.width() - kPageWidth * scale) / 2,
                                (device.height() - kPageHeight * scale) / 2);
                    p.scale(scale, scale);
                    DrawPage(p, pages[i], o);
                }
                // Stays false when the painter could not begin, which CloseOutput turns into an
                // error.
                drawn = p.end();
            }
        }
        if (!CloseOutput(file, drawn, error)) return written;
        written.push_back(out);
        return written;
    }
    // One file a page.
    const QFileInfo info(target);
    // Holds the names given out in this call; files already on disk are not looked at.
    std::set<QString> used;
    for (const Page& page : pages) {
        QString name = target;
        // A single page keeps the output name exactly as given.
        if (pages.size() > 1) {
            // QFileInfo reports "." both for "x.png" and for "./x.png", so the folder is written
            // out only if the caller typed it.
            const QString folder =
                info.path() == "." && !target.startsWith("./") ? QString() : info.path() + "/";
            // The base name keeps inner dots: "run.v2.png" for monitor 3 becomes "run.v2-M3.png".
            const QString stem = folder + info.completeBaseName() + PageSuffix(page);
            name = stem + "." + info.suffix();
            // Repeated names are numbered from 2: "x-M3.png", then "x-M3-2.png", then
            // "x-M3-3.png".
            for (int k = 2; used.count(name) > 0; ++k) {
                name = stem + QString("-%1.").arg(k) + info.suffix();
            }
        }
        used.insert(name);
        QFile file(name);
        if (!OpenOutput(file, error)) return written;
        bool drawn = false;
        if (format == "png") {
            // One pixel to a logical unit, so no scaling is needed.
            QImage image(kPageWidth, kPageHeight, QImage::Format_RGB32);
            image.fill(Qt::white);
            {
                // The painter's block ends before the image is saved, so that painting is finished
                // by then.
                QPainter p(&image);
                // Without smoothing, bar edges stay sharp at one column a pixel; text is still
                // smoothed.
                p.setRenderHint(QPainter::Antialiasing, false);
                p.setRenderHint(QPainter::TextAntialiasing, true);
                DrawPage(p, page, o);
            }
            drawn = image.save(&file, "PNG");
        } else {
            QSvgGenerator svg;
            // The generator writes through the opened file, so its errors reach CloseOutput.
            svg.setOutputDevice(&file);
            svg.setSize(QSize(kPageWidth, kPageHeight));
            svg.setViewBox(QRect(0, 0, kPageWidth, kPageHeight));
            svg.setTitle("vigsystem4-plot");
            QPainter p;
            drawn = p.begin(&svg);
            if (drawn) {
                DrawPage(p, page, o);
                // Ending the painter completes the SVG document, so it must happen before the file
                // is closed.
                drawn = p.end();
            }
        }
        if (!CloseOutput(file, drawn, error)) return written;
        written.push_back(name.toStdString());
    }
    return written;
}

}  // namespace vig::plot
