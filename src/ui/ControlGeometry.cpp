// Control geometry: scales, positions in units and pixels, the horizontal anchor,
// centring and hit testing.
#include "ui/Control.h"
#include "ui/UIManager.h"

#include <cmath>

namespace UI {

namespace {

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

bool Inside(const RectF& rect, PointF point)
{
    return rect.left <= point.x && point.x < rect.right && rect.top <= point.y && point.y < rect.bottom;
}

}  // namespace

PointF Control::GetScale() const
{
    const UIManager& manager = GetUIManager();
    return ScaleFor(scaleMode_, scaleFactor_, manager.ScaleX(), manager.ScaleY());
}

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

PointF Control::ToUnits(float x, float y) const
{
    const PointF scale = GetScale();
    return {x / scale.x, y / scale.y};
}

void Control::SetScaleMode(int32_t mode)
{
    if (mode == scaleMode_) return;
    scaleMode_ = mode;
    RescaleFontAndNotify();
    ApplyHorizontalAnchor();
    OnScaleChanged();
}

void Control::SetScaleFactor(float factor, bool children, bool tooltipParts)
{
    scaleFactor_ = factor;
    RescaleFontAndNotify();
    ApplyHorizontalAnchor();
    OnScaleChanged();
    if (children)
        for (Control* child : children_.List()) child->SetScaleFactor(factor, true, tooltipParts);
    if (tooltipParts)
        for (Control* part : tooltipParts_)
            if (part) part->SetScaleFactor(factor, true, true);
}

// --- position ---

void Control::SetX(float x)
{
    if (x == position_.x || anchorMode_ != kAnchorNone) return;
    position_.x = x;
    OnMoved();
}

void Control::SetY(float y)
{
    if (y == position_.y) return;
    position_.y = y;
    OnMoved();
}

void Control::SetPosition(float x, float y)
{
    if (x == position_.x && y == position_.y) return;
    if (anchorMode_ == kAnchorNone) position_.x = x;
    position_.y = y;
    OnMoved();
}

PointF Control::OriginInChildUnits(bool useClientOrigin, PointF ownScreen, PointF ownScale, PointF childScale) const
{
    if (useClientOrigin) {
        ownScreen.x += clientOrigin_.x;
        ownScreen.y += clientOrigin_.y;
    }
    return {ownScreen.x * ownScale.x / childScale.x, ownScreen.y * ownScale.y / childScale.y};
}

PointF Control::ChildScreenPosition(const Control& child, PointF ownScreen, PointF ownScale, PointF childScale) const
{
    const PointF origin = OriginInChildUnits(child.useClientOrigin_, ownScreen, ownScale, childScale);
    return {origin.x + child.position_.x, origin.y + child.position_.y};
}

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
    PointF local = ToUnits(pixels.x, pixels.y);
    if (parent_) {
        // The parent's client origin is left out here, unlike in GetScreenPosition.
        const PointF parentScreen = parent_->GetScreenPosition();
        const PointF parentScale = parent_->GetScale();
        const PointF scale = GetScale();
        local.x -= parentScreen.x * parentScale.x / scale.x;
        local.y -= parentScreen.y * parentScale.y / scale.y;
    }
    if (local.x == position_.x && local.y == position_.y) return;
    if (anchorMode_ == kAnchorNone) position_.x = local.x;
    position_.y = local.y;
    OnMoved();
}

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
    return {GetScreenPosition(), GetScale(), &GetSpriteBatch()};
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
    if (mode == kAnchorNone) {
        OnAnchored();
        return;
    }
    const float width = GetSize().x;
    float parentWidth;
    if (parent_) {
        parentWidth = parent_->GetSize().x * parent_->GetScale().x / GetScale().x;
    } else {
        parentWidth = static_cast<float>(GetUIManager().BaseWidth());
    }
    float x = position_.x;
    switch (mode) {
    case kAnchorInsideLeft: x = offset; break;
    case kAnchorOutsideLeft: x = -(width + offset); break;
    case kAnchorInsideRight: x = parentWidth - width - offset; break;
    case kAnchorOutsideRight: x = parentWidth + offset; break;
    case kAnchorCentre: x = (parentWidth - width) * 0.5f + offset; break;
    default: break;
    }
    position_.x = std::floor(x);
    position_.y = std::floor(position_.y);
    OnAnchored();
}

namespace {

bool Anchored(int32_t mode)
{
    return mode >= 1 && mode <= 5;
}

}  // namespace

