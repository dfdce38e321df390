// Control: the base of every element of the UI. It holds its children, its name, its
// flags, its position with a horizontal anchor, its scale settings, its font, up to
// five tooltip parts and a context menu, fifteen events and the type ids of its class
// chain, and belongs to at most one UIRoot.
#pragma once

#include "app/CallbackList.h"
#include "app/MathHelpers.h"
#include "ui/ControlChildren.h"
#include "ui/FontDescription.h"
#include "ui/Geometry.h"
#include "ui/InputEvents.h"

#include <array>
#include <memory>
#include <cstdint>
#include <string>
#include <vector>

namespace UI {

class UIRoot;
class SpriteBatch;

// Property interfaces that the layout loader asks a control for; a control without
// the property answers null.
class AutoSizeInterface;
class RotationInterface;
class PivotInterface;
class TextInterface;
class TextAlignInterface;
class CaretColourInterface;
class SelectionColourInterface;
class ScrollbarWidthInterface;
class PercentageInterface;
class PercentageDisplayModeInterface;
class BarColourInterface;

using Utility::PointF;

// What a draw operation needs: the control's screen origin in its own units, its scale
// and the sprite batch.
struct DrawContext {
    PointF origin;
    PointF scale;
    SpriteBatch* batch = nullptr;
};

// The screen's size in pixels as a screen-size change reports it.
struct ScreenSize {
    int16_t width = 0;
    int16_t height = 0;
};

// Scale modes (layout property aspect_mode).
enum ScaleMode : int32_t { kScaleNone = 0, kScaleX = 1, kScaleY = 2, kScaleBoth = 3 };

// Horizontal anchors (layout property float).
enum AnchorMode : int32_t {
    kAnchorNone = 0,
    kAnchorInsideLeft = 1,
    kAnchorOutsideLeft = 2,
    kAnchorInsideRight = 3,
    kAnchorOutsideRight = 4,
    kAnchorCentre = 5,
};

constexpr int32_t kTooltipPartCount = 5;

// Where the default rule places tooltip parts from (pixels): the screen, the mouse, the
// cursor's width and the owner's rectangle.
struct TooltipPlacement {
    PointF screen;
    PointF mouse;
    float cursorWidth = 0.0f;
    PointF ownerPosition;
    PointF ownerSize;
};

class Control {
public:
    // A control's events keep their entries on the heap, made at the first subscriber:
    // most of a control's fifteen stay empty, and a list of many controls is walked
    // through memory that would otherwise be mostly empty event storage.
    using Event = Utility::CompactCallbackList<Control*>;
    using ArgumentEvent = Utility::CompactCallbackList<Control*, const void*>;
    using MouseEventList = Utility::CompactCallbackList<Control*, MouseEvent*>;
    using KeyEventList = Utility::CompactCallbackList<Control*, KeyEvent*>;

    virtual ~Control();
    Control& operator=(const Control&) = delete;

