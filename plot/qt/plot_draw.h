// The drawing of vigsystem4-plot: actogram and daily-profile pages with QPainter, written as PNG
// (QImage), SVG (QSvgGenerator) or a multi-page PDF (QPdfWriter), chosen by the file's extension.
// Needs a QGuiApplication (for fonts).
#pragma once

#include <QColor>
#include <QRectF>
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "plot_data.h"

class QPainter;

namespace vig::plot {

enum class PageKind {
    kActogram,
    kProfile,
    // The group figures of an experiment sheet (`analysis`): the sleep profiles, sleep per day,
    // bouts against their mean length, and the averaged actogram of each group.
    kGroupProfile,
    kGroupSleep,
    kGroupBouts,
    kGroupActogram,
};

struct Analysis;

struct Page {
    const MonitorData* data = nullptr;
    const Binned* binned = nullptr;  // of the actogram's bins (kActogram) or the profile's
    PageKind kind = PageKind::kActogram;
    const Analysis* analysis = nullptr;  // group pages; on an actogram, titles the tubes
};

// The colours of the groups, told apart by readers with any common colour-blindness (Okabe and
// Ito's palette, black first left out: it is the bars' colour).
QColor GroupColour(int group);
// Where the plot of a group page stands on the page (for the tests to read it back).
QRectF GroupPlotArea(PageKind kind, int panel = 0, int panels = 1);

struct DrawOptions {
    std::array<bool, kTubes + 1> tubes{};  // tubes 1..16 drawn
    std::optional<Lights> lights;
};

// Every page is drawn on a logical page of this size, scaled to the device.
inline constexpr int kPageWidth = 1600, kPageHeight = 1130;

// Where the panel of the k-th of n tubes stands on an actogram page (inside its frame; the left
// half is the first day of a row).
QRectF ActogramPanel(int k, int n);

void DrawActogram(QPainter& p, const Page& page, const DrawOptions& o);
void DrawProfile(QPainter& p, const Page& page, const DrawOptions& o);
void DrawGroupPage(QPainter& p, const Page& page);

// Writes the pages to `out`: a PDF holds them all; a PNG or SVG holds one, so with several pages
// each goes to its own file, named after `out` with "-M<monitor>" (and "-profile"), or for the
// group pages "-groups-profile", "-groups-sleep", "-groups-bouts", "-groups-actogram", added
// before the extension. Gives the files written, or fills `error`.
std::vector<std::string> WritePages(const std::string& out, const std::vector<Page>& pages,
                                    const DrawOptions& o, std::string& error);

// "png", "svg" or "pdf" when `out` ends with one of them (in any case), else empty.
std::string FormatOf(const std::string& out);

}  // namespace vig::plot
