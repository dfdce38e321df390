// Frame: the sized control that most controls derive from; a plain frame lets the
// mouse fall through to what lies below it, though its children are still hit.
//
// Not built yet: background and border images, colours, auto-sizing and the frame's
// own child and visibility handling.
#pragma once

#include "ui/SizedControl.h"

namespace UI {

class Frame : public SizedControl {
public:
    Frame();
    std::unique_ptr<Control> Clone() const override { return std::unique_ptr<Control>(new Frame(*this)); }
    void DrawBorder(const DrawContext&) override {}

protected:
    Frame(const Frame& source) = default;
};

}  // namespace UI