    // --- virtual operations ---
    virtual void SetEnabled(bool enabled);
    virtual float GetWidth() const { return 0.0f; }
    virtual float GetHeight() const { return 0.0f; }
    virtual PointF GetSize() const { return {}; }
    virtual void SetWidth(float) {}
    virtual void SetHeight(float) {}
    virtual void SetSize(PointF size) { SetSize(size.x, size.y); }
    virtual void SetSize(float, float) {}
    virtual AutoSizeInterface* GetAutoSizeInterface() { return nullptr; }
    virtual RotationInterface* GetRotationInterface() { return nullptr; }
    virtual PivotInterface* GetPivotInterface() { return nullptr; }
    virtual TextInterface* GetTextInterface() { return nullptr; }
    virtual TextAlignInterface* GetTextAlignInterface() { return nullptr; }
    virtual CaretColourInterface* GetCaretColourInterface() { return nullptr; }
    virtual SelectionColourInterface* GetSelectionColourInterface() { return nullptr; }
    virtual ScrollbarWidthInterface* GetScrollbarWidthInterface() { return nullptr; }
    virtual PercentageInterface* GetPercentageInterface() { return nullptr; }
    virtual PercentageDisplayModeInterface* GetPercentageDisplayModeInterface() { return nullptr; }
    virtual BarColourInterface* GetBarColourInterface() { return nullptr; }
    // A copy of this control and its owned children; the caller owns it. Classes
    // without a copy throw std::logic_error naming their type.
    virtual std::unique_ptr<Control> Clone() const;
    virtual void OnDeviceLost();
    virtual void OnDeviceReset();
    virtual void OnTabFocus() {}
    virtual void Update(float /*now*/, float /*elapsed*/) {}
    virtual void DrawBackground(const DrawContext&) {}
    virtual void DrawBorder(const DrawContext&) = 0;
    virtual void DrawForeground(const DrawContext&) {}
    virtual void SetFont(const FontDescription& font);
    // What a parent or tooltip owner calls when it hands its font down.
    virtual void SetInheritedFont(const FontDescription& font) { SetFont(font); }
    virtual void SetFontSize(uint16_t pointSize);
    virtual void SetFontBold(bool bold);
    virtual void SetFontItalic(bool italic);
    virtual void SetPropagateProperties(bool propagate) { propagateProperties_ = propagate; }
    // True when the class placed the tooltip part itself.
    virtual bool PlaceTooltipPart(Control* /*part*/, int32_t /*index*/) { return false; }
    virtual void OnEnabledChanged() {}
    virtual void OnOpacityChanged() {}
    virtual void OnBrightnessChanged() {}
    virtual void OnSaturationChanged() {}
    virtual void OnVisibilityChanged() { VisibilityChanged.Invoke(this); }
    virtual void OnTooltipShown(bool /*shown*/) {}
    virtual void OnResized();
    virtual void OnParentResized() { ApplyHorizontalAnchor(); }
    virtual void OnChildAdded(Control* child);
    virtual void OnChildRemoved(Control* child);
    virtual void OnChildMoved(Control* /*child*/) {}
    virtual void OnChildResized(Control* /*child*/) { ChildResized.Invoke(this, nullptr); }
    virtual void OnChildVisibilityChanged(Control* /*child*/) {}
    virtual void OnScreenResized(ScreenSize size);
    virtual void OnScaleChanged() {}
    virtual void OnDoubleClick(MouseEvent& event) { DoubleClick.Invoke(this, &event); }
    virtual void OnMouseDown(MouseEvent& event) { MouseDown.Invoke(this, &event); }
    // Raises MouseUp, then opens the context menu at the mouse when the button is one
    // of the menu's buttons.
    virtual void OnMouseUp(MouseEvent& event);
    // Enter and move show the tooltip (or hide it without parts); leave hides it.
    virtual void OnMouseMove(MouseEvent& event);
    virtual void OnMouseEnter(MouseEvent& event);
    virtual void OnMouseLeave(MouseEvent& event);
    virtual void OnMouseWheel(MouseEvent& event) { MouseWheel.Invoke(this, &event); }
    virtual void OnKeyDown(KeyEvent& event) { KeyDown.Invoke(this, &event); }
    // Raises KeyUp, then opens the context menu at the centre for the Applications key
    // when the menu takes the key.
    virtual void OnKeyUp(KeyEvent& event);
    virtual void OnFocusGained() { FocusGained.Invoke(this); }
    virtual void OnFocusLost() { FocusLost.Invoke(this); }
    virtual void OnCaptureLost() {}
    virtual void OnMoved();
    virtual void OnFontChanged();
    virtual void OnRootChanged(UIRoot* /*newRoot*/, UIRoot* /*oldRoot*/) {}
    virtual void OnAnchored() {}

    // --- identity and type ---
    const std::wstring& GetName() const { return name_; }
    void SetName(const std::wstring& name);
    // The names from the top of the tree down, joined by ".".
    std::wstring GetFullName() const;
    std::wstring GetTypeName() const;
    bool IsOfType(int32_t typeId) const;
    // The most derived class's id.
    int32_t GetTypeId() const { return typeIdCount_ == 0 ? -1 : typeIds_[typeIdCount_ - 1u]; }
    std::vector<int32_t> GetTypeIds() const { return {typeIds_.begin(), typeIds_.begin() + typeIdCount_}; }
    bool IsDescendantOf(const Control* ancestor) const;

