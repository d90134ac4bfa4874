/*
 * Draws the program's labels, lines, boxes and plot as Qt widgets and turns Qt's mouse, key and
 * close events into calls of the program's handlers. The factory creates each control as a child
 * of the window's content widget, which then owns it. Labels made from a layout are widgets, while
 * cloned labels are cells that one layer owns, paints and hit-tests. Setters store the new state
 * and ask for a repaint, and the drawing happens later in the paint events. Stacking order matters
 * throughout: the canvas is raised again after controls are added, and clickable label widgets are
 * raised over it when it is shown or resized.
 */
#include "qt/qt_controls.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFontDatabase>
#include <QGlyphRun>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QRawFont>
#include <algorithm>
#include <utility>

namespace vig::qt {

// A colour holds red in bits 16 to 23, green in 8 to 15 and blue in 0 to 7: 0xFF8000 gives (255,
// 128, 0). Higher bits are dropped.
QColor ToQColor(platform::Colour colour) {
    return QColor(static_cast<int>((colour >> 16) & 0xFF), static_cast<int>((colour >> 8) & 0xFF),
                  static_cast<int>(colour & 0xFF));
}

Fonts Fonts::FromSystem() {
    // The layout is measured in pixels (a 39-pixel grid cell must hold "99999"), so the faces
    // are sized in pixels too, whatever the screen's resolution.
    Fonts f;
    f.small = QFontDatabase::systemFont(QFontDatabase::SmallestReadableFont);
    f.small.setPixelSize(11);
    f.regular = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    f.regular.setPixelSize(13);
    return f;
}

namespace {

// A label's text as Qt shows it. The core ends a line with CR (the data-folder label holds one
// path element per line); Qt breaks lines only at LF and would show the CR as a blank.
QString ShownText(const std::string& text) {
    QString shown = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    if (shown.contains(QLatin1Char('\r'))) {
        // The pair goes first. Were single CRs replaced before it, "\r\n" would become two line
        // ends and show an empty line. In this order "a\r\nb\rc" becomes "a\nb\nc".
        shown.replace(QLatin1String("\r\n"), QLatin1String("\n"));
        shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    }
    return shown;
}

QFont Face(const Fonts& fonts, bool regular, bool bold, bool underline) {
    QFont f = regular ? fonts.regular : fonts.small;
    f.setBold(bold);
    f.setUnderline(underline);
    return f;
}

Qt::Alignment AlignmentOf(platform::Align align, bool wrap) {
    Qt::Alignment a = align == platform::Align::Centre  ? Qt::AlignHCenter
                      : align == platform::Align::Right ? Qt::AlignRight
                                                        : Qt::AlignLeft;
    // A wrapping label fills from its top; one-line labels sit in the middle of their box.
    return a | (wrap ? Qt::AlignTop : Qt::AlignVCenter);
}

// How a painted cell lays out its text.
int FlagsOf(const LabelLook& look) {
    return static_cast<int>(AlignmentOf(look.align, look.wrap)) |
           (look.wrap ? Qt::TextWordWrap : 0);
}

}  // namespace

// ------------------------------------------------------------------------------------ label

QtLabel::QtLabel(QWidget* parent, const Fonts& fonts, const platform::LabelLayout& props)
    : LabelState(parent), fonts_(fonts) {
    // The layout has no bold property, so a label starts in normal weight. The look must be
    // complete before ApplyLook, whose change hooks all read it.
    look_ = {.text = props.text,
             .colour = props.colour,
             .align = props.align,
             .underline = props.underline,
             .regular_font = props.regular_font,
             .wrap = props.wrap};
    ApplyLook(QRect(props.left, props.top, props.width, props.height), props.visible);
}

QtLabel::QtLabel(QWidget* parent, const Fonts& fonts, const QtLabel& t)
    : LabelState(parent), fonts_(fonts) {
    look_ = t.look_;
    ApplyLook(t.geometry(), t.Visible());
}

// The setters push a property to the widget only when it changes, so a new label needs each hook
// called once here. Otherwise a property at its starting value would never reach QLabel.
void QtLabel::ApplyLook(const QRect& box, bool visible) {
    setGeometry(box);
    setWordWrap(look_.wrap);
    // QLabel would otherwise guess the format and could read text with tags in it as rich text.
    setTextFormat(Qt::PlainText);
    FontChanged();
    AlignmentChanged();
    ColourChanged();
    TextChanged();
    setVisible(visible);
}

void QtLabel::TextChanged() {
    QLabel::setText(ShownText(look_.text));
}

void QtLabel::ColourChanged() {
    QPalette p = palette();
    p.setColor(QPalette::WindowText, ToQColor(look_.colour));
    setPalette(p);
}

void QtLabel::AlignmentChanged() {
    setAlignment(AlignmentOf(look_.align, look_.wrap));
}

void QtLabel::FontChanged() {
    setFont(Face(fonts_, look_.regular_font, look_.bold, look_.underline));
}

void QtLabel::mousePressEvent(QMouseEvent* event) {
    event->accept();
    const QPoint at = event->position().toPoint();
    // The handler's answer decides whether the release is reported. With no handler the flag is
    // cleared, so a stale answer from an earlier press cannot survive.
    wants_up_ = down_ ? down_(at.x(), at.y()) : false;
}

void QtLabel::mouseReleaseEvent(QMouseEvent* event) {
    event->accept();
    // Only a press whose handler said so gets its release.
    if (!wants_up_) return;
    // Cleared before the call, so one press gives at most one release, whatever the handler does.
    wants_up_ = false;
    const QPoint at = event->position().toPoint();
    if (up_) up_(at.x(), at.y());
}

// ------------------------------------------------------------------------------------ cells

QtCell::QtCell(QtCellLayer& layer, const QtLabel& t)
    : layer_(layer), rect_(t.geometry()), visible_(t.Visible()) {
    // The look is copied first because the text, face and flags below derive from it. The
    // template's handlers are not copied: a clone is unclickable until it gets its own.
    look_ = t.Look();
    shown_ = ShownText(look_.text);
    font_ = Face(layer_.FontSet(), look_.regular_font, look_.bold, look_.underline);
    flags_ = FlagsOf(look_);
}

// The old box is kept for Reshape, which has to repaint the area the cell leaves as well as the
// one it takes. An unchanged box returns early and so queues no new mask.
void QtCell::Place(const QRect& rect) {
    if (rect == rect_) return;
    const QRect before = rect_;
    rect_ = rect;
    layer_.Reshape(before, *this);
}

void QtCell::SetVisible(bool visible) {
    if (visible == visible_) return;
    visible_ = visible;
    layer_.Reshape(rect_, *this);
}

// The converted text is cached, so painting does no UTF-8 or line-end conversion. Whatever changes
// look_.text must come through here, or the old text stays on screen.
void QtCell::TextChanged() {
    shown_ = ShownText(look_.text);
    layer_.Repaint(*this);
}

void QtCell::ColourChanged() {
    layer_.Repaint(*this);
}

void QtCell::AlignmentChanged() {
    flags_ = FlagsOf(look_);
    layer_.Repaint(*this);
}

void QtCell::FontChanged() {
    font_ = Face(layer_.FontSet(), look_.regular_font, look_.bold, look_.underline);
    layer_.Repaint(*this);
}

QtCellLayer::QtCellLayer(QWidget* parent, const Fonts& fonts) : QWidget(parent), fonts_(fonts) {
    // Wider and taller than any size the program gives the window; the mask keeps it to its
    // cells.
    setGeometry(0, 0, 4096, 4096);
    // Without a mask the layer would cover the whole content and take its clicks. It stays hidden
    // until UpdateMask finds a visible cell.
    hide();
}

// The layer owns the cell. Each is allocated on its own, so the returned pointer stays valid when
// the vector grows. The order of adding is also the stacking order for painting and clicks.
QtCell* QtCellLayer::Add(const QtLabel& tmpl) {
    cells_.push_back(std::make_unique<QtCell>(*this, tmpl));
    QtCell* cell = cells_.back().get();
    Reshape(cell->rect_, *cell);
    return cell;
}

// A hidden cell needs no repaint: its new look is already stored, and Reshape asks for the
// painting when the cell is shown.
void QtCellLayer::Repaint(const QtCell& cell) {
    if (cell.visible_) update(cell.rect_);
}

void QtCellLayer::Reshape(const QRect& before, const QtCell& cell) {
    update(before);
    update(cell.rect_);
    if (mask_due_) return;
    // One queued call serves all changes made before the event loop runs again: moving 300 cells
    // rebuilds the mask once. With the layer as context object, Qt drops the call if the layer is
    // destroyed first.
    mask_due_ = true;
    QMetaObject::invokeMethod(
        this, [this] { UpdateMask(); }, Qt::QueuedConnection);
}

void QtCellLayer::UpdateMask() {
    // Cleared first, so that a later change queues a new rebuild.
    mask_due_ = false;
    QRegion region;
    for (const auto& cell : cells_) {
        if (cell->visible_) region += cell->rect_;
    }
    // An empty mask would be no mask at all: with no cell to show the layer goes.
    setVisible(!region.isEmpty());
    if (!region.isEmpty()) setMask(region);
}

void QtCellLayer::paintEvent(QPaintEvent* event) {
    QPainter p(this);
    const QRect area = event->rect();
    // Neighbouring cells nearly always share face and colour: the painter's are set on change.
    const QFont* face = nullptr;
    platform::Colour colour = 0;
    // Colour 0 is a real colour (black), so it cannot also mean "not set yet". Without this flag a
    // first black cell would be drawn in the painter's initial pen.
    bool pen_set = false;
    for (const auto& cell : cells_) {
        if (!cell->visible_ || cell->shown_.isEmpty() || !area.intersects(cell->rect_)) continue;
        // Faces are compared by value, so cells with equal fonts share one setFont. The pointer
        // refers to a cell's own font, which does not change during painting.
        if (face == nullptr || !(*face == cell->font_)) {
            face = &cell->font_;
            p.setFont(*face);
        }
        if (!pen_set || colour != cell->look_.colour) {
            colour = cell->look_.colour;
            pen_set = true;
            p.setPen(ToQColor(colour));
        }
        // drawText handles wrapped text and whatever DrawPlain refuses, such as line ends or
        // accented letters. DrawPlain refuses before it draws anything, so no text is painted
        // twice.
        if (cell->look_.wrap || !DrawPlain(p, *cell))
            p.drawText(cell->rect_, cell->flags_, cell->shown_);
    }
}

const QtCellLayer::Glyphs& QtCellLayer::GlyphsOf(const QFont& font) {
    // Bold, underline and size are all that tells one face from another here, so they make the
    // key: bold in the regular size is 1 + 4 = 5. This relies on the small and regular faces
    // having different pixel sizes (11 and 13); equal sizes would share one entry and mix their
    // glyphs.
    const int key = (font.bold() ? 1 : 0) | (font.underline() ? 2 : 0) |
                    (font.pixelSize() == fonts_.regular.pixelSize() ? 4 : 0);
    // The entry is made once and kept, even when the raw font proves invalid, so a failed face is
    // not tried again at each paint. References into a std::map stay valid as others are inserted.
    auto [it, made] = glyphs_.try_emplace(key);
    Glyphs& g = it->second;
    if (!made) return g;
    g.raw = QRawFont::fromFont(font);
    if (!g.raw.isValid()) return g;
    g.ascent = g.raw.ascent();
    g.height = g.raw.ascent() + g.raw.descent();
    for (int c = 32; c < 127; ++c) {
        const QList<quint32> index = g.raw.glyphIndexesForString(QString(QChar(c)));
        // Glyph 0 stands for a missing character. Such a character stays unknown and sends its
        // text to drawText, which can take it from another font. A space is accepted regardless,
        // as it has nothing to draw.
        if (index.size() != 1 || (index[0] == 0 && c != ' ')) continue;
        const QList<QPointF> advance = g.raw.advancesForGlyphIndexes(index);
        g.index[c] = index[0];
        g.advance[c] = advance.value(0).x();
        g.known[c] = true;
    }
    return g;
}

// Plain ASCII on one line, as nearly every cell holds (numbers and short names), drawn from the
// face's glyphs without shaping the text again at every refresh. False when the text needs more.
bool QtCellLayer::DrawPlain(QPainter& p, const QtCell& cell) {
    const Glyphs& g = GlyphsOf(cell.font_);
    if (!g.raw.isValid()) return false;
    const QString& text = cell.shown_;
    QList<quint32> indexes(text.size());
    QList<QPointF> positions(text.size());
    double width = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        // The range test must come first, since the tables have 128 entries. Line ends lie below
        // 32 and are not known, so text of several lines is refused here too.
        if (c >= 128 || !g.known[c]) return false;
        indexes[i] = g.index[c];
        // Each glyph starts where the one before it ended. With advances of 7, "123" gets
        // positions 0, 7 and 14, and a width of 21.
        positions[i] = QPointF(width, 0);
        width += g.advance[c];
    }
    QGlyphRun run;
    run.setRawFont(g.raw);
    run.setGlyphIndexes(indexes);
    run.setPositions(positions);
    run.setUnderline(cell.look_.underline);
    const QRect& r = cell.rect_;
    // Centred, a width of 21 in a 39-pixel cell starts 9 pixels in. Text wider than its cell gives
    // a negative offset and sticks out: on both sides when centred, on the left when
    // right-aligned.
    const double x = cell.look_.align == platform::Align::Left     ? r.x()
                     : cell.look_.align == platform::Align::Centre ? r.x() + (r.width() - width) / 2
                                                                   : r.x() + r.width() - width;
    // The point given is on the baseline, hence the added ascent. In a box 20 high, with ascent 10
    // and descent 4, the baseline lies (20 - 14) / 2 + 10 = 13 below the top.
    p.drawGlyphRun(QPointF(x, r.y() + (r.height() - g.height) / 2 + g.ascent), run);
    return true;
}

