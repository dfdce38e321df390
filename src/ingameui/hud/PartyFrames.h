// The party frames along the left of the HUD: one small frame for every other member of
// the local player's party (in team areas, for every other player of its team) with the
// class icon, the name and the life bar with the energy shield over it, in order of
// character name. A right press on a frame opens the player menu for that character.
#pragma once

#include "objects/Life.h"
#include "objects/WorldObjectManager.h"
#include "ui/Frame.h"
#include "ui/ImageReference.h"

#include <string>

namespace Game {
class Player;
}

namespace Network {
class InstanceSession;
struct PartyRecord;
}

namespace UI {

class AdvancedLabel;
class PlayerContextMenu;
class VerticalLayout;

class PartyMemberFrame : public Frame, public Game::LifeListener {
public:
    static constexpr float kNameLeft = 144.0f;
    static constexpr uint16_t kMinimumNameSize = 20;

    // Listens to the member's life at once; loads the four images (a missing definition
    // throws Resource::Exception).
    explicit PartyMemberFrame(Game::Player& player);
    ~PartyMemberFrame() override;
    std::unique_ptr<Control> Clone() const override { return nullptr; }

    void OnPoolsChanged(Game::Life& life) override;
    void DrawBorder(const DrawContext& context) override;
    // The menu a right press opens (the in-game UI's; none: nothing opens).
    void SetPlayerMenu(PlayerContextMenu* menu) { menu_ = menu; }

    Game::Player& Record() const { return *player_; }
    AdvancedLabel& NameLabel() const { return *name_; }
    Frame& HitArea() const { return *hitArea_; }
    float LifeFraction() const { return lifeFraction_; }
    float ShieldFraction() const { return shieldFraction_; }

private:
    void OnRightPress(Control* sender, MouseEvent* event);

    Game::Player* player_;
    AdvancedLabel* name_ = nullptr;
    Frame* hitArea_ = nullptr;
    PlayerContextMenu* menu_ = nullptr;
    ImageReference background_, classIcon_, lifeFill_, shieldFill_;
    float lifeFraction_ = 0.0f;
    float shieldFraction_ = 0.0f;
};

class PartyFramesPanel : public Frame, public Game::WorldObjectListener {
public:
    PartyFramesPanel();
    ~PartyFramesPanel() override;
    std::unique_ptr<Control> Clone() const override { return nullptr; }

    // Leaves the previous session (its frames go) and shows the new one's party (null:
    // none).
    void SetSession(Network::InstanceSession* session);
    // The menu the frames open on a right press.
    void SetPlayerMenu(PlayerContextMenu* menu);
    // In team mode the frames show the local player's team instead of its party: the
    // session's area row says so when the panel is bound.
    bool TeamMode() const { return teamMode_; }

    // A frame for the player unless it is the local player's, already has one, or is
    // not in the party (outside team mode) or the team (in team mode).
    void AddFrame(Game::Player& player);
    void RemoveFrame(const Game::Player& player);
    // Every frame again from the session's players, in their order.
    void Rebuild();

    void Update(float now, float elapsed) override;
    void OnObjectAdded(Game::GameObject& object) override;
    void OnObjectRemoved(Game::GameObject& object) override;
    void OnObjectWake(Game::GameObject&) override {}
    void OnObjectSleep(Game::GameObject&) override {}

    VerticalLayout& Frames() const { return *frames_; }
    // The frame of the player, or null.
    PartyMemberFrame* FrameOf(const Game::Player& player) const;

private:
    void OnPartyChanged(const Network::PartyRecord& party);
    void RemoveAllFrames();
    Game::Player* LocalPlayer() const;
    int32_t LocalTeam() const;

    Network::InstanceSession* session_ = nullptr;
    VerticalLayout* frames_ = nullptr;
    PlayerContextMenu* menu_ = nullptr;
    bool teamMode_ = false;
};

// The low seven bits of the object's team byte.
int32_t TeamNumber(const Game::GameObject& object);

}  // namespace UI
