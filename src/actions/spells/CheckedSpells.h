// Spells that differ from the plain spell in one or two operations: the start checks
// that many skills share, the bear trap and the converting trap, the freezing mine and
// the start check of skeleton revival.
#pragma once

#include "actions/SpellAction.h"

#include <cstdint>
#include <string_view>
#include <vector>

namespace Actions {

struct ActionRegistration;

// Stat ids the checked spells read.
namespace CheckedSpellStat {
inline constexpr int32_t MaximumReviveRarity = 1073, CannotBeConverted = 1223;
}

// Animation kind 4 plays when a target is interrupted.
inline constexpr uint32_t TakeHitKind = 4;

// A spell with the shared start checks.
class CheckedSpell : public SpellAction {
public:
    using SpellAction::SpellAction;

    // Casting allowed and the root check, with the owner's actor in the named stance:
    // what a boss's stance-bound skills ask.
    bool StanceStartCheck(std::wstring_view stance);
};

class TrapBeartrap : public CheckedSpell {
public:
    TrapBeartrap(Game::Actor& actor, Skill* skill);
    bool DoCanStart() override { return InPlaceLineStartCheck(); }
    uint32_t GetRadius() const override;
    // The caught target's hit, then the strike ends.
    void OnCast(const Game::AnimationEventBase& event) override;
};

class TrapConvert : public CheckedSpell {
public:
    TrapConvert(Game::Actor& actor, Skill* skill);
    bool DoCanStart() override { return InPlaceLineStartCheck(); }
    uint32_t GetRadius() const override;
    // Interrupts the target's actor unless its stat 1223 forbids converting it; a
    // target without an actor is left alone.
    void OnCast(const Game::AnimationEventBase& event) override;
};

class MineFreeze : public CheckedSpell {
public:
    MineFreeze(Game::Actor& actor, Skill* skill);
    bool DoCanStart() override { return TargetPointStartCheck(); }
    uint32_t GetRadius() const override;
    float GetCastTime() const override;
    // The mine's delivery does the work; the cast itself does nothing.
    void OnCast(const Game::AnimationEventBase&) override {}

    // 0.092 x 180, truncated.
    int32_t mineRadius = 16;
};

class ReviveSkeleton : public CheckedSpell {
public:
    ReviveSkeleton(Game::Actor& actor, Skill* skill);
    // A corpse of the owner's side, of a rarity stat 1073 allows, in sight; then the
    // spell check.
    bool DoCanStart() override;
};

// Appends the rows of these spells and of the corpse spells to the registration table.
void AppendCheckedSpellRegistrations(std::vector<ActionRegistration>& rows);

}  // namespace Actions