QtCell* QtCellLayer::CellAt(const QPoint& at) const {
    // The last made lies on top.
    for (auto it = cells_.rbegin(); it != cells_.rend(); ++it) {
        if ((*it)->visible_ && (*it)->rect_.contains(at)) return it->get();
    }
    return nullptr;
}

void QtCellLayer::mousePressEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    QtCell* cell = CellAt(at);
    pressed_ = nullptr;
    if (cell == nullptr) {
        // The mask is rebuilt with a delay, so a press can land where a cell has just gone.
        // Ignored, it goes on to the parent widget.
        event->ignore();
        return;
    }
    event->accept();
    // Handlers get coordinates from the cell's own corner, just as a label widget's handlers do.
    const QPoint local = at - cell->rect_.topLeft();
    if (cell->down_ && cell->down_(local.x(), local.y())) pressed_ = cell;
}

void QtCellLayer::mouseReleaseEvent(QMouseEvent* event) {
    event->accept();
    // Only a press whose handler said so gets its release, in the pressed cell's coordinates.
    QtCell* cell = std::exchange(pressed_, nullptr);
    if (cell == nullptr || !cell->up_) return;
    // The box is the one at the time of release. A release outside the cell gives coordinates that
    // are negative or beyond its size.
    const QPoint local = event->position().toPoint() - cell->rect_.topLeft();
    cell->up_(local.x(), local.y());
}

