// Frame: the sized control that most controls derive from. It draws a background
// image and colour, a border of eight images or a one-pixel line, keeps padding and a
// margin, and can size itself to its children (auto size) or fill its parent inside
// the parent's padding (auto span). A plain frame lets the mouse fall through to what
// lies below it, though its children are still hit.
//
// LayoutFrame is the base of frames that arrange their children themselves: requests
// for a layout while the lock is held are remembered and run once on release.
#pragma once

#include "ui/DrawHelpers.h"
#include "ui/ImageReference.h"
#include "ui/SizedControl.h"

#include <array>
#include <string>

namespace UI {

class Frame;
class RichTextLayout;

// How a frame's auto size and auto span are reached from outside; null for controls
// that are not frames.
class AutoSizeInterface {
public:
    struct Flags {
        bool width = false;
        bool height = false;
        friend bool operator==(const Flags&, const Flags&) = default;
    };
    virtual Flags GetAutoSize() const = 0;
    // Stores the flags and makes the same auto sizes pending.
    virtual void SetAutoSize(Flags flags) = 0;
    virtual Flags GetAutoSpan() const = 0;
    virtual void SetAutoSpan(Flags flags) = 0;

protected:
    ~AutoSizeInterface() = default;
};

// The eight border images (top-left, top, top-right, left, right, bottom-left, bottom,
// bottom-right) and the tint they are drawn in (0: none).
struct FrameBorder {
    BorderImages images;
    uint32_t tint = 0;

    void Clear();
    void Copy(const FrameBorder& other) { *this = other; }
    void Swap(FrameBorder& other) noexcept;
    // Edge thicknesses: left and right edge widths, top and bottom edge heights.
    float LeftEdge() const { return images[3].Width(); }
    float TopEdge() const { return images[1].Height(); }
    float RightEdge() const { return images[4].Width(); }
    float BottomEdge() const { return images[6].Height(); }
};

// A border from eight art names in the order above; an empty name gives an empty image
// and a name without a definition throws Resource::Exception.
FrameBorder MakeFrameBorder(const std::array<std::wstring, 8>& names);

// Insets: left, top, right, bottom.
struct Insets {
    float left = 0.0f;
    float top = 0.0f;
    float right = 0.0f;
    float bottom = 0.0f;
    friend bool operator==(const Insets&, const Insets&) = default;
};

enum BackgroundDisplayType : int32_t {
    kBackgroundNone = 0,
    kBackgroundStretch = 1,
    kBackgroundTile = 2,
    kBackgroundCentre = 3,
};

enum BorderPosition : int32_t { kBorderInside = 0, kBorderOutside = 1 };

class Frame : public SizedControl {
public:
    Frame();
    ~Frame() override;

    AutoSizeInterface* GetAutoSizeInterface() override { return &autoSize_; }
    std::unique_ptr<Control> Clone() const override { return std::unique_ptr<Control>(new Frame(*this)); }
    void Update(float now, float elapsed) override;
    void DrawBackground(const DrawContext& context) override;
    void DrawBorder(const DrawContext& context) override;
    void OnParentResized() override;
    void OnChildAdded(Control* child) override;
    void OnChildRemoved(Control* child) override;
    void OnChildResized(Control* child) override;
    void OnChildVisibilityChanged(Control* child) override;

    virtual void SetBackgroundImage(const ImageReference& image);
    virtual const ImageReference& GetBackgroundImage() const { return backgroundImage_; }
    virtual void SetBackgroundDisplayType(int32_t type);
    virtual int32_t GetBackgroundDisplayType() const { return backgroundDisplayType_; }
    virtual uint32_t GetBackgroundColour() const { return backgroundColour_; }
    virtual void SetBackgroundColour(uint32_t colour);
    virtual uint32_t GetForegroundColour() const { return foregroundColour_; }
    virtual void SetForegroundColour(uint32_t colour);
    // Copies the border into the frame's own, made on first use.
    virtual void SetBorder(const FrameBorder& border);
    virtual const FrameBorder* GetBorder() const { return border_.get(); }
    virtual void ClearBorder() { border_.reset(); }
    // The offset, or 0 without a border.
    virtual float GetBorderOffset() const { return border_ ? borderOffset_ : 0.0f; }
    virtual void SetBorderOffset(float offset) { borderOffset_ = offset; }
    virtual void SetPixelBorderColour(uint32_t colour) { pixelBorderColour_ = colour; }
    virtual uint32_t GetPixelBorderColour() const { return pixelBorderColour_; }
    // The frame's rectangle in units, local or on screen; with `inner` the area inside
    // an inside border (or a pixel border), else the outside of an outside border; both
    // grown by the border offset.
    virtual RectF GetBorderRect(bool inner, bool onScreen) const;
    virtual int32_t GetBorderPosition() const { return borderPosition_; }
    virtual void SetBorderPosition(int32_t position) { borderPosition_ = position; }
    virtual void SetAutoSize(bool width, bool height) { autoSize_.SetAutoSize({width, height}); }
    virtual void SetAutoSpan(bool width, bool height) { autoSize_.SetAutoSpan({width, height}); }
    virtual void SetPadding(float left, float top, float right, float bottom) { padding_ = {left, top, right, bottom}; }
    virtual Insets GetPadding() const { return padding_; }
    virtual void SetMargin(float left, float top, float right, float bottom) { margin_ = {left, top, right, bottom}; }
    virtual Insets GetMargin() const { return margin_; }
    // Spanning first, then sizing: a frame that spans its parent is sized to it before
    // its own children are measured.
    virtual void ApplyAutoLayout();
    // Children first (bottom-up), then this frame when an auto size is pending.
    virtual void ApplyAutoSize();
    // This frame when an auto span is pending, then its children (top-down).
    virtual void ApplyAutoSpan();
    virtual void AutoSizeToChildren(bool width, bool height);
    virtual void SpanParent(bool width, bool height);
    virtual void OnChildLayoutChanged(Control* child);
    virtual void OnBackgroundColourChanged() {}
    virtual void OnBackgroundDisplayTypeChanged() {}
    virtual void OnBackgroundImageChanged() {}
    virtual void OnForegroundColourChanged();
    virtual void OnAutoSizeChanged() {}