    // --- tree ---
    ControlChildren& Children() { return children_; }
    const ControlChildren& Children() const { return children_; }
    Control* GetParent() const { return parent_; }
    UIRoot* GetRoot() const { return root_; }
    void SetRoot(UIRoot* root);
    // Follows a dotted path of names through direct children; null when a name is missing.
    Control* FindChildByPath(const std::wstring& path) const;
    // Reads a ".ui" layout file into this control; throws std::runtime_error on failure.
    void LoadUiFile(const std::wstring& path);

    // --- visibility, enabling, focus ---
    bool IsVisible() const { return visible_; }
    void SetVisible(bool visible);
    // The flag alone, telling nobody: drawing hides and restores controls for a moment.
    void SetVisibleQuietly(bool visible)
    {
        if (visible_ == visible) return;
        visible_ = visible;
        NoteGeometryChange();
    }
    bool IsEnabled() const { return enabled_; }
    bool IsShownOnScreen() const;
    bool HasFocus() const;
    void DropFocus();
    bool AcceptsFocus() const { return acceptsFocus_; }
    void SetAcceptsFocus(bool accepts) { acceptsFocus_ = accepts; }
    bool IsMouseEnabled() const { return mouseEnabled_; }
    void SetMouseEnabled(bool enabled)
    {
        mouseEnabled_ = enabled;
        NoteGeometryChange();
    }
    bool IsKeyboardEnabled() const { return keyboardEnabled_; }
    void SetKeyboardEnabled(bool enabled) { keyboardEnabled_ = enabled; }
    bool IsDrawSuppressed() const { return drawSuppressed_; }
    void SetDrawSuppressed(bool suppressed) { drawSuppressed_ = suppressed; }
    int32_t GetTabIndex() const { return tabIndex_; }
    void SetTabIndex(int32_t index) { tabIndex_ = index; }
    bool IsTabStop() const { return tabStop_; }
    void SetTabStop(bool stop) { tabStop_ = stop; }
    bool IsTabGroup() const { return tabGroup_; }
    void SetTabGroup(bool group) { tabGroup_ = group; }
    bool IsOwnedByParent() const { return ownedByParent_; }
    void SetOwnedByParent(bool owned) { ownedByParent_ = owned; }
    bool GetClip() const { return clip_; }
    void SetClip(bool clip) { clip_ = clip; }
    bool GetPropagateProperties() const { return propagateProperties_; }

    // --- appearance ---
    const FontDescription& GetFont() const { return font_; }
    float GetOpacity() const { return opacity_; }
    float GetBrightness() const { return brightness_; }
    float GetSaturation() const { return saturation_; }
    void SetOpacity(float opacity);
    void SetBrightness(float brightness);
    void SetSaturation(float saturation);

    // --- tooltip parts and context menu ---
    Control* GetTooltipPart(int32_t index) const;
    int32_t GetTooltipPartCount() const { return tooltipPartCount_; }
    bool HasTooltipPart(const Control* part) const;
    // Puts a part into slot index (0-4), letting the previous one go (deleted when owned,
    // else detached); with a root the parts are placed at the mouse. Null empties the slot.
    void SetTooltipPart(int32_t index, Control* part);
    // Empties the slot; the part is not deleted.
    void RemoveTooltipPart(int32_t index);
    // Empties the slot and deletes the part.
    void DeleteTooltipPart(int32_t index);
    // The first part with the name is deleted, whoever owns it.
    void DeleteTooltipPartByName(const std::wstring& name);
    void ClearTooltipParts();
    // With a root and at least one part: becomes the tooltip owner and places the parts
    // (only part 0 when it already was the owner); otherwise stops being it.
    void ShowTooltip(bool show);
    void HideTooltip();
    bool IsShowingTooltip() const;
    // Places the parts (only part 0 with firstOnly) for the mouse at a point in pixels;
    // the owner's PlaceTooltipPart may place a part itself.
    void PlaceTooltipParts(PointF mouse, bool firstOnly);
    void PlaceTooltipPartsAtMouse();
    // Index 0 beside the mouse pointer, 1 above the owner, 2 below it, 3 top centre of
    // the screen, 4 bottom centre, then pushed onto the screen.
    static void PlaceTooltipPartDefault(Control& part, const TooltipPlacement& placement, int32_t index);

