// Monster spells that summon, raise or empower: on the client they only cast (the
// server makes the monsters and the buffs), so they differ in their start check, their
// animation and their range; detonating a corpse applies the server's hits at the
// cast. The summoning of skeletons and water elementals first moves its point to where
// a summoned monster fits.
#pragma once

#include "actions/spells/CorpseSpells.h"

#include <cstdint>
#include <string_view>
#include <vector>

namespace Actions {

struct ActionRegistration;

enum class MonsterSpellCheck : uint8_t {
    // Casting allowed and the root check.
    Spell,
    // A usable corpse of no player, in sight when cast in place, then the spell check.
    Corpse,
    // A target with Life, in sight when cast in place, then the spell check.
    Living,
    // A target object in sight when cast in place, then the spell check.
    Sight,
};

struct MonsterSpellRow {
    std::string_view name;
    const char* className;
    MonsterSpellCheck check;
    uint32_t animation;
    uint32_t baseRange;
    // The cast applies the server's hits of the strike.
    bool appliesHits;
};

inline constexpr MonsterSpellRow MonsterSpellRows[] = {
    {"BloodChieftainSummonMonkeys", "MonsterSpell", MonsterSpellCheck::Spell, 16, 120, false},
    {"MassFrenzy", "MonsterSpell", MonsterSpellCheck::Spell, 16, 120, false},
    {"MassEndurance", "MonsterSpell", MonsterSpellCheck::Spell, 16, 120, false},
    {"MassPower", "MonsterSpell", MonsterSpellCheck::Spell, 16, 120, false},
    {"AxisClaimSoldierMinions", "MonsterSpell", MonsterSpellCheck::Spell, 16, 120, false},
    {"RaiseZombie", "RaiseZombie", MonsterSpellCheck::Corpse, 16, 120, false},
    {"DetonateDead", "DetonateDead", MonsterSpellCheck::Corpse, 16, 120, true},
    {"DamageInfusion", "DamageInfusion", MonsterSpellCheck::Living, 16, 120, false},
    // SpellBuffFire.
    {"Ignite", "Ignite", MonsterSpellCheck::Sight, 24, 120, false},
    {"FireWeapon", "FireWeapon", MonsterSpellCheck::Spell, 24, 120, false},
    {"SpawnInsect", "SpawnInsect", MonsterSpellCheck::Spell, 16, 120, false},
    {"DetonateMines", "DetonateMines", MonsterSpellCheck::Spell, 16, 120, false},
    // SpellAreaOfEffectLightning.
    {"LightningThorns", "LightningThorns", MonsterSpellCheck::Sight, 23, 120, false},
    // The caster walks onto its target point.
    {"SerethSummonBloodElementals", "SerethSummonBloodElementals", MonsterSpellCheck::Spell, 16, 0, false},
};

class MonsterSpell : public CorpseSpell {
public:
    MonsterSpell(Game::Actor& actor, Skill* skill, const MonsterSpellRow& row);

    bool DoCanStart() override;
    uint32_t GetBaseRange() const override { return row_->baseRange; }
    uint32_t GetAnimation() const override { return row_->animation; }
    void OnCast(const Game::AnimationEventBase& event) override;
    // The actor's state flag 0x2000, which the server sets (its flag word's bit 8).
    bool QueryActorState() const;

    const MonsterSpellRow& Row() const { return *row_; }

private:
    const MonsterSpellRow* row_;
};

// The summoning of "RaiseSkeleton" and "SummonWaterElementals": range 60, a target point
// on walkable ground in sight, and a target point beyond the range brought onto the
// circle of that radius and walked back towards the caster to the first point where a
// monster of the caster's size fits.
class RaiseSkeleton : public SpellAction {
public:
    RaiseSkeleton(Game::Actor& actor, Skill* skill, uint16_t typeId);

    bool DoCanStart() override { return TargetPointStartCheck(); }
    void DoBegin() override;
    uint32_t GetBaseRange() const override { return 60; }
};

// Appends the monster spells' rows to the registration table.
void AppendMonsterSpellRegistrations(std::vector<ActionRegistration>& rows);

}  // namespace Actions
