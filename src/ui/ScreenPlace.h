// A parent's place on the screen, found once for all the children that one pass stands
// or measures: each child asked alone walks up to the root for it, and the controls on
// the way give their scale again every time.
#pragma once

#include "ui/Control.h"

namespace UI {

// A control's screen position (its own units) and its scale.
struct ScreenPlace {
    PointF screen;
    PointF scale;
};

ScreenPlace ScreenPlaceOf(const Control& control);

// What SetScreenPosition does, for a child of the control standing at `parent`, whose own
// scale is `scale`. The place is the parent's as it stands now: a pass that moves the
// parent or rescales anything finds it again.
void SetScreenPositionUnder(Control& child, PointF pixels, const ScreenPlace& parent, PointF scale);

// What GetScreenRect gives, for a child of the control standing at `parent`, whose own
// scale is `scale`.
RectF ScreenRectUnder(const Control& child, const ScreenPlace& parent, PointF scale);

}  // namespace UI