// ------------------------------------------------------------------------------------ line

QtLine::QtLine(QWidget* parent, const platform::LineLayout& props) : QtPlaced(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    colour_ = props.colour;
    SetEnds(props.x1, props.y1, props.x2, props.y2);
    setVisible(props.visible);
}

void QtLine::SetEnds(int x1, int y1, int x2, int y2) {
    x1_ = x1, y1_ = y1, x2_ = x2, y2_ = y2;
    // Ends are in the parent's coordinates and both end pixels count, hence the + 1: (10,5) to
    // (4,5) gives a box at (4,5) of 7 by 1. Without it a horizontal line would have no height and
    // not be painted.
    setGeometry(std::min(x1, x2), std::min(y1, y2), std::abs(x2 - x1) + 1, std::abs(y2 - y1) + 1);
    // Needed even when the box stays the same: (0,0)-(5,5) and (0,5)-(5,0) share one box but are
    // different diagonals.
    update();
}

// Both ends shift together. Moving the widget alone would leave the ends behind, and paintEvent
// would draw the line off its place.
void QtLine::SetLeft(int left) {
    const int d = left - x();
    SetEnds(x1_ + d, y1_, x2_ + d, y2_);
}

void QtLine::SetTop(int top) {
    const int d = top - y();
    SetEnds(x1_, y1_ + d, x2_, y2_ + d);
}

