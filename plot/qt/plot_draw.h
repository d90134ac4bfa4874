// The drawing of vigsystem4-plot: actogram and daily-profile pages with QPainter, written as PNG
// (QImage), SVG (QSvgGenerator) or a multi-page PDF (QPdfWriter), chosen by the file's extension.
// Needs a QGuiApplication (for fonts).
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "plot_data.h"

class QPainter;
class QRectF;

namespace vig::plot {

enum class PageKind { kActogram, kProfile };

struct Page {
    const MonitorData* data = nullptr;
    const Binned* binned = nullptr;  // of the actogram's bins (kActogram) or the profile's
    PageKind kind = PageKind::kActogram;
};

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

// Writes the pages to `out`: a PDF holds them all; a PNG or SVG holds one, so with several pages
// each goes to its own file, named after `out` with "-M<monitor>" (and "-profile") added before
// the extension. Gives the files written, or fills `error`.
std::vector<std::string> WritePages(const std::string& out, const std::vector<Page>& pages,
                                    const DrawOptions& o, std::string& error);

// "png", "svg" or "pdf" when `out` ends with one of them (in any case), else empty.
std::string FormatOf(const std::string& out);

}  // namespace vig::plot
