// Chain lightning: the cast strikes one target and every strike jumps on to the next
// hostile object around the one struck, a tenth of a second later. Each jump is a link,
// a child action with its own child index, so that the server's hits of each jump are
// applied apart. The links only choose where the lightning goes; the server decides
// what it does.
#pragma once

#include "actions/spells/CheckedSpells.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace Game {
class GameObject;
}

namespace Actions {

struct ActionRegistration;

// Appends Arc's row.
void AppendArcRegistrations(std::vector<ActionRegistration>& rows);

namespace ArcConstants {
// Around the aimed point or the caster for the first target; around the struck object
// for the next one.
inline constexpr uint32_t FirstSearchRadius = 40, ChainSearchRadius = 50;
inline constexpr float JumpDelay = 0.1f;
// Stat 173: the number of further jumps.
inline constexpr int32_t JumpsStat = 173;
}  // namespace ArcConstants

class Arc : public CheckedSpell {
public:
    Arc(Game::Actor& actor, Skill* skill);

    // A link counts its delay down and jumps once.
    void Update(float elapsed) override;
    // Picks the first target (near the aimed point, then near the caster, then the first
    // hostile object on the way there) and casts.
    void DoBegin() override;
    bool DoCanStart() override { return TargetPointStartCheck(); }
    // Starts the first link at the target.
    void OnCast(const Game::AnimationEventBase& event) override;
    uint32_t GetBaseRange() const override { return 80; }
    uint32_t GetAnimation() const override { return 20; }
    virtual std::unique_ptr<Arc> Clone() const;
    // This link strikes `struck`; `from` is where the bolt comes from (what is seen draws it).
    virtual void StrikeLink(Game::GameObject& struck, Game::GameObject& from);
    // Spawns the next link at the best target around `from`; ends the chain without one.
    virtual void ChainFrom(Game::GameObject* from);

    // The hostile object around the centre the chain goes to next: the last unstruck one
    // in the map's order, else the nearest already struck; null when none qualifies.
    Game::GameObject* FindChainTarget(Utility::Point centre, uint32_t radius, const Game::GameObject* excluded) const;

    float chainDelay = 0.0f;
    uint8_t chainEnded = 0;
    int32_t chainIndex = 0;
    std::vector<uint32_t> struckIds;
    uint8_t isChainLink = 0;

protected:
    Arc(const Arc& other);
};

}  // namespace Actions
