// The minion frames: the local player's minions grouped by the skill that made them, one
// small frame per skill in a row, each showing the skill's icon and beneath it the life of
// the skill's only minion as a bar or, for two or more, their number. The row is shown
// only while the player has a minion; it follows the player actor's minion event.
#pragma once

#include "ui/Frame.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace Actions {
class Skill;
}

namespace Game {
class Actor;
class World;
}  // namespace Game

namespace Network {
class InstanceSession;
}

namespace UI {

class HorizontalLayout;
class Label;
class VerticalLayout;

// The lone minion's life fill: its life over its maximum times the full width, not held to
// the full width (life above the maximum draws past it). A maximum of 0 or life below 0
// draws nothing.
float MinionLifeWidth(int32_t current, int32_t maximum);

class MinionFrame : public Frame {
public:
    // The width of the life fill at full life.
    static constexpr float kFullLifeWidth = 54.0f;

    // The world (which outlives the frame) is where the minions are looked up.
    MinionFrame(std::weak_ptr<Actions::Skill> skill, const Game::World& world);
    ~MinionFrame() override;
    std::unique_ptr<Control> Clone() const override { return nullptr; }

    void Update(float now, float elapsed) override;
    // The life bar of a single minion or the number of several, from the ids.
    void Refresh();

    std::vector<uint32_t> minionIds;  // in order of arrival

    Frame& LifeFrame() const { return *lifeFrame_; }
    Frame& LifeFill() const { return *lifeFill_; }
    Frame& NumberFrame() const { return *numberFrame_; }
    Label& NumberLabel() const { return *number_; }
    Control& Icon() const { return *icon_; }

private:
    void CentreStackNumber(Control*);

    VerticalLayout* column_ = nullptr;
    Control* icon_ = nullptr;
    Frame* lifeFrame_ = nullptr;
    Frame* lifeFill_ = nullptr;
    Frame* numberFrame_ = nullptr;
    Label* number_ = nullptr;
    const Game::World* world_;
};

class MinionFramesPanel : public Frame {
public:
    static constexpr float kFrameSpacing = 10.0f;

    MinionFramesPanel();
    ~MinionFramesPanel() override;
    std::unique_ptr<Control> Clone() const override { return nullptr; }

    // Empties the panel and leaves the previous session's player, then follows the new
    // one's minions (null: unbound), starting with those it already has.
    void SetSession(Network::InstanceSession* session);
    // A minion arrived (skill id: the skill that made it) or left (skill id 0).
    void OnMinionChanged(uint32_t objectId, uint16_t skillId);

    struct Group {
        uint16_t skillId = 0;
        MinionFrame* frame = nullptr;
    };
    // In order of first appearance.
    const std::vector<Group>& Groups() const { return groups_; }
    HorizontalLayout& Row() const { return *row_; }

private:
    // The bound actor while it is still the session's local actor.
    Game::Actor* BoundActor() const;
    void FinishChange();

    Network::InstanceSession* session_ = nullptr;
    Game::Actor* actor_ = nullptr;
    HorizontalLayout* row_ = nullptr;
    std::vector<Group> groups_;
};

}  // namespace UI
