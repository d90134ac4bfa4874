// The window and its controls on Qt Widgets: absolutely placed QLabel and small QWidget subclasses
// on one fixed-size content widget under a menu bar; cloned labels are cells painted by one layer.
#pragma once

#include <QFont>
#include <QImage>
#include <QLabel>
#include <QMainWindow>
#include <QPainter>
#include <QRawFont>
#include <QWidget>
#include <array>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/controls.h"

namespace vig::qt {

QColor ToQColor(platform::Colour colour);

// The two faces the layout uses: a small one for nearly every label, a regular one for the title.
struct Fonts {
    QFont small;
    QFont regular;
    static Fonts FromSystem();
};

// Position, size and visibility of every control, read from and written to its own widget.
template <class Widget, class Interface>
class QtPlaced : public Widget, public Interface {
  public:
    using Widget::Widget;
    int Left() const override { return this->x(); }
    int Top() const override { return this->y(); }
    int Width() const override { return this->width(); }
    int Height() const override { return this->height(); }
    void SetLeft(int left) override { this->move(left, this->y()); }
    void SetTop(int top) override { this->move(this->x(), top); }
    void SetSize(int width, int height) override { this->resize(width, height); }
    bool Visible() const override { return !this->isHidden(); }
    void SetVisible(bool visible) override { this->setVisible(visible); }
};

// The text of a label and how it looks, whatever paints it.
struct LabelLook {
    std::string text;
    platform::Colour colour = platform::kBlack;
    platform::Align align = platform::Align::Left;
    bool bold = false;
    bool underline = false;
    bool regular_font = false;
    bool wrap = false;
};

// What every label keeps and answers, widget or painted cell: its look and the handlers of its
// presses. A property set to what it already is changes nothing; a real change is passed on to the
// painting side, which hears which part of the look it was.
template <class Base>
class LabelState : public Base {
  public:
    using Base::Base;

    const std::string& Text() const override { return look_.text; }
    void SetText(const std::string& text) override {
        if (text == look_.text) return;
        look_.text = text;
        TextChanged();
    }
    platform::Colour TextColour() const override { return look_.colour; }
    void SetTextColour(platform::Colour colour) override {
        if (colour == look_.colour) return;
        look_.colour = colour;
        ColourChanged();
    }
    platform::Align Alignment() const override { return look_.align; }
    void SetAlignment(platform::Align align) override {
        if (align == look_.align) return;
        look_.align = align;
        AlignmentChanged();
    }
    bool Bold() const override { return look_.bold; }
    void SetBold(bool bold) override {
        if (bold == look_.bold) return;
        look_.bold = bold;
        FontChanged();
    }
    bool Underline() const override { return look_.underline; }
    void SetUnderline(bool underline) override {
        if (underline == look_.underline) return;
        look_.underline = underline;
        FontChanged();
    }
    void OnMouseDown(platform::MouseDownHandler handler) override { down_ = std::move(handler); }
    void OnMouseUp(platform::MouseUpHandler handler) override { up_ = std::move(handler); }

    const LabelLook& Look() const { return look_; }
    bool Clickable() const { return static_cast<bool>(down_); }

  protected:
    virtual void TextChanged() = 0;
    virtual void ColourChanged() = 0;
    virtual void AlignmentChanged() = 0;
    virtual void FontChanged() = 0;

    LabelLook look_;
    platform::MouseDownHandler down_;
    platform::MouseUpHandler up_;
};

class QtLabel : public LabelState<QtPlaced<QLabel, platform::Label>> {
  public:
    QtLabel(QWidget* parent, const Fonts& fonts, const platform::LabelLayout& props);
    // A clone: every property of the template, no handlers.
    QtLabel(QWidget* parent, const Fonts& fonts, const QtLabel& tmpl);

  protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

  private:
    void TextChanged() override;
    void ColourChanged() override;
    void AlignmentChanged() override;
    void FontChanged() override;
    void ApplyLook(const QRect& box, bool visible);

