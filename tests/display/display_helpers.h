// Short ways into the fake controls of an opened window, for the display tests.
#pragma once

#include <string>

#include "support/fake_platform.h"

namespace vig::test {

using fake::FakeLabel;
using fake::FakeRoundRect;
using fake::Rig;

inline FakeLabel& Cell(Rig& rig, int row, int column) {
    return dynamic_cast<FakeLabel&>(*rig.w->ChText[row][column]);
}
inline FakeLabel& Lbl(Rig& rig, const std::string& name) {
    return rig.controls.label(name);
}
inline FakeRoundRect& Box(Rig& rig, int k) {
    return dynamic_cast<FakeRoundRect&>(*rig.w->StatusBox[k]);
}
inline FakeLabel& BoxLabel(Rig& rig, int k) {
    return dynamic_cast<FakeLabel&>(*rig.w->StatusLabel[k]);
}

// The texts of the grid's header row, columns 0 to 20, joined by "|".
inline std::string HeaderRow(Rig& rig) {
    std::string s;
    for (int c = 0; c <= 20; ++c) s += (c ? "|" : "") + Cell(rig, 0, c).text;
    return s;
}

// Asks for a screen and lets the cycle switch to it.
inline void SwitchTo(Rig& rig, int screen) {
    rig.w->ShowSelectNext = screen;
    rig.Tick();
}

// A press as the toolkit delivers it, with the release only after a true mouse-down.
inline void Click(FakeLabel& label, int x, int y) {
    if (label.Press(x, y)) label.Release(x, y);
}

}  // namespace vig::test
