// The 16-bit ids that action, skill and animation-event names are compared by, the
// 32-bit keys of object association names, and the constants of every name the program
// compares, made from one declared list while compiling. The client and the server
// compute the same ids, so the hashes must stay bit for bit as they are. Header only:
// the object model uses the ids too.
#pragma once

#include "app/Hashes.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace Actions {

// 32-bit FNV-1 from 0 (multiply by 16777619, then xor the unsigned byte) over the
// name's bytes, folded to 16 bits: (h xor h >> 16) & 0xFFFF. The empty name gives 0.
constexpr uint16_t NameId16(std::string_view name)
{
    uint32_t h = 0;
    for (const char c : name) h = (h * 16777619u) ^ static_cast<uint8_t>(c);
    return static_cast<uint16_t>(h ^ (h >> 16));
}

// An animation event's id: the name's NameId16 with bit 15 set, so never below 0x8000.
constexpr uint16_t EventNameId16(std::string_view name)
{
    return static_cast<uint16_t>(NameId16(name) | 0x8000u);
}

// The length that means: up to the first zero byte.
inline constexpr std::size_t UpToZeroByte = static_cast<std::size_t>(-1);

// The same over `length` bytes, or up to the first zero byte for UpToZeroByte.
constexpr uint16_t EventNameId16(const char* bytes, std::size_t length)
{
    if (length == UpToZeroByte) return EventNameId16(std::string_view(bytes));
    return EventNameId16(std::string_view(bytes, length));
}

// The key of an object association name: MurmurHash2 (seed 0) of its UTF-16LE bytes.
// The name's narrow bytes give another key.
constexpr uint32_t AssociationKeyOf(std::wstring_view name)
{
    return Utility::MurmurHash2OfUtf16Le(name);
}

// Every action and skill name the program compares ("LightingStrikeProjectile" is the
// name the server uses).
#define DKR_ACTION_NAMES(X) \
    X(Arc) X(ArcticBreath) X(Arm) X(AxisClaimSoldierMinions) X(Backstab) X(BallLightning)           \
    X(BeThrown) X(BladeFlurry) X(BloodChieftainSummonMonkeys) X(BloodRage) X(DeruruHook)            \
    X(BurningArrow) X(CastAuraAccuracyAndCrit) X(CastAuraArmour) X(CastAuraColdDamage)              \
    X(CastAuraDamage) X(CastAuraElementalResistances) X(CastAuraEnergyShield) X(CastAuraEvasion)    \
    X(CastAuraFireDamage) X(CastAuraLifeRegen) X(CastAuraLightningDamage) X(CastAuraManaRegen)      \
    X(CastAuraSpeed) X(ChangeToStance1) X(ChangeToStance2) X(ChangeToStance3) X(Cleave)             \
    X(ColdSnap) X(ColdWeakness) X(ConversionStrike) X(CriticalWeakness) X(DamageInfusion)           \
    X(Dance) X(DetonateDead) X(DetonateMines) X(Discharge) X(DoNothing) X(DoubleStrike)             \
    X(DrainEssence) X(DualStrike) X(ElementalHit) X(ElementalWeakness) X(Emerge) X(EnduringCry)     \
    X(Enfeeble) X(FireShield) X(FireStorm) X(FireWeakness) X(FireWeapon) X(Fireball) X(Flee)        \
    X(FlickerStrike) X(FreezingPulse) X(Frenzy) X(FrostWall) X(FuseArrow) X(GlacialHammer)          \
    X(GroundSlam) X(HeavyStrike) X(IceNova) X(IceShield) X(IceShot) X(IceSpear) X(Ignite)           \
    X(ImmortalCall) X(IncaBossExplosion) X(IncaBossLaser) X(IncaBossRocks) X(IncaBossSpray)         \
    X(IncaBossSummon) X(IncaBossTravel) X(IncaMinionProjectile) X(InfernalBlow)                     \
    X(InsectSpawnerSpit) X(Interaction) X(LeapSlam) X(LightingStrikeProjectile) X(LightningArrow)   \
    X(LightningShield) X(LightningStrike) X(LightningThorns) X(LightningWarp)                       \
    X(LightningWeakness) X(MassEndurance) X(MassFrenzy) X(MassPower) X(Melee) X(MineFreeze)         \
    X(MonsterProjectileWeapon) X(Move) X(PhaseRun) X(SerethFireForm) X(SerethIceForm)               \
    X(SerethSummonBloodElementals) X(PoisonArrow) X(PortalEscape) X(PowerShot)                      \
    X(ProjectileWeakness) X(Punishment) X(RainOfArrows) X(RaiseSkeleton) X(RaiseSpawnLegion)        \
    X(RaiseSpectre) X(RaiseZombie) X(RangedDemonFemaleProjectile) X(Revive) X(ReviveSkeleton)       \
    X(RighteousFire) X(RootSpiderSpit) X(SandSpitterProjectile) X(ScavengerThrowFire)               \
    X(SeaWitchWave) X(ShadowProjectiles) X(ShieldCharge) X(ShockNova) X(SkeletonProjectileCold)     \
    X(SkeletonProjectileFire) X(SkeletonProjectileLightning) X(Spark) X(SpawnInsect)                \
    X(StatueSpearThrow) X(SuicideExplosion) X(SummonSpawn) X(SummonWaterElementals) X(Sweep)        \
    X(Taunt) X(TemporalChains) X(TotemAuraLifeRegen) X(TotemConsumeCorpse) X(TotemEarthquake)       \
    X(TotemFireSpray) X(TotemTaunt) X(TownPortal) X(TrapBeartrap) X(TrapConvert)                    \
    X(TrapGroundFire) X(TrapGroundPoison) X(ViperStrike) X(Vulnerability) X(WashedUp)               \
    X(ZombieBossExtract)

