// The skill gems of the local player's equipment that near or reach their next level:
// the HUD's column of notices (a progress strip, then an offer to level the gem that a
// right press dismisses) and the inventory panel's row of level-up buttons, the ready
// gems whose requirements are met first. Both lists follow the equipment inventories,
// the session's gem events, the player and its three attributes the same way.
#pragma once

#include "items/InventoryGrid.h"
#include "objects/Player.h"
#include "stats/StatLookup.h"
#include "ui/Frame.h"
#include "ui/controls/LayoutFrames.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Game {
class GameObject;
}

namespace Items {
class Item;
class SkillGem;
}  // namespace Items

namespace Network {
class InstanceSession;
}

namespace UI {

class ButtonBase;
class Label;
class Picture;
class Popup;

// A socketed gem: the gem item and where it sits (the session's id of the inventory,
// the id of the item holding it, the socket).
struct GemSlot {
    const Items::Item* gem = nullptr;
    uint32_t inventoryId = 0;
    uint32_t itemId = 0;
    uint32_t socketIndex = 0;
};

// Below its maximum level with its experience one short of the next threshold.
bool GemIsReady(const Items::SkillGem& gem);
// Below its maximum level and near the next one (never once its offer was dismissed).
bool GemQualifiesForNotice(const Items::SkillGem& gem);
// Whether the local player meets the character level and the three attribute
// requirements of the gem's next level (stats 584, 590 and 587 against attributes 0, 1
// and 2); not met without a local player.
bool GemMeetsRequirements(const Network::InstanceSession* session, const Items::SkillGem& gem);
// The request to level the gem up, written to the session's stream and sent at once.
void SendLevelUpGem(Network::InstanceSession& session, const GemSlot& slot);
// The base item type's name of the item; empty without one.
std::wstring BaseItemName(const Items::Item& item);

// What both gem lists do to follow the local player's gems: listen to its equipment
// inventories (kinds 1 to 11, 14 and 15 count), its player and attributes and the
// session's gem events, and hand each finding to the list.
class GemListBinding : public Items::InventoryGridListener,
                       public Game::PlayerListener,
                       public Stats::StatChangeListener {
public:
    // The three attribute stats.
    static constexpr Stats::StatId kAttributeStats[3] = {584, 590, 587};

    GemListBinding(const GemListBinding&) = delete;
    GemListBinding& operator=(const GemListBinding&) = delete;

    Network::InstanceSession* Session() const { return session_; }

    void OnItemPlaced(Items::InventoryGrid& grid, const Items::Item& item, const Items::PlacedItem& area) override;
    void OnItemRemoved(Items::InventoryGrid& grid, const Items::Item& item) override;
    void OnLevelChanged(int32_t level) override;
    void StatChanged(const Stats::StatLookup& source, Stats::StatId statId) override;

protected:
    // With `everyGemEvent` both gem events reach OnGemEvent, else only the ready one.
    explicit GemListBinding(bool everyGemEvent) : everyGemEvent_(everyGemEvent) {}
    ~GemListBinding() override = default;

    // Leaves the bound session (the list empties) and follows the new one (null: none).
    void Bind(Network::InstanceSession* session);
    // Each reads and clears its flag.
    bool TakePlayerChanged();
    bool TakeStatsChanged();

    // A gem in a socket of an item placed in a counted inventory (and of every item there
    // when the list binds).
    virtual void OnSocketedGem(const GemSlot& slot) = 0;
    // A gem whose item left a counted inventory.
    virtual void OnGemRemoved(const Items::Item& gem) = 0;
    virtual void OnGemEvent(const GemSlot& slot) = 0;
    virtual void RemoveAllGems() = 0;

private:
    void OnGemUpdated(const Items::Item* gem, uint32_t inventoryId, uint32_t itemId);
    void OnGemReady(const Items::Item* gem, uint32_t inventoryId, uint32_t itemId);
    void Unbind();

    bool everyGemEvent_;
    Network::InstanceSession* session_ = nullptr;
    Game::Player* player_ = nullptr;
    Game::GameObject* playerObject_ = nullptr;
    std::vector<std::weak_ptr<Items::InventoryGrid>> inventories_;
    bool playerChanged_ = false;
    bool statsChanged_ = false;
};

class GemLevelUpNoticeList;

// One gem's strip: its progress towards the next level, or the offer to level it.
class GemLevelUpNotice : public Frame {
public:
    static constexpr float kBarWidth = 186.0f;

