// Spells whose cast hits every hostile object around a point: the ground traps, the
// suicide explosion and the two forms of the fire-and-ice boss.
#pragma once

#include "actions/SpellAction.h"
#include "actions/TargetSearch.h"

#include <cstdint>
#include <vector>

namespace Actions {

struct ActionRegistration;

class AreaHitSpell : public SpellAction {
public:
    using SpellAction::SpellAction;

    // Applies this strike's waiting hit on each of the first 20 hostile objects within
    // the radius of the centre (the user's team searching), in the map's cell order.
    void ApplyHitsInRadius(Utility::Point centre, uint32_t radius);
    // The radius of the shape from stat 216.
    uint32_t AreaRadius(AreaHitShape shape) const;
};

// Hits around the target point, which must be walkable ground in sight.
class GroundTrapSpell : public AreaHitSpell {
public:
    using AreaHitSpell::AreaHitSpell;
    bool DoCanStart() override { return TargetPointStartCheck(); }
    void OnCast(const Game::AnimationEventBase& event) override;
};

class TrapGroundFire : public GroundTrapSpell {
public:
    TrapGroundFire(Game::Actor& actor, Skill* skill);
};

class TrapGroundPoison : public GroundTrapSpell {
public:
    TrapGroundPoison(Game::Actor& actor, Skill* skill);
};

// Hits around the actor itself.
class SuicideExplosion : public AreaHitSpell {
public:
    SuicideExplosion(Game::Actor& actor, Skill* skill);
    void OnCast(const Game::AnimationEventBase& event) override;
};

// Hits around the user while its target still lives, then ends the strike.
class SerethForm : public AreaHitSpell {
public:
    using AreaHitSpell::AreaHitSpell;
    void OnCast(const Game::AnimationEventBase& event) override;
};

class SerethFireForm : public SerethForm {
public:
    SerethFireForm(Game::Actor& actor, Skill* skill);
};

class SerethIceForm : public SerethForm {
public:
    SerethIceForm(Game::Actor& actor, Skill* skill);
};

// Appends the rows of these spells to the registration table.
void AppendAreaHitSpellRegistrations(std::vector<ActionRegistration>& rows);

}  // namespace Actions
