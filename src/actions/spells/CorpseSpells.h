// Spells that need a corpse: the totem that consumes one, sinking it into the ground
// over two seconds in a child action, and the start check of raising a spectre.
#pragma once

#include "actions/spells/CheckedSpells.h"

#include <cstdint>
#include <memory>

namespace Actions {

// A spell whose target must be a usable corpse of no player (and, for a spectre, of
// no unique monster), in sight when cast in place.
class CorpseSpell : public CheckedSpell {
public:
    using CheckedSpell::CheckedSpell;

protected:
    bool CorpseStartCheck(bool uniquesRefused);
};

class TotemConsumeCorpse : public CorpseSpell {
public:
    static constexpr float SinkSeconds = 2.0f;

    TotemConsumeCorpse(Game::Actor& actor, Skill* skill);

    bool DoCanStart() override { return CorpseStartCheck(false); }
    // Takes the target, else the corpse nearest the target point, and sinks it in a
    // child action.
    void OnCast(const Game::AnimationEventBase& event) override;
    // The child's sinking; once over, the child leaves the actor.
    void Update(float elapsed) override;
    virtual std::unique_ptr<TotemConsumeCorpse> Clone() const;

    float sinkTime = 0.0f;
    bool finished = false;
    int32_t baseHeight = 0;
    float baseElevation = 0.0f;

protected:
    TotemConsumeCorpse(const TotemConsumeCorpse& other);

private:
    // The corpse is found again by id every update: it may be gone.
    Game::GameObject* Corpse();

    uint32_t corpseId_ = 0;
};

class RaiseSpectre : public CorpseSpell {
public:
    RaiseSpectre(Game::Actor& actor, Skill* skill);
    bool DoCanStart() override { return CorpseStartCheck(true); }
};

}  // namespace Actions