    AutoSizeInterface::Flags AutoSizePending() const { return autoSizePending_; }
    AutoSizeInterface::Flags AutoSpanPending() const { return autoSpanPending_; }
    AutoSizeInterface::Flags GetAutoSize() const { return autoSizeFlags_; }
    AutoSizeInterface::Flags GetAutoSpan() const { return autoSpanFlags_; }
    // The auto sizes become pending again (a text or font change of a sized control).
    void MarkAutoSizePending() { autoSizePending_ = autoSizeFlags_; }
    // Nothing pending: a control that sized itself another way.
    void ClearAutoSizePending() { autoSizePending_ = {}; }

protected:
    Frame(const Frame& source);

private:
    class AutoSize final : public AutoSizeInterface {
    public:
        explicit AutoSize(Frame& frame) : frame_(frame) {}
        Flags GetAutoSize() const override { return frame_.autoSizeFlags_; }
        void SetAutoSize(Flags flags) override;
        Flags GetAutoSpan() const override { return frame_.autoSpanFlags_; }
        void SetAutoSpan(Flags flags) override;

    private:
        Frame& frame_;
    };

    // What sizing to the text and placing in a layout read come first, beside the sizes
    // before them.
    AutoSizeInterface::Flags autoSizeFlags_;
    AutoSizeInterface::Flags autoSpanFlags_;
    AutoSizeInterface::Flags autoSizePending_;
    AutoSizeInterface::Flags autoSpanPending_;
    Insets padding_;
    Insets margin_;
    AutoSize autoSize_{*this};
    ImageReference backgroundImage_;
    int32_t backgroundDisplayType_ = kBackgroundNone;
    std::unique_ptr<FrameBorder> border_;
    int32_t borderPosition_ = kBorderInside;
    float borderOffset_ = 0.0f;
    uint32_t pixelBorderColour_ = 0;
    uint32_t backgroundColour_ = 0;
    uint32_t foregroundColour_ = 0xFFFFFFFFu;
};

// A frame that arranges its children itself in Layout. Any change that can move them
// (its size, a child added, removed, moved, resized, shown or hidden, the screen or
// the scale) requests a layout.
class LayoutFrame : public Frame {
public:
    LayoutFrame();

    // Lays out now, unless the lock is held (then once on release) or a layout is
    // already running (then the request is dropped).
    void RequestLayout();
    // Code that changes many children at once holds the lock meanwhile.
    void LockLayout() { ++layoutLock_; }
    // Releasing the last hold runs a request made meanwhile. A release without a hold
    // does nothing: the count never goes below 0.
    void UnlockLayout();
    int32_t LayoutLockCount() const { return layoutLock_; }
    bool LayoutPending() const { return layoutPending_; }

    void OnResized() override;
    void OnChildAdded(Control* child) override;
    void OnChildRemoved(Control* child) override;
    void OnChildMoved(Control* child) override;
    void OnChildResized(Control* child) override;
    void OnChildVisibilityChanged(Control* child) override;
    void OnScreenResized(ScreenSize size) override;
    void OnScaleChanged() override;

protected:
    LayoutFrame(const LayoutFrame& source);
    virtual void Layout() = 0;

private:
    bool inLayout_ = false;
    int32_t layoutLock_ = 0;
    bool layoutPending_ = false;
};

// The size of a text as the font's text drawing lays it out, in the font's unscaled
// units. Flag 0x10 (word break) wraps at maxWidth (units); (0, 0) without a loaded font
// or when wrapping at a width of 0 or less.
PointF MeasureText(uint32_t format, const FontDescription& font, float maxWidth, const std::wstring& text);
// The laid-out size of a paragraph at a wrap width in the control's units, in its units.
// `lastIndex` is the index of the text's last character.
PointF MeasureTextLayout(const Control& control, const RichTextLayout& layout, const std::wstring& text,
                         int32_t lastIndex, float width);

}  // namespace UI
