// The full-screen "Skills" panel: the passive skill graph view, the points row with the
// refund button, the zoom slider, the item requirement warning and the edge fades; it
// pans the view by dragging and at the screen's edges and zooms it with the slider and
// the wheel, keeping it over the screen (or centred when smaller).
#pragma once

#include "actions/CharacterPassiveSkills.h"
#include "ingameui/panels/PassiveSkillGraphView.h"
#include "ingameui/windows/InGamePanel.h"
#include "objects/Player.h"
#include "objects/Stats.h"
#include "objects/components/InventoryGrid.h"
#include "stats/StatLookup.h"

#include <array>
#include <cstdint>
#include <string>

namespace UI {

class Button;
class Label;
class Picture;
class Slider;

// "1 Point Left", "N Points Left"; empty for 0 (the box is hidden).
std::wstring PassivePointsText(int32_t points);
// "1 Respec Point Left", "N Respec Points Left" (0 too).
std::wstring PassiveRespecText(uint32_t points);
// The warning for attribute needs against what the character has (strength,
// dexterity, intelligence); empty when nothing falls short.
std::wstring ItemRequirementText(const std::array<uint32_t, 3>& need, const std::array<int32_t, 3>& have);

// The largest strength, dexterity and intelligence that the items in equipment
// inventories need, each with the gems in its first six sockets.
std::array<uint32_t, 3> WornItemRequirements(const Game::InventorySet& inventories);

// Darkens the borders of its rectangle: corner art in the four corners, side art along
// the four sides.
class EdgeFadeFrame : public Frame {
public:
    EdgeFadeFrame();
    std::unique_ptr<Control> Clone() const override { return nullptr; }
    void DrawBorder(const DrawContext& context) override;

private:
    ImageReference corner_, side_;
};

class PassiveSkillPanel : public InGamePanel,
                          private Game::PlayerListener,
                          private Stats::StatChangeListener,
                          private Actions::CharacterPassiveSkillsListener {
public:
    static constexpr float kEdgeScrollSpeed = 0.25f;

    PassiveSkillPanel();
    ~PassiveSkillPanel() override;
    std::unique_ptr<Control> Clone() const override { return nullptr; }

    void SetSession(Network::InstanceSession* session);
    void UpdatePointsText();
    void SetRefundMode(int32_t mode);
    void ToggleRefundMode();
    void UpdateItemRequirementWarning();

    // Navigation.
    void SetZoom(float zoom, PointF anchor);
    void PanBy(PointF delta);
    void OnZoomSliderChanged();
    void Update(float now, float elapsed) override;
    void DrawBackground(const DrawContext& context) override;
    void OnVisibilityChanged() override;
    void OnChildMoved(Control* child) override;
    void OnScreenResized(ScreenSize size) override;
    void OnMouseDown(MouseEvent& event) override;
    void OnMouseUp(MouseEvent& event) override;
    void OnMouseMove(MouseEvent& event) override;
    void OnMouseWheel(MouseEvent& event) override;

    PassiveSkillGraphView& View() const { return *view_; }
    Label& PointsLabel() const { return *pointsLabel_; }
    Picture& PointsBackground() const { return *pointsBackground_; }
    Label& RespecLabel() const { return *respecLabel_; }
    Picture& RespecBackground() const { return *respecBackground_; }
    Button& RefundButton() const { return *refundButton_; }
    const std::wstring& RefundText() const { return refundText_; }
    Slider& ZoomSlider() const { return *zoomSlider_; }
    Frame& WarningBox() const { return *warningBox_; }
    Label& WarningLabel() const { return *warningLabel_; }
    bool Dragging() const { return dragging_; }
    float MinZoom() const { return minZoom_; }
    float MaxZoom() const { return maxZoom_; }
    // Listening to the session's allocation (it may come after the binding).
    bool BoundToPassives() const { return passives_ != nullptr; }
    // The zoom limits can be used: both above 0 and min not above max.
    bool ZoomLimitsValid() const { return zoomValid_; }

private:
    void OnLevelChanged(int32_t) override { UpdatePointsText(); }
    void StatChanged(const Stats::StatLookup& source, Stats::StatId statId) override;
    void OnAllocated(Actions::CharacterPassiveSkills&, const Actions::PassiveSkillRow&) override { UpdatePointsText(); }
    void OnUnallocated(Actions::CharacterPassiveSkills&, const Actions::PassiveSkillRow&) override
    {
        UpdatePointsText();
    }
    void OnPointsChanged(Actions::CharacterPassiveSkills&) override { UpdatePointsText(); }
    // Listens to the allocation once the session has one (it comes with the first
    // passive skill update, which may follow the binding). True when it bound now.
    bool BindPassives();
    void ReadAttributes();
    void KeepViewOnScreen();
    RectF PanelInViewUnits() const;

    Network::InstanceSession* session_ = nullptr;
    Actions::PassiveSkillGraphHandle graph_;
    PassiveSkillGraphView* view_ = nullptr;
    EdgeFadeFrame* viewFade_ = nullptr;
    Frame* pointsRow_ = nullptr;
    Picture* pointsBackground_ = nullptr;
    Label* pointsLabel_ = nullptr;
    Picture* respecBackground_ = nullptr;
    Label* respecLabel_ = nullptr;
    Slider* zoomSlider_ = nullptr;
    Button* refundButton_ = nullptr;
    std::wstring refundText_;
    Frame* warningBox_ = nullptr;
    Label* warningLabel_ = nullptr;
    Game::Player* player_ = nullptr;
    Game::StatsComponent* stats_ = nullptr;
    Actions::CharacterPassiveSkills* passives_ = nullptr;
    bool dragging_ = false;
    bool keeping_ = false;
    PointF lastMouse_;
    std::array<float, 4> edgeScrollRect_{};
    float minZoom_ = 0, maxZoom_ = 0;
    bool zoomValid_ = false;
};

}  // namespace UI
