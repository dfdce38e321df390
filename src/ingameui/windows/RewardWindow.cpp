// The reward window.
#include "ingameui/windows/RewardWindow.h"

#include "ingameui/items/ItemGrids.h"
#include "ingameui/windows/WindowConstants.h"
#include "ui/controls/ClickableFrame.h"
#include "ui/controls/Popup.h"

namespace UI {

// Shows one inventory's items as a grid under the caption and sizes the window around it. Open
// deletes any earlier grid before making the new one, then LayOut places it, and a screen resize
// runs LayOut again. The methods share grid_, which is null while there is nothing to lay out.
RewardWindow::RewardWindow() : OfferWindow(L"Reward", L"", kCaption)
{
    SetName(L"RewardWindow");
    auto* tooltip = new Popup();
    tooltip->SetText(kChooseLater);
    CloseButton()->SetTooltipPart(1, tooltip);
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
    // LayOut measures the grid's border, so LoadGridBorder has to come before it.
    Children().MoveToFront(grid_);
    LayOut();
    SetVisible(true);
}

void RewardWindow::LayOut()
{
    if (grid_ == nullptr) return;
    const float captionBottom = PlaceCaption();
    const float left = grid_->GetBorderLeft().Width(), right = grid_->GetBorderRight().Width();
    const float top = grid_->GetBorderTop().Height(), bottom = grid_->GetBorderBottom().Height();
    // The border lies outside the grid's own rectangle: a grid 600 wide with side edges of 20
    // starts at x 20 in a window 640 wide.
    grid_->SetPosition(left, captionBottom + top + kSpacing);
    SetSize(grid_->GetWidth() + left + right, grid_->GetY() + grid_->GetHeight() + bottom);
}

void RewardWindow::OnScreenResized(ScreenSize size)
{
    OfferWindow::OnScreenResized(size);
    LayOut();
}

}  // namespace UI
