// UIRoot: the owner of one control tree. It holds the root frame and the controls that
// have the focus, the mouse capture, the hover, the tooltip and the open context menu.
//
// Not built yet: message routing, drawing, updating, Tab cycling, key bindings, layout
// loading and the system's own mouse capture.
#pragma once

#include "ui/Control.h"

#include <memory>

namespace UI {

class Frame;

class UIRoot {
public:
    UIRoot();
    ~UIRoot();
    UIRoot(const UIRoot&) = delete;
    UIRoot& operator=(const UIRoot&) = delete;

    // Replaces the root frame by a new one named "root", as large as the base
    // resolution, scaled per axis and not propagating its font.
    void CreateRootFrame();
    Frame* GetRootFrame() const { return rootFrame_.get(); }

    Control* GetFocus() const { return focus_; }
    Control* GetCapture() const { return capture_; }
    Control* GetHover() const { return hover_; }
    Control* GetTooltipOwner() const { return tooltipOwner_; }
    Control* GetPopupOwner() const { return popupOwner_; }
    void SetTooltipOwner(Control* owner) { tooltipOwner_ = owner; }
    void SetPopupOwner(Control* owner) { popupOwner_ = owner; }

    // Gives the focus to a control that is enabled, accepts focus and is shown;
    // any other control (or null) clears it.
    void SetFocus(Control* control);
    void ClearFocus();
    void SetCapture(Control* control) { capture_ = control; }
    // Ends the capture, telling the control that held it.
    void ReleaseCapture();
    // Drops every reference to a control that leaves the tree.
    void ForgetControl(Control* control);

    PointF GetMousePosition() const { return mouse_; }
    void SetMousePosition(PointF pixels) { mouse_ = pixels; }
    // Recomputes the control under the mouse; returns the previous hover.
    Control* UpdateHover();

private:
    std::unique_ptr<Frame> rootFrame_;
    Control* focus_ = nullptr;
    Control* savedFocus_ = nullptr;
    Control* capture_ = nullptr;
    Control* hover_ = nullptr;
    Control* cursorControl_ = nullptr;
    Control* tooltipOwner_ = nullptr;
    Control* popupOwner_ = nullptr;
    PointF mouse_;
};

}  // namespace UI