void QtLine::SetSize(int width, int height) {
    // The line keeps its first end and direction; its box takes the new size.
    const int sx = x2_ >= x1_ ? 1 : -1, sy = y2_ >= y1_ ? 1 : -1;
    // Since both end pixels count, a width of 4 puts the second end 3 pixels from the first. For
    // (10,5) to (4,5) that gives (7,5), so the left edge moves from 4 to 7. Widths of 0 and 1 both
    // leave the ends in the same column.
    SetEnds(x1_, y1_, x1_ + sx * std::max(0, width - 1), y1_ + sy * std::max(0, height - 1));
}

void QtLine::SetLineColour(platform::Colour colour) {
    colour_ = colour;
    update();
}

void QtLine::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setPen(QPen(ToQColor(colour_), 1));
    // The ends are turned from the parent's coordinates into the widget's own.
    p.drawLine(x1_ - x(), y1_ - y(), x2_ - x(), y2_ - y());
}

// ------------------------------------------------------------------------------------ rect

QtRoundRect::QtRoundRect(QWidget* parent, const platform::RoundRectLayout& props)
    : QtPlaced(parent), fill_(props.fill), border_(props.border) {
    setGeometry(props.left, props.top, props.width, props.height);
    setVisible(props.visible);
}

QtRoundRect::QtRoundRect(QWidget* parent, const QtRoundRect& t)
    : QtPlaced(parent), fill_(t.fill_), border_(t.border_) {
    setGeometry(t.geometry());
    setVisible(t.Visible());
}

