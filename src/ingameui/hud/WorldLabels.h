// The name plates over world objects: ground items, chests, area transitions and the
// other targetable objects without life. The full-screen frame decides which labels show
// (the show-all flag, loot allocations, suppression, the white-item filter), keeps every
// label over its object each frame, hands the on-screen ground item labels to the
// overlap layout, turns the mouse over a label into hovering the object in the world and
// shows the description panel of a hovered ground item.
#pragma once

#include "ingameui/hud/LabelLayout.h"
#include "ingameui/windows/LabelPredicates.h"
#include "ui/Frame.h"

#include <cstdint>
#include <deque>
#include <string>
#include <unordered_map>
#include <vector>

namespace Game {
class GameObject;
class Positioned;
class Render;
class Targetable;
class WorldItem;
}
namespace Network {
class InstanceSession;
}
namespace Renderer {
class PerspectiveCamera;
}

namespace UI {

class AdvancedLabel;
class InGameStateLink;
struct ScreenPlace;
class WorldObjectPopup;

// The label of a world object that is no ground item: its display text on a dark plate.
class ObjectNameLabel final : public Frame {
public:
    // The id the control type table gives to "PassiveSkillButton"; the world labels tell
    // their own children by it.
    static constexpr int32_t TypeId = 32;
    static constexpr uint32_t kTextColour = 0xFFC8C8DCu;
    static constexpr uint32_t kBackground = 0xF0000000u;
    static constexpr uint32_t kHighlightBackground = 0xF02B2B2Bu;

    explicit ObjectNameLabel(const std::wstring& text);
    std::unique_ptr<Control> Clone() const override { return nullptr; }
    void SetHighlighted(bool highlighted);
    // Sizes the plate to its text (plus 30 across).
    void Fit();
    AdvancedLabel& Text() const { return *text_; }

private:
    AdvancedLabel* text_ = nullptr;
};

// Whether the object may carry a label: not flagged for removal, targetable, lifeless.
bool IsTargetableObject(const Game::GameObject* object);

class WorldLabels final : public Frame {
public:
    // Objects collected for removal in one update; the rest wait for the next.
    static constexpr size_t kMaxRemovalsPerUpdate = 512;
    // The share of the frame's size that labels may stand off screen and still be laid
    // out.
    static constexpr float kScreenMargin = 0.2f;

    WorldLabels();
    ~WorldLabels() override;
    std::unique_ptr<Control> Clone() const override { return nullptr; }
    void Update(float now, float elapsed) override;

    // Null pointers unbind. Every label goes; the world's qualifying objects are queued.
    void Bind(InGameStateLink* state, Network::InstanceSession* session, Renderer::PerspectiveCamera* camera);
    void QueueEntity(Game::GameObject& object);
    void RemoveEntity(Game::GameObject& object);
    void SetShowAll(bool showAll);
    // 0 "mini", 1 "full", 2 "both".
    void SetDisplayMode(int32_t mode);
    void SetDescriptionPanelBottom(float y) { panelBottom_ = y; }
    void OnHoveredEntityChanged(Game::GameObject* object);
    void OnSettingChanged(const std::wstring& section, const std::wstring& key);
    void Refresh();
    void FlushPending();
    // The label rule for one object's label.
    void ApplyLabelState(Game::GameObject& object, Control& label);
    void ApplyLabelState(Game::GameObject& object, Control& label, const LabelRuleInputs& inputs);
    static bool IsLabelSuppressed(const Game::GameObject* entity, const Network::InstanceSession* session);

    bool Bound() const { return session_ != nullptr; }
    bool ShowAll() const { return showAll_; }
    bool DescriptionPanels() const { return descriptionPanels_; }
    bool LabelWithPanel() const { return labelWithPanel_; }
    float PanelBottom() const { return panelBottom_; }
    Frame& LabelLayer() const { return *labelLayer_; }
    Frame& PanelLayer() const { return *panelLayer_; }
    Control* RaisedLabel() const { return raised_; }
    Control* ShownPanel() const { return shownPanel_; }
    Game::GameObject* Hovered() const { return hovered_; }
    Control* LabelOf(const Game::GameObject& object) const;
    Control* PanelOf(const Game::GameObject& object) const;
    size_t PendingCount() const { return pending_.size(); }
    size_t LabelCount() const { return labels_.size(); }
    const LabelLayout& Layout() const { return layout_; }

private:
    // A label's object and what of it every update reads, looked up once when the label
    // is made (an object keeps its components for its whole life).
    struct Owner {
        Control* label = nullptr;
        Game::GameObject* object = nullptr;
        Game::WorldItem* ground = nullptr;
        const Game::Render* render = nullptr;
        const Game::Positioned* positioned = nullptr;
        const Game::Targetable* targetable = nullptr;
        const WorldObjectPopup* popup = nullptr;
        bool transition = false;
        bool smallChest = false;
    };

    const Owner* OwnerOf(const Control* label) const;
    void ForgetOwner(const Control* label);
    void CreateLabel(Game::GameObject& object);
    Control* CreateItemLabel(Game::GameObject& object);
    Control* CreateNamedLabel(Game::GameObject& object);
    // Over its object: nothing for a label of no object.
    void PlaceLabel(Control& label);
    void PlaceLabel(const Owner& owner, Control& label);
    // The same in a layer whose place was found once for a whole pass; `scale` is the
    // label's own.
    void PlaceLabel(const Owner& owner, Control& label, const ScreenPlace& layer, PointF scale);
    void PlaceHovered();
    // Back from the panel layer to the end of the label layer, its rule applied, its
    // highlight removed.
    void LowerRaisedLabel();
    void ClearAll();
    void OnHoveredEvent();
    void OnLabelMouseMove(Control* label, MouseEvent* event);
    void OnLabelMouseLeave(Control* label, MouseEvent* event);
    void OnLabelMouseDown(Control* label, MouseEvent* event);
    static void SetLabelHighlight(Control& label, bool highlighted);

    InGameStateLink* state_ = nullptr;
    Network::InstanceSession* session_ = nullptr;
    Renderer::PerspectiveCamera* camera_ = nullptr;
    bool showAll_ = false;
    bool labelWithPanel_ = true;
    bool descriptionPanels_ = false;
    float panelBottom_ = 0.0f;
    Frame* labelLayer_ = nullptr;
    Frame* panelLayer_ = nullptr;
    Control* raised_ = nullptr;
    Control* shownPanel_ = nullptr;
    Game::GameObject* hovered_ = nullptr;
    std::unordered_map<const Game::GameObject*, Control*> labels_;
    // In the order the labels were made: each update walks them all, and the layout
    // takes them in this order.
    std::vector<Owner> owners_;
    std::unordered_map<const Control*, size_t> ownerIndex_;
    std::unordered_map<const Game::GameObject*, Control*> panels_;
    std::deque<Game::GameObject*> pending_;
    LabelLayout layout_;
    bool settingsBound_ = false;
};

}  // namespace UI
