// Narrow interface to the window toolkit: labels, lines, rounded rectangles, one canvas and the
// window itself. The core never sees the toolkit; it only reads and sets these properties.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace vig::platform {

using Colour = std::uint32_t;  // 0xRRGGBB

constexpr Colour kBlack = 0x000000;
constexpr Colour kWhite = 0xFFFFFF;
constexpr Colour kGrey = 0x808080;
constexpr Colour kRed = 0xFF0000;
constexpr Colour kGreen = 0x00C800;

enum class Align { Left, Centre, Right };

// Mouse-down returns true when the same control is to receive the mouse-up of that press.
using MouseDownHandler = std::function<bool(int x, int y)>;
using MouseUpHandler = std::function<void(int x, int y)>;

class Control {
  public:
    virtual ~Control() = default;
    virtual int Left() const = 0;
    virtual int Top() const = 0;
    virtual int Width() const = 0;
    virtual int Height() const = 0;
    virtual void SetLeft(int left) = 0;
    virtual void SetTop(int top) = 0;
    virtual void SetSize(int width, int height) = 0;
    virtual bool Visible() const = 0;
    virtual void SetVisible(bool visible) = 0;
};

class Label : public Control {
  public:
    virtual const std::string& Text() const = 0;
    virtual void SetText(const std::string& text) = 0;
    virtual Colour TextColour() const = 0;
    virtual void SetTextColour(Colour colour) = 0;
    virtual Align Alignment() const = 0;
    virtual void SetAlignment(Align align) = 0;
    virtual bool Bold() const = 0;
    virtual void SetBold(bool bold) = 0;
    virtual bool Underline() const = 0;
    virtual void SetUnderline(bool underline) = 0;
    virtual void OnMouseDown(MouseDownHandler handler) = 0;
    virtual void OnMouseUp(MouseUpHandler handler) = 0;
};

class Line : public Control {
  public:
    virtual void SetEnds(int x1, int y1, int x2, int y2) = 0;
    virtual Colour LineColour() const = 0;
    virtual void SetLineColour(Colour colour) = 0;
};

class RoundRect : public Control {
  public:
    virtual Colour Fill() const = 0;
    virtual void SetFill(Colour colour) = 0;
    virtual Colour Border() const = 0;
    virtual void SetBorder(Colour colour) = 0;
    virtual void OnMouseDown(MouseDownHandler handler) = 0;
};

class Canvas : public Control {
  public:
    virtual void ClearRect(int left, int top, int width, int height) = 0;
    virtual void SetPenColour(Colour colour) = 0;
    virtual void DrawLine(int x1, int y1, int x2, int y2) = 0;
};

// What the layout data says about one control when the window is built.
struct LabelLayout {
    int left = 0, top = 0, width = 0, height = 0;
    std::string text;
    Align align = Align::Left;
    Colour colour = kBlack;
    bool underline = false;
    bool visible = true;
    bool regular_font = false;  // the small system font unless set
    bool wrap = false;
};

struct LineLayout {
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    Colour colour = kGrey;
    bool visible = true;
};

struct RoundRectLayout {
    int left = 0, top = 0, width = 0, height = 0;
    Colour fill = kWhite;
    Colour border = kBlack;
    bool visible = true;
};

struct CanvasLayout {
    int left = 0, top = 0, width = 0, height = 0;
    bool visible = true;
};

class Window {
  public:
    virtual ~Window() = default;
    virtual std::string Title() const = 0;
    virtual int Top() const = 0;
    virtual int Left() const = 0;
    virtual int Width() const = 0;
    virtual int Height() const = 0;
    virtual void SetSize(int width, int height) = 0;
    // Closes the window (its close handler runs) and then ends the program.
    virtual void RequestQuit() = 0;
    virtual bool ShiftDown() const = 0;
};

// Makes the controls of the window. The factory owns what it makes; the pointers stay valid for
// the life of the factory. Clones start with every property of their template.
class Controls {
  public:
    virtual ~Controls() = default;
    virtual Window& MainWindowFrame() = 0;
    virtual Label* MakeLabel(const std::string& name, const LabelLayout& props) = 0;
    virtual Line* MakeLine(const std::string& name, const LineLayout& props) = 0;
    virtual RoundRect* MakeRoundRect(const std::string& name, const RoundRectLayout& props) = 0;
    virtual Canvas* MakeCanvas(const std::string& name, const CanvasLayout& props) = 0;
    virtual Label* CloneLabel(const Label& tmpl) = 0;
    virtual RoundRect* CloneRoundRect(const RoundRect& tmpl) = 0;
};

// Properties are set only when they change, so that an unchanged refresh repaints nothing.
inline void SetTextIfChanged(Label* label, const std::string& text) {
    if (label != nullptr && label->Text() != text) label->SetText(text);
}
inline void SetColourIfChanged(Label* label, Colour colour) {
    if (label != nullptr && label->TextColour() != colour) label->SetTextColour(colour);
}
inline void SetFillIfChanged(RoundRect* rect, Colour colour) {
    if (rect != nullptr && rect->Fill() != colour) rect->SetFill(colour);
}

// A tick box is a round rectangle: white when clear, grey when ticked. Whatever the fill, only
// white reads as clear.
inline bool Ticked(const RoundRect* box) {
    return box != nullptr && box->Fill() != kWhite;
}
inline void SetTicked(RoundRect* box, bool ticked) {
    if (box != nullptr) box->SetFill(ticked ? kGrey : kWhite);
}

}  // namespace vig::platform