void QtRoundRect::SetFill(platform::Colour colour) {
    if (colour == fill_) return;
    fill_ = colour;
    update();
}

void QtRoundRect::SetBorder(platform::Colour colour) {
    if (colour == border_) return;
    border_ = colour;
    update();
}

void QtRoundRect::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(ToQColor(border_), 1));
    p.setBrush(ToQColor(fill_));
    // A one-pixel pen is centred on its path. The half-pixel inset puts the border on whole pixels
    // and keeps it inside the widget, where it would otherwise be cut off at the edges.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
}

void QtRoundRect::mousePressEvent(QMouseEvent* event) {
    event->accept();
    // Rounded rectangles have no mouse-up handler, so the result only ends the press here.
    const QPoint at = event->position().toPoint();
    if (down_) down_(at.x(), at.y());
}

void QtRoundRect::mouseReleaseEvent(QMouseEvent* event) {
    event->accept();
}

// ------------------------------------------------------------------------------------ canvas

QtCanvas::QtCanvas(QWidget* parent, const platform::CanvasLayout& props)
    : QtPlaced(parent), background_(parent->palette().color(QPalette::Window)) {
    // The plot is laid over the grid and hides what lies under it; clicks go through to the cells.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // Qt does not clear the background before painting, so paintEvent has to fill the whole
    // widget. That holds as long as the image is at least as large as the widget.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setGeometry(props.left, props.top, props.width, props.height);
    // An image without width or height is null and cannot be painted on, so each side is at least
    // 1.
    image_ = QImage(std::max(1, props.width), std::max(1, props.height), QImage::Format_RGB32);
    image_.fill(background_);
    setVisible(props.visible);
}