    const Fonts& fonts_;
    bool wants_up_ = false;  // the last press asked for its release
};

class QtCellLayer;

// A label cloned from a template: a cell of the channel grid or a status box's label. Cells are
// not widgets of their own but are painted, all of them, by one layer: several hundred labels as
// widgets cost Qt a clipping walk, a painter and a text layout each on every refresh of the grid,
// several milliseconds of the 40 ms tick. To the program a cell is a label like any other.
class QtCell : public LabelState<platform::Label> {
  public:
    QtCell(QtCellLayer& layer, const QtLabel& tmpl);

    int Left() const override { return rect_.x(); }
    int Top() const override { return rect_.y(); }
    int Width() const override { return rect_.width(); }
    int Height() const override { return rect_.height(); }
    void SetLeft(int left) override { Place(rect_.translated(left - rect_.x(), 0)); }
    void SetTop(int top) override { Place(rect_.translated(0, top - rect_.y())); }
    void SetSize(int width, int height) override { Place({rect_.topLeft(), QSize(width, height)}); }
    bool Visible() const override { return visible_; }
    void SetVisible(bool visible) override;

    // As painted: the text (line ends as Qt breaks them), the face and the alignment flags.
    const QString& Shown() const { return shown_; }
    const QFont& Font() const { return font_; }
    int Flags() const { return flags_; }
    QRect Rect() const { return rect_; }

  private:
    friend class QtCellLayer;
    void Place(const QRect& rect);
    void TextChanged() override;
    void ColourChanged() override;
    void AlignmentChanged() override;
    void FontChanged() override;

    QtCellLayer& layer_;
    QRect rect_;
    bool visible_ = false;
    QString shown_;
    QFont font_;
    int flags_ = 0;
};

// The one widget that paints every cell and passes presses on them to their handlers. It spans
// the content; its mask is the visible cells, so presses elsewhere reach the controls beneath.
class QtCellLayer : public QWidget {
  public:
    QtCellLayer(QWidget* parent, const Fonts& fonts);

    QtCell* Add(const QtLabel& tmpl);
    const Fonts& FontSet() const { return fonts_; }
    // A cell's look changed: its box is painted again.
    void Repaint(const QtCell& cell);
    // A cell moved, was resized, shown or hidden: the mask follows (once the program's tick is
    // over, as a screen change moves hundreds of cells).
    void Reshape(const QRect& before, const QtCell& cell);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

  private:
    // The glyphs of one face for the printable ASCII characters.
    struct Glyphs {
        QRawFont raw;
        double ascent = 0, height = 0;
        std::array<quint32, 128> index{};
        std::array<double, 128> advance{};
        std::array<bool, 128> known{};
    };
    const Glyphs& GlyphsOf(const QFont& font);
    bool DrawPlain(QPainter& p, const QtCell& cell);
    void UpdateMask();
    QtCell* CellAt(const QPoint& at) const;
    std::map<int, Glyphs> glyphs_;

    const Fonts& fonts_;
    std::vector<std::unique_ptr<QtCell>> cells_;
    bool mask_due_ = false;
    QtCell* pressed_ = nullptr;  // the cell whose press asked for its release
};

class QtLine : public QtPlaced<QWidget, platform::Line> {
  public:
    QtLine(QWidget* parent, const platform::LineLayout& props);

    // A line's box follows its end points.
    void SetLeft(int left) override;
    void SetTop(int top) override;
    void SetSize(int width, int height) override;
    void SetEnds(int x1, int y1, int x2, int y2) override;
    platform::Colour LineColour() const override { return colour_; }
    void SetLineColour(platform::Colour colour) override;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    int x1_ = 0, y1_ = 0, x2_ = 0, y2_ = 0;
    platform::Colour colour_ = platform::kGrey;
};

class QtRoundRect : public QtPlaced<QWidget, platform::RoundRect> {
  public:
    QtRoundRect(QWidget* parent, const platform::RoundRectLayout& props);
    QtRoundRect(QWidget* parent, const QtRoundRect& tmpl);

