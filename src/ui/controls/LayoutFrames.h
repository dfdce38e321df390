// Frames that place their visible children in a flow: VerticalLayout stacks them top
// to bottom; HorizontalLayout places them left to right and starts a new row after a
// child that runs past its right edge (never while it sizes its own width). Both are
// made in code and report the type name of a Frame.
#pragma once

#include "ui/Frame.h"

namespace UI {

class VerticalLayout : public LayoutFrame {
public:
    VerticalLayout() = default;
    std::unique_ptr<Control> Clone() const override { return std::unique_ptr<Control>(new VerticalLayout(*this)); }
    // True when the frame sizes itself on either axis.
    virtual bool LayOut();

protected:
    VerticalLayout(const VerticalLayout& source) = default;
    void Layout() override { LayOut(); }
};

class HorizontalLayout : public LayoutFrame {
public:
    HorizontalLayout() = default;
    std::unique_ptr<Control> Clone() const override { return std::unique_ptr<Control>(new HorizontalLayout(*this)); }
    virtual bool LayOut();

protected:
    HorizontalLayout(const HorizontalLayout& source) = default;
    void Layout() override { LayOut(); }
};

}  // namespace UI
