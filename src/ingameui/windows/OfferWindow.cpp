// The base of the purchase and reward windows.
#include "ingameui/windows/OfferWindow.h"

#include "ingameui/items/ItemGrids.h"
#include "ingameui/windows/WindowConstants.h"
#include "network/instance/InstanceSession.h"
#include "ui/controls/ClickableFrame.h"
#include "ui/controls/Label.h"

namespace UI {

OfferWindow::OfferWindow(const std::wstring& title, const std::wstring& iconArt, const std::wstring& caption)
    : InGameWindow(title, iconArt, true, true, true, true)
{
    captionLabel_ = AppendNew<Label>(*this);
    captionLabel_->SetName(L"caption");
    captionLabel_->SetText(caption);
    captionLabel_->SetFont(WindowFont(L"$fontName", L"$globalFontSizeNormal"));
    captionLabel_->SetForegroundColour(WindowColour(L"$globalLabelTextColour"));
    CloseButton()->Clicked.AddFixed([this](Control*) { Close(true); });
}

OfferWindow::~OfferWindow() = default;

// Without a title bar the caption starts at y 10, the spacing alone. The result includes the
// caption's height, so a derived window can stack its content from there.
float OfferWindow::PlaceCaption()
{
    const Frame* titleBar = TitleBar();
    const float titleBottom = titleBar != nullptr ? titleBar->GetY() + titleBar->GetHeight() : 0.0f;
    captionLabel_->SetPosition(kSpacing, titleBottom + kSpacing);
    return captionLabel_->GetY() + captionLabel_->GetHeight();
}

void OfferWindow::Close(bool sendEnd)
{
    // Makes a repeated call harmless: once hidden, a second Close neither drops content nor sends
    // another end request.
    if (!IsShownOnScreen()) return;
    SetVisible(false);
    DropContent();
    if (sendEnd && session_ != nullptr) session_->SendEndInteraction();
    // Runs whether or not an end request was sent, so an offered item does not stay on the cursor
    // after its window has gone.
    ReleaseReferencedHold();
}

}  // namespace UI
