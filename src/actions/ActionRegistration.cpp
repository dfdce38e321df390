// The registration table.
#include "actions/ActionRegistration.h"

#include "actions/AuraAction.h"
#include "actions/Curse.h"
#include "actions/attacks/AttackRegistrations.h"
#include "actions/lasting/LastingRegistrations.h"
#include "actions/monsters/ZombieBossExtract.h"
#include "actions/projectiles/ProjectileAttack.h"
#include "actions/projectiles/SpellProjectile.h"
#include "actions/spells/CheckedSpells.h"

#include <vector>

namespace Actions {

std::span<const ActionRegistration> ActionRegistrations()
{
    static const std::vector<ActionRegistration> rows = [] {
        std::vector<ActionRegistration> table;
        AppendCurseRegistrations(table);
        AppendAuraRegistrations(table);
        AppendProjectileAttackRegistrations(table);
        AppendSpellProjectileRegistrations(table);
        AppendCheckedSpellRegistrations(table);
        AppendMonsterActionRegistrations(table);
        AppendWeaponAttackRegistrations(table);
        AppendLastingActionRegistrations(table);
        return table;
    }();
    return rows;
}

std::unique_ptr<Utility::Registration> RegisterActionTypes()
{
    static const bool registered = [] {
        for (const ActionRegistration& row : ActionRegistrations())
            ActionFactoryRegistry::Instance().Register(row.name, row.factory, row.kind);
        return true;
    }();
    (void)registered;
    return std::make_unique<Utility::Registration>(L"action types");
}

}  // namespace Actions
