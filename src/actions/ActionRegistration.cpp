// The registration table: the start-up order and the rows of every family.
#include "actions/ActionRegistration.h"

#include "actions/AuraAction.h"
#include "actions/Curse.h"
#include "actions/attacks/AttackRegistrations.h"
#include "actions/lasting/LastingRegistrations.h"
#include "actions/monsters/Departures.h"
#include "actions/monsters/DeruruHook.h"
#include "actions/monsters/GroundSlam.h"
#include "actions/monsters/MonsterAnimations.h"
#include "actions/monsters/MonsterProjectiles.h"
#include "actions/monsters/MonsterSpells.h"
#include "actions/monsters/StanceBound.h"
#include "actions/monsters/ObjectActions.h"
#include "actions/monsters/ZombieBossExtract.h"
#include "actions/projectiles/ProjectileAttack.h"
#include "actions/projectiles/SpellProjectile.h"
#include "actions/spells/AreaHitSpells.h"
#include "actions/spells/BuffSpells.h"
#include "actions/spells/CheckedSpells.h"

#include <algorithm>
#include <vector>

namespace Actions {

// Builds the start-up table of action rows and enters it into the process-wide registry. Each
// family appends its block, then the rows are sorted by their place in the order below, and the
// sorted rows are kept for the whole process. RegisterActionTypes walks them in that order;
// because a later registration under a key replaces the earlier, the order also decides which
// factory stays when two rows share a key. MissingRegistrations holds the same order against the
// rows and reports the places still open.
const std::array<RegistrationSlot, 132> RegistrationOrder = {{
    {"DoNothing", 0}, {"Dance", 0}, {"Move", 0}, {"Emerge", 0}, {"Emerge2", 0}, {"Emerge3", 0}, {"Flee", 0},
    {"ZombieBossExtract", 0}, {"BeThrown", 0}, {"Revive", 0}, {"Arm", 0}, {"FlickerStrike", 0},
    {"PoisonArrow", 0}, {"DoubleStrike", 0}, {"Cleave", 0}, {"GroundSlam", 0}, {"Fireball", 0}, {"Arc", 0},
    {"Interaction", 0}, {"SandSpitterProjectile", 0}, {"SeaWitchWave", 0}, {"LeapSlam", 0}, {"IceNova", 0},
    {"WashedUp", 0}, {"RaiseZombie", 0}, {"DetonateDead", 0}, {"ColdSnap", 0}, {"RaiseSpawnLegion", 0},
    {"DualStrike", 0}, {"DamageInfusion", 0}, {"EnduringCry", 0}, {"ImmortalCall", 0}, {"BloodRage", 0},
    {"Ignite", 0}, {"FireWeapon", 0}, {"Discharge", 0}, {"Sweep", 0}, {"BladeFlurry", 0}, {"ShieldCharge", 0},
    {"TownPortal", 0}, {"Backstab", 0}, {"MonsterProjectileWeapon", 0}, {"BloodChieftainSummonMonkeys", 0},
    {"SkeletonProjectileFire", 0}, {"SkeletonProjectileCold", 0}, {"SkeletonProjectileLightning", 0},
    {"Spark", 0}, {"RootSpiderSpit", 0}, {"IceSpear", 0}, {"RaiseSpectre", 0}, {"InfernalBlow", 0},
    {"GlacialHammer", 0}, {"FrostWall", 0}, {"FreezingPulse", 0}, {"TemporalChains", 0},
    {"ElementalWeakness", 0}, {"FireWeakness", 0}, {"ColdWeakness", 0}, {"LightningWeakness", 0},
    {"DrainEssence", 0}, {"Punishment", 0}, {"Enfeeble", 0}, {"CriticalWeakness", 0}, {"ProjectileWeakness", 0},
    {"Vulnerability", 0}, {"IncaMinionProjectile", 0}, {"LightningWarp", 0}, {"RaiseSkeleton", 0},
    {"LightningStrike", 0}, {"PowerShot", 0}, {"MassFrenzy", 0}, {"MassEndurance", 0}, {"MassPower", 0},
    {"Taunt", 0}, {"CastAuraDamage", 0}, {"CastAuraSpeed", 0}, {"CastAuraElementalResistances", 0},
    {"CastAuraLifeRegen", 0}, {"CastAuraEnergyShield", 0}, {"CastAuraAccuracyAndCrit", 0},
    {"CastAuraEvasion", 0}, {"CastAuraArmour", 0}, {"CastAuraFireDamage", 0}, {"CastAuraColdDamage", 0},
    {"CastAuraLightningDamage", 0}, {"BurningArrow", 0}, {"CastAuraManaRegen", 0}, {"SpawnInsect", 0},
    {"DetonateMines", 0}, {"TotemEarthquake", 0}, {"TrapConvert", 0}, {"TrapBeartrap", 0}, {"MineFreeze", 0},
    {"ChangeToStance1", 0}, {"ChangeToStance2", 0}, {"ChangeToStance3", 0}, {"TrapGroundFire", 0},
    {"TrapGroundPoison", 0}, {"TotemTaunt", 0}, {"TotemConsumeCorpse", 0}, {"ReviveSkeleton", 0},
    {"TotemAuraLifeRegen", 0}, {"SuicideExplosion", 0}, {"SummonSpawn", 0}, {"ShadowProjectiles", 0},
    {"InsectSpawnerSpit", 0}, {"PortalEscape", 0}, {"ScavengerThrowFire", 0}, {"IncaBossTravel", 0},
    {"IncaBossSpray", 0}, {"IncaBossSummon", 0}, {"ArcticBreath", 0}, {"IceShield", 0}, {"TotemFireSpray", 0},
    {"DeruruHook", 0}, {"RangedDemonFemaleProjectile", 0}, {"StatueSpearThrow", 0},
    {"SummonWaterElementals", 0}, {"LightningThorns", 0}, {"BallLightning", 0}, {"SerethFireForm", 0},
    {"SerethIceForm", 0}, {"SerethSummonBloodElementals", 0}, {"AxisClaimSoldierMinions", 0}, {"Melee", 1},
    {"Melee", 2}, {"Frenzy", 1}, {"Frenzy", 2}, {"ElementalHit", 1}, {"ElementalHit", 2}, {"Puncture", 1},
    {"Puncture", 2},
}};

// The returned view is either a literal or the argument itself, so for a name not listed here it
// lives only as long as the caller's text. Registration does not go through this mapping: the
// registry is given the row's own name.
std::string_view CarriedTypeName(std::string_view name)
{
    if (name == "Emerge2" || name == "Emerge3") return "Emerge";
    if (name == "Puncture") return "Melee";
    return name;
}

namespace {

// The place of the row in the start-up order; rows of no place go last.
size_t PlaceOf(const ActionRegistration& row)
{
    // Name and kind must both match: {"Melee", 2} finds its own slot, one after {"Melee", 1},
    // while a "Melee" row of kind 0 would find none and go behind every placed row.
    for (size_t i = 0; i < RegistrationOrder.size(); ++i)
        if (RegistrationOrder[i].name == row.name && RegistrationOrder[i].kind == row.kind) return i;
    // 132, one past the last index, so it compares greater than every real place.
    return RegistrationOrder.size();
}

}  // namespace

std::span<const ActionRegistration> ActionRegistrations()
{
    // Built on the first call and kept for the process; the language runs this initialiser once
    // even when several threads arrive together.
    static const std::vector<ActionRegistration> rows = [] {
        std::vector<ActionRegistration> table;
        // The order of these blocks matters only between rows of equal place; the sort settles the
        // rest.
        AppendMonsterAnimationRegistrations(table);
        AppendMonsterActionRegistrations(table);
        AppendObjectActionRegistrations(table);
        AppendMonsterAttackRegistrations(table);
        AppendMonsterProjectileRegistrations(table);
        AppendMonsterSpellRegistrations(table);
        AppendCurseRegistrations(table);
        AppendAuraRegistrations(table);
        AppendProjectileAttackRegistrations(table);
        AppendSpellProjectileRegistrations(table);
        AppendCheckedSpellRegistrations(table);
        AppendAreaHitSpellRegistrations(table);
        AppendBuffSpellRegistrations(table);
        AppendWeaponAttackRegistrations(table);
        AppendLastingActionRegistrations(table);
        AppendDepartureRegistrations(table);
        AppendDeruruHookRegistrations(table);
        AppendStanceBoundRegistrations(table);
        // The sort has to be stable: rows of equal place keep the order of the appends above, so
        // if two families add the same name and kind, the later block's factory is the one the
        // registry ends up with.
        std::stable_sort(table.begin(), table.end(),
                         [](const ActionRegistration& a, const ActionRegistration& b) { return PlaceOf(a) < PlaceOf(b); });
        return table;
    }();
    // The span points into the static vector, which is const from here on, so it stays valid after
    // the call.
    return rows;
}

std::vector<RegistrationSlot> MissingRegistrations()
{
    std::vector<RegistrationSlot> missing;
    const auto rows = ActionRegistrations();
    for (const RegistrationSlot& slot : RegistrationOrder)
        if (std::none_of(rows.begin(), rows.end(), [&](const ActionRegistration& row) {
                // A kind 0 row does not fill the split places: "Frenzy" needs one row of kind 1
                // and one of kind 2, or the absent one is listed.
                return row.name == slot.name && row.kind == slot.kind;
            }))
            missing.push_back(slot);
    return missing;
}

std::unique_ptr<Utility::Registration> RegisterActionTypes()
{
    // The static makes the loop run on the first call only, so calling this again does not refill
    // a registry that was emptied with Clear.
    static const bool registered = [] {
        for (const ActionRegistration& row : ActionRegistrations())
            ActionFactoryRegistry::Instance().Register(row.name, row.factory, row.kind);
        return true;
    }();
    (void)registered;
    // Each call gets its own holder, including the calls that registered nothing.
    return std::make_unique<Utility::Registration>(L"action types");
}

}  // namespace Actions
