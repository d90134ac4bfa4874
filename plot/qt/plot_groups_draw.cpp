// The group figures of vigsystem4-plot: the sleep profile of each group (mean and SEM by half
// hour from lights-on, with the light-dark bar), sleep per day (every animal's dot, mean and SEM,
// light and dark apart), bouts against mean bout length, and the averaged actogram of each group.
#include <QFileInfo>
#include <QFont>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

#include "plot_draw.h"
#include "plot_groups.h"

namespace vig::plot {

namespace {

const QColor kAxis(90, 90, 90);
const QColor kGrid(225, 225, 225);
const QColor kDarkPhase(214, 221, 234);
const QColor kBar(20, 20, 20);

// The size is set in pixels, not points, so text keeps its proportion to the logical page whatever
// the resolution of the device. It replaces the painter's whole font, so each caller sets the font
// again after a helper that may have changed it.
void Font(QPainter& p, int pixels, bool bold = false) {
    QFont f("DejaVu Sans");
    f.setPixelSize(pixels);
    f.setBold(bold);
    p.setFont(f);
}

QColor Faded(QColor c, int alpha) {
    c.setAlpha(alpha);
    return c;
}

// The lights of a group: those of its first row.
std::optional<Lights> GroupLights(const Analysis& a, int g) {
    // The scan stops at the first animal of group g whether or not it was kept, so a group whose
    // animals are all left out still has its lights. A group without animals gives nullopt, which
    // LightHalfHour takes as light all day.
    for (const Animal& animal : a.animals) {
        if (animal.group == g) return animal.row->lights;
    }
    return std::nullopt;
}

bool Cycling(const std::optional<Lights>& lights) {
    // Equal on and off times count as no cycle, as constant darkness does. DrawProfiles words its
    // hour axis by this test.
    return lights && !lights->dark && lights->on != lights->off;
}

// Whether the half hour b of a day (from lights-on) is in the light.
bool LightHalfHour(const std::optional<Lights>& lights, int b) {
    // The order of the three tests matters: unknown lights shade nothing, constant darkness shades
    // the whole day, and what then fails Cycling can only have on equal to off, which is drawn as
    // light throughout.
    if (!lights) return true;
    if (lights->dark) return false;
    if (!Cycling(lights)) return true;
    const int on = lights->on;
    // The middle of the half hour is tested, so a bin that straddles a change of the lights goes
    // to the phase holding its midpoint. With lights on at 08:00 (28800 s), b = 32 gives 28800 +
    // 57600 + 900 = 87300, which wraps past midnight to 900, or 00:15.
    const int second = (on + b * 1800 + 900) % static_cast<int>(kDay);
    return lights->IsLight(second);
}

int KeptOf(const Analysis& a, int g) {
    int n = 0;
    for (const Animal& animal : a.animals) {
        // The comparison gives a bool that adds 1 or 0. This is the n shown in the legend and in
        // the actogram titles; an animal counts here even if it has no value for some measure.
        n += animal.group == g && animal.fate.status == TubeStatus::kKept;
    }
    return n;
}

// Title has to be the first call of a page, since it paints the whole page white and would cover
// whatever was drawn before it. It follows page.analysis and its sheet without a check;
// DrawGroupPage has already turned away a null analysis.
void Title(QPainter& p, const Page& page, const QString& what) {
    p.fillRect(QRectF(0, 0, kPageWidth, kPageHeight), Qt::white);
    Font(p, 20, true);
    p.setPen(Qt::black);
    const QString sheet = QFileInfo(QString::fromStdString(page.analysis->sheet->file)).fileName();
    p.drawText(QRectF(20, 10, kPageWidth - 40, 30), Qt::AlignLeft | Qt::AlignVCenter,
               QString("%1 — groups of %2").arg(what, sheet));
    // The time line of the readings, as every page says it.
    for (const Animal& animal : page.analysis->animals) {
        // Animals without data are passed over, and the first one that has data speaks for the
        // page: if its time line is empty, nothing is written and no other animal is asked.
        if (animal.data == nullptr) continue;
        const std::string line = TimeLineOf(*animal.data);
        if (line.empty()) break;
        Font(p, 13);
        p.drawText(QRectF(20, 10, kPageWidth - 40, 30), Qt::AlignRight | Qt::AlignVCenter,
                   QString::fromStdString("times in " + line));
        break;
    }
}

// The groups, each with its colour, marker and number of animals kept, along the foot.
void Legend(QPainter& p, const Analysis& a, double y) {
    // The font must be set before the loop, because the advance of x is measured with the
    // painter's current font.
    Font(p, 14);
    double x = 110;
    for (std::size_t g = 0; g < a.groups.size(); ++g) {
        const QColor c = GroupColour(static_cast<int>(g));
        p.fillRect(QRectF(x, y, 26, 14), c);
        p.setPen(Qt::black);
        const QString text = QString("%1 (n = %2)")
                                 .arg(QString::fromStdString(a.groups[g].label))
                                 .arg(KeptOf(a, static_cast<int>(g)));
        p.drawText(QPointF(x + 32, y + 12), text);
        // The step is the 32 pixels from the swatch's left edge to the text, the text's own width,
        // and 18 pixels of gap before the next group. The row does not wrap.
        x += 50 + p.fontMetrics().horizontalAdvance(text);
    }
    int left_out = 0;
    for (const Animal& animal : a.animals) left_out += animal.fate.status != TubeStatus::kKept;
    // The count covers the animals of all groups together, and x now stands after the last group,
    // so the remark continues the same row.
    if (left_out > 0) {
        p.drawText(QPointF(x, y + 12),
                   QString("%1 tubes left out (dead, empty or excluded)").arg(left_out));
    }
}

// The legend of the groups and what the page shows, at its foot.
void Foot(QPainter& p, const Analysis& a, const char* note) {
    Legend(p, a, kPageHeight - 60);
    Font(p, 12);
    p.setPen(Qt::black);
    // The note is a plain char string that Qt reads as UTF-8, which the ± in some of the notes
    // relies on.
    p.drawText(QRectF(110, kPageHeight - 36, kPageWidth - 200, 20), Qt::AlignLeft, note);
}

// A y axis from 0 to `top` with ticks, the label turned along it.
void YAxis(QPainter& p, const QRectF& r, double top, const QString& label) {
    // `top` must be above zero, since each tick's height is divided by it. The grid lines are
    // drawn here as well, so YAxis is called after the phase shading and before the data: the grid
    // then lies over the first and under the second.
    Font(p, 12);
    // The step grows with the range to keep the labels apart: a top of 100 gives ticks every 10,
    // and a top of 780 gives one every 120, the last at 720.
    const double step = top <= 10 ? 1 : top <= 50 ? 5 : top <= 120 ? 10 : top <= 600 ? 60 : 120;
    for (double v = 0; v <= top + 1e-9; v += step) {
        const double y = r.bottom() - r.height() * v / top;
        p.setPen(kGrid);
        p.drawLine(QPointF(r.left(), y), QPointF(r.right(), y));
        p.setPen(kAxis);
        p.drawLine(QPointF(r.left() - 5, y), QPointF(r.left(), y));
        p.drawText(QRectF(r.left() - 60, y - 8, 52, 16), Qt::AlignRight | Qt::AlignVCenter,
                   QString::number(v, 'f', step < 1 ? 1 : 0));
    }
    // The shift and rotation are undone by restore, which also brings back the font and pen from
    // before the label. Turned by -90 degrees, the text runs up the page, so the rectangle's width
    // is the plot's height.
    p.save();
    p.translate(r.left() - 75, r.center().y());
    p.rotate(-90);
    Font(p, 14);
    p.setPen(Qt::black);
    p.drawText(QRectF(-r.height() / 2, -10, r.height(), 20), Qt::AlignCenter, label);
    p.restore();
}

// The marker of group g at (x, y): circle, square, triangle, diamond, ... so that the groups
// differ in shape as well as colour.
void Marker(QPainter& p, int g, QPointF at, double size) {
    p.setBrush(GroupColour(g));
    p.setPen(QPen(Qt::black, 0.8));
    const double h = size / 2;
    // Shapes repeat after four groups and colours after seven. As 4 and 7 share no factor, the
    // pair of shape and colour first repeats at the 29th group.
    switch (g % 4) {
        case 0:
            p.drawEllipse(at, h, h);
            break;
        case 1:
            p.drawRect(QRectF(at.x() - h, at.y() - h, size, size));
            break;
        case 2: {
            const QPointF tri[3] = {
                {at.x(), at.y() - h}, {at.x() + h, at.y() + h}, {at.x() - h, at.y() + h}};
            p.drawPolygon(tri, 3);
            break;
        }
        default: {
            const QPointF dia[4] = {{at.x(), at.y() - h},
                                    {at.x() + h, at.y()},
                                    {at.x(), at.y() + h},
                                    {at.x() - h, at.y()}};
            p.drawPolygon(dia, 4);
        }
    }
    // The brush has to be cleared, because the callers draw the plot's frame with drawRect after
    // the markers, and a brush left set would fill the frame and hide the plot.
    p.setBrush(Qt::NoBrush);
}

void DrawProfiles(QPainter& p, const Page& page) {
    const Analysis& a = *page.analysis;
    // All groups share one time axis, so the shading and the bar below follow the lights of group
    // 0.
    const std::optional<Lights> lights = GroupLights(a, 0);
    Title(p, page, "Sleep profile");
    const QRectF r = GroupPlotArea(PageKind::kGroupProfile);
    for (int b = 0; b < kHalfHours; ++b) {
        // The dark half hours are shaded before the axis, bands and lines are drawn, so that those
        // stay visible on top.
        if (LightHalfHour(lights, b)) continue;
        p.fillRect(QRectF(r.left() + r.width() * b / kHalfHours, r.top(), r.width() / kHalfHours,
                          r.height()),
                   kDarkPhase);
    }
    YAxis(p, r, 100, "% of time asleep (per 30 min)");
    for (std::size_t g = 0; g < a.groups.size(); ++g) {
        const GroupProfile prof = SleepProfile(a, static_cast<int>(g));
        const QColor c = GroupColour(static_cast<int>(g));
        // A point stands at the middle of its half hour: b = 0 is a quarter of an hour in from the
        // left edge.
        const auto x_of = [&](int b) { return r.left() + r.width() * (b + 0.5) / kHalfHours; };
        const auto y_of = [&](double v) {
            // The clamp keeps the band inside the plot where the mean plus or minus the SEM would
            // pass 0 or 100%. A mean of 97 with a SEM of 5 has its upper edge drawn at 100.
            return r.bottom() - r.height() * std::clamp(v, 0.0, 100.0) / 100;
        };
        QPainterPath band, line;
        std::vector<QPointF> upper, lower;
        for (int b = 0; b < kHalfHours; ++b) {
            // A half hour without any animal's value adds no point, so the line and the band run
            // straight across it from the neighbouring points instead of dropping to zero.
            if (prof.n[b] == 0) continue;
            const QPointF at(x_of(b), y_of(prof.mean[b]));
            if (line.elementCount() == 0) {
                line.moveTo(at);
            } else {
                line.lineTo(at);
            }
            upper.emplace_back(x_of(b), y_of(prof.mean[b] + prof.sem[b]));
            lower.emplace_back(x_of(b), y_of(prof.mean[b] - prof.sem[b]));
        }
        // A group with no points is skipped here, since upper.front() needs at least one.
        if (upper.empty()) continue;
        band.moveTo(upper.front());
        for (const QPointF& q : upper) band.lineTo(q);
        // The lower edge is walked backwards so that the outline goes out along the top and
        // returns along the bottom; in forward order the polygon would cross itself.
        for (auto it = lower.rbegin(); it != lower.rend(); ++it) band.lineTo(*it);
        band.closeSubpath();
        // The band is mostly transparent, so overlapping groups show through each other, and the
        // line is drawn after it to stay sharp.
        p.fillPath(band, Faded(c, 70));
        p.setPen(QPen(c, 3));
        p.drawPath(line);
    }
    p.setPen(QPen(kAxis, 1));
    p.drawRect(r);
    // The light-dark bar under the plot, and hours from lights-on.
    const QRectF bar(r.left(), r.bottom() + 8, r.width(), 14);
    for (int b = 0; b < kHalfHours; ++b) {
        p.fillRect(QRectF(bar.left() + bar.width() * b / kHalfHours, bar.top(),
                          bar.width() / kHalfHours + 0.5, bar.height()),
                   LightHalfHour(lights, b) ? QColor(Qt::white) : QColor(40, 40, 40));
    }
    p.setPen(kAxis);
    p.drawRect(bar);
    Font(p, 12);
    for (int h = 0; h <= 24; h += 3) {
        const double x = r.left() + r.width() * h / 24;
        p.drawText(QRectF(x - 20, bar.bottom() + 4, 40, 16), Qt::AlignCenter, QString::number(h));
    }
    Font(p, 14);
    p.setPen(Qt::black);
    p.drawText(QRectF(r.left(), bar.bottom() + 22, r.width(), 20), Qt::AlignCenter,
               Cycling(lights) ? "hours from lights-on (light-dark bar: white light, black dark)"
                               : "hours from midnight");
    Foot(p, a,
         "line: mean of the animals kept, each its % asleep over its days; band: mean ± "
         "SEM; sleep: 5 minutes or more without a crossing");
}

// The measures of the sleep page: total, light and dark (the last two with lights).
constexpr std::size_t kSleepMeasures[3] = {0, 1, 2};
const char* const kSleepTitles[3] = {"total", "in the light", "in the dark"};

void DrawSleepPerDay(QPainter& p, const Page& page) {
    const Analysis& a = *page.analysis;
    Title(p, page, "Sleep per day");
    const int ng = static_cast<int>(a.groups.size());
    // The three panels share one scale, taken from measure 0, the total, so heights can be
    // compared between them. The starting value of 60 keeps the scale above zero when there are no
    // values.
    double top = 60;
    for (int g = 0; g < ng; ++g) {
        for (const double v : GroupValues(a, g, 0)) top = std::max(top, v);
    }
    // A tenth is added as headroom and the result rounded up to a whole hour: a largest value of
    // 700 gives 770, then 13 hours, a top of 780. The smallest top is 120.
    top = std::ceil(top * 1.1 / 60) * 60;
    for (int k = 0; k < 3; ++k) {
        const QRectF r = GroupPlotArea(PageKind::kGroupSleep, k, 3);
        // Only the leftmost panel carries the label, as the axis is the same in all three.
        YAxis(p, r, top, k == 0 ? "minutes asleep per day (mean of whole days)" : "");
        Font(p, 15, true);
        p.setPen(Qt::black);
        p.drawText(QRectF(r.left(), r.top() - 26, r.width(), 22), Qt::AlignCenter, kSleepTitles[k]);
        // With no groups the divisor is 1; the loops over the groups then do nothing and the
        // panels stay empty.
        const double column = r.width() / std::max(1, ng);
        for (int g = 0; g < ng; ++g) {
            const std::vector<double> v = GroupValues(a, g, kSleepMeasures[k]);
            const double cx = r.left() + column * (g + 0.5);
            const auto y_of = [&](double m) { return r.bottom() - r.height() * m / top; };
            for (std::size_t i = 0; i < v.size(); ++i) {
                // Spread sideways by rank in a fixed pattern, so that equal values stay seen.
                const double dx = (static_cast<double>(i % 7) - 3) * column * 0.07;
                Marker(p, g, QPointF(cx + dx, y_of(v[i])), 10);
            }
            // Without values there is no mean to divide out, so the bar, the whisker and the name
            // under the column are all left off.
            if (v.empty()) continue;
            double mean = 0;
            for (const double x : v) mean += x;
            mean /= static_cast<double>(v.size());
            double sem = 0;
            // One animal gives no spread, so the SEM stays 0 and the whisker shrinks to its caps
            // on the mean. With more, it is the sample deviation (n - 1) over the root of n. This
            // cannot exceed the distance from the mean to the smallest or largest value, so the
            // whisker stays within the range of the marks.
            if (v.size() > 1) {
                double ss = 0;
                for (const double x : v) ss += (x - mean) * (x - mean);
                sem = std::sqrt(ss / static_cast<double>(v.size() - 1) /
                                static_cast<double>(v.size()));
            }
            // Mean: a wide bar of the group's colour; SEM: a black whisker with caps.
            p.fillRect(QRectF(cx - column * 0.3, y_of(mean) - 2, column * 0.6, 5), GroupColour(g));
            p.setPen(QPen(Qt::black, 2));
            p.drawLine(QPointF(cx, y_of(mean + sem)), QPointF(cx, y_of(mean - sem)));
            p.drawLine(QPointF(cx - 10, y_of(mean + sem)), QPointF(cx + 10, y_of(mean + sem)));
            p.drawLine(QPointF(cx - 10, y_of(mean - sem)), QPointF(cx + 10, y_of(mean - sem)));
            Font(p, 12);
            p.drawText(QRectF(cx - column / 2, r.bottom() + 6, column, 32),
                       Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap,
                       QString::fromStdString(a.groups[static_cast<std::size_t>(g)].label));
        }
        p.setPen(QPen(kAxis, 1));
        p.drawRect(r);
    }
    Foot(p, a, "each mark: an animal kept; bar: group mean; whisker: ± SEM");
}

void DrawBouts(QPainter& p, const Page& page) {
    const Analysis& a = *page.analysis;
    Title(p, page, "Sleep bouts against their mean length");
    const QRectF r = GroupPlotArea(PageKind::kGroupBouts);
    // The least extents of 10 keep both axes usable when the groups have no values; after the
    // headroom and rounding below, neither axis is shorter than 20.
    double top_x = 10, top_y = 10;
    for (std::size_t g = 0; g < a.groups.size(); ++g) {
        for (const double v : GroupValues(a, static_cast<int>(g), 3)) top_x = std::max(top_x, v);
        for (const double v : GroupValues(a, static_cast<int>(g), 4)) top_y = std::max(top_y, v);
    }
    // For a largest value of 42 this gives 46.2, rounded up to 50, which the x axis then marks
    // every 5.
    top_x = std::ceil(top_x * 1.1 / 10) * 10;
    top_y = std::ceil(top_y * 1.1 / 10) * 10;
    YAxis(p, r, top_y, "mean bout length (minutes)");
    Font(p, 12);
    const double step = top_x <= 50 ? 5 : 10;
    for (double v = 0; v <= top_x + 1e-9; v += step) {
        const double x = r.left() + r.width() * v / top_x;
        p.setPen(kGrid);
        p.drawLine(QPointF(x, r.top()), QPointF(x, r.bottom()));
        p.setPen(kAxis);
        p.drawText(QRectF(x - 20, r.bottom() + 4, 40, 16), Qt::AlignCenter, QString::number(v));
    }
    Font(p, 14);
    p.setPen(Qt::black);
    p.drawText(QRectF(r.left(), r.bottom() + 24, r.width(), 20), Qt::AlignCenter,
               "sleep bouts per day (mean of whole days)");
    for (const Animal& animal : a.animals) {
        // Animals left out, and those with no day in their summary, get no mark.
        if (animal.fate.status != TubeStatus::kKept || animal.days.days.empty()) continue;
        const auto bouts = MeasureValue(animal.days.all, 3);
        const auto mean = MeasureValue(animal.days.all, 4);
        // A mark needs both coordinates. An animal with bouts but no mean length, or the reverse,
        // is not drawn, though its one value may still have widened an axis above.
        if (!bouts || !mean) continue;
        Marker(
            p, animal.group,
            QPointF(r.left() + r.width() * *bouts / top_x, r.bottom() - r.height() * *mean / top_y),
            12);
    }
    p.setPen(QPen(kAxis, 1));
    p.drawRect(r);
    Foot(p, a, "each mark: an animal kept; many short bouts (right, low) is fragmented sleep");
}

void DrawGroupActograms(QPainter& p, const Page& page) {
    const Analysis& a = *page.analysis;
    Title(p, page, "Averaged actogram");
    const int ng = static_cast<int>(a.groups.size());
    for (int g = 0; g < ng; ++g) {
        const QRectF r = GroupPlotArea(PageKind::kGroupActogram, g, ng);
        int days = 0;
        // GroupActogram also sets `days`, through the reference. The bins lie day after day,
        // kHalfHours to a day, and a negative value marks a bin without a reading.
        const std::vector<double> bins = GroupActogram(a, g, days);
        const std::optional<Lights> lights = GroupLights(a, g);
        std::vector<double> positive;
        for (const double v : bins) {
            // Zeros and the negative markers are left out, so that long quiet stretches do not
            // pull down the scale found from these values.
            if (v > 0) positive.push_back(v);
        }
        double full = 1;
        if (!positive.empty()) {
            std::sort(positive.begin(), positive.end());
            // The full height stands for about the 98th percentile of the group's own positive
            // bins, so a few extreme bins do not flatten the rest. With 200 of them it is index
            // 196; the index stays below the size for any count. As each group has its own scale,
            // bar heights do not compare between groups.
            full = std::max(1e-9, positive[positive.size() * 98 / 100]);
        }
        Font(p, 15, true);
        p.setPen(GroupColour(g).darker(130));
        p.drawText(QRectF(r.left(), r.top() - 24, r.width(), 20), Qt::AlignLeft,
                   QString("%1 (n = %2)")
                       .arg(QString::fromStdString(a.groups[static_cast<std::size_t>(g)].label))
                       .arg(KeptOf(a, g)));
        // At least one row is assumed to avoid dividing by zero; with no days the loop below draws
        // nothing and only the frame and hour labels appear.
        const int rows = std::max(1, days);
        const double row_h = r.height() / rows;
        const double half = r.width() / 2;
        const double bw = half / kHalfHours;
        for (int row = 0; row < days; ++row) {
            for (int side = 0; side < 2; ++side) {
                // Each day but the first appears twice: on the right of the row before and on the
                // left of its own. The last row has no following day, so its right half stays
                // blank.
                const int day = row + side;
                if (day >= days) continue;
                const double x0 = r.left() + side * half;
                const double y0 = r.top() + row * row_h;
                for (int b = 0; b < kHalfHours; ++b) {
                    const double x = x0 + b * bw;
                    // Darkness is painted before the bar or hatching of the same bin, which then
                    // lie on top of it.
                    if (!LightHalfHour(lights, b)) {
                        p.fillRect(QRectF(x, y0, bw + 0.5, row_h), kDarkPhase);
                    }
                    const double v = bins[static_cast<std::size_t>(day) * kHalfHours +
                                          static_cast<std::size_t>(b)];
                    // The negative marker has to be handled before the height is worked out, or it
                    // would give a bar of negative height.
                    if (v < 0) {
                        p.fillRect(QRectF(x, y0, bw + 0.5, row_h),
                                   QBrush(QColor(150, 150, 150), Qt::BDiagPattern));
                        continue;
                    }
                    // Bins above `full` are cut to the full height, which is nine tenths of the
                    // row, so that bars do not touch the row above.
                    const double h = std::min(1.0, v / full) * row_h * 0.9;
                    p.fillRect(QRectF(x, y0 + row_h - h, bw + 0.5, h), kBar);
                }
            }
            Font(p, 11);
            p.setPen(Qt::black);
            p.drawText(QRectF(r.left() - 60, r.top() + row * row_h, 54, row_h),
                       Qt::AlignRight | Qt::AlignVCenter, QString("day %1").arg(row + 1));
        }
        p.setPen(QPen(kAxis, 1));
        p.drawRect(r);
        p.drawLine(QPointF(r.left() + half, r.top()), QPointF(r.left() + half, r.bottom()));
        Font(p, 11);
        for (int h = 0; h <= 48; h += 6) {
            const double x = r.left() + r.width() * h / 48;
            // The axis spans two days, so the hour is taken modulo 24: the labels run 0, 6, 12,
            // 18, 0, 6, 12, 18, 0.
            p.drawText(QRectF(x - 15, r.bottom() + 3, 30, 14), Qt::AlignCenter,
                       QString::number(h % 24));
        }
    }
    Foot(p, a,
         "mean crossings per 30 min of the animals kept; each row a day and the next, hours "
         "from lights-on; shaded: dark; hatched: no whole reading");
}

}  // namespace

QColor GroupColour(int group) {
    // Okabe and Ito: blue, vermillion, bluish green, orange, reddish purple, sky blue, yellow.
    static const QColor kColours[] = {
        QColor(0, 114, 178),   QColor(213, 94, 0),   QColor(0, 158, 115), QColor(230, 159, 0),
        QColor(204, 121, 167), QColor(86, 180, 233), QColor(240, 228, 66)};
    // The index wraps, so group 7 has the blue of group 0 again; Marker's shape then still
    // differs.
    return kColours[static_cast<std::size_t>(group) % std::size(kColours)];
}

QRectF GroupPlotArea(PageKind kind, int panel, int panels) {
    switch (kind) {
        case PageKind::kGroupProfile:
            return {130, 80, kPageWidth - 190, 820};
        case PageKind::kGroupSleep: {
            // Three panels are 480 apart and 370 wide, starting at 130, 610 and 1090. The 110
            // between them leaves room for the next panel's tick labels.
            const double w = (kPageWidth - 160.0) / std::max(1, panels);
            return {130 + panel * w, 100, w - 110, 840};
        }
        case PageKind::kGroupBouts:
            return {130, 80, 1000, 840};
        case PageKind::kGroupActogram: {
            // One panel takes the full width; more go in two columns, filled row by row. For panel
            // 2 of 3 there are 2 rows, w is 740 and h is 465, so it stands at (90, 555) and
            // measures 680 by 415. The amounts taken off w and h leave space for titles, hours and
            // day labels.
            const int cols = panels <= 1 ? 1 : 2;
            const int rows = (panels + cols - 1) / cols;
            const double w = (kPageWidth - 120.0) / cols, h = (kPageHeight - 200.0) / rows;
            const int c = panel % cols, r = panel / cols;
            return {90 + c * w, 90 + r * h, w - 60, h - 50};
        }
        default:
            return {};
    }
}

void DrawGroupPage(QPainter& p, const Page& page) {
    // The drawing functions follow page.analysis unchecked, so a page without one is left
    // untouched here, as is one of a kind that is not a group page.
    if (page.analysis == nullptr) return;
    switch (page.kind) {
        case PageKind::kGroupProfile:
            DrawProfiles(p, page);
            break;
        case PageKind::kGroupSleep:
            DrawSleepPerDay(p, page);
            break;
        case PageKind::kGroupBouts:
            DrawBouts(p, page);
            break;
        case PageKind::kGroupActogram:
            DrawGroupActograms(p, page);
            break;
        default:
            break;
    }
}

}  // namespace vig::plot
