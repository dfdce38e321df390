// The target frame: the bar at the top of the screen that names the object under the
// mouse (in the colour of its rarity, with a player's level and a dead target marked),
// draws its life and energy shield, and lists a monster's resistances, vulnerabilities
// and modifiers beneath. The art comes in four rarities and grows sideways in whole
// tiles to fit the name.
#pragma once

#include "objects/Life.h"
#include "objects/WorldObjectManager.h"
#include "ui/FontDescription.h"
#include "ui/Frame.h"
#include "ui/ImageReference.h"

#include <array>
#include <cstdint>
#include <string>

namespace Game {
class GameObject;
class StatsComponent;
}  // namespace Game

namespace Network {
class InstanceSession;
}

namespace UI {

class AdvancedLabel;

// The name text and detail lines of a target, and the rarity that picks its art.
struct EntityFrameTexts {
    std::wstring name;    // shown as it stands (a player's name is the server's)
    std::wstring detail;  // resistances, vulnerabilities, modifier lines, one per line
    int32_t rarity = 0;
    uint32_t colour = 0xFFFFFFFFu;  // the rarity's, white for any other
};
EntityFrameTexts BuildEntityFrameTexts(const Game::GameObject& target);
// The resistance and vulnerability lines of the four resistance stats (fire, cold,
// lightning, chaos): above 0 resists, below 0 is vulnerable.
std::wstring ResistanceLines(const Game::StatsComponent& stats);
// A pool's share shown by a bar, in hundredths: full when current exceeds the maximum,
// empty for a maximum of 0 and never below empty. Every HUD pool bar (target, party and
// minion frames) takes its width from it.
float EntityPoolFraction(int32_t current, int32_t maximum);
// The repeat tiles on each side of the middle piece for a name of width w: 2 while the
// name fits 4 tiles and the middle, else the fewest from 3 on that hold it.
float EntityFrameRepeatCount(float nameWidth, float repeatWidth, float middleWidth);

class EntityFrame : public Frame, public Game::WorldObjectListener, public Game::LifeListener {
public:
    // Loads the art (a missing name throws Resource::Exception) and makes the labels.
    EntityFrame();
    ~EntityFrame() override;
    // One lives in the HUD: the frame is not copied.
    std::unique_ptr<Control> Clone() const override { return nullptr; }

    // Leaves the previous session's objects (clearing the target) and listens to the
    // new session's (null: none).
    void SetSession(Network::InstanceSession* session);
    // Shows the object (which has a Life component), or nothing for null.
    void SetEntity(Game::GameObject* target);
    Game::GameObject* GetEntity() const { return target_; }

    void OnObjectAdded(Game::GameObject&) override {}
    void OnObjectRemoved(Game::GameObject& object) override;
    void OnObjectWake(Game::GameObject&) override {}
    void OnObjectSleep(Game::GameObject&) override {}
    void OnPoolsChanged(Game::Life& life) override;

    void DrawBorder(const DrawContext& context) override;
    void OnResized() override;
    void OnScaleChanged() override;

    AdvancedLabel& NameLabel() const { return *name_; }
    AdvancedLabel& DetailLabel() const { return *detail_; }
    float RepeatCount() const { return repeatCount_; }
    float LifeFraction() const { return lifeFraction_; }
    float ShieldFraction() const { return shieldFraction_; }
    // The rarity whose art is shown; -1 before the first target.
    int32_t ArtRarity() const { return artRarity_; }

    // Sizes the art to the name and places the labels; nothing without a measured name.
    void UpdateLayout();

private:
    struct Pieces {
        ImageReference left, repeat, middle, right;
    };

    void LoadArt();
    const Pieces* Current() const { return artRarity_ < 0 ? nullptr : &pieces_[static_cast<size_t>(artRarity_)]; }

    Network::InstanceSession* session_ = nullptr;
    Game::GameObject* target_ = nullptr;
    AdvancedLabel* name_ = nullptr;
    AdvancedLabel* detail_ = nullptr;
    FontDescription nameFont_;
    FontDescription detailFont_;
    std::array<Pieces, 4> pieces_;
    ImageReference lifeBar_, shieldBar_;
    int32_t artRarity_ = -1;
    float repeatCount_ = 0.0f;
    float lifeFraction_ = 0.0f;
    float shieldFraction_ = 0.0f;
};

}  // namespace UI
