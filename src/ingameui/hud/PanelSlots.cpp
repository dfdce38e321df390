// The two panel slots, the menu buttons, the companion panels that windows open, the one
// modal window over its backdrop, and the ends of NPC and vendor interactions.
#include "ingameui/hud/InGameUI.h"

#include "ingameui/hud/CornerMap.h"
#include "ingameui/hud/GameCursor.h"
#include "ingameui/hud/MinimapView.h"
#include "ingameui/panels/NpcDialoguePanel.h"
#include "ingameui/social/ChatWindow.h"
#include "ingameui/windows/InGamePanel.h"
#include "network/instance/InstanceSession.h"
#include "ui/Frame.h"
#include "ui/UIRoot.h"

namespace UI {

namespace {

// A full-screen panel answers true here and in TakesRight, so it is held by both slot pointers at
// once.
bool TakesLeft(PanelPlacement placement)
{
    return placement == PanelPlacement::Left || placement == PanelPlacement::FullScreen;
}

bool TakesRight(PanelPlacement placement)
{
    return placement == PanelPlacement::Right || placement == PanelPlacement::FullScreen;
}

}  // namespace

bool InGameUI::IsWindowVisible(HudWindow window) const
{
    const Control* control = Window(window);
    return control != nullptr && control->IsVisible();
}

// Does nothing for an absent or hidden window, so callers need not check first.
void InGameUI::CloseOffer(HudWindow window, bool sendEnd)
{
    if (IsWindowVisible(window)) parts_.CloseOffer(static_cast<Frame&>(*Window(window)), sendEnd);
}

// Gives -1 without a trade window, and callers then send nothing. The 64-bit type keeps -1 apart
// from the 32-bit values they send.
int64_t InGameUI::TradeValue() const
{
    const Control* trade = Window(HudWindow::Trade);
    return trade != nullptr ? parts_.TradeValue(static_cast<const Frame&>(*trade)) : -1;
}

void InGameUI::SendValue70(uint32_t value)
{
    if (session_ != nullptr) session_->SendValue70(value);
}

// Puts a panel into its slot or slots, closing what was there, then settles the windows and
// interactions it displaces and opens the stash's companion.
void InGameUI::OpenPanel(InGamePanel* panel, bool autoOpened)
{
    // A panel already in a slot is left alone, and so is its auto-opened flag.
    if (panel == nullptr || panel == leftPanel_ || panel == rightPanel_) return;
    // In life modes 1 and 2 only the character and options panels open.
    const int32_t lifeMode = state_.GetLifeMode();
    if ((lifeMode == 1 || lifeMode == 2) && panel != Panel(HudPanel::Character) && panel != Panel(HudPanel::Options))
        return;
    const PanelPlacement placement = panel->Placement();
    if (TakesLeft(placement)) {
        // The old panel must be closed before the pointer is overwritten, because ClosePanel
        // ignores a panel that holds no slot. If the old one was full-screen, closing it frees the
        // right slot too.
        if (leftPanel_ != nullptr) ClosePanel(leftPanel_, false);
        leftPanel_ = panel;
        leftPanelAutoOpened_ = autoOpened;
    }
    if (TakesRight(placement)) {
        // A full-screen panel's left half is already its own.
        if (rightPanel_ != nullptr && rightPanel_ != panel) ClosePanel(rightPanel_, false);
        rightPanel_ = panel;
        rightPanelAutoOpened_ = autoOpened;
    }
    if (placement == PanelPlacement::Left) {
        CloseOffer(HudWindow::Reward);
        CloseOffer(HudWindow::Purchase);
        Window(HudWindow::MapReceptacle)->SetVisible(false);
    }
    if (placement == PanelPlacement::FullScreen) {
        // The large map view stays shown but is not drawn.
        cornerMap_->OverlayView().SetDrawSuppressed(true);
        Window(HudWindow::MapReceptacle)->SetVisible(false);
    }
    // Holds once both sides are taken, by one full-screen panel or by two panels. A single side
    // panel leaves the NPC interaction running.
    if (placement == PanelPlacement::FullScreen || (leftPanel_ != nullptr && rightPanel_ != nullptr)) {
        EndNpcInteraction();
        if (IsWindowVisible(HudWindow::Trade)) {
            const int64_t value = TradeValue();
            if (value != -1) SendValue70(static_cast<uint32_t>(value));
        }
    }
    Window(HudWindow::SkillSlotChooser)->SetVisible(false);
    root_.GetRootFrame()->SetContextMenu(nullptr);
    panel->SetVisible(true);
    // The stash brings the inventory with it, marked as auto-opened so that it can go when the
    // stash closes. An inventory already visible keeps its own mark.
    if (panel == Panel(HudPanel::Stash) &&
        !(IsWindowVisible(HudWindow::Reward) && IsWindowVisible(HudWindow::Purchase))) {
        InGamePanel* inventory = Panel(HudPanel::Inventory);
        if (!inventory->IsVisible()) OpenPanel(inventory, true);
    }
    Layout();
    RefreshOrbTexts();
}

// With onlyIfAutoOpened set, a panel the player opened stays; without it, any panel in a slot
// closes. A panel in neither slot is ignored either way.
void InGameUI::ClosePanel(InGamePanel* panel, bool onlyIfAutoOpened)
{
    if (panel == nullptr) return;
    const bool left = panel == leftPanel_, right = panel == rightPanel_;
    if (onlyIfAutoOpened) {
        if (!(left && leftPanelAutoOpened_) && !(right && rightPanelAutoOpened_)) return;
    } else if (!left && !right) {
        return;
    }
    panel->SetVisible(false);
    if (panel->Placement() == PanelPlacement::FullScreen) cornerMap_->OverlayView().SetDrawSuppressed(false);
    // The panel opposite the stash goes too, but only if it was auto-opened: an inventory the
    // player opened stays. The test against the panel itself covers one that holds both slots.
    if (panel == Panel(HudPanel::Stash)) {
        InGamePanel* other = left ? rightPanel_ : leftPanel_;
        if (other != nullptr && other != panel) ClosePanel(other, true);
    }
    // Closing the inventory also ends the dealings beside it. Reward and purchase offers are
    // closed, while for sell and trade only a value is sent from here.
    if (panel == Panel(HudPanel::Inventory)) {
        CloseOffer(HudWindow::Reward);
        CloseOffer(HudWindow::Purchase);
        if (IsWindowVisible(HudWindow::Sell)) SendValue70(0);
        if (IsWindowVisible(HudWindow::Trade)) {
            const int64_t value = TradeValue();
            if (value != -1) SendValue70(static_cast<uint32_t>(value));
        }
    }
    // The slots may have changed while the companions closed.
    if (panel == leftPanel_) {
        leftPanel_ = nullptr;
        leftPanelAutoOpened_ = false;
    }
    if (panel == rightPanel_) {
        rightPanel_ = nullptr;
        rightPanelAutoOpened_ = false;
    }
    Layout();
    RefreshOrbTexts();
    Frame* rootFrame = root_.GetRootFrame();
    // Only the player menu is dismissed, and only while the root frame owns the popup; another
    // owner's popup stays.
    if (rootFrame->GetContextMenu() == playerContextMenu_.get() && root_.GetPopupOwner() == rootFrame)
        root_.SetPopupOwner(nullptr);
}

// Goes by visibility, not by slot. Closing passes false, so an auto-opened panel closes as well.
void InGameUI::TogglePanel(InGamePanel* panel)
{
    if (panel == nullptr) return;
    if (panel->IsVisible()) ClosePanel(panel, false);
    else OpenPanel(panel, false);
}

// The right slot is read after the left has closed, since that can empty it too: a full-screen
// panel leaves both, and a stash takes its auto-opened companion along.
void InGameUI::CloseSidePanels()
{
    if (leftPanel_ != nullptr) ClosePanel(leftPanel_, false);
    if (rightPanel_ != nullptr) ClosePanel(rightPanel_, false);
}

void InGameUI::OnMenuButtonClicked(Control* button)
{
    if (button == nullptr || !button->IsVisible()) return;
    const auto is = [this, button](const wchar_t* name) { return MenuButton(name) == button; };
    if (is(L"optionsButton")) TogglePanel(Panel(HudPanel::Options));
    else if (is(L"buyButton")) TogglePanel(Panel(HudPanel::Microtransaction));
    else if (is(L"socialButton")) TogglePanel(Panel(HudPanel::Social));
    else if (is(L"characterButton")) TogglePanel(Panel(HudPanel::Character));
    else if (is(L"passiveButton") || button == availablePointsButton_) TogglePanel(Panel(HudPanel::PassiveSkill));
    else if (button == questStateChangedButton_) {
        // The tab is chosen before the toggle, so a World panel that opens already shows the area.
        parts_.ShowAreaTab(*Panel(HudPanel::World), lastQuestArea);
        TogglePanel(Panel(HudPanel::World));
    } else if (is(L"inventoryButton")) TogglePanel(Panel(HudPanel::Inventory));
    else if (is(L"worldButton")) TogglePanel(Panel(HudPanel::World));
    else if (is(L"mapButton")) cornerMap_->OverlayView().SetVisible(!cornerMap_->OverlayView().IsVisible());
    // The ladder button does nothing.
}

// Every window here except the reward window displaces the left panel. The inventory is opened as
// a companion, which lets OnWindowHidden close it again.
void InGameUI::OnWindowShown(HudWindow window)
{
    InGamePanel* inventory = Panel(HudPanel::Inventory);
    if (window != HudWindow::Reward && leftPanel_ != nullptr) ClosePanel(leftPanel_, false);
    if (!inventory->IsVisible()) OpenPanel(inventory, true);
}

// Only auto-opened panels close, so a stash or inventory the player opened survives. Hiding the
// map receptacle does not touch the stash.
void InGameUI::OnWindowHidden(HudWindow window)
{
    if (window != HudWindow::MapReceptacle) ClosePanel(Panel(HudPanel::Stash), true);
    ClosePanel(Panel(HudPanel::Inventory), true);
}

// Every listed window must exist by now, as each is dereferenced. The window id is captured by
// value because the handler runs long after the loop variable is gone.
void InGameUI::BindWindowRules()
{
    for (HudWindow window : {HudWindow::MapReceptacle, HudWindow::Reward, HudWindow::Purchase, HudWindow::Sell,
                             HudWindow::Trade}) {
        Window(window)->VisibilityChanged.AddFixed([this, window](Control* control) {
            if (control->IsVisible()) OnWindowShown(window);
            else OnWindowHidden(window);
        });
    }
}

void InGameUI::OnChatBackgroundRaised()
{
    chatWindow_->GetParent()->Children().MoveToBack(chatWindow_);
    // The cursor is moved after the chat, so the raised chat does not end up above it.
    gameCursor_->GetParent()->Children().MoveToBack(gameCursor_);
}

void InGameUI::OnChatBackgroundLowered()
{
    ControlChildren& siblings = chatWindow_->GetParent()->Children();
    siblings.Remove(chatWindow_);
    // The index is taken after the removal, which may have shifted the siblings. A stash panel at
    // 7 puts the chat at 8; without one it goes to 0.
    const int32_t after = lastStashPanel_ != nullptr ? siblings.IndexOf(lastStashPanel_) : -1;
    siblings.Add(after >= 0 ? after + 1 : 0, chatWindow_);
}

void InGameUI::OnModalWindowVisibility(Control* window)
{
    if (window->IsVisible()) {
        if (currentModalWindow_ != nullptr && currentModalWindow_ != window && currentModalWindow_->IsVisible()) {
            // Hiding the old window leaves the backdrop: it is no longer current.
            Control* old = currentModalWindow_;
            currentModalWindow_ = window;
            old->SetVisible(false);
        }
        dimBackdrop_->SetVisible(true);
        // The backdrop moves to the end of the list first and the window after it, so the window
        // lies above the backdrop.
        dimBackdrop_->GetParent()->Children().MoveToBack(dimBackdrop_);
        currentModalWindow_ = window;
        window->GetParent()->Children().MoveToBack(window);
        window->CentreInParent();
    } else if (window == currentModalWindow_) {
        currentModalWindow_ = nullptr;
        dimBackdrop_->SetVisible(false);
    }
}

// The shown question stays centred when the screen or its own size changes (a smaller
// window's texts take more units).
void InGameUI::OnModalWindowResized(Control* window)
{
    if (window == currentModalWindow_ && window->IsVisible()) window->CentreInParent();
}

bool InGameUI::IsNpcDialogueShown() const
{
    return npcDialogue_ != nullptr && npcDialogue_->IsShownOnScreen();
}

// A visible sell window takes precedence: 0 is sent and the dialogue is left as it is. Otherwise
// the dialogue is silenced, its own session is told of the end, and it is hidden, so a second call
// sends nothing more.
void InGameUI::EndNpcInteraction()
{
    if (IsWindowVisible(HudWindow::Sell)) {
        SendValue70(0);
        return;
    }
    if (IsNpcDialogueShown()) {
        npcDialogue_->StopVoice();
        if (Network::InstanceSession* session = npcDialogue_->GetSession()) session->SendEndInteraction();
        npcDialogue_->SetVisible(false);
    }
}

void InGameUI::CloseInteractionWindows()
{
    CloseOffer(HudWindow::Reward);
    CloseOffer(HudWindow::Purchase);
    // Sell is hidden before the dialogue is dealt with below; still visible, it would make
    // EndNpcInteraction return early and leave the dialogue open.
    if (IsWindowVisible(HudWindow::Sell)) {
        SendValue70(0);
        Window(HudWindow::Sell)->SetVisible(false);
    }
    Control* matchList = Window(HudWindow::PvPMatchList);
    if (matchList->IsVisible() && matchList->IsShownOnScreen()) {
        matchList->SetVisible(false);
        if (session_ != nullptr) session_->SendEndInteraction();
    }
    // The dialogue of the NPC under the cursor is kept.
    if (npcDialogue_->IsVisible() && npcDialogue_->GetNpc() != state_.HoveredEntity()) EndNpcInteraction();
    if (IsWindowVisible(HudWindow::MapReceptacle)) Window(HudWindow::MapReceptacle)->SetVisible(false);
    // The stash closes even if the player opened it, while World and Social close only if
    // auto-opened. The act tabs are updated whether or not World closed.
    if (Panel(HudPanel::Stash)->IsVisible()) ClosePanel(Panel(HudPanel::Stash), false);
    if (Panel(HudPanel::World)->IsVisible()) {
        ClosePanel(Panel(HudPanel::World), true);
        parts_.UpdateActTabs(*Panel(HudPanel::World), 0);
    }
    if (Panel(HudPanel::Social)->IsVisible()) ClosePanel(Panel(HudPanel::Social), true);
}

}  // namespace UI
