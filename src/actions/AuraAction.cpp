// Aura toggles.
#include "actions/AuraAction.h"

#include "actions/ActionRegistration.h"
#include "objects/Actor.h"
#include "objects/Buff.h"
#include "objects/GameObject.h"
#include "objects/Life.h"

namespace Actions {

namespace {

// Registers one row per aura name and decides what using an aura does. The factory type takes only
// actor and skill, so each index gets its own instantiation that supplies the name's type id and
// buff id. At use, DoBegin looks for the aura's buff on the user and casts, toggles off or recasts
// by what it finds.
template <size_t Index> std::unique_ptr<Action> MakeAura(Game::Actor& actor, Skill* skill)
{
    return std::make_unique<AuraAction>(actor, skill, NameId16(AuraNames[Index].name), AuraNames[Index].buffId);
}

template <size_t... Index> void AppendAuras(std::vector<ActionRegistration>& rows, std::index_sequence<Index...>)
{
    (rows.push_back({AuraNames[Index].name.data(), 0, "AuraAction", &MakeAura<Index>}), ...);
}

}  // namespace

void AppendAuraRegistrations(std::vector<ActionRegistration>& rows)
{
    AppendAuras(rows, std::make_index_sequence<AuraNames.size()>());
}

AuraUse DecideAuraUse(const Game::Buff* auraBuff, uint16_t skillId)
{
    if (!auraBuff) return AuraUse::Cast;
    // With value4 at 12, skill 12 toggles the aura off, while skill 30 recasts it.
    return auraBuff->value4 == skillId ? AuraUse::ToggleOff : AuraUse::Recast;
}

Data::RowRef<Data::BuffDefinitions_Row> FindBuffDefinition(std::wstring_view id)
{
    return Data::GetBuffDefinitionsTable(Resource::GetDefaultResourceManager())->FindById(id);
}

const Game::Buff* FindAuraBuff(const std::vector<Game::BuffEntry>& buffs, std::wstring_view buffId, uint32_t ownerId)
{
    const auto row = FindBuffDefinition(buffId);
    // An unknown id stops here, so an empty row is never compared with the buffs' definitions.
    if (!row) return nullptr;
    for (const Game::BuffEntry& entry : buffs)
        if (entry.buff && entry.buff->definition == row && entry.buff->ownerId == ownerId) return entry.buff.get();
    return nullptr;
}

// Only a view is kept, so the id's text must outlive the action; AuraNames uses literals.
AuraAction::AuraAction(Game::Actor& actor, Skill* skill_, uint16_t typeId_, std::wstring_view buffId)
    : SpellAction(actor, skill_, typeId_), buffId_(buffId)
{
}

const Game::Buff* AuraAction::FindAuraBuff() const
{
    // A user without a Life component has no aura buff.
    Game::GameObject* userObject = user->Components().object;
    Game::Life* life = userObject ? Game::GetLifeComponent(*userObject) : nullptr;
    if (!life) return nullptr;
    // The qualifier is needed because the member hides the free function. The same aura from
    // another owner does not match.
    return Actions::FindAuraBuff(life->Buffs(), GetAuraBuffId(), OwnerObject().Id());
}

void AuraAction::DoBegin()
{
    // Without a skill the id compared is 0.
    switch (DecideAuraUse(FindAuraBuff(), skill ? skill->id : 0)) {
    case AuraUse::Cast: BeginCast(); break;
    case AuraUse::ToggleOff:
        ToggleOffAura();
        // Completes without BeginCast, so nothing is cast.
        DoActionComplete();
        break;
    case AuraUse::Recast:
        ToggleOffAura();
        BeginCast();
        break;
    }
}

}  // namespace Actions
