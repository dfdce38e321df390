// Frame: background, border, padding and margin, auto size and auto span; the layout
// frames' request protocol; measuring text.
#include "ui/Frame.h"

#include "platform/gfx/D3DXFont.h"
#include "ui/ControlTypes.h"
#include "ui/text/RichTextLayout.h"

#include <cmath>
#include <utility>

namespace UI {

// --- FrameBorder ---

void FrameBorder::Clear()
{
    for (ImageReference& image : images) image = ImageReference();
    tint = 0;
}

void FrameBorder::Swap(FrameBorder& other) noexcept
{
    for (size_t i = 0; i < images.size(); ++i) images[i].Swap(other.images[i]);
    std::swap(tint, other.tint);
}

FrameBorder MakeFrameBorder(const std::array<std::wstring, 8>& names)
{
    FrameBorder border;
    // An empty name leaves that piece as a default image without stopping the others; the names
    // follow the order of BorderImages.
    for (size_t i = 0; i < names.size(); ++i)
        if (!names[i].empty()) border.images[i] = GetImageReference(names[i]);
    return border;
}

// --- Frame ---

Frame::Frame()
{
    AddTypeId(kFrameTypeId);
    SetMouseEnabled(false);
}

// The border is cloned, not shared, so changing one frame's border leaves the other's alone.
// Pending flags are copied too: a copy taken before the source was laid out still lays itself out
// on its own first Update.
Frame::Frame(const Frame& source)
    : SizedControl(source),
      autoSizeFlags_(source.autoSizeFlags_),
      autoSpanFlags_(source.autoSpanFlags_),
      autoSizePending_(source.autoSizePending_),
      autoSpanPending_(source.autoSpanPending_),
      padding_(source.padding_),
      margin_(source.margin_),
      backgroundImage_(source.backgroundImage_),
      backgroundDisplayType_(source.backgroundDisplayType_),
      border_(source.border_ ? std::make_unique<FrameBorder>(*source.border_) : nullptr),
      borderPosition_(source.borderPosition_),
      borderOffset_(source.borderOffset_),
      pixelBorderColour_(source.pixelBorderColour_),
      backgroundColour_(source.backgroundColour_),
      foregroundColour_(source.foregroundColour_)
{
}

Frame::~Frame() = default;

// Arms the pending flags even when the flags are unchanged, so setting them again forces a fresh
// measurement. The sizing itself waits for the next layout pass.
void Frame::AutoSize::SetAutoSize(Flags flags)
{
    frame_.autoSizeFlags_ = flags;
    frame_.autoSizePending_ = flags;
    frame_.OnAutoSizeChanged();
}

void Frame::AutoSize::SetAutoSpan(Flags flags)
{
    frame_.autoSpanFlags_ = flags;
    frame_.autoSpanPending_ = flags;
}

void Frame::Update(float, float)
{
    if (autoSizePending_.width || autoSizePending_.height || autoSpanPending_.width || autoSpanPending_.height)
        ApplyAutoLayout();
}

// The image is drawn first and the colour over it, so an opaque colour hides the image and a
// translucent one tints it. Colour 0 means no fill.
void Frame::DrawBackground(const DrawContext& context)
{
    const PointF size = GetSize();
    if (backgroundImage_.Texture()) {
        switch (backgroundDisplayType_) {
        case kBackgroundNone: DrawImageAt(context, backgroundImage_, 0.0f, 0.0f); break;
        case kBackgroundStretch: DrawImageSized(backgroundImage_, context, 0.0f, 0.0f, size.x, size.y); break;
        case kBackgroundTile: DrawImageTiled(backgroundImage_, context, 0.0f, 0.0f, size.x, size.y); break;
        case kBackgroundCentre:
            // Half the spare room goes on each side: a 40 wide image in a 100 wide frame starts at
            // 30. A larger image gets a negative start and overhangs evenly.
            DrawImageAt(context, backgroundImage_, (size.x - backgroundImage_.Width()) * 0.5f,
                        (size.y - backgroundImage_.Height()) * 0.5f);
            break;
        default: break;
        }
    }
    if (backgroundColour_ != 0) FillRect(backgroundColour_, {0.0f, 0.0f, size.x, size.y}, context);
}

void Frame::DrawBorder(const DrawContext& context)
{
    const PointF size = GetSize();
    if (border_) {
        // A positive offset grows the rectangle for an outside border and shrinks it otherwise: at
        // width 100 and offset 4 the border spans -4 to 104 outside, or 4 to 96 inside.
        const float a = borderPosition_ == kBorderOutside ? borderOffset_ : -borderOffset_;
        // The decision is kept in a variable so that the push and the pop below match; an unpaired
        // state would leave the tint on whatever is drawn afterwards.
        const bool tinted = border_->tint != 0 && context.batch;
        if (tinted) context.batch->PushState(border_->tint);
        DrawBorderImages({-a, -a, size.x + a, size.y + a}, context, border_->images, borderPosition_ == kBorderOutside);
        if (tinted) context.batch->PopState();
    }
    if (pixelBorderColour_ != 0) {
        const PointF scale = GetScale();
        // One screen pixel in the frame's units, so the lines stay one pixel thick at any scale:
        // at scale 2 a line is 0.5 units.
        const float px = 1.0f / scale.x, py = 1.0f / scale.y;
        FillRect(pixelBorderColour_, {0.0f, 0.0f, size.x, py}, context);
        FillRect(pixelBorderColour_, {0.0f, size.y - py, size.x, size.y}, context);
        FillRect(pixelBorderColour_, {0.0f, 0.0f, px, size.y}, context);
        FillRect(pixelBorderColour_, {size.x - px, 0.0f, size.x, size.y}, context);
    }
}

// The span was worked out from the parent's old size, so it is armed again here and redone on the
// next pass, while the horizontal anchor is applied at once.
void Frame::OnParentResized()
{
    autoSpanPending_ = autoSpanFlags_;
    ApplyHorizontalAnchor();
}

void Frame::OnChildAdded(Control* child)
{
    SizedControl::OnChildAdded(child);
    OnChildLayoutChanged(child);
    // A new child takes the current colour here, since later changes reach it only when this
    // frame's colour actually changes. The type check is what makes the cast to Frame valid.
    if (GetPropagateProperties() && child->IsOfType(kFrameTypeId))
        static_cast<Frame*>(child)->SetForegroundColour(foregroundColour_);
}

void Frame::OnChildRemoved(Control* child)
{
    SizedControl::OnChildRemoved(child);
    OnChildLayoutChanged(child);
}

void Frame::OnChildResized(Control* child)
{
    SizedControl::OnChildResized(child);
    OnChildLayoutChanged(child);
}

void Frame::OnChildVisibilityChanged(Control* child)
{
    OnChildLayoutChanged(child);
}

void Frame::OnChildLayoutChanged(Control*)
{
    // Only marks the size as stale. Several child changes between two updates therefore cost one
    // measurement, and without auto size flags nothing is armed.
    autoSizePending_ = autoSizeFlags_;
}

void Frame::SetBackgroundImage(const ImageReference& image)
{
    backgroundImage_ = image;
    OnBackgroundImageChanged();
}

void Frame::SetBackgroundDisplayType(int32_t type)
{
    backgroundDisplayType_ = type;
    OnBackgroundDisplayTypeChanged();
}

void Frame::SetBackgroundColour(uint32_t colour)
{
    if (colour == backgroundColour_) return;
    backgroundColour_ = colour;
    OnBackgroundColourChanged();
}

void Frame::SetForegroundColour(uint32_t colour)
{
    // The early return also ends the spread to children: setting the same colour again does not
    // restore it on a child that was given another colour since.
    if (colour == foregroundColour_) return;
    foregroundColour_ = colour;
    OnForegroundColourChanged();
}

// Each child's own setter calls this in turn, so the colour travels down the tree until it meets a
// frame that already has it or does not propagate.
void Frame::OnForegroundColourChanged()
{
    if (GetPropagateProperties())
        for (Control* child : Children().List())
            if (child->IsOfType(kFrameTypeId)) static_cast<Frame*>(child)->SetForegroundColour(foregroundColour_);
    // Tooltip parts get the colour whether or not the frame propagates to its children; a part may
    // be null.
    for (int32_t i = 0; i < kTooltipPartCount; ++i)
        if (Control* part = GetTooltipPart(i); part && part->IsOfType(kFrameTypeId))
            static_cast<Frame*>(part)->SetForegroundColour(foregroundColour_);
}

void Frame::SetBorder(const FrameBorder& border)
{
    // The border is allocated on first use; until then a null pointer stands for no border, which
    // drawing and GetBorderRect both test.
    if (!border_) border_ = std::make_unique<FrameBorder>();
    border_->Copy(border);
}

RectF Frame::GetBorderRect(bool inner, bool onScreen) const
{
    const PointF size = GetSize();
    RectF rect{0.0f, 0.0f, size.x, size.y};
    if (onScreen) {
        const PointF screen = GetScreenPosition();
        rect = {screen.x, screen.y, screen.x + size.x, screen.y + size.y};
    }
    if (border_) {
        // The edges move only on the side where the border lies. With edges of 5, width 100 and no
        // offset, an inside border gives 5 to 95 for the inner rectangle and 0 to 100 for the
        // outer; an outside border gives 0 to 100 and -5 to 105.
        const float direction = inner && borderPosition_ == kBorderInside     ? 1.0f
                                : !inner && borderPosition_ == kBorderOutside ? -1.0f
                                                                              : 0.0f;
        rect.left += direction * border_->LeftEdge();
        rect.top += direction * border_->TopEdge();
        rect.right -= direction * border_->RightEdge();
        rect.bottom -= direction * border_->BottomEdge();
        rect.left -= borderOffset_;
        rect.top -= borderOffset_;
        rect.right += borderOffset_;
        rect.bottom += borderOffset_;
    } else if (pixelBorderColour_ != 0 && inner) {
        const PointF scale = GetScale();
        rect.left += 1.0f / scale.x;
        rect.top += 1.0f / scale.y;
        rect.right -= 1.0f / scale.x;
        rect.bottom -= 1.0f / scale.y;
    }
    return rect;
}

// Spans come first because they take sizes from parents, and auto sizes then measure the children
// as spanned. The reverse order would measure children whose spans are out of date.
void Frame::ApplyAutoLayout()
{
    ApplyAutoSpan();
    ApplyAutoSize();
}

void Frame::ApplyAutoSize()
{
    // A child's auto size may remove or add children of this frame: go by index.
    for (int32_t i = 0; i < Children().Count(); ++i) {
        Control* child = Children().At(i);
        // Children are sized before this frame, since its own size is taken from theirs. The cast
        // relies on controls that offer the auto size interface being frames.
        if (child->GetAutoSizeInterface()) static_cast<Frame*>(child)->ApplyAutoSize();
    }
    // The pending flags decide whether to measure, but the configured flags decide which axes are
    // resized.
    if (autoSizePending_.width || autoSizePending_.height) AutoSizeToChildren(autoSizeFlags_.width, autoSizeFlags_.height);
}

void Frame::ApplyAutoSpan()
{
    // This frame spans its parent before its children are visited, because their spans are
    // measured against its new size.
    if (autoSpanPending_.width || autoSpanPending_.height) SpanParent(autoSpanFlags_.width, autoSpanFlags_.height);
    for (int32_t i = 0; i < Children().Count(); ++i) {
        Control* child = Children().At(i);
        if (child->GetAutoSizeInterface()) static_cast<Frame*>(child)->ApplyAutoSpan();
    }
}

void Frame::SpanParent(bool width, bool height)
{
    Control* parent = GetParent();
    // Without a parent the pending flags stay set, so the span is tried again on later passes and
    // takes effect once the frame is attached.
    if ((!width && !height) || !parent) return;
    Insets p;
    // A parent without the auto size interface counts as having no padding.
    if (parent->GetAutoSizeInterface()) p = static_cast<Frame*>(parent)->GetPadding();
    const float tx = p.left + margin_.left, ty = p.top + margin_.top;
    if (width && GetX() != tx) {
        if (height && GetY() != ty) SetPosition(tx, ty);
        else SetX(tx);
    } else if (height && GetY() != ty) {
        SetY(ty);
    }
    const PointF parentSize = parent->GetSize();
    const PointF size = GetSize();
    // Padding and margin are taken off both sides: in a parent 200 wide with padding 10 and margin
    // 5 the frame sits at x 15 and is 200 - 30 = 170 wide. Setters are called only for values that
    // differ, so a frame already in place is left untouched.
    const float newWidth = width ? parentSize.x - (p.left + p.right + margin_.left + margin_.right) : size.x;
    const float newHeight = height ? parentSize.y - (p.top + p.bottom + margin_.top + margin_.bottom) : size.y;
    if (newWidth != size.x && newHeight != size.y) SetSize(newWidth, newHeight);
    else if (newWidth != size.x) SetWidth(newWidth);
    else if (newHeight != size.y) SetHeight(newHeight);
    // Cleared last, so a span request armed on this frame by the setters above is dropped instead
    // of repeating the work on the next update.
    autoSpanPending_ = {};
}

void Frame::AutoSizeToChildren(bool width, bool height)
{
    if (!width && !height) return;
    // Starting from 0 means that a frame with no visible children shrinks to its right or bottom
    // padding, and that children lying wholly at negative positions do not count.
    float maxRight = 0.0f, maxBottom = 0.0f;
    for (const Control* child : Children().List()) {
        if (!child->IsVisible()) continue;
        const PointF size = child->GetSize();
        const float bottom = size.y + child->GetY();
        const int32_t anchor = child->GetAnchorMode();
        const bool followsWidth = anchor == kAnchorInsideRight || anchor == kAnchorOutsideRight || anchor == kAnchorCentre;
        // The x of such a child follows this frame's width, so using it would feed the result back
        // into itself. The left padding stands in for it: padding 10 on both sides and a child 50
        // wide give 10 + 50 + 10 = 70.
        const float right = size.x + (followsWidth ? padding_.left : child->GetX());
        AutoSizeInterface::Flags span;
        if (const AutoSizeInterface* childAuto = const_cast<Control*>(child)->GetAutoSizeInterface())
            span = childAuto->GetAutoSpan();
        // A child that spans an axis takes its size from this frame, so counting it there would
        // keep the frame from ever shrinking. The other axis still counts.
        if (!span.width && right > maxRight) maxRight = right;
        if (!span.height && bottom > maxBottom) maxBottom = bottom;
    }
    const PointF size = GetSize();
    // Only the right padding is added, since the left one is already part of the children's
    // positions.
    const float newWidth = width ? padding_.right + maxRight : size.x;
    const float newHeight = height ? padding_.bottom + maxBottom : size.y;
    if (newWidth != size.x && newHeight != size.y) SetSize(PointF{newWidth, newHeight});
    else if (newWidth != size.x) SetWidth(newWidth);
    else SetHeight(newHeight);
    // Cleared after resizing, so that child changes caused by the new size do not arm another
    // measurement.
    autoSizePending_ = {};
}

// --- LayoutFrame ---

LayoutFrame::LayoutFrame()
{
    // Turns off passing the foreground colour on to children, both when they are added and when
    // the colour changes.
    SetPropagateProperties(false);
}

// Only the Frame part is copied: a lock held on the source, or a layout waiting there, does not
// carry over.
LayoutFrame::LayoutFrame(const LayoutFrame& source) : Frame(source) {}

void LayoutFrame::RequestLayout()
{
    if (layoutLock_ != 0) {
        // While locked, any number of requests collapse into this one flag, which the last unlock
        // turns into a single layout.
        layoutPending_ = true;
        return;
    }
    layoutPending_ = false;
    // Moving or resizing children during Layout can send notifications back here. They are
    // dropped, not queued, which prevents endless recursion; Layout must therefore leave the
    // children in their final places in one run.
    if (inLayout_) return;
    inLayout_ = true;
    Layout();
    inLayout_ = false;
}

void LayoutFrame::UnlockLayout()
{
    // Locks nest, and a surplus unlock is ignored so that the count cannot drop below zero.
    if (layoutLock_ == 0) return;
    if (--layoutLock_ == 0 && layoutPending_) RequestLayout();
}

void LayoutFrame::OnResized()
{
    Frame::OnResized();
    RequestLayout();
}

void LayoutFrame::OnChildAdded(Control* child)
{
    // The base handler runs first, so the child has its colour and the auto size is armed before
    // Layout looks at the children. The other child handlers keep the same order.
    Frame::OnChildAdded(child);
    RequestLayout();
}

void LayoutFrame::OnChildRemoved(Control* child)
{
    Frame::OnChildRemoved(child);
    RequestLayout();
}

void LayoutFrame::OnChildMoved(Control*)
{
    RequestLayout();
}

void LayoutFrame::OnChildResized(Control* child)
{
    Frame::OnChildResized(child);
    RequestLayout();
}

void LayoutFrame::OnChildVisibilityChanged(Control* child)
{
    Frame::OnChildVisibilityChanged(child);
    RequestLayout();
}

void LayoutFrame::OnScreenResized(ScreenSize size)
{
    Frame::OnScreenResized(size);
    RequestLayout();
}

void LayoutFrame::OnScaleChanged()
{
    Frame::OnScaleChanged();
    RequestLayout();
}

// --- measuring text ---

PointF MeasureText(uint32_t format, const FontDescription& font, float maxWidth, const std::wstring& text)
{
    Platform::ID3DXFont* object = font.LoadedFont();
    // No text takes no room (the font's measure leaves the width of the box as it was).
    if (!object || text.empty()) return {};
    const bool wrap = (format & Platform::DT_WORDBREAK) != 0;
    // Wrapping into no width has no useful answer, so it measures as nothing; without wrapping
    // maxWidth is ignored.
    if (wrap && maxWidth <= 0.0f) return {};
    const float scale = font.Scale();
    Platform::RECT rect{};
    if (wrap) {
        // Units become pixels, 100 at scale 1.5 being 150. Working in double keeps the comparison
        // with the 32-bit limit exact, and larger widths are held at that limit because converting
        // them would be undefined.
        const double scaled = static_cast<double>(maxWidth) * scale;
        rect.right = maxWidth > 2147483648.0f || scaled >= 2147483647.0 ? 0x7FFFFFFF : static_cast<int32_t>(scaled);
    }
    // DT_CALCRECT makes the call adjust the rectangle to the text without drawing, so neither a
    // sprite nor a colour is needed.
    object->DrawTextW(nullptr, text, static_cast<int32_t>(text.size()), &rect, format | Platform::DT_CALCRECT, 0);
    // Rounds up after going back to units, so that the text fits in the size returned: 101 pixels
    // at scale 1.5 is 67.3 units and gives 68.
    return {std::ceil(static_cast<float>(rect.right - rect.left) / scale),
            std::ceil(static_cast<float>(rect.bottom - rect.top) / scale)};
}

PointF MeasureTextLayout(const Control& control, const RichTextLayout& layout, const std::wstring& text,
                         int32_t lastIndex, float width)
{
    // The wrap width uses the control's horizontal scale and is rounded to the nearest pixel: 33.3
    // units at scale 2 is 66.6 and becomes 67. Negative widths become 0 and huge ones the 32-bit
    // maximum.
    const float pixels = width * control.GetScale().x + 0.5f;
    const uint32_t wrap = pixels >= 4294967295.0f ? 0xFFFFFFFFu : pixels <= 0.0f ? 0u : static_cast<uint32_t>(pixels);
    const TextSize size = layout.Measure(text, lastIndex, wrap);
    return control.ToUnits(static_cast<float>(size.width), static_cast<float>(size.height));
}

}  // namespace UI