void QtCanvas::SetVisible(bool visible) {
    setVisible(visible);
    KeepClickableLabelsAbove();
}

void QtCanvas::KeepClickableLabelsAbove() {
    // isHidden tells whether the canvas itself was hidden, so the order is also set before the
    // window first appears. Cells are not QtLabel widgets and stay beneath; their clicks pass
    // through the canvas.
    if (isHidden() || parentWidget() == nullptr) return;
    raise();
    for (QtLabel* label : parentWidget()->findChildren<QtLabel*>(Qt::FindDirectChildrenOnly)) {
        if (label->Clickable() && label->geometry().intersects(geometry())) label->raise();
    }
}

void QtCanvas::SetSize(int width, int height) {
    width = std::max(1, width);
    height = std::max(1, height);
    if (width != image_.width() || height != image_.height()) {
        // The old plot is kept at the top left. Growing adds background on the right and below,
        // shrinking cuts the plot off.
        QImage resized(width, height, QImage::Format_RGB32);
        resized.fill(background_);
        QPainter p(&resized);
        p.drawImage(0, 0, image_);
        // The painter must let go of the image before it is moved away.
        p.end();
        image_ = std::move(resized);
    }
    resize(width, height);
    KeepClickableLabelsAbove();
    update();
}

void QtCanvas::ClearRect(int left, int top, int width, int height) {
    QPainter p(&image_);
    p.fillRect(QRect(left, top, width, height), background_);
    p.end();
    update(QRect(left, top, width, height));
}

void QtCanvas::DrawLine(int x1, int y1, int x2, int y2) {
    QPainter p(&image_);
    p.setPen(QPen(ToQColor(pen_), 1));
    p.drawLine(x1, y1, x2, y2);
    p.end();
    // Built from two corners, QRect includes both, so the end pixels are repainted: (3,9) to (7,2)
    // gives a box of 5 by 8.
    update(QRect(QPoint(std::min(x1, x2), std::min(y1, y2)),
                 QPoint(std::max(x1, x2), std::max(y1, y2))));
}

void QtCanvas::paintEvent(QPaintEvent* event) {
    QPainter p(this);
    // Image and widget share the same coordinates, so the damaged area is copied unscaled from the
    // same place.
    p.drawImage(event->rect(), image_, event->rect());
}

// ------------------------------------------------------------------------------------ window

QtWindow::QtWindow()
    : QMainWindow(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
    setWindowTitle("VIGSystem4");
    content_ = new QWidget(this);
    content_->setObjectName("Content");
    setCentralWidget(content_);
    // The content keeps a fixed size; the window follows it and the operator cannot resize it.
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    SetSize(890, 535);
}

// Width and height are those of the content, without the menu bar, and match what SetSize sets.
int QtWindow::Width() const {
    return content_->width();
}
int QtWindow::Height() const {
    return content_->height();
}

void QtWindow::SetSize(int width, int height) {
    // The largest size the window may take.
    width = std::clamp(width, 1, 1200);
    height = std::clamp(height, 1, 900);
    content_->setFixedSize(width, height);
    adjustSize();
}

void QtWindow::CloseNow() {
    // Set before close(), whose closeEvent runs before close() returns and would otherwise hand
    // the decision to on_close_request.
    closing_ = true;
    close();
}

