// Charge counters and Discharge.
#include "actions/lasting/Charges.h"

#include "actions/ActionRegistration.h"
#include "actions/AuraAction.h"
#include "objects/Actor.h"
#include "objects/Buff.h"
#include "objects/GameObject.h"
#include "objects/Life.h"

namespace Actions {

namespace {

// Only buffs of this kind hold spendable counts.
constexpr uint32_t SpendableBuffKind = 4;

const Game::Buff* FirstOf(const Game::Life& life, const Data::RowRef<Data::BuffDefinitions_Row>& definition)
{
    // Without this check an empty definition would match a buff whose own definition is empty. The
    // returned pointer still belongs to the Life's entry.
    if (!definition) return nullptr;
    for (const Game::BuffEntry& entry : life.Buffs())
        if (entry.buff && entry.buff->definition == definition) return entry.buff.get();
    return nullptr;
}

std::unique_ptr<Action> MakeDischarge(Game::Actor& actor, Skill* skill) { return std::make_unique<Discharge>(actor, skill); }

}  // namespace

std::wstring_view CounterBuffId(uint32_t kind)
{
    // Callers test for the empty Id before looking up a definition, so an unknown kind counts as
    // no charges.
    switch (kind) {
    case ChargeKind::Endurance: return L"endurance_counter";
    case ChargeKind::Frenzy: return L"frenzy_counter";
    case ChargeKind::Charge: return L"charge_counter";
    default: return {};
    }
}

bool HasCounterBuff(const Game::Life& life, uint32_t kind)
{
    const std::wstring_view id = CounterBuffId(kind);
    // Spending leaves the buff in place, so after the last charge this is still true while
    // GetCounterCount gives 0.
    return !id.empty() && FirstOf(life, FindBuffDefinition(id)) != nullptr;
}

int32_t GetCounterCount(const Game::Life& life, uint32_t kind)
{
    const std::wstring_view id = CounterBuffId(kind);
    const Game::Buff* buff = id.empty() ? nullptr : FirstOf(life, FindBuffDefinition(id));
    return buff != nullptr ? static_cast<int32_t>(buff->value2) : 0;
}

// Works on the first matching buff alone: if that one cannot be spent, later buffs of the same
// definition are not tried.
bool SpendCounterCharge(Game::Life& life, const Data::RowRef<Data::BuffDefinitions_Row>& definition)
{
    const Game::Buff* first = FirstOf(life, definition);
    if (first == nullptr) return false;
    // The entry is found again by its key: the first entry under that key is the one spent.
    uint32_t key = 0;
    for (const Game::BuffEntry& entry : life.Buffs())
        if (entry.buff.get() == first) key = entry.id;
    for (const Game::BuffEntry& entry : life.Buffs()) {
        if (entry.id != key) continue;
        Game::Buff& buff = *entry.buff;
        // The count is tested as a signed number before the subtraction, so it cannot drop below
        // 0. A count of 1 becomes 0 and gives true; the next call gives false.
        if (!buff.definition || buff.StackingKind() != SpendableBuffKind || static_cast<int32_t>(buff.value2) <= 0)
            return false;
        buff.value2 -= 1;
        return true;
    }
    return false;
}

bool SpendCharge(Game::Life& life, uint32_t kind)
{
    const std::wstring_view id = CounterBuffId(kind);
    return !id.empty() && SpendCounterCharge(life, FindBuffDefinition(id));
}

bool SpendSkillCharge(Game::Actor& actor, uint32_t kind)
{
    // An actor without a world object is treated like one without a Life: nothing is spent.
    Game::Life* life = actor.Components().object ? Game::GetLifeComponent(*actor.Components().object) : nullptr;
    return life != nullptr && SpendCharge(*life, kind);
}

void AppendChargeRegistrations(std::vector<ActionRegistration>& rows)
{
    rows.push_back({"Discharge", 0, "Discharge", &MakeDischarge});
}

Discharge::Discharge(Game::Actor& actor_, Skill* skill_)
    : BurstSpell(actor_, skill_, NameId16("Discharge"), DischargeBurst)
{
}

// Only checks that charges are held; none is spent here.
bool Discharge::DoCanStart()
{
    const Game::Life* life = Game::GetLifeComponent(OwnerObject());
    if (life == nullptr) return false;
    // Widening the first operand makes the whole sum 64-bit, so three large counts cannot
    // overflow. One charge of a single kind is enough, as 0 + 1 + 0 is not 0.
    const int64_t held = int64_t(GetChargeCount(*life)) + GetFrenzyChargeCount(*life) + GetEnduranceChargeCount(*life);
    if (held == 0) return false;
    // The qualified name calls the base check directly; an unqualified call would come back to
    // this method without end.
    return SpellAction::DoCanStart();
}

}  // namespace Actions
