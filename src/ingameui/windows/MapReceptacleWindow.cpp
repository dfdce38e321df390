// The map receptacle window.
#include "ingameui/windows/MapReceptacleWindow.h"

#include "ingameui/items/ItemGrids.h"
#include "ingameui/windows/WindowConstants.h"
#include "network/instance/InstanceSession.h"
#include "ui/ImageReference.h"
#include "ui/controls/ClickableFrame.h"

namespace UI {

MapReceptacleWindow::MapReceptacleWindow()
    : InGameWindow(L"Map Receptacle", UiArt(L"IconMapDeviceWindow"), true, true, false, false)
{
    SetName(L"MapReceptacleWindow");
    SetBackgroundDisplayType(kBackgroundCentre);
    SetBackgroundImage(GetImageReference(UiArt(L"Receptacle")));
    SetSize(kWidth, kHeight);

    activateButton_ = AppendNew<Button>(*this);
    activateButton_->SetName(L"activate");
    activateButton_->SetText(L"Activate");
    activateButton_->Clicked.Add(this, &MapReceptacleWindow::OnActivateClicked);
    activateButton_->SetMargin(0, 0, 5, 0);
    activateButton_->SetPosition(kButtonX, kButtonY);
    activateButton_->SetSize(kButtonWidth, WindowNumber(L"$buttonHeight"));

    // The close button only hides the window: the session and its grid stay, and the device is not
    // activated.
    CloseButton()->Clicked.AddFixed([this](Control*) { SetVisible(false); });
}

MapReceptacleWindow::~MapReceptacleWindow() = default;

// The grid is tied to the session it was built with, so it is deleted before the new session is
// stored, even when the same session is given again. Clearing the pointer before the early return
// keeps Grid() null without a session.
void MapReceptacleWindow::SetSession(Network::InstanceSession* session)
{
    if (grid_ != nullptr) {
        Children().Delete(grid_);
        grid_ = nullptr;
    }
    session_ = session;
    if (session == nullptr) return;
    grid_ = AppendNew<InventoryGridControl>(*this, *session, true, session->MapDeviceInventoryId(), false, false,
                                            nullptr);
    grid_->SetName(L"grid");
    grid_->SetPosition(kGridX, kGridY);
}

// Ignores a click from any control but the activate button, null included. Without a session
// nothing is sent, yet the window still hides.
void MapReceptacleWindow::OnActivateClicked(Control* clicked)
{
    if (clicked != activateButton_) return;
    if (session_ != nullptr) session_->ActivateMapDevice();
    SetVisible(false);
}

}  // namespace UI