void QtWindow::RequestQuit() {
    CloseNow();
    QCoreApplication::quit();
}

bool QtWindow::ShiftDown() const {
    // Asks the window system for the keys held at this moment, not those of the last event Qt
    // handled.
    return QGuiApplication::queryKeyboardModifiers().testFlag(Qt::ShiftModifier);
}

void QtWindow::closeEvent(QCloseEvent* event) {
    if (!closed_ && !closing_ && on_close_request) {
        // The window stays open unless the handler later closes it through CloseNow or
        // RequestQuit.
        event->ignore();
        on_close_request();
        return;
    }
    event->accept();
    if (closed_) return;
    // Set before the callback, so a further close event, even one caused by on_close itself,
    // cannot run it twice.
    closed_ = true;
    if (on_close) on_close();
}

void QtWindow::keyPressEvent(QKeyEvent* event) {
    std::string key;
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        key = "\r";
    } else if (!event->text().isEmpty()) {
        // One UTF-16 unit turned into UTF-8: "é" arrives as two bytes. Keys without text, such as
        // the arrows, leave the string empty and are passed on unused.
        key = event->text().left(1).toStdString();
    }
    if (key.empty() || !on_key || !on_key(key)) {
        event->ignore();
        return;
    }
    event->accept();
}

// ------------------------------------------------------------------------------------ factory

QtControls::QtControls() : fonts_(Fonts::FromSystem()), window_(std::make_unique<QtWindow>()) {}

// Members are destroyed in reverse order of declaration: the window and its labels go before
// fonts_, to which they hold references.
QtControls::~QtControls() = default;

platform::Label* QtControls::MakeLabel(const std::string& name,
                                       const platform::LabelLayout& props) {
    // The content widget owns the control. The pointer is valid as long as the window is, and the
    // caller must not delete it.
    return Placed(new QtLabel(window_->Content(), fonts_, props), name);
}

platform::Line* QtControls::MakeLine(const std::string& name, const platform::LineLayout& props) {
    return Placed(new QtLine(window_->Content(), props), name);
}

platform::RoundRect* QtControls::MakeRoundRect(const std::string& name,
                                               const platform::RoundRectLayout& props) {
    return Placed(new QtRoundRect(window_->Content(), props), name);
}

platform::Canvas* QtControls::MakeCanvas(const std::string& name,
                                         const platform::CanvasLayout& props) {
    // A new child widget already lies on top, so no raise is needed. Recording it lets later
    // controls be put beneath it; with a second canvas, just the newer one is kept on top.
    auto* canvas = Named(new QtCanvas(window_->Content(), props), name);
    canvas_ = canvas;
    return canvas;
}

platform::Label* QtControls::CloneLabel(const platform::Label& tmpl) {
    // The template must be a label from MakeLabel. A cloned one is a QtCell, and the cast throws
    // std::bad_cast.
    const auto& t = dynamic_cast<const QtLabel&>(tmpl);
    if (cells_ == nullptr) {
        // The layer is made with the first clone and so lies above the controls made before it.
        // Later cells do not change the stacking of widgets, so raising the canvas once is enough.
        cells_ = new QtCellLayer(window_->Content(), fonts_);
        cells_->setObjectName("Cells");
        KeepCanvasOnTop();
    }
    return cells_->Add(t);
}

platform::RoundRect* QtControls::CloneRoundRect(const platform::RoundRect& tmpl) {
    const auto& t = dynamic_cast<const QtRoundRect&>(tmpl);
    auto* rect = new QtRoundRect(window_->Content(), t);
    // Clones of one template all bear the same name, so a search by name can find several.
    rect->setObjectName(t.objectName() + "#clone");
    KeepCanvasOnTop();
    return rect;
}

void QtControls::KeepCanvasOnTop() {
    // The dump plot is drawn over the grid's tube rows, which are cloned after it.
    if (canvas_) canvas_->raise();
}

}  // namespace vig::qt
