// The in-game panel and window bases.
#include "ingameui/windows/InGamePanel.h"

#include "ui/controls/ClickableFrame.h"
#include "ui/controls/Label.h"
#include "ui/controls/Picture.h"
#include "ui/controls/Popup.h"
#include "ui/layout/UiConstants.h"

#include <memory>

namespace UI {

namespace {

constexpr float kCloseSize = 36.0f;

template <class T>
T* AddChild(Control& parent, std::unique_ptr<T> child)
{
    T* added = child.get();
    parent.Children().Append(child.release());
    return added;
}

FontDescription TitleFont()
{
    const float* size = FindNumberConstant(L"$globalFontSizeLarge");
    return FontDescription(GetConstantText(L"$fontNameSmallcaps").second, false, false,
                           static_cast<uint16_t>(size ? static_cast<int32_t>(*size) : 0), 1.0f, false);
}

uint32_t TitleColour()
{
    const uint32_t* colour = FindColourConstant(L"$globalTitleTextColour");
    return colour ? *colour : 0xFFFFFFFFu;
}

Button* MakeCloseButton(Frame& titleBar, float right)
{
    auto button = std::make_unique<Button>(true);
    button->SetName(L"close_button");
    button->SetText(L"x");
    button->SetSize(kCloseSize, kCloseSize);
    button->SetPosition(right - kCloseSize - 7.0f, (titleBar.GetHeight() - kCloseSize) * 0.5f);
    return AddChild(titleBar, std::move(button));
}

Label* MakeTitle(Frame& titleBar, const std::wstring& text, float x)
{
    auto label = std::make_unique<Label>();
    label->SetName(L"title");
    label->SetFont(TitleFont());
    label->SetForegroundColour(TitleColour());
    label->SetText(text);
    label->SetPosition(x, 0.0f);
    label->SetSize(titleBar.GetWidth() - 2.0f * x, titleBar.GetHeight());
    label->SetTextAlign(4);
    return AddChild(titleBar, std::move(label));
}

}  // namespace

InGamePanel::InGamePanel(const std::wstring& title, const std::wstring& iconArt)
{
    SetSize(kWidth, kHeight);
    SetBackgroundColour(0xF0101014u);
    SetAcceptsFocus(false);

    auto bar = std::make_unique<Frame>();
    bar->SetName(L"title_bar");
    bar->SetSize(kWidth, kTitleBarHeight);
    bar->SetBackgroundColour(0xFF1E1A16u);
    titleBar_ = AddChild(*this, std::move(bar));

    auto icon = std::make_unique<Picture>();
    icon->SetName(L"icon");
    icon->SetImageByName(iconArt, true);
    icon->SetPosition(8.0f, (kTitleBarHeight - icon->GetHeight()) * 0.5f);
    icon_ = AddChild(*titleBar_, std::move(icon));

    titleLabel_ = MakeTitle(*titleBar_, title, kTitleBarHeight + 8.0f);
    closeButton_ = MakeCloseButton(*titleBar_, kWidth);
    closeButton_->Clicked.Add(this, &InGamePanel::OnCloseClicked);

    auto body = std::make_unique<Frame>();
    body->SetName(L"body");
    body->SetPosition(0.0f, kTitleBarHeight);
    body->SetSize(kWidth, kHeight - kTitleBarHeight);
    body_ = AddChild(*this, std::move(body));
}

InGamePanel::~InGamePanel()
{
    closeButton_->Clicked.Remove(this, &InGamePanel::OnCloseClicked);
}

void InGamePanel::Close()
{
    CloseListeners.Invoke(this);
}

InGameWindow::InGameWindow(const std::wstring& title, const std::wstring& subtitle, bool titleBar, bool closeButton,
                           bool border, bool background)
{
    SetSize(600.0f, 400.0f);
    if (background) SetBackgroundColour(0xF0101014u);
    if (border) SetPixelBorderColour(GetConstantColour(L"$globalBorderColour").second);
    if (titleBar) {
        auto bar = std::make_unique<Frame>();
        bar->SetName(L"title_bar");
        bar->SetSize(GetWidth(), kTitleBarHeight);
        bar->SetBackgroundColour(0xFF1E1A16u);
        titleBar_ = AddChild(*this, std::move(bar));
        titleLabel_ = MakeTitle(*titleBar_, subtitle.empty() ? title : title + L" - " + subtitle, 10.0f);
    }
    if (closeButton) {
        Frame& holder = titleBar_ ? *titleBar_ : static_cast<Frame&>(*this);
        closeButton_ = MakeCloseButton(holder, GetWidth());
        auto tip = std::make_unique<Popup>();
        tip->SetText(L"Close");
        closeButton_->SetTooltipPart(0, tip.release());
    }
}

InGameWindow::~InGameWindow() = default;

float InGameWindow::ContentTop() const
{
    return titleBar_ ? titleBar_->GetY() + titleBar_->GetHeight() : 0.0f;
}

void InGameWindow::OnResized()
{
    Frame::OnResized();
    if (titleBar_) {
        titleBar_->SetWidth(GetWidth());
        titleLabel_->SetWidth(GetWidth() - 20.0f);
    }
    if (closeButton_) closeButton_->SetX(GetWidth() - kCloseSize - 7.0f);
}

}  // namespace UI