void Control::CentreInParent()
{
    const PointF before = position_;
    const PointF size = GetSize();
    if (parent_) {
        const PointF scale = GetScale();
        const PointF parentSize = parent_->GetSize();
        const PointF parentScale = parent_->GetScale();
        if (!Anchored(anchorMode_))
            position_.x = (parentSize.x * parentScale.x - size.x * scale.x) * 0.5f / scale.x;
        position_.y = (parentSize.y * parentScale.y - size.y * scale.y) * 0.5f / scale.y;
    } else {
        const UIManager& manager = GetUIManager();
        if (!Anchored(anchorMode_)) position_.x = (static_cast<float>(manager.BaseWidth()) - size.x) * 0.5f;
        position_.y = (static_cast<float>(manager.BaseHeight()) - size.y) * 0.5f;
    }
    if (!(position_ == before)) OnMoved();
}

void Control::CentreHorizontally()
{
    if (Anchored(anchorMode_)) return;
    const float before = position_.x;
    const float width = GetSize().x;
    if (parent_) {
        const float scale = GetScale().x;
        position_.x = (parent_->GetSize().x * parent_->GetScale().x - width * scale) * 0.5f / scale;
    } else {
        position_.x = (static_cast<float>(GetUIManager().BaseWidth()) - width) * 0.5f;
    }
    if (position_.x != before) OnMoved();
}

void Control::CentreVertically()
{
    const float before = position_.y;
    const float height = GetSize().y;
    if (parent_) {
        const float scale = GetScale().y;
        position_.y = (parent_->GetSize().y * parent_->GetScale().y - height * scale) * 0.5f / scale;
    } else {
        position_.y = (static_cast<float>(GetUIManager().BaseHeight()) - height) * 0.5f;
    }
    if (position_.y != before) OnMoved();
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
    if (!IsShownOnScreen()) return nullptr;
    const UIManager& manager = GetUIManager();
    const HitSearch search{point, manager.ScaleX(), manager.ScaleY()};
    return FindAtShown(search, clip, GetScreenPosition(), GetScale());
}

// The search below a control known to be shown: a child is shown exactly when it is
// visible, so the walk up the tree is not repeated for every child, and each child's
// screen position and scale are derived from this control's and the screen scales
// read once. Results are those of GetScreenRect to the last bit.
Control* Control::FindAtShown(const HitSearch& search, const RectF* clip, PointF screen, PointF scale) const
{
    const PointF size = GetSize();
    RectF rect{screen.x * scale.x, screen.y * scale.y, (screen.x + size.x) * scale.x, (screen.y + size.y) * scale.y};
    if (clip) rect = IntersectClip(rect, *clip);
    if (clip_ && IsEmptyRect(rect)) return nullptr;

    const RectF* childClip = clip_ ? &rect : clip;
    if (!childClip || !IsEmptyRect(*childClip)) {
        // Siblings mostly share a scale mode, a factor and the client origin flag: their
        // scale and the parent's position in their units are then worked out once.
        bool known = false;
        int32_t lastMode = 0;
        float lastFactor = 0.0f;
        bool lastOrigin = false;
        PointF childScale, origin;
        const std::vector<Control*>& children = children_.List();
        for (size_t i = children.size(); i-- > 0;) {
            const Control* child = children[i];
            if (!child->visible_ || !child->enabled_) continue;
            if (!known || child->scaleMode_ != lastMode || child->scaleFactor_ != lastFactor ||
                child->useClientOrigin_ != lastOrigin) {
                known = true;
                lastMode = child->scaleMode_;
                lastFactor = child->scaleFactor_;
                lastOrigin = child->useClientOrigin_;
                childScale = ScaleFor(lastMode, lastFactor, search.screenX, search.screenY);
                origin = OriginInChildUnits(lastOrigin, screen, scale, childScale);
            }
            const PointF childScreen{origin.x + child->position_.x, origin.y + child->position_.y};
            if (!childClip && child->children_.Count() == 0) {
                // A leaf without a clip answers only for itself.
                if (!child->mouseEnabled_) continue;
                const PointF childSize = child->GetSize();
                const RectF childRect{childScreen.x * childScale.x, childScreen.y * childScale.y,
                                      (childScreen.x + childSize.x) * childScale.x,
                                      (childScreen.y + childSize.y) * childScale.y};
                if (Inside(childRect, search.point)) return const_cast<Control*>(child);
                continue;
            }
            if (Control* found = child->FindAtShown(search, childClip, childScreen, childScale)) return found;
        }
    }
    if (!mouseEnabled_ || !enabled_) return nullptr;
    return Inside(rect, search.point) ? const_cast<Control*>(this) : nullptr;
}

}  // namespace UI
