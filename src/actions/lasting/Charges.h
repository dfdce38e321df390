// The three kinds of charges an actor holds: each is a buff of its Life whose count is
// the number of charges. Their counts, spending one, and Discharge, which needs at
// least one charge of any kind and bursts around its caster.
#pragma once

#include "actions/spells/Bursts.h"
#include "data/Tables.h"

#include <cstdint>
#include <string_view>

namespace Game {
class Actor;
class Life;
}

namespace Actions {

// The kinds a skill spends, by number: 1 endurance, 2 frenzy, 3 charge.
namespace ChargeKind {
inline constexpr uint32_t Endurance = 1, Frenzy = 2, Charge = 3;
}

// The counter buff's Id of a kind; empty for any other number.
std::wstring_view CounterBuffId(uint32_t kind);

// Whether the Life holds a counter buff of the kind, whatever its count.
bool HasCounterBuff(const Game::Life& life, uint32_t kind);
// The count of the first counter buff of the kind; 0 without one.
int32_t GetCounterCount(const Game::Life& life, uint32_t kind);
inline int32_t GetEnduranceChargeCount(const Game::Life& life) { return GetCounterCount(life, ChargeKind::Endurance); }
inline int32_t GetFrenzyChargeCount(const Game::Life& life) { return GetCounterCount(life, ChargeKind::Frenzy); }
inline int32_t GetChargeCount(const Game::Life& life) { return GetCounterCount(life, ChargeKind::Charge); }

// Takes one charge from the first buff of the definition, when it is a spendable buff
// (kind 4) with a count above 0; the buff stays even at 0. False when nothing was spent.
bool SpendCounterCharge(Game::Life& life, const Data::RowRef<Data::BuffDefinitions_Row>& definition);
// Spends one charge of the kind; any other number spends nothing.
bool SpendCharge(Game::Life& life, uint32_t kind);
inline bool SpendEnduranceCharge(Game::Life& life) { return SpendCharge(life, ChargeKind::Endurance); }
inline bool SpendFrenzyCharge(Game::Life& life) { return SpendCharge(life, ChargeKind::Frenzy); }
inline bool SpendCharge(Game::Life& life) { return SpendCharge(life, ChargeKind::Charge); }
// Spends one charge of the skill's charge kind from the actor's own Life: the actor
// operation skills use to pay in charges. Nothing without a Life or for another kind.
bool SpendSkillCharge(Game::Actor& actor, uint32_t kind);

// Appends Discharge's row.
void AppendChargeRegistrations(std::vector<ActionRegistration>& rows);

class Discharge : public BurstSpell {
public:
    Discharge(Game::Actor& actor, Skill* skill);
    // Needs a charge of any kind; then the spell check.
    bool DoCanStart() override;
    uint32_t GetAnimation() const override { return 16; }
};

}  // namespace Actions