    Control* GetContextMenu() const { return contextMenu_; }
    // Replaces the context menu; the previous one is closed, then deleted when owned,
    // else detached. A replaced open menu makes the new one open where it was.
    void SetContextMenu(Control* menu);
    // Opens the context menu at a point in pixels (kept on the screen with clamp) and
    // clear of the cursor; the focus is taken away first.
    void ShowContextMenu(PointF pixels, bool clamp);
    void CloseContextMenu();
    bool IsContextMenuOpen() const;
    uint32_t GetContextMenuButtons() const { return contextMenuButtons_; }
    void SetContextMenuButtons(uint32_t buttons) { contextMenuButtons_ = buttons; }
    bool GetContextMenuKey() const { return contextMenuKey_; }
    void SetContextMenuKey(bool key) { contextMenuKey_ = key; }

    // --- scale ---
    int32_t GetScaleMode() const { return scaleMode_; }
    void SetScaleMode(int32_t mode);
    float GetScaleFactor() const { return scaleFactor_; }
    void SetScaleFactor(float factor, bool children, bool tooltipParts);
    // The screen scales chosen by the scale mode, times the scale factor.
    PointF GetScale() const;
    float GetFontScale() const;
    PointF ToPixels(float x, float y) const;
    PointF ToUnits(float x, float y) const;

    // --- position (units, relative to the parent) ---
    PointF GetPosition() const { return position_; }
    float GetX() const { return position_.x; }
    float GetY() const { return position_.y; }
    void SetX(float x);
    void SetY(float y);
    void SetPosition(float x, float y);
    void SetScreenPosition(PointF pixels);
    PointF GetScreenPosition() const;
    float GetScreenX() const;
    float GetScreenY() const;
    PointF ScreenToLocal(PointF pixels) const;
    PointF LocalToScreen(float x, float y) const;
    RectF GetScreenRectUnits() const;
    RectF GetScreenRect() const;
    DrawContext GetDrawContext() const;
    // The screen position of a child given this control's screen position and scale: a
    // walk down the tree carries them instead of asking each control for its own.
    PointF ChildScreenPosition(const Control& child, PointF ownScreen, PointF ownScale, PointF childScale) const;
    PointF GetClientOrigin() const { return clientOrigin_; }
    void SetClientOrigin(PointF origin)
    {
        clientOrigin_ = origin;
        NoteGeometryChange();
    }
    bool UsesClientOrigin() const { return useClientOrigin_; }
    void SetUseClientOrigin(bool use)
    {
        useClientOrigin_ = use;
        NoteGeometryChange();
    }

    // --- anchor and centring ---
    int32_t GetAnchorMode() const { return anchorMode_; }
    float GetAnchorOffset() const { return anchorOffset_; }
    // Stores a new anchor and applies it (what the layout property float does).
    void SetHorizontalAnchor(int32_t mode, float offset);
    void ApplyHorizontalAnchor() { ApplyHorizontalAnchor(anchorMode_, anchorOffset_); }
    void ApplyHorizontalAnchor(int32_t mode, float offset);
    void CentreInParent();
    void CentreHorizontally();
    void CentreVertically();

    // Asks the memory for what placing this control reads: its first two lines and,
    // behind the base, the line where a sized control keeps its size and a frame its
    // insets. A walk that places many controls lying far apart asks a few places ahead.
    void PrefetchPlacement() const
    {
        const char* at = reinterpret_cast<const char*>(this);
        __builtin_prefetch(at);
        __builtin_prefetch(at + 64);
        __builtin_prefetch(at + sizeof(Control));
    }

    // --- hit testing (pixels) ---
    bool ContainsPoint(float x, float y) const;
    // The deepest shown, enabled, mouse-enabled control under the point, children on
    // top first; null when nothing (or an empty clip) is hit.
    Control* FindControlAt(PointF point, const RectF* clip) const;

protected:
    Control();
    // Copies a control as a clone starts: see Clone.
    Control(const Control& source);
    // Appends the class's type id; every concrete class does this in its constructor.
    void AddTypeId(int32_t typeId);

private:
    friend class ControlChildren;