    platform::Colour Fill() const override { return fill_; }
    void SetFill(platform::Colour colour) override;
    platform::Colour Border() const override { return border_; }
    void SetBorder(platform::Colour colour) override;
    void OnMouseDown(platform::MouseDownHandler handler) override { down_ = std::move(handler); }

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

  private:
    platform::Colour fill_ = platform::kWhite;
    platform::Colour border_ = platform::kBlack;
    platform::MouseDownHandler down_;
};

class QtCanvas : public QtPlaced<QWidget, platform::Canvas> {
  public:
    QtCanvas(QWidget* parent, const platform::CanvasLayout& props);

    void SetSize(int width, int height) override;  // the image grows with it
    // Shown, the plot lies over the grid's tube rows, and on the enlarged window also over the
    // Quit and version labels: labels the operator clicks stay above it.
    void SetVisible(bool visible) override;
    void ClearRect(int left, int top, int width, int height) override;
    void SetPenColour(platform::Colour colour) override { pen_ = colour; }
    void DrawLine(int x1, int y1, int x2, int y2) override;

    const QImage& Image() const { return image_; }
    QColor Background() const { return background_; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    void KeepClickableLabelsAbove();

    QColor background_;  // the window's own, so a cleared plot looks like the window
    QImage image_;
    platform::Colour pen_ = platform::kBlack;
};

// The program's one window: a menu bar over a content widget of fixed size that holds the controls.
class QtWindow : public QMainWindow, public platform::Window {
  public:
    QtWindow();

    std::string Title() const override { return windowTitle().toStdString(); }
    int Top() const override { return geometry().top(); }
    int Left() const override { return geometry().left(); }
    int Width() const override;
    int Height() const override;
    void SetSize(int width, int height) override;
    void RequestQuit() override;
    bool ShiftDown() const override;

    QWidget* Content() const { return content_; }
    // Closes the window now, through on_close, whatever on_close_request would say.
    void CloseNow();
    // Runs once, when the window closes for whatever reason.
    std::function<void()> on_close;
    // A close asked for from outside the program (the window manager): when set, it decides
    // and the window stays open.
    std::function<void()> on_close_request;
    // A typed key as a one-character string; true when the key was used.
    std::function<bool(const std::string&)> on_key;
    bool Closed() const { return closed_; }

  protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

  private:
    QWidget* content_;
    bool closed_ = false;
    bool closing_ = false;  // the program itself closes the window
};

// The factory of the layout's controls. It owns the window, and the window owns every control.
class QtControls : public platform::Controls {
  public:
    QtControls();
    ~QtControls() override;

    platform::Window& MainWindowFrame() override { return *window_; }
    platform::Label* MakeLabel(const std::string& name,
                               const platform::LabelLayout& props) override;
    platform::Line* MakeLine(const std::string& name, const platform::LineLayout& props) override;
    platform::RoundRect* MakeRoundRect(const std::string& name,
                                       const platform::RoundRectLayout& props) override;
    platform::Canvas* MakeCanvas(const std::string& name,
                                 const platform::CanvasLayout& props) override;
    platform::Label* CloneLabel(const platform::Label& tmpl) override;
    platform::RoundRect* CloneRoundRect(const platform::RoundRect& tmpl) override;

    QtWindow& Frame() { return *window_; }
    const Fonts& FontSet() const { return fonts_; }

  private:
    // A control takes its name, by which the tests find it ...
    template <class W>
    static W* Named(W* widget, const std::string& name) {
        widget->setObjectName(QString::fromStdString(name));
        return widget;
    }
    // ... and a control of the layout lies beneath the canvas.
    template <class W>
    W* Placed(W* widget, const std::string& name) {
        Named(widget, name);
        KeepCanvasOnTop();
        return widget;
    }
    void KeepCanvasOnTop();

    Fonts fonts_;
    std::unique_ptr<QtWindow> window_;
    QtCanvas* canvas_ = nullptr;
    QtCellLayer* cells_ = nullptr;  // made with the first cloned label
};

}  // namespace vig::qt