    GemLevelUpNotice(Network::InstanceSession* session, const GemSlot& slot);
    std::unique_ptr<Control> Clone() const override { return nullptr; }

    // Reads the gem again and lays the strip out in its mode.
    void Refresh();
    bool MeetsRequirements() const;
    void OnLevelUpClicked(Control* sender);
    void Update(float now, float elapsed) override;

    const GemSlot& Slot() const { return slot_; }
    bool Ready() const { return ready_; }
    Picture& Icon() const { return *icon_; }
    ButtonBase& LevelUpButton() const { return *button_; }
    Frame& Bar() const { return *bar_; }
    Frame& Fill() const { return *fill_; }
    Label& Caption() const { return *label_; }

private:
    void OnButtonMouseDown(Control* sender, MouseEvent* event);

    Network::InstanceSession* session_;
    GemSlot slot_;
    Picture* icon_ = nullptr;
    ButtonBase* button_ = nullptr;
    Frame* bar_ = nullptr;
    Frame* fill_ = nullptr;
    Label* label_ = nullptr;
    bool ready_ = false;
};

class GemLevelUpNoticeList : public VerticalLayout, public GemListBinding {
public:
    GemLevelUpNoticeList();
    ~GemLevelUpNoticeList() override;
    std::unique_ptr<Control> Clone() const override { return nullptr; }

    void SetPlayer(Network::InstanceSession* session) { Bind(session); }
    // Handles both gem events: refreshes the notice of that place or makes one.
    void OnGemChanged(const GemSlot& slot);
    // The notice of the gem item, found or made.
    GemLevelUpNotice& AddNotice(const GemSlot& slot);
    void Update(float now, float elapsed) override;

    std::vector<GemLevelUpNotice*> Notices() const;

protected:
    void OnSocketedGem(const GemSlot& slot) override;
    void OnGemRemoved(const Items::Item& gem) override;
    void OnGemEvent(const GemSlot& slot) override { OnGemChanged(slot); }
    void RemoveAllGems() override;
};

// One ready gem of the inventory panel's row: a level-up button over the gem's icon.
class GemLevelUpButton : public Frame {
public:
    GemLevelUpButton(Network::InstanceSession* session, const GemSlot& slot);
    std::unique_ptr<Control> Clone() const override { return nullptr; }

    bool MeetsRequirements() const;

    const GemSlot& Slot() const { return slot_; }
    ButtonBase& InnerButton() const { return *button_; }
    Picture& Icon() const { return *icon_; }
    Popup& ButtonTooltip() const { return *tooltip_; }

    // Raised when the inner button is clicked.
    Utility::CallbackList<> Clicked;

private:
    Network::InstanceSession* session_;
    GemSlot slot_;
    ButtonBase* button_ = nullptr;
    Picture* icon_ = nullptr;
    Popup* tooltip_ = nullptr;
};

// Met requirements first, then the larger share (X - S) / X of the gem's experience,
// earlier buttons first among equals.
bool CompareGemProgress(const Items::SkillGem& a, const Items::SkillGem& b);

class GemLevelUpButtonList : public HorizontalLayout, public GemListBinding {
public:
    GemLevelUpButtonList();
    ~GemLevelUpButtonList() override;
    std::unique_ptr<Control> Clone() const override { return nullptr; }

    void SetPlayer(Network::InstanceSession* session) { Bind(session); }
    // The button of the gem item, found or made (and the row sorted).
    virtual GemLevelUpButton& AddButton(const GemSlot& slot);
    void Sort();
    void Update(float now, float elapsed) override;

    std::vector<GemLevelUpButton*> Buttons() const;

protected:
    void OnSocketedGem(const GemSlot& slot) override;
    void OnGemRemoved(const Items::Item& gem) override;
    void OnGemEvent(const GemSlot& slot) override { AddButton(slot); }
    void RemoveAllGems() override;

private:
    GemLevelUpButton& Append(const GemSlot& slot);
    void OnButtonClicked(GemLevelUpButton* button);
};

}  // namespace UI
