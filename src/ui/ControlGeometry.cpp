// Control geometry: scales, positions in units and pixels, the horizontal anchor,
// centring and hit testing.
#include "ui/Control.h"
#include "ui/ScreenPlace.h"
#include "ui/UIManager.h"

#include <cmath>

namespace UI {

namespace {

// Starts above the epoch of a control that was never searched (0).
uint64_t geometryEpoch = 1;

// kScaleX and kScaleY use one screen scale for both axes, so a control keeps its proportions;
// kScaleBoth stretches each axis by its own. Other modes leave 1. The factor multiplies last,
// whatever the mode: kScaleY with screenY 1.5 and factor 2 gives 3 on both axes.
PointF ScaleFor(int32_t mode, float factor, float screenX, float screenY)
{
    PointF scale{1.0f, 1.0f};
    switch (mode) {
    case kScaleX: scale = {screenX, screenX}; break;
    case kScaleY: scale = {screenY, screenY}; break;
    case kScaleBoth: scale = {screenX, screenY}; break;
    default: break;
    }
    if (factor != 1.0f) {
        scale.x *= factor;
        scale.y *= factor;
    }
    return scale;
}

// Half open: the left and top edges belong to the rectangle, the right and bottom edges do not. Of
// two rectangles meeting at x = 10, only the right-hand one contains a point there, and an empty
// rectangle contains nothing.
bool Inside(const RectF& rect, PointF point)
{
    return rect.left <= point.x && point.x < rect.right && rect.top <= point.y && point.y < rect.bottom;
}

}  // namespace

// One counter serves all controls, so raising it makes every control's hit entries stale at once.
// A change to anything HitEntries reads, such as position, size, scale, visibility or the child
// list, has to reach this call, or searches go on using old rectangles.
void NoteGeometryChange()
{
    ++geometryEpoch;
}

PointF Control::GetScale() const
{
    const UIManager& manager = GetUIManager();
    return ScaleFor(scaleMode_, scaleFactor_, manager.ScaleX(), manager.ScaleY());
}

// A font takes one scale, so kScaleBoth follows the vertical one: a scale of (2, 1.5) gives 1.5.
// With kScaleNone the result is 1 even when scaleFactor_ is not.
float Control::GetFontScale() const
{
    if (scaleMode_ == kScaleNone) return 1.0f;
    const PointF scale = GetScale();
    return scaleMode_ == kScaleX ? scale.x : scale.y;
}

PointF Control::ToPixels(float x, float y) const
{
    const PointF scale = GetScale();
    return {x * scale.x, y * scale.y};
}

// The inverse of ToPixels. Both only scale and add no screen position, so they suit sizes and
// offsets; ScreenToLocal is the one for points on the screen.
PointF Control::ToUnits(float x, float y) const
{
    const PointF scale = GetScale();
    return {x / scale.x, y / scale.y};
}

void Control::SetScaleMode(int32_t mode)
{
    if (mode == scaleMode_) return;
    // The mode is stored before the steps below because the anchor works out the parent's width
    // through GetScale.
    scaleMode_ = mode;
    NoteGeometryChange();
    RescaleFontAndNotify();
    ApplyHorizontalAnchor();
    OnScaleChanged();
}

// An unchanged factor is not filtered out, so the call still reaches the children. The control
// updates itself before them, since an anchored child's x depends on its parent's scale. Tooltip
// parts pass the factor on to their own children and parts.
void Control::SetScaleFactor(float factor, bool children, bool tooltipParts)
{
    scaleFactor_ = factor;
    NoteGeometryChange();
    RescaleFontAndNotify();
    ApplyHorizontalAnchor();
    OnScaleChanged();
    if (children)
        for (Control* child : children_.List()) child->SetScaleFactor(factor, true, tooltipParts);
    // The list of parts may hold null entries, which are passed over.
    if (tooltipParts)
        for (Control* part : tooltipParts_)
            if (part) part->SetScaleFactor(factor, true, true);
}

// --- position ---

void Control::SetX(float x)
{
    // While an anchor is set it owns x, and a new x is ignored.
    if (x == position_.x || anchorMode_ != kAnchorNone) return;
    position_.x = x;
    NoteGeometryChange();
    OnMoved();
}

void Control::SetY(float y)
{
    if (y == position_.y) return;
    position_.y = y;
    NoteGeometryChange();
    OnMoved();
}

void Control::SetPosition(float x, float y)
{
    if (x == position_.x && y == position_.y) return;
    // An anchored control takes only the new y here and keeps the x its anchor gave it.
    if (anchorMode_ == kAnchorNone) position_.x = x;
    position_.y = y;
    NoteGeometryChange();
    OnMoved();
}

// A screen position is held in the control's own units, so the parent's is turned into pixels and
// then into the child's units before the child's position is added. A parent at 100 with scale 2
// is at pixel 200; a child with scale 4 at position 10 gets 50 + 10 = 60.
PointF Control::ChildScreenPosition(const Control& child, PointF ownScreen, PointF ownScale, PointF childScale) const
{
    // The client origin is in this control's units, so it is added before the conversion.
    if (child.useClientOrigin_) {
        ownScreen.x += clientOrigin_.x;
        ownScreen.y += clientOrigin_.y;
    }
    return {ownScreen.x * ownScale.x / childScale.x + child.position_.x,
            ownScreen.y * ownScale.y / childScale.y + child.position_.y};
}

// Walks up to the root, whose position is already its screen position. The cost grows with depth,
// which is why FindAtShown hands positions down instead of calling this for each child.
PointF Control::GetScreenPosition() const
{
    if (!parent_) return position_;
    return parent_->ChildScreenPosition(*this, parent_->GetScreenPosition(), parent_->GetScale(), GetScale());
}

float Control::GetScreenX() const
{
    return GetScreenPosition().x;
}

float Control::GetScreenY() const
{
    return GetScreenPosition().y;
}

void Control::SetScreenPosition(PointF pixels)
{
    if (parent_) {
        SetScreenPositionUnder(*this, pixels, ScreenPlaceOf(*parent_), GetScale());
        return;
    }
    const PointF local = ToUnits(pixels.x, pixels.y);
    SetPosition(local.x, local.y);
}

ScreenPlace ScreenPlaceOf(const Control& control)
{
    return {control.GetScreenPosition(), control.GetScale()};
}

// Undoes ChildScreenPosition: pixel 210 under a parent at 100 with scale 2, for a child of scale
// 1, gives 210 - 200 = 10. SetPosition still applies, so an anchored child keeps its x.
void SetScreenPositionUnder(Control& child, PointF pixels, const ScreenPlace& parent, PointF scale)
{
    // The parent's client origin is left out here, unlike in GetScreenPosition.
    child.SetPosition(pixels.x / scale.x - parent.screen.x * parent.scale.x / scale.x,
                      pixels.y / scale.y - parent.screen.y * parent.scale.y / scale.y);
}

// The child must have a parent, and the place passed in must be that parent's. The scale is the
// child's own; the result is in pixels.
RectF ScreenRectUnder(const Control& child, const ScreenPlace& parent, PointF scale)
{
    const PointF screen = child.GetParent()->ChildScreenPosition(child, parent.screen, parent.scale, scale);
    const PointF size = child.GetSize();
    return {screen.x * scale.x, screen.y * scale.y, (screen.x + size.x) * scale.x, (screen.y + size.y) * scale.y};
}

// Divides before subtracting, because the screen position is already in this control's units:
// pixel 230 at scale 2, with the control at 100, is 115 - 100 = 15.
PointF Control::ScreenToLocal(PointF pixels) const
{
    const PointF scale = GetScale();
    const PointF screen = GetScreenPosition();
    return {pixels.x / scale.x - screen.x, pixels.y / scale.y - screen.y};
}

PointF Control::LocalToScreen(float x, float y) const
{
    const PointF scale = GetScale();
    const PointF screen = GetScreenPosition();
    return {(screen.x + x) * scale.x, (screen.y + y) * scale.y};
}

RectF Control::GetScreenRectUnits() const
{
    const PointF screen = GetScreenPosition();
    const PointF size = GetSize();
    return {screen.x, screen.y, screen.x + size.x, screen.y + size.y};
}

RectF Control::GetScreenRect() const
{
    const RectF units = GetScreenRectUnits();
    const PointF scale = GetScale();
    return {units.left * scale.x, units.top * scale.y, units.right * scale.x, units.bottom * scale.y};
}

DrawContext Control::GetDrawContext() const
{
    return {GetScreenPosition(), GetScale(), &GetUIManager().GetSpriteBatch()};
}

// --- anchor and centring ---

void Control::SetHorizontalAnchor(int32_t mode, float offset)
{
    anchorMode_ = mode;
    anchorOffset_ = offset;
    ApplyHorizontalAnchor();
}

void Control::ApplyHorizontalAnchor(int32_t mode, float offset)
{
    // Nothing moves without an anchor, but OnAnchored is still called.
    if (mode == kAnchorNone) {
        OnAnchored();
        return;
    }
    const float width = GetSize().x;
    float parentWidth;
    if (parent_) {
        // The parent's width in this control's units: 400 at scale 1.5 is 600 for a child of scale
        // 1.
        parentWidth = parent_->GetSize().x * parent_->GetScale().x / GetScale().x;
    } else {
        parentWidth = static_cast<float>(GetUIManager().BaseWidth());
    }
    float x = position_.x;
    // With a parent width of 600, a width of 100 and an offset of 10, inside left gives 10,
    // outside left -110, inside right 490, outside right 610 and centre 260.
    switch (mode) {
    case kAnchorInsideLeft: x = offset; break;
    case kAnchorOutsideLeft: x = -(width + offset); break;
    case kAnchorInsideRight: x = parentWidth - width - offset; break;
    case kAnchorOutsideRight: x = parentWidth + offset; break;
    case kAnchorCentre: x = (parentWidth - width) * 0.5f + offset; break;
    default: break;
    }
    // Both coordinates drop to whole units, y too although the anchor is horizontal. Floor goes
    // downwards, so -110.5 becomes -111.
    position_.x = std::floor(x);
    position_.y = std::floor(position_.y);
    NoteGeometryChange();
    OnAnchored();
}

namespace {

bool Anchored(int32_t mode)
{
    return mode >= 1 && mode <= 5;
}

}  // namespace

PointF Control::CentredPosition() const
{
    const PointF size = GetSize();
    if (!parent_) {
        const UIManager& manager = GetUIManager();
        return {(static_cast<float>(manager.BaseWidth()) - size.x) * 0.5f,
                (static_cast<float>(manager.BaseHeight()) - size.y) * 0.5f};
    }
    // Centred in pixels, then back in this control's units.
    const PointF scale = GetScale();
    // A parent 400 wide at scale 1 and a control 100 wide at scale 2 leave 200 pixels, half of
    // which is 100 pixels or 50 units. A control larger than its parent gets a negative position.
    const PointF parentSize = parent_->GetSize();
    const PointF parentScale = parent_->GetScale();
    return {(parentSize.x * parentScale.x - size.x * scale.x) * 0.5f / scale.x,
            (parentSize.y * parentScale.y - size.y * scale.y) * 0.5f / scale.y};
}

void Control::MoveCentred(bool horizontally, bool vertically)
{
    // The anchor owns x, so only the vertical part can still move the control.
    if (Anchored(anchorMode_)) horizontally = false;
    const PointF before = position_;
    const PointF centred = CentredPosition();
    if (horizontally) position_.x = centred.x;
    if (vertically) position_.y = centred.y;
    // position_ was written directly, without SetPosition, so the epoch and OnMoved have to be
    // dealt with here.
    NoteGeometryChange();
    if (!(position_ == before)) OnMoved();
}

void Control::CentreInParent()
{
    MoveCentred(true, true);
}

void Control::CentreHorizontally()
{
    MoveCentred(true, false);
}

void Control::CentreVertically()
{
    MoveCentred(false, true);
}

// --- hit testing ---

bool Control::ContainsPoint(float x, float y) const
{
    const PointF local = ScreenToLocal({x, y});
    const PointF size = GetSize();
    return local.x >= 0.0f && local.y >= 0.0f && local.x < size.x && local.y < size.y;
}

Control* Control::FindControlAt(PointF point, const RectF* clip) const
{
    if (clip && IsEmptyRect(*clip)) return nullptr;
    // Visibility up the tree is checked once here; the search below relies on it.
    if (!IsShownOnScreen()) return nullptr;
    return FindAtShown(point, clip, GetScreenPosition(), GetScale());
}

const std::vector<Control::HitEntry>& Control::HitEntries(PointF screen, PointF scale) const
{
    // The screen position and scale are part of the key, so entries are reused only for the same
    // placement. The returned reference holds until this control's next rebuild; the recursive
    // search fills only the lists of controls further down.
    if (hitEntriesEpoch_ == geometryEpoch && hitEntriesScreen_ == screen && hitEntriesScale_ == scale)
        return hitEntries_;
    hitEntries_.clear();
    const UIManager& manager = GetUIManager();
    for (Control* child : children_.List()) {
        if (!child->visible_ || !child->enabled_) continue;
        const bool leaf = child->children_.Count() == 0;
        // A leaf that ignores the mouse can never be the answer, but a container stays because its
        // children may be.
        if (leaf && !child->mouseEnabled_) continue;
        const PointF childScale = ScaleFor(child->scaleMode_, child->scaleFactor_, manager.ScaleX(), manager.ScaleY());
        const PointF childScreen = ChildScreenPosition(*child, screen, scale, childScale);
        const PointF size = child->GetSize();
        const RectF rect{childScreen.x * childScale.x, childScreen.y * childScale.y,
                         (childScreen.x + size.x) * childScale.x, (childScreen.y + size.y) * childScale.y};
        hitEntries_.push_back({rect, childScreen, childScale, child, leaf});
    }
    hitEntriesEpoch_ = geometryEpoch;
    hitEntriesScreen_ = screen;
    hitEntriesScale_ = scale;
    return hitEntries_;
}

// The search below a control known to be shown: a child is shown exactly when it is
// visible, so the walk up the tree is not repeated for every child. Each control keeps
// its children's screen rectangles (the same values GetScreenRect gives) until the
// geometry changes, so repeated searches of an unchanged tree only compare rectangles.
Control* Control::FindAtShown(PointF point, const RectF* clip, PointF screen, PointF scale) const
{
    const PointF size = GetSize();
    RectF rect{screen.x * scale.x, screen.y * scale.y, (screen.x + size.x) * scale.x, (screen.y + size.y) * scale.y};
    if (clip) rect = IntersectClip(rect, *clip);
    // A clipping control with no visible area hides everything below it too.
    if (clip_ && IsEmptyRect(rect)) return nullptr;

    // A control that does not clip passes on the clip it was given, so its children can be hit
    // outside its own rectangle.
    const RectF* childClip = clip_ ? &rect : clip;
    if (children_.Count() != 0 && (!childClip || !IsEmptyRect(*childClip))) {
        const std::vector<HitEntry>& entries = HitEntries(screen, scale);
        // Runs from the last child to the first, so where children overlap the later one wins.
        for (size_t i = entries.size(); i-- > 0;) {
            const HitEntry& entry = entries[i];
            if (entry.leaf && !childClip) {
                // A leaf without a clip answers only for itself.
                if (Inside(entry.rect, point)) return entry.child;
                continue;
            }
            if (Control* found = entry.child->FindAtShown(point, childClip, entry.screen, entry.scale)) return found;
        }
    }
    // The control itself answers only after its children have failed. One that ignores the mouse
    // has still let them be searched.
    if (!mouseEnabled_ || !enabled_) return nullptr;
    return Inside(rect, point) ? const_cast<Control*>(this) : nullptr;
}

}  // namespace UI
