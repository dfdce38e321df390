// The in-game panel base.
#include "ingameui/windows/InGamePanel.h"

#include "ui/UIManager.h"
#include "ui/controls/ClickableFrame.h"
#include "ui/controls/Label.h"
#include "ui/layout/UiConstants.h"

#include <memory>

namespace UI {

namespace {

// Builds the frame shared by the large panels: the constructor sizes it, adds the close button and
// title, and for a decorated panel loads the art and places the content frame. The images set
// there decide what is drawn later, as both draw methods skip an image without a texture. The draw
// methods stack the art from the border's edges by the same heights that the constructor uses to
// place the content, so the two must be changed together. A click on the close button goes through
// Close to the listeners, which have to do the hiding.
constexpr float kIconTop = 17.0f;

// A constant that is not defined counts as 0, so an offset falls away instead of raising an error.
float NumberConstant(const wchar_t* name)
{
    const float* value = FindNumberConstant(name);
    return value ? *value : 0.0f;
}

// The screen's size in units of a control: its pixels over the control's scale (the
// pixels themselves before the first device reset gives a scale).
PointF ScreenInUnits(const Control& control)
{
    const UIManager& manager = GetUIManager();
    const PointF scale = control.GetScale();
    const float width = static_cast<float>(manager.ScreenWidth());
    const float height = static_cast<float>(manager.ScreenHeight());
    // A screen of 1920 by 1080 pixels at a scale of 0.5 is 3840 by 2160 units.
    return {scale.x > 0.0f ? width / scale.x : width, scale.y > 0.0f ? height / scale.y : height};
}

}  // namespace

InGamePanel::InGamePanel(PanelPlacement placement, std::wstring title, std::wstring iconArt, bool undecorated,
                         bool withCloseButton, const std::wstring& upperArt, const std::wstring& bottomArt)
    : placement_(placement)
{
    SetAutoSize(false, false);
    SetVisible(false);
    SetAcceptsFocus(false);
    SetTabGroup(true);
    SetMouseEnabled(true);

    // For a side panel this height is final; a full-screen one is measured again below.
    SetHeight(ScreenInUnits(*this).y);
    const float closeOffsetX = NumberConstant(L"$panelCloseButtonOffsetX");
    const float closeOffsetY = NumberConstant(L"$panelCloseButtonOffsetY");
    if (withCloseButton) {
        auto button = MakeInGameCloseButton();
        // The plain pointer is kept for later use, while release hands the button over to the
        // child list.
        closeButton_ = button.get();
        Children().Append(button.release());
        closeButton_->Clicked.Add(this, &InGamePanel::OnCloseClicked);
    }

    if (placement_ == PanelPlacement::FullScreen) {
        SetScaleMode(kScaleBoth);
        // Measured after the scale mode is set, since the size in units depends on the control's
        // scale.
        const PointF screen = ScreenInUnits(*this);
        SetSize(screen.x, screen.y);
    } else {
        SetScaleMode(kScaleY);
        SetWidth(kSideWidth);
        SetHorizontalAnchor(placement_ == PanelPlacement::Left ? kAnchorInsideLeft : kAnchorInsideRight,
                            GetAnchorOffset());
    }
    const float width = GetWidth();
    const float height = GetHeight();
    // Placed from the right edge: with a width of 986, an offset of 10 and a button 40 wide, X is
    // 936. On a full-screen panel the button stays where MakeInGameCloseButton put it.
    if (closeButton_ && placement_ != PanelPlacement::FullScreen)
        closeButton_->SetPosition(width - closeOffsetX - closeButton_->GetWidth(), closeOffsetY);

    auto label = std::make_unique<AdvancedLabel>();
    label->SetName(L"title");
    titleLabel_ = label.get();
    Children().Append(label.release());
    titleLabel_->SetVisible(false);
    titleLabel_->SetAutoSize(false, false);
    titleLabel_->SetForegroundColour(0xFF000000u);
    titleLabel_->SetTextAlign(4);
    SetFittedTitle(*titleLabel_, title, kTitleFitWidth);

    // From here on everything is decoration. Leaving now keeps the images without a texture and
    // contentFrame_ null.
    if (undecorated) return;

    if (!iconArt.empty()) iconImage_ = GetImageReference(iconArt);
    if (!upperArt.empty()) upperImage_ = GetImageReference(upperArt);
    bottomImage_ = GetImageReference(bottomArt.empty() ? UiArt(L"PanelBottom") : bottomArt);
    SetBorder(MakeInGameBorder());
    // Without a title there is no title bar, and then no icon either, even if iconArt was given,
    // because DrawBackground draws the icon only on a bar.
    if (!title.empty()) {
        titleBarImage_ = GetImageReference(UiArt(L"PanelTitleBar"));
        titleBarOverhangImage_ = GetImageReference(UiArt(L"PanelTitleBarOverhang"));
        titleLabel_->SetVisible(true);
        titleLabel_->SetSize(width, NumberConstant(L"$panelTitleLabelHeight"));
        titleLabel_->SetY(NumberConstant(L"$panelTitleLabelOffsetY"));
    }
    SetBackgroundDisplayType(kBackgroundTile);
    SetBackgroundImage(GetImageReference(UiArt(L"PanelFiller")));

    const FrameBorder& border = *GetBorder();
    // The overhang takes room only when no upper art lies below the title bar. With a border of
    // 20, a bar of 60 and an overhang of 10 the content starts at 90; with upper art 100 high it
    // starts at 180.
    const float overhang = upperImage_.Texture() ? 0.0f : titleBarOverhangImage_.Height();
    const float top = border.TopEdge() + titleBarImage_.Height() + upperImage_.Height() + overhang;
    auto content = std::make_unique<Frame>();
    content->SetName(L"content");
    contentFrame_ = content.get();
    Children().Append(content.release());
    contentFrame_->SetPosition(border.LeftEdge(), top);
    // What remains between the borders, above the bottom art: a panel 1200 high with a bottom edge
    // of 20, bottom art of 30 and a top of 90 leaves 1060.
    contentFrame_->SetSize(width - border.LeftEdge() - border.RightEdge(),
                           height - border.BottomEdge() - bottomImage_.Height() - top);
}

InGamePanel::~InGamePanel()
{
    if (closeButton_) closeButton_->Clicked.Remove(this, &InGamePanel::OnCloseClicked);
}

void InGamePanel::Close()
{
    CloseListeners.Invoke(this);
}

void InGamePanel::DrawBackground(const DrawContext& context)
{
    // The frame's own background goes first, so that the art lies over the filler.
    Frame::DrawBackground(context);
    const FrameBorder* border = GetBorder();
    // An undecorated panel has no border; its edges then count as 0.
    const float left = border ? border->LeftEdge() : 0.0f;
    const float right = border ? border->RightEdge() : 0.0f;
    const float top = border ? border->TopEdge() : 0.0f;
    const float bottom = border ? border->BottomEdge() : 0.0f;
    if (titleBarImage_.Texture()) {
        DrawImageAt(context, titleBarImage_, left, top);
        // Centred between the side borders: with a width of 986, edges of 20 and an icon 100 wide,
        // X is 20 + 473 - 50 = 443. Its height is fixed from the panel's top, not from the border.
        if (iconImage_.Texture())
            DrawImageAt(context, iconImage_, left + (GetWidth() - left - right) * 0.5f - iconImage_.Width() * 0.5f,
                        kIconTop);
    }
    if (upperImage_.Texture()) DrawImageAt(context, upperImage_, left, top + titleBarImage_.Height());
    if (bottomImage_.Texture()) DrawImageAt(context, bottomImage_, left, GetHeight() - bottom - bottomImage_.Height());
}

// The overhang is drawn in this pass and not with the rest of the art, so that it lies over the
// background. It starts directly below the title bar, where upper art starts too, and so covers
// the top of that art.
void InGamePanel::DrawForeground(const DrawContext& context)
{
    if (titleBarImage_.Texture() && titleBarOverhangImage_.Texture()) {
        const FrameBorder* border = GetBorder();
        DrawImageAt(context, titleBarOverhangImage_, border ? border->LeftEdge() : 0.0f,
                    (border ? border->TopEdge() : 0.0f) + titleBarImage_.Height());
    }
}

}  // namespace UI