// The animation events the actions and the actor handle: {constant, name}.
#define DKR_EVENT_NAMES(X)                                                                          \
    X(Contact, "contact") X(HitGround, "hit_ground") X(LeaveGround, "leave_ground")                \
    X(ContactRelease, "contact_release") X(ContactBackin, "contact_backin") X(Begin, "begin")      \
    X(End, "end") X(RemoveCollidability, "remove_collidability")

// Object association names: {constant, name}.
#define DKR_ASSOCIATION_NAMES(X) X(Parent, L"parent") X(Triggerer, L"triggerer")

// ActionId::Melee and so on: NameId16 of each action name.
namespace ActionId {
#define DKR_ACTION_ID_(name) inline constexpr uint16_t name = NameId16(#name);
DKR_ACTION_NAMES(DKR_ACTION_ID_)
#undef DKR_ACTION_ID_
}  // namespace ActionId

// EventId::Contact and so on: EventNameId16 of each event name.
namespace EventId {
#define DKR_EVENT_ID_(constant, name) inline constexpr uint16_t constant = EventNameId16(name);
DKR_EVENT_NAMES(DKR_EVENT_ID_)
#undef DKR_EVENT_ID_
}  // namespace EventId

// AssociationKey::Parent and AssociationKey::Triggerer.
namespace AssociationKey {
#define DKR_ASSOCIATION_KEY_(constant, name) inline constexpr uint32_t constant = AssociationKeyOf(name);
DKR_ASSOCIATION_NAMES(DKR_ASSOCIATION_KEY_)
#undef DKR_ASSOCIATION_KEY_
}  // namespace AssociationKey

// The declared names in order, for tools and checks.
#define DKR_NAME_TEXT_(name) #name,
inline constexpr std::array ActionNames = {DKR_ACTION_NAMES(DKR_NAME_TEXT_)};
#undef DKR_NAME_TEXT_
#define DKR_NAME_TEXT_(constant, name) name,
inline constexpr std::array EventNames = {DKR_EVENT_NAMES(DKR_NAME_TEXT_)};
#undef DKR_NAME_TEXT_

}  // namespace Actions
