// Aura toggles: using an aura skill whose buff the user does not have casts it like any
// spell; using it again while the buff this same skill applied stands costs nothing and
// ends the action at once, without an animation.
#pragma once

#include "actions/SpellAction.h"
#include "data/Tables.h"

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

namespace Game {
class GameObject;
struct Buff;
struct BuffEntry;
}  // namespace Game

namespace Actions {

struct ActionRegistration;

// The aura action names with the ids of their BuffDefinitions rows, in registration
// order.
struct AuraName {
    std::string_view name;
    std::wstring_view buffId;
};
inline constexpr std::array<AuraName, 13> AuraNames = {{
    {"CastAuraDamage", L"monster_aura_medium_physical_damage"},
    {"CastAuraSpeed", L"player_aura_speed"},
    {"CastAuraElementalResistances", L"player_aura_resists"},
    {"CastAuraLifeRegen", L"player_aura_life_regen"},
    {"CastAuraEnergyShield", L"player_aura_energy_shield"},
    {"CastAuraAccuracyAndCrit", L"monster_aura_accuracy_and_crits"},
    {"CastAuraEvasion", L"player_aura_evasion"},
    {"CastAuraArmour", L"player_aura_armour"},
    {"CastAuraFireDamage", L"player_aura_fire_damage"},
    {"CastAuraColdDamage", L"player_aura_cold_damage"},
    {"CastAuraLightningDamage", L"player_aura_lightning_damage"},
    {"CastAuraManaRegen", L"player_aura_mana_regen"},
    {"TotemAuraLifeRegen", L"totem_aura_life_regen"},
}};
// Appends a row per aura name to the registration table.
void AppendAuraRegistrations(std::vector<ActionRegistration>& rows);

// What a use of an aura skill does, given the aura buff found on the user (null: none).
enum class AuraUse : uint8_t { Cast, ToggleOff, Recast };
AuraUse DecideAuraUse(const Game::Buff* auraBuff, uint16_t skillId);

// The row of "Data/BuffDefinitions.dat" with the Id; null when there is none.
Data::RowRef<Data::BuffDefinitions_Row> FindBuffDefinition(std::wstring_view id);

// The first buff of the list whose definition is the row with that id and whose owner
// is the object; null when none (or the id names no row).
const Game::Buff* FindAuraBuff(const std::vector<Game::BuffEntry>& buffs, std::wstring_view buffId,
                               uint32_t ownerId);

// Animation kind of a buff cast.
inline constexpr uint32_t SpellBuffKind = 17;

class AuraAction : public SpellAction {
public:
    AuraAction(Game::Actor& actor, Skill* skill, uint16_t typeId, std::wstring_view buffId);

    void DoBegin() override;
    // Nothing while the aura buff stands: switching an aura off is free.
    int32_t GetManaCost() override { return FindAuraBuff() ? 0 : SpellAction::GetManaCost(); }

    // Auras cast with the buff animation.
    uint32_t GetAnimation() const override { return SpellBuffKind; }

    // The aura's kind among the actor's effects: 28 for every aura; nothing here reads it.
    virtual int32_t GetAuraCode() const { return 28; }
    // The id of the aura's BuffDefinitions row.
    virtual std::wstring_view GetAuraBuffId() const { return buffId_; }
    // Called when a use finds the aura already standing.
    virtual void ToggleOffAura() {}
    const Game::Buff* FindAuraBuff() const;

private:
    std::wstring_view buffId_;
};

// The aura cast layer by its other name.
using AuraCast = AuraAction;

}  // namespace Actions
