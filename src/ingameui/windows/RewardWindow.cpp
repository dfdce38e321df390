// The reward window.
#include "ingameui/windows/RewardWindow.h"

#include "ingameui/items/ItemGrids.h"
#include "ingameui/windows/WindowConstants.h"
#include "network/instance/InstanceSession.h"
#include "ui/controls/ClickableFrame.h"
#include "ui/controls/Label.h"
#include "ui/controls/Popup.h"

namespace UI {

RewardWindow::RewardWindow() : InGameWindow(L"Reward", L"", true, true, true, true)
{
    SetName(L"RewardWindow");
    captionLabel_ = AppendNew<Label>(*this);
    captionLabel_->SetName(L"caption");
    captionLabel_->SetText(kCaption);
    captionLabel_->SetFont(WindowFont(L"$fontName", L"$globalFontSizeNormal"));
    captionLabel_->SetForegroundColour(WindowColour(L"$globalLabelTextColour"));
    auto* tooltip = new Popup();
    tooltip->SetText(kChooseLater);
    CloseButton()->SetTooltipPart(1, tooltip);
    CloseButton()->Clicked.AddFixed([this](Control*) { Close(true); });
}

RewardWindow::~RewardWindow() = default;

void RewardWindow::RemoveGrid()
{
    if (grid_ != nullptr) Children().Delete(grid_);
    grid_ = nullptr;
}

void RewardWindow::Open(uint32_t inventoryId)
{
    if (session_ == nullptr) return;
    RemoveGrid();
    grid_ = AppendNew<ShopItemGrid>(*this, *session_, inventoryId, false, false);
    grid_->SetName(L"grid");
    grid_->SetTagValue(0);
    grid_->LoadGridBorder(kGridSize);
    Children().MoveToFront(grid_);
    LayOut();
    SetVisible(true);
}

void RewardWindow::LayOut()
{
    if (grid_ == nullptr) return;
    const Frame* titleBar = TitleBar();
    const float titleBottom = titleBar != nullptr ? titleBar->GetY() + titleBar->GetHeight() : 0.0f;
    captionLabel_->SetPosition(kSpacing, titleBottom + kSpacing);
    const float left = grid_->GetBorderLeft().Width(), right = grid_->GetBorderRight().Width();
    const float top = grid_->GetBorderTop().Height(), bottom = grid_->GetBorderBottom().Height();
    grid_->SetPosition(left, captionLabel_->GetY() + captionLabel_->GetHeight() + top + kSpacing);
    SetSize(grid_->GetWidth() + left + right, grid_->GetY() + grid_->GetHeight() + bottom);
}

void RewardWindow::OnScreenResized(ScreenSize size)
{
    InGameWindow::OnScreenResized(size);
    LayOut();
}

void RewardWindow::Close(bool sendEnd)
{
    if (!IsShownOnScreen()) return;
    SetVisible(false);
    RemoveGrid();
    if (sendEnd && session_ != nullptr) session_->SendEndInteraction();
    ReleaseReferencedHold();
}

}  // namespace UI