    // Brings the font's scale in line with the font scale; true when it changed.
    bool RescaleFont();
    void RescaleFontAndNotify();
    void PropagateFont();
    // A child that hit testing may enter, with its screen position, scale and rectangle
    // (pixels, unclipped). Leaves are kept only when they take the mouse.
    struct HitEntry {
        RectF rect;
        PointF screen;
        PointF scale;
        Control* child;
        bool leaf;
    };
    // The entries of the shown and enabled children, worked out again after any change
    // to the geometry or for another screen position or scale of this control.
    const std::vector<HitEntry>& HitEntries(PointF screen, PointF scale) const;
    Control* FindAtShown(PointF point, const RectF* clip, PointF screen, PointF scale) const;
    void DetachTooltipPart(int32_t index);
    // The callback on each part's Resized.
    void TooltipPartResized(Control*) { PlaceTooltipPartsAtMouse(); }
    // Where centring puts this control (units), and moving there on the axes asked for;
    // an anchored control keeps its x.
    PointF CentredPosition() const;
    void MoveCentred(bool horizontally, bool vertically);

    // The fields hit testing reads come first, near the start of the object.
    ControlChildren children_;
    PointF position_;
    PointF clientOrigin_;
    int32_t scaleMode_ = kScaleY;
    float scaleFactor_ = 1.0f;
    bool useClientOrigin_ = true;
    bool visible_ = true;
    bool enabled_ = true;
    bool mouseEnabled_ = true;
    bool clip_ = false;
    bool drawSuppressed_ = false;
    bool acceptsFocus_ = false;
    bool tabStop_ = false;
    bool tabGroup_ = false;
    bool keyboardEnabled_ = true;
    bool contextMenuKey_ = false;
    bool ownedByParent_ = true;
    bool propagateProperties_ = true;
    bool placingTooltip_ = false;
    // The class's type ids, base first, kept in the object: every control made would
    // otherwise allocate for them, and every test of a type (a layout asks each child it
    // places) would read memory of its own. Sixteen bits hold every id, and the smaller
    // head leaves a sized frame's size and insets on one line behind it.
    static constexpr uint8_t kMaxTypeIds = 6;
    uint8_t typeIdCount_ = 0;
    std::array<int16_t, kMaxTypeIds> typeIds_{};
    Control* parent_ = nullptr;
    UIRoot* root_ = nullptr;
    // Moving a control reads its anchor: placing and centring keep to these two lines.
    int32_t anchorMode_ = kAnchorNone;
    float anchorOffset_ = 0.0f;
    // The font next: measuring a text reads it, and a list refreshing many labels then
    // finds it on the lines it has already read for the object's head.
    FontDescription font_;
    int32_t tabIndex_ = 0;
    int32_t tooltipPartCount_ = 0;
    std::array<Control*, kTooltipPartCount> tooltipParts_{};
    Control* contextMenu_ = nullptr;
    uint32_t contextMenuButtons_ = 0;
    float opacity_ = 1.0f;
    float brightness_ = 1.0f;
    float saturation_ = 1.0f;
    std::wstring name_;
    mutable std::vector<HitEntry> hitEntries_;
    mutable uint64_t hitEntriesEpoch_ = 0;
    mutable PointF hitEntriesScreen_;
    mutable PointF hitEntriesScale_;

public:
    // The fifteen events, in this order. They come last: they are large, and hit testing
    // walks many controls without touching them.
    Event VisibilityChanged;
    Event Resized;
    ArgumentEvent ChildResized;
    Event ScreenResized;
    MouseEventList DoubleClick;
    MouseEventList MouseDown;
    MouseEventList MouseUp;
    MouseEventList MouseMove;
    MouseEventList MouseEnter;
    MouseEventList MouseLeave;
    MouseEventList MouseWheel;
    KeyEventList KeyDown;
    KeyEventList KeyUp;
    Event FocusGained;
    Event FocusLost;
};

}  // namespace UI
