// The HUD layout: the floating controls placed in the screen area that the side panels
// and the HUD bar leave free, the camera centred on it, and the orbs' value texts.
#include "ingameui/hud/WorldLabels.h"
#include "ingameui/hud/InGameUI.h"

#include "ingameui/hud/CornerMap.h"
#include "ingameui/hud/MinimapView.h"
#include "ingameui/hud/Orb.h"
#include "ingameui/social/ChatWindow.h"
#include "ingameui/windows/InGamePanel.h"
#include "renderer/Camera.h"
#include "settings/GameConfig.h"
#include "ui/UIManager.h"
#include "ui/UIRoot.h"
#include "ui/controls/Popup.h"

#include <algorithm>
#include <cmath>

namespace UI {

void InGameUI::AddToLayout(Control* control, int32_t horizontalAnchor, int32_t verticalAnchor, bool stretch)
{
    layoutEntries_.push_back({control, horizontalAnchor, verticalAnchor, stretch});
    control->Resized.Add(this, &InGameUI::OnLayoutControlResized);
    control->VisibilityChanged.Add(this, &InGameUI::OnLayoutControlVisibility);
}

void InGameUI::OnLayoutControlVisibility(Control* control)
{
    // Hiding moves nothing.
    if (control->IsVisible()) Layout();
}

void InGameUI::Layout()
{
    // A pass moves and sizes registered controls, whose events ask for a pass again: those
    // requests wait for the running pass, and one more pass runs only when it moved
    // something (a pass that moves nothing asks for none).
    if (layoutRunning_) {
        layoutAgain_ = true;
        return;
    }
    layoutRunning_ = true;
    for (int round = 0; round < kLayoutRounds; ++round) {
        layoutAgain_ = false;
        ++layoutPasses_;
        LayoutPass();
        if (!layoutAgain_) break;
    }
    layoutRunning_ = false;
    layoutAgain_ = false;
}

void InGameUI::LayoutPass()
{
    const PointF scale = root_.GetRootFrame()->GetScale();
    const float reserve = std::trunc(kHudReserve * scale.y);
    const UIManager& manager = GetUIManager();
    const float width = static_cast<float>(manager.ScreenWidth());
    const float height = static_cast<float>(manager.ScreenHeight());
    Area area{0, 0, width, height - reserve};
    const auto screenWidth = [](const InGamePanel& panel) { return panel.GetWidth() * panel.GetScale().x; };
    if (leftPanel_ != nullptr) {
        area.x = screenWidth(*leftPanel_);
        area.width = width - area.x;
    }
    if (rightPanel_ != nullptr) area.width -= screenWidth(*rightPanel_);
    if (leftPanel_ != nullptr && rightPanel_ != nullptr && leftPanel_->Placement() == PanelPlacement::FullScreen) {
        area.x = 0;
        area.width = width;
    }
    freeArea_ = area;
    PlaceAnchoredControls(layoutEntries_, area);
    if (Renderer::PerspectiveCamera* camera = state_.ViewCamera())
        camera->SetViewOffset(std::trunc(area.x), std::trunc(area.width));
    // A PvP match's timer takes the corner while a panel is open.
    if (Window(HudWindow::PvPMatchTimer)->IsVisible() && (leftPanel_ != nullptr || rightPanel_ != nullptr))
        cornerMap_->CornerView().SetVisible(false);
    else
        ApplyCornerMapSettings();
    UpdateDescriptionPanelLine();
}

void InGameUI::PlaceAnchoredControls(const std::vector<LayoutEntry>& entries, const Area& area)
{
    for (const LayoutEntry& entry : entries) {
        Control& control = *entry.control;
        if (!control.IsVisible()) continue;
        const PointF scale = control.GetScale();
        const float w = control.GetWidth() * scale.x;
        const float h = control.GetHeight() * scale.y;
        float x = 0;
        switch (entry.horizontalAnchor) {
        case kAnchorInsideLeft: x = area.x; break;
        case kAnchorInsideRight: x = area.x + area.width - w; break;
        case kAnchorCentre: x = area.x + area.width / 2.0f - w / 2.0f; break;
        default: break;
        }
        const float y = entry.verticalAnchor == kAnchorCentre ? area.height / 2.0f - h / 2.0f : 0.0f;
        const float ux = x / scale.x, uy = y / scale.y;
        const bool ownAnchor = control.GetAnchorMode() != kAnchorNone;
        if (entry.horizontalAnchor != 0 && entry.verticalAnchor != 0) {
            if (ux != control.GetX() || uy != control.GetY()) control.SetPosition(ownAnchor ? control.GetX() : ux, uy);
        } else if (entry.horizontalAnchor != 0) {
            if (!ownAnchor) control.SetX(ux);
        } else {
            control.SetY(uy);
        }
        // Two side panels may be wider than the screen together: nothing is left, and a
        // width below nothing would be clamped and so differ again on every pass.
        if (entry.stretch) control.SetWidth(std::max(area.width, 0.0f) / scale.x);
    }
}

void InGameUI::RefreshOrbTexts()
{
    bool show = false;
    try {
        show = Settings::GameConfig::Instance().GetShowLifeLevels();
    } catch (const std::exception&) {
        show = false;
    }
    const auto apply = [this, show](Orb& orb, bool free) {
        const bool on = free && show;
        orb.alwaysShowLevels = on;
        if (root_.GetHover() != &orb) orb.GetPopup().SetVisible(on);
    };
    apply(*lifeOrb_, leftPanel_ == nullptr && !IsWindowVisible(HudWindow::Trade) && !IsWindowVisible(HudWindow::Sell));
    apply(*manaOrb_, rightPanel_ == nullptr);
    PlaceChatWindow();
    UpdateDescriptionPanelLine();
}

void InGameUI::PlaceChatWindow()
{
    const float y = lifeOrb_->GetY() - lifeOrb_->GetPopup().GetHeight() - 20.0f - chatWindow_->GetHeight();
    chatWindow_->SetY(y);
}

void InGameUI::UpdateDescriptionPanelLine()
{
    const Popup& popup = manaOrb_->GetPopup();
    const float offset = popup.IsVisible() ? popup.GetHeight() + 18.0f + 10.0f : 28.0f;
    const float line = manaOrb_->GetScreenPosition().y - offset;
    descriptionPanelBottom_ = line * manaOrb_->GetScale().y;
    if (auto* labels = dynamic_cast<WorldLabels*>(Window(HudWindow::WorldLabels)))
        labels->SetDescriptionPanelBottom(descriptionPanelBottom_);
}

}  // namespace UI
