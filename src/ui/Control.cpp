// Control: lifecycle, tree and root, visibility, enabling, focus and fonts.
#include "ui/Control.h"

#include "app/Strings.h"
#include "ui/ControlTypes.h"
#include "ui/Frame.h"
#include "platform/Window.h"
#include "ui/UIManager.h"
#include "ui/UIRoot.h"

#include <stdexcept>

namespace UI {

// Keeps a tree of controls and its root in step while controls are built, copied, changed, shown
// and deleted. Setters return early when nothing changes; otherwise they store the value and call
// a hook, and the hooks for fonts and sizes carry the change on to children and tooltip parts.
// Children, tooltip parts and the context menu are held in three separate ways, and SetRoot walks
// all three. The root keeps the focus, mouse capture, popup owner and tooltip owner, so a control
// that is hidden or leaves the tree has to be taken out of those first.
Control::Control() : children_(*this)
{
    RescaleFontAndNotify();
    ApplyHorizontalAnchor();
}

// The name, the parent, the context menu and the event listeners are not copied. The name of a
// cloned child or part is set by the control that clones it.
Control::Control(const Control& source)
    : children_(*this),
      position_(source.position_),
      clientOrigin_(source.clientOrigin_),
      scaleMode_(source.scaleMode_),
      scaleFactor_(source.scaleFactor_),
      useClientOrigin_(source.useClientOrigin_),
      visible_(source.visible_),
      enabled_(source.enabled_),
      mouseEnabled_(source.mouseEnabled_),
      clip_(source.clip_),
      drawSuppressed_(source.drawSuppressed_),
      acceptsFocus_(source.acceptsFocus_),
      tabStop_(source.tabStop_),
      tabGroup_(source.tabGroup_),
      keyboardEnabled_(source.keyboardEnabled_),
      contextMenuKey_(source.contextMenuKey_),
      ownedByParent_(source.ownedByParent_),
      propagateProperties_(source.propagateProperties_),
      typeIdCount_(source.typeIdCount_),
      typeIds_(source.typeIds_),
      root_(source.root_),
      anchorMode_(source.anchorMode_),
      anchorOffset_(source.anchorOffset_),
      font_(source.font_),
      tabIndex_(source.tabIndex_),
      contextMenuButtons_(source.contextMenuButtons_),
      opacity_(source.opacity_),
      brightness_(source.brightness_),
      saturation_(source.saturation_)
{
    for (Control* child : source.children_.List()) {
        // A child that its parent does not own stays with the source alone; owned children are
        // cloned with their whole subtree.
        if (!child->ownedByParent_) continue;
        std::unique_ptr<Control> copy = child->Clone();
        copy->name_ = child->name_;
        children_.Append(copy.release());
    }
    for (int32_t i = 0; i < kTooltipPartCount; ++i) {
        Control* part = source.tooltipParts_[static_cast<size_t>(i)];
        if (!part) continue;
        // A tooltip part that is not owned is shared: the source and the copy then point to the
        // same control.
        if (!part->ownedByParent_) {
            SetTooltipPart(i, part);
            continue;
        }
        std::unique_ptr<Control> copy = part->Clone();
        copy->name_ = part->name_;
        SetTooltipPart(i, copy.release());
    }
    // OnFontChanged runs even when the scale stays the same, because the cloned children and parts
    // still have to receive the font.
    RescaleFont();
    OnFontChanged();
    ApplyHorizontalAnchor();
}

Control::~Control()
{
    // A control deleted while still held leaves its holder first, so nothing keeps a
    // pointer to it.
    if (parent_) {
        // parent_ is set both for children and for a context menu, so the holder is asked which of
        // the two this control is.
        if (parent_->contextMenu_ == this) parent_->contextMenu_ = nullptr;
        else parent_->children_.Remove(this);
    }
    // Done while the subtree is still whole, so that the root forgets this control, its children,
    // its tooltip parts and its menus before any of them is deleted.
    SetRoot(nullptr);
    children_.DeleteAllOfType(kAnyControlType, false);
    for (int32_t i = 0; i < kTooltipPartCount; ++i) {
        Control* part = tooltipParts_[static_cast<size_t>(i)];
        if (!part) continue;
        // Detaching first empties the slot and removes the Resized listener, so nothing here
        // refers to the part when it is deleted.
        DetachTooltipPart(i);
        if (part->ownedByParent_) delete part;
    }
    SetContextMenu(nullptr);
}

std::unique_ptr<Control> Control::Clone() const
{
    // A type without its own Clone fails only at run time, when it is cloned directly or as an
    // owned child or part of a copied control.
    throw std::logic_error("Clone not implemented on type \"" + Utility::NarrowString(GetTypeName()) + "\".");
}

void Control::OnDeviceLost()
{
    font_.Release();
    for (Control* child : children_.List()) child->OnDeviceLost();
}

void Control::OnDeviceReset()
{
    font_.Acquire();
    for (Control* child : children_.List()) child->OnDeviceReset();
}

// --- identity and type ---

void Control::SetName(const std::wstring& name)
{
    if (name != name_) name_ = name;
}

std::wstring Control::GetFullName() const
{
    if (!parent_) return name_;
    // A control "ok" in a parentless "dialog" is "dialog.ok", the form FindChildByPath splits
    // again, though that path starts below the control it is called on.
    return parent_->GetFullName() + L"." + name_;
}

std::wstring Control::GetTypeName() const
{
    return ControlTypeName(GetTypeId());
}

bool Control::IsOfType(int32_t typeId) const
{
    for (uint8_t i = 0; i < typeIdCount_; ++i)
        if (typeIds_[i] == typeId) return true;
    return false;
}

void Control::AddTypeId(int32_t typeId)
{
    // Both checks come before the write: the first keeps the index inside the array, the second
    // stops an id from changing when narrowed to 16 bits, where 65537 would turn into 1.
    if (typeIdCount_ == kMaxTypeIds) throw std::logic_error("a control class is derived deeper than its type ids are kept");
    if (typeId < INT16_MIN || typeId > INT16_MAX) throw std::logic_error("a control type id is out of range");
    typeIds_[typeIdCount_++] = static_cast<int16_t>(typeId);
}

bool Control::IsDescendantOf(const Control* ancestor) const
{
    for (const Control* at = parent_; at; at = at->parent_)
        if (at == ancestor) return true;
    return false;
}

// --- tree and root ---

void Control::SetRoot(UIRoot* root)
{
    // Follows the chain of context menus and recurses into children and tooltip parts. It stops at
    // a control that already has this root, which relies on everything below a control sharing its
    // root.
    for (Control* at = this; at && at->root_ != root; at = at->contextMenu_) {
        // The old root forgets the control while root_ still points to it; the hook below then
        // sees the new value already in place.
        if (!root && at->root_) at->root_->ForgetControl(at);
        UIRoot* old = at->root_;
        at->root_ = root;
        at->OnRootChanged(root, old);
        for (Control* child : at->children_.List()) child->SetRoot(root);
        for (Control* part : at->tooltipParts_)
            if (part) part->SetRoot(root);
    }
}

Control* Control::FindChildByPath(const std::wstring& path) const
{
    if (path.empty()) return nullptr;
    // For "a.b.c", "a" is looked up among the children and "b.c" is passed on to it. A missing
    // step gives null, and so does a trailing dot, because the rest is then empty.
    const size_t dot = path.find(L'.');
    Control* child = children_.FindByName(dot == std::wstring::npos ? path : path.substr(0, dot));
    if (!child || dot == std::wstring::npos) return child;
    return child->FindChildByPath(path.substr(dot + 1));
}

// --- visibility, enabling, focus ---

namespace {

// The control itself or one of its descendants.
bool InSubtree(const Control* candidate, const Control* top)
{
    return candidate && (candidate == top || candidate->IsDescendantOf(top));
}

}  // namespace

void Control::SetVisible(bool visible)
{
    if (visible_ == visible) return;
    visible_ = visible;
    NoteGeometryChange();
    // Showing brings font, anchor and scale up to date before the hooks run. Hiding takes focus,
    // capture, popup and tooltip away from the whole subtree, since input would otherwise keep
    // going to a control that is no longer on screen.
    if (visible) {
        RescaleFontAndNotify();
        ApplyHorizontalAnchor();
        OnScaleChanged();
    } else if (root_) {
        UIRoot* root = root_;
        if (InSubtree(root->GetFocus(), this)) root->ClearFocus();
        if (InSubtree(root->GetCapture(), this)) root->ReleaseCapture();
        if (InSubtree(root->GetPopupOwner(), this)) root->GetPopupOwner()->CloseContextMenu();
        if (InSubtree(root->GetTooltipOwner(), this)) root->GetTooltipOwner()->HideTooltip();
        if (root->GetHover() == this) root->UpdateHover();
    }
    OnVisibilityChanged();
    if (parent_) parent_->OnChildVisibilityChanged(this);
}

void Control::SetEnabled(bool enabled)
{
    if (enabled_ == enabled) return;
    enabled_ = enabled;
    NoteGeometryChange();
    // As in SetVisible, but an open context menu stays open and the hover is not looked up again.
    if (!enabled && root_) {
        UIRoot* root = root_;
        if (InSubtree(root->GetFocus(), this)) root->ClearFocus();
        if (InSubtree(root->GetCapture(), this)) root->ReleaseCapture();
        if (InSubtree(root->GetTooltipOwner(), this)) root->GetTooltipOwner()->HideTooltip();
    }
    OnEnabledChanged();
}

bool Control::IsShownOnScreen() const
{
    if (!root_) return false;
    const Control* tooltipOwner = root_->GetTooltipOwner();
    const Control* at = this;
    for (;;) {
        if (!at->visible_) return false;
        // Tooltip parts have no parent link, so for a part of the current tooltip the walk goes on
        // through the tooltip's owner. The answer is true only when every control on the way is
        // visible and the walk ends at the root frame.
        const Control* next = tooltipOwner && tooltipOwner->HasTooltipPart(at) ? tooltipOwner : at->parent_;
        if (!next) return at == static_cast<const Control*>(root_->GetRootFrame());
        at = next;
    }
}

bool Control::HasFocus() const
{
    return root_ && root_->GetFocus() == this;
}

void Control::DropFocus()
{
    if (HasFocus()) root_->ClearFocus();
}

// --- appearance ---

void Control::SetOpacity(float opacity)
{
    if (opacity == opacity_) return;
    opacity_ = opacity;
    OnOpacityChanged();
}

void Control::SetBrightness(float brightness)
{
    if (brightness == brightness_) return;
    brightness_ = brightness;
    OnBrightnessChanged();
}

void Control::SetSaturation(float saturation)
{
    if (saturation == saturation_) return;
    saturation_ = saturation;
    OnSaturationChanged();
}

// --- fonts ---

bool Control::RescaleFont()
{
    const float scale = GetFontScale();
    if (scale == font_.Scale()) return false;
    const float before = font_.Scale();
    font_.SetScale(scale);
    // Compared after setting, so the result tells whether the font's scale really moved, even if
    // the font keeps a scale other than the one asked for.
    return font_.Scale() != before;
}

void Control::RescaleFontAndNotify()
{
    if (RescaleFont()) OnFontChanged();
}

void Control::SetFont(const FontDescription& font)
{
    // Equal keys are equal faces, sizes and styles: compared without making the keys.
    if (font.SameKey(font_)) return;
    font_.CopyFrom(font);
    // The new description brings its own scale, which is replaced by this control's. The hook runs
    // in any case, because the face, size or style has changed.
    RescaleFont();
    OnFontChanged();
}

void Control::SetFontSize(uint16_t pointSize)
{
    // The scale of 1 is only a starting value; SetFont puts the control's own scale in its place.
    // The same holds for the bold and italic setters.
    SetFont(FontDescription(font_.FaceName(), font_.Bold(), font_.Italic(), pointSize, 1.0f, false));
}

void Control::SetFontBold(bool bold)
{
    SetFont(FontDescription(font_.FaceName(), bold, font_.Italic(), font_.PointSize(), 1.0f, false));
}

void Control::SetFontItalic(bool italic)
{
    SetFont(FontDescription(font_.FaceName(), font_.Bold(), italic, font_.PointSize(), 1.0f, false));
}

void Control::PropagateFont()
{
    // A font that is not usable is not handed down, so children and parts keep the one they have.
    if (!propagateProperties_ || !font_.IsUsable()) return;
    for (Control* child : children_.List()) child->SetInheritedFont(font_);
    for (Control* part : tooltipParts_)
        if (part) part->SetInheritedFont(font_);
}

void Control::OnFontChanged()
{
    PropagateFont();
}

// --- notifications ---

void Control::OnResized()
{
    // The control settles its own place before its children are told, and listeners come last,
    // when children and tooltip parts have been dealt with.
    ApplyHorizontalAnchor();
    for (Control* child : children_.List()) child->OnParentResized();
    PlaceTooltipPartsAtMouse();
    Resized.Invoke(this);
}

void Control::OnChildAdded(Control* child)
{
    if (propagateProperties_ && font_.IsUsable()) child->SetInheritedFont(font_);
    child->ApplyHorizontalAnchor();
}

void Control::OnChildRemoved(Control* child)
{
    // The root must not keep a pointer to a child that may be deleted once it is out of the list.
    if (root_) root_->ForgetControl(child);
}

void Control::OnScreenResized(ScreenSize size)
{
    RescaleFontAndNotify();
    ApplyHorizontalAnchor();
    OnScaleChanged();
    for (Control* child : children_.List()) child->OnScreenResized(size);
    for (Control* part : tooltipParts_)
        if (part) part->OnScreenResized(size);
    // The context menu is not in the child list and has to be told separately. Tooltip parts are
    // placed after they have been told, since their place depends on their size.
    if (contextMenu_) contextMenu_->OnScreenResized(size);
    PlaceTooltipPartsAtMouse();
    ScreenResized.Invoke(this);
}

void Control::OnMoved()
{
    if (parent_) parent_->OnChildMoved(this);
}

// --- tooltip parts and context menu ---

Control* Control::GetTooltipPart(int32_t index) const
{
    if (index < 0 || index >= kTooltipPartCount) return nullptr;
    return tooltipParts_[static_cast<size_t>(index)];
}

bool Control::HasTooltipPart(const Control* part) const
{
    if (!part || tooltipPartCount_ == 0) return false;
    for (const Control* held : tooltipParts_)
        if (held == part) return true;
    return false;
}

void Control::DetachTooltipPart(int32_t index)
{
    // The slot must be filled, as the part is used without a check. tooltipPartCount_ stays equal
    // to the number of filled slots, which other methods use as a quick test for having any part.
    // The part itself is not deleted.
    Control*& slot = tooltipParts_[static_cast<size_t>(index)];
    Control* part = slot;
    slot = nullptr;
    --tooltipPartCount_;
    part->Resized.Remove(this, &Control::TooltipPartResized);
    part->SetRoot(nullptr);
}

void Control::SetTooltipPart(int32_t index, Control* part)
{
    if (index < 0 || index >= kTooltipPartCount) throw std::out_of_range("tooltip part index out of range");
    Control* old = tooltipParts_[static_cast<size_t>(index)];
    // Setting the part that is already there must stop here, or an owned part would be deleted and
    // then stored again.
    if (old == part) return;
    if (old) {
        if (old->ownedByParent_) DeleteTooltipPart(index);
        else RemoveTooltipPart(index);
    }
    if (!part) return;
    tooltipParts_[static_cast<size_t>(index)] = part;
    ++tooltipPartCount_;
    // A part keeps its own font until the owner's font changes (PropagateFont).
    part->RescaleFontAndNotify();
    part->ApplyHorizontalAnchor();
    part->OnScaleChanged();
    part->Resized.Add(this, &Control::TooltipPartResized);
    // Without a root there is no mouse position to place the part by.
    if (root_) {
        part->SetRoot(root_);
        PlaceTooltipParts(root_->GetMousePosition(), false);
    }
}

void Control::RemoveTooltipPart(int32_t index)
{
    if (index < 0 || index >= kTooltipPartCount || !tooltipParts_[static_cast<size_t>(index)]) return;
    // The part lives on even if it was marked as owned, so the caller becomes responsible for it.
    // DeleteTooltipPart destroys it whatever the mark says.
    DetachTooltipPart(index);
}

void Control::DeleteTooltipPart(int32_t index)
{
    if (index < 0 || index >= kTooltipPartCount) return;
    Control* part = tooltipParts_[static_cast<size_t>(index)];
    if (!part) return;
    DetachTooltipPart(index);
    delete part;
}

void Control::DeleteTooltipPartByName(const std::wstring& name)
{
    for (int32_t i = 0; i < kTooltipPartCount; ++i) {
        Control* part = tooltipParts_[static_cast<size_t>(i)];
        // Only the first part with this name is deleted.
        if (part && part->name_ == name) {
            DeleteTooltipPart(i);
            return;
        }
    }
}

void Control::ClearTooltipParts()
{
    for (int32_t i = 0; i < kTooltipPartCount; ++i) RemoveTooltipPart(i);
}

bool Control::IsShowingTooltip() const
{
    return root_ && root_->GetTooltipOwner() == this;
}

void Control::ShowTooltip(bool show)
{
    if (!root_) return;
    const bool wasOwner = root_->GetTooltipOwner() == this;
    if (show && tooltipPartCount_ != 0) {
        root_->SetTooltipOwner(this);
        for (Control* part : tooltipParts_)
            if (part) part->OnTooltipShown(true);
        // When the tooltip was already showing, only part 0 is placed again: it alone follows the
        // mouse, while the others stand by the owner or the screen edges.
        PlaceTooltipParts(root_->GetMousePosition(), wasOwner);
        return;
    }
    if (wasOwner) root_->SetTooltipOwner(nullptr);
    for (Control* part : tooltipParts_)
        if (part) part->OnTooltipShown(show);
}

void Control::HideTooltip()
{
    if (!root_) return;
    if (root_->GetTooltipOwner() == this) root_->SetTooltipOwner(nullptr);
    for (Control* part : tooltipParts_)
        if (part) part->OnTooltipShown(false);
}

void Control::PlaceTooltipParts(PointF mouse, bool firstOnly)
{
    // The flag keeps a placement from starting inside another one, as when moving a part triggers
    // a resize that leads back here.
    if (placingTooltip_ || tooltipPartCount_ == 0) return;
    placingTooltip_ = true;
    const UIManager& manager = GetUIManager();
    TooltipPlacement placement;
    placement.screen = {static_cast<float>(manager.ScreenWidth()), static_cast<float>(manager.ScreenHeight())};
    placement.mouse = mouse;
    placement.cursorWidth = static_cast<float>(Platform::GetSystemMetrics(Platform::SM_CXCURSOR));
    // Only the parts over and under the owner stand by it: its place on the screen (a walk
    // up the tree) is found for them alone.
    bool ownerPlaced = false;
    for (int32_t i = 0; i < kTooltipPartCount; ++i) {
        Control* part = tooltipParts_[static_cast<size_t>(i)];
        if (!part || (firstOnly && i != 0)) continue;
        // A true result means the part has been placed already, so the default place is skipped.
        if (PlaceTooltipPart(part, i)) continue;
        if (!ownerPlaced && (i == 1 || i == 2)) {
            const PointF screen = GetScreenPosition();
            placement.ownerPosition = ToPixels(screen.x, screen.y);
            const PointF scale = GetScale();
            placement.ownerSize = {GetWidth() * scale.x, GetHeight() * scale.y};
            ownerPlaced = true;
        }
        PlaceTooltipPartDefault(*part, placement, i);
    }
    placingTooltip_ = false;
}

void Control::PlaceTooltipPartsAtMouse()
{
    if (root_) PlaceTooltipParts(root_->GetMousePosition(), false);
}

void Control::PlaceTooltipPartDefault(Control& part, const TooltipPlacement& p, int32_t index)
{
    const PointF scale = part.GetScale();
    // Sizes are scaled to pixels, the unit of the mouse, owner and screen values used below.
    const float w = part.GetWidth() * scale.x, h = part.GetHeight() * scale.y;
    const float ox = p.ownerPosition.x, oy = p.ownerPosition.y, ow = p.ownerSize.x, oh = p.ownerSize.y;
    float x = 0.0f, y = 0.0f;
    switch (index) {
    case 0: x = p.mouse.x + p.cursorWidth; y = p.mouse.y; break;
    case 1: x = ox + (ow - w) * 0.5f; y = oy - h; break;
    case 2: x = ox + (ow - w) * 0.5f; y = oy + oh; break;
    case 3: x = (p.screen.x - w) * 0.5f; y = 0.0f; break;
    case 4: x = (p.screen.x - w) * 0.5f; y = p.screen.y - h; break;
    // Parts with a higher index have no default place and stay where they are.
    default: return;
    }
    if (x < 0.0f) x = 0.0f;
    if (y < 0.0f) {
        y = 0.0f;
        // Part 1 moves beside the owner instead of over it.
        if (index == 1) x = ox - w > 0.0f ? ox - w : ox + ow;
    }
    // These run after the checks against 0, so a part larger than the screen ends at a negative
    // place: 2000 wide on a 1920 screen, x goes from 0 to -79.
    if (x + w > p.screen.x) x = p.screen.x - w + 1.0f;
    if (y + h > p.screen.y) y = p.screen.y - h + 1.0f;
    part.SetScreenPosition({x, y});
}

bool Control::IsContextMenuOpen() const
{
    return contextMenu_ && root_ && root_->GetPopupOwner() == this;
}

void Control::SetContextMenu(Control* menu)
{
    if (menu == contextMenu_) return;
    Control* old = contextMenu_;
    bool wasOpen = false;
    PointF openAt;
    // If the old menu is open, its place is noted in pixels before it closes, and the new menu
    // opens there without being pushed into the screen.
    if (old) {
        if (root_ && root_->GetPopupOwner() == this) {
            const PointF screen = old->GetScreenPosition();
            openAt = old->ToPixels(screen.x, screen.y);
            CloseContextMenu();
            wasOpen = true;
        }
        contextMenu_ = nullptr;
        // The parent link goes first, so that the old menu's destructor does not reach back into
        // this control.
        old->parent_ = nullptr;
        old->SetRoot(nullptr);
        if (old->ownedByParent_) delete old;
    }
    if (!menu) return;
    contextMenu_ = menu;
    // The menu gets a parent link without joining the child list; the destructor tells the two
    // cases apart by contextMenu_.
    menu->parent_ = this;
    menu->SetRoot(root_);
    if (wasOpen) ShowContextMenu(openAt, false);
}

void Control::CloseContextMenu()
{
    if (root_ && root_->GetPopupOwner() == this) root_->SetPopupOwner(nullptr);
}

void Control::ShowContextMenu(PointF p, bool clamp)
{
    if (!contextMenu_ || !root_) return;
    UIRoot* root = root_;
    root->ClearFocus();
    root->SetPopupOwner(this);
    Control& menu = *contextMenu_;
    RectF extent = menu.GetScreenRectUnits();
    // An auto-sized menu is laid out now, so that the size used below fits its present content.
    // The cast needs every control that returns this interface to be a Frame.
    if (menu.GetAutoSizeInterface()) {
        Frame& frame = static_cast<Frame&>(menu);
        frame.ApplyAutoLayout();
        extent = frame.GetBorderRect(false, true);
    }
    const PointF scale = menu.GetScale();
    const float mw = (extent.right - extent.left) * scale.x, mh = (extent.bottom - extent.top) * scale.y;
    const UIManager& manager = GetUIManager();
    const float sw = static_cast<float>(manager.ScreenWidth()), sh = static_cast<float>(manager.ScreenHeight());
    const float cw = static_cast<float>(Platform::GetSystemMetrics(Platform::SM_CXCURSOR));
    const float ch = static_cast<float>(Platform::GetSystemMetrics(Platform::SM_CYCURSOR));
    const PointF mouse = root->GetMousePosition();
    float x = p.x, y = p.y;
    if (clamp) {
        // On a 1920 screen, a menu 200 wide asked for at x = 1800 would end at 2000 and moves to
        // 1920 - 200 - 1 = 1719.
        if (x < 0.0f) x = 0.0f;
        else if (x + mw > sw) x = sw - mw - 1.0f;
        if (y < 0.0f) y = 0.0f;
        else if (y + mh > sh) y = sh - mh - 1.0f;
    }
    // True when the menu would overlap the cursor's box. It then moves to the right of the cursor:
    // with the mouse at 500 and a cursor 32 wide, x becomes 532. With clamping on and too little
    // room at the right, it goes to the left instead.
    if (x < mouse.x + cw && y < mouse.y + ch && x + mw >= mouse.x && mouse.y <= y + mh) {
        if (clamp && sw <= x + mw + cw) x = mouse.x - mw - 1.0f;
        else x = mouse.x + cw;
    }
    menu.SetScreenPosition({x, y});
}

// --- input defaults ---

void Control::OnMouseUp(MouseEvent& event)
{
    // Listeners run first, so a menu set by one of them is the menu that opens. Buttons are bits,
    // and contextMenuButtons_ is the mask of those that open it.
    MouseUp.Invoke(this, &event);
    if (contextMenu_ && (static_cast<uint32_t>(event.button) & contextMenuButtons_) != 0)
        ShowContextMenu(event.window, true);
}

void Control::OnMouseMove(MouseEvent& event)
{
    // Repeated on every move, which keeps part 0 at the mouse. HideTooltip gives up the root's
    // tooltip only if this control owns it.
    if (tooltipPartCount_ != 0) ShowTooltip(true);
    else HideTooltip();
    MouseMove.Invoke(this, &event);
}

void Control::OnMouseEnter(MouseEvent& event)
{
    if (tooltipPartCount_ != 0) ShowTooltip(true);
    else HideTooltip();
    MouseEnter.Invoke(this, &event);
}

void Control::OnMouseLeave(MouseEvent& event)
{
    HideTooltip();
    MouseLeave.Invoke(this, &event);
}

void Control::OnKeyUp(KeyEvent& event)
{
    KeyUp.Invoke(this, &event);
    // The menu key has no mouse position, so the menu opens at the control's centre, and only when
    // the key is released.
    if (contextMenu_ && contextMenuKey_ && event.key == static_cast<int32_t>(Platform::VK_APPS)) {
        const PointF size = GetSize();
        ShowContextMenu(LocalToScreen(size.x * 0.5f, size.y * 0.5f), true);
    }
}

}  // namespace UI
