// Skill visual registration.
#include "skillvisuals/SkillVisualRegistration.h"

#include "actions/ActionRegistration.h"
#include "skillvisuals/PresentationClasses.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <new>
#include <string_view>

namespace Skills {

namespace {

using Actions::Action;
using Actions::Skill;

// An action name as a template argument.
template <size_t N> struct Name {
    // Has to be a public member: a class type can serve as a template argument only when its
    // members are public. N counts the closing null character.
    char text[N];
    // Left implicit so that a plain string literal converts when written as a template argument,
    // with N deduced from it.
    constexpr Name(const char (&name)[N]) { std::copy_n(name, N, text); }
    // Drops the closing null, so "Arc" is stored with N = 4 and viewed as three characters. Names
    // compared or hashed through the view therefore match ordinary strings.
    constexpr std::string_view View() const { return {text, N - 1}; }
};

// Null when the memory runs out; a constructor that throws frees the memory and passes
// the exception on.
template <class Client, class... Args> std::unique_ptr<Action> Allocate(Args&&... args)
{
    // The object is owned through its Action base from here on, so the client classes' overriding
    // destructors run when the pointer is released.
    return std::unique_ptr<Action>(new (std::nothrow) Client(std::forward<Args>(args)...));
}

// Each client class gives a separate function with the plain signature a row stores. That
// function's address is what PresentationClassOf later compares.
template <class Client> std::unique_ptr<Action> Make(Game::Actor& actor, Skill* skill)
{
    return Allocate<Client>(actor, skill);
}

// For client classes that serve more than one action name: the id made from Type is passed to the
// constructor. ClientEnduringCry is built this way for both "EnduringCry" and "TotemTaunt", as two
// distinct factories.
template <class Client, Name Type> std::unique_ptr<Action> MakeNamed(Game::Actor& actor, Skill* skill)
{
    return Allocate<Client>(actor, skill, Actions::NameId16(Type.View()));
}

// Style is a reference template argument, so it must name an object with static storage, and each
// style yields its own factory function.
template <class Client, Name Type, const Actions::StrikeStyle& Style>
std::unique_ptr<Action> MakeStrike(Game::Actor& actor, Skill* skill)
{
    return Allocate<Client>(actor, skill, Actions::NameId16(Type.View()), Style);
}

// Runs only during compilation. A name that is not in the table reaches the throw, which is not
// allowed in a constant expression, so a misspelt member stops the build instead of failing when
// the skill is used.
consteval const Actions::WeaponProjectileMember& MemberNamed(std::string_view name)
{
    for (const Actions::WeaponProjectileMember& member : Actions::WeaponProjectileMembers)
        if (member.name == name) return member;
    throw "no weapon projectile member of that name";
}

// The constructor receives the table entry itself rather than a name id. ClientMelee is made from
// the "Melee" entry in one row and from "ElementalHit" in another, which is how one class serves
// both.
template <class Client, Name Member> std::unique_ptr<Action> MakeWeapon(Game::Actor& actor, Skill* skill)
{
    return Allocate<Client>(actor, skill, MemberNamed(Member.View()));
}

// Hits hostile objects and flies on through them, as the shared registration sets it.
template <class Client> std::unique_ptr<Action> MakePassingThrough(Game::Actor& actor, Skill* skill)
{
    // May be null when memory runs out, hence the test before the flags are written.
    auto made = Allocate<Client>(actor, skill);
    // The assignment replaces whatever flags the constructor set, so both have to be listed. The
    // cast is valid because Allocate has just built a Client.
    if (made) static_cast<Client&>(*made).hitFlags = Actions::HitFlag::Hostile | Actions::HitFlag::PassThrough;
    return made;
}

// A factory whose template arguments contain a comma must be wrapped in parentheses in the table,
// as in (MakeNamed<ClientIceShot, "IceShot">). Otherwise the preprocessor splits it into two macro
// arguments.
#define DKR_ROW_(name, kind, client, factory) {name, kind, client::ClassName, &factory}
// A row without a class of its own: the null factory tells FactoryOf to look the name up among the
// shared registrations, under kind 0.
#define DKR_SHARED_(name) {name, 0, nullptr, nullptr}

// A row is identified by name and kind together, which is why "Puncture" can stand here twice, as
// kind 1 and kind 2. The array size must follow the number of rows: too many fail to compile,
// while too few would leave blank rows at the end that the loops below still visit.
constexpr std::array<SkillVisualRow, 86> Rows = {{
    DKR_ROW_("LeapSlam", 0, ClientLeapSlam, Make<ClientLeapSlam>),
    DKR_ROW_("ZombieBossExtract", 0, ClientZombieBossExtract, Make<ClientZombieBossExtract>),
    DKR_ROW_("BloodRage", 0, ClientBloodRage, (MakeNamed<ClientBloodRage, "BloodRage">)),
    DKR_ROW_("ColdSnap", 0, ClientColdSnap, Make<ClientColdSnap>),
    DKR_ROW_("EnduringCry", 0, ClientEnduringCry, (MakeNamed<ClientEnduringCry, "EnduringCry">)),
    DKR_ROW_("FlickerStrike", 0, ClientFlickerStrike, Make<ClientFlickerStrike>),
    DKR_ROW_("IceNova", 0, ClientIceNova, Make<ClientIceNova>),
    // The client lets the ice spear fly on through what it hits, as the freezing pulse does.
    DKR_ROW_("IceSpear", 0, ClientIceSpear, MakePassingThrough<ClientIceSpear>),
    DKR_ROW_("PoisonArrow", 0, ClientPoisonArrow, (MakeWeapon<ClientPoisonArrow, "PoisonArrow">)),
    DKR_ROW_("RaiseSpectre", 0, ClientRaiseSpectre, Make<ClientRaiseSpectre>),
    DKR_ROW_("ShieldCharge", 0, ClientShieldCharge, Make<ClientShieldCharge>),
    DKR_ROW_("InfernalBlow", 0, ClientInfernalBlow,
             (MakeStrike<ClientInfernalBlow, "InfernalBlow", Actions::MeleeStrikeStyle>)),
    DKR_ROW_("GlacialHammer", 0, ClientGlacialHammer,
             (MakeStrike<ClientGlacialHammer, "GlacialHammer", Actions::GlacialHammerStyle>)),
    DKR_ROW_("FrostWall", 0, ClientFrostWall, Make<ClientFrostWall>),
    DKR_ROW_("FreezingPulse", 0, ClientFreezingPulse, MakePassingThrough<ClientFreezingPulse>),
    DKR_ROW_("ShockNova", 0, ClientShockNova, Make<ClientShockNova>),
    DKR_ROW_("ViperStrike", 0, ClientViperStrike,
             (MakeStrike<ClientViperStrike, "ViperStrike", Actions::MeleeStrikeStyle>)),
    DKR_ROW_("PhaseRun", 0, ClientPhaseRun, Make<ClientPhaseRun>),
    DKR_ROW_("FuseArrow", 0, ClientFuseArrow, Make<ClientFuseArrow>),
    DKR_ROW_("IncaBossExplosion", 0, ClientIncaBossExplosion, Make<ClientIncaBossExplosion>),
    DKR_ROW_("IncaBossLaser", 0, ClientIncaBossLaser, Make<ClientIncaBossLaser>),
    DKR_ROW_("IncaBossTravel", 0, ClientIncaBossTravel, Make<ClientIncaBossTravel>),
    DKR_ROW_("IncaBossRocks", 0, ClientIncaBossRocks, Make<ClientIncaBossRocks>),
    DKR_ROW_("TemporalChains", 0, ClientTemporalChains, (MakeNamed<ClientTemporalChains, "TemporalChains">)),
    DKR_ROW_("ElementalWeakness", 0, ClientElementalWeakness,
             (MakeNamed<ClientElementalWeakness, "ElementalWeakness">)),
    DKR_ROW_("FireWeakness", 0, ClientFireWeakness, (MakeNamed<ClientFireWeakness, "FireWeakness">)),
    DKR_ROW_("ColdWeakness", 0, ClientColdWeakness, (MakeNamed<ClientColdWeakness, "ColdWeakness">)),
    DKR_ROW_("LightningWeakness", 0, ClientLightningWeakness,
             (MakeNamed<ClientLightningWeakness, "LightningWeakness">)),
    DKR_ROW_("DrainEssence", 0, ClientDrainEssence, (MakeNamed<ClientDrainEssence, "DrainEssence">)),
    DKR_ROW_("Punishment", 0, ClientPunishment, (MakeNamed<ClientPunishment, "Punishment">)),
    DKR_ROW_("Enfeeble", 0, ClientEnfeeble, (MakeNamed<ClientEnfeeble, "Enfeeble">)),
    DKR_ROW_("CriticalWeakness", 0, ClientCriticalWeakness, (MakeNamed<ClientCriticalWeakness, "CriticalWeakness">)),
    DKR_ROW_("ProjectileWeakness", 0, ClientProjectileWeakness,
             (MakeNamed<ClientProjectileWeakness, "ProjectileWeakness">)),
    DKR_ROW_("Vulnerability", 0, ClientVulnerability, (MakeNamed<ClientVulnerability, "Vulnerability">)),
    DKR_ROW_("LightningWarp", 0, ClientLightningWarp, Make<ClientLightningWarp>),
    DKR_ROW_("RaiseSkeleton", 0, ClientRaiseSkeleton, (MakeNamed<ClientRaiseSkeleton, "RaiseSkeleton">)),
    DKR_ROW_("HeavyStrike", 0, ClientHeavyStrike,
             (MakeStrike<ClientHeavyStrike, "HeavyStrike", Actions::HeavyStrikeStyle>)),
    DKR_ROW_("ConversionStrike", 0, ClientConversionStrike,
             (MakeStrike<ClientConversionStrike, "ConversionStrike", Actions::MeleeStrikeStyle>)),
    DKR_ROW_("RainOfArrows", 0, ClientRainOfArrows, Make<ClientRainOfArrows>),
    DKR_ROW_("FireStorm", 0, ClientFireStorm, Make<ClientFireStorm>),
    DKR_ROW_("ImmortalCall", 0, ClientImmortalCall, (MakeNamed<ClientImmortalCall, "ImmortalCall">)),
    DKR_ROW_("Discharge", 0, ClientDischarge, Make<ClientDischarge>),
    DKR_ROW_("LightningStrike", 0, ClientLightningStrike, Make<ClientLightningStrike>),
    DKR_ROW_("LightningShield", 0, ClientLightningShield, Make<ClientLightningShield>),
    DKR_ROW_("FireShield", 0, ClientFireShield, Make<ClientFireShield>),
    DKR_ROW_("PowerShot", 0, ClientPowerShot, (MakeWeapon<ClientPowerShot, "PowerShot">)),
    DKR_ROW_("LightningArrow", 0, ClientLightningArrow, (MakeNamed<ClientLightningArrow, "LightningArrow">)),
    DKR_ROW_("RighteousFire", 0, ClientRighteousFire, Make<ClientRighteousFire>),
    DKR_ROW_("BurningArrow", 0, ClientBurningArrow, (MakeWeapon<ClientBurningArrow, "BurningArrow">)),
    DKR_ROW_("TotemEarthquake", 0, ClientTotemEarthquake, Make<ClientTotemEarthquake>),
    DKR_ROW_("MineFreeze", 0, ClientMineFreeze, Make<ClientMineFreeze>),
    DKR_ROW_("TrapGroundFire", 0, ClientTrapGroundFire, Make<ClientTrapGroundFire>),
    DKR_ROW_("TrapGroundPoison", 0, ClientTrapGroundPoison, Make<ClientTrapGroundPoison>),
    DKR_ROW_("TotemTaunt", 0, ClientEnduringCry, (MakeNamed<ClientEnduringCry, "TotemTaunt">)),
    DKR_ROW_("TrapBeartrap", 0, ClientTrapBeartrap, Make<ClientTrapBeartrap>),
    DKR_ROW_("TrapConvert", 0, ClientTrapConvert, Make<ClientTrapConvert>),
    DKR_SHARED_("SummonSpawn"),
    DKR_ROW_("ShadowProjectiles", 0, ClientShadowProjectiles, Make<ClientShadowProjectiles>),
    DKR_ROW_("ReviveSkeleton", 0, ClientReviveSkeleton, Make<ClientReviveSkeleton>),
    DKR_SHARED_("ScavengerThrowFire"),
    DKR_ROW_("PortalEscape", 0, ClientPortalEscape, Make<ClientPortalEscape>),
    DKR_ROW_("IceShot", 0, ClientIceShot, (MakeNamed<ClientIceShot, "IceShot">)),
    DKR_ROW_("Arc", 0, ClientArc, Make<ClientArc>),
    DKR_ROW_("IceShield", 0, ClientIceShield, Make<ClientIceShield>),
    DKR_SHARED_("TotemFireSpray"),
    DKR_ROW_("ArcticBreath", 0, ClientArcticBreath, Make<ClientArcticBreath>),
    DKR_ROW_("DeruruHook", 0, ClientDeruruHook, Make<ClientDeruruHook>),
    DKR_ROW_("TotemConsumeCorpse", 0, ClientTotemConsumeCorpse, Make<ClientTotemConsumeCorpse>),
    DKR_ROW_("Fireball", 0, ClientFireball, Make<ClientFireball>),
    DKR_ROW_("SuicideExplosion", 0, ClientSuicideExplosion, Make<ClientSuicideExplosion>),
    DKR_SHARED_("StatueSpearThrow"),
    DKR_ROW_("MonsterProjectileWeapon", 0, ClientMonsterProjectileWeapon,
             (MakeWeapon<ClientMonsterProjectileWeapon, "MonsterProjectileWeapon">)),
    DKR_ROW_("BallLightning", 0, ClientBallLightning, Make<ClientBallLightning>),
    DKR_ROW_("SerethFireForm", 0, ClientSerethFireForm, Make<ClientSerethFireForm>),
    DKR_ROW_("SerethIceForm", 0, ClientSerethIceForm, Make<ClientSerethIceForm>),
    DKR_ROW_("Cleave", 0, ClientCleave, Make<ClientCleave>),
    DKR_ROW_("DoubleStrike", 0, ClientDoubleStrike,
             (MakeStrike<ClientDoubleStrike, "DoubleStrike", Actions::DoubleStrikeStyle>)),
    DKR_ROW_("DualStrike", 0, ClientDualStrike,
             (MakeStrike<ClientDualStrike, "DualStrike", Actions::DualStrikeStyle>)),
    DKR_ROW_("Sweep", 0, ClientSweep, Make<ClientSweep>),
    DKR_ROW_("BladeFlurry", 0, ClientBladeFlurry, Make<ClientBladeFlurry>),
    DKR_ROW_("Dance", 0, ClientDance, Make<ClientDance>),
    DKR_ROW_("Melee", 2, ClientMelee, (MakeWeapon<ClientMelee, "Melee">)),
    DKR_ROW_("Frenzy", 2, ClientFrenzy, (MakeWeapon<ClientFrenzy, "Frenzy">)),
    DKR_ROW_("ElementalHit", 2, ClientMelee, (MakeWeapon<ClientMelee, "ElementalHit">)),
    // Puncture strikes and shoots under Melee's type, as the shared rows do.
    DKR_ROW_("Puncture", 1, ClientPuncture, (MakeStrike<ClientPuncture, "Melee", Actions::MeleeStrikeStyle>)),
    DKR_ROW_("Puncture", 2, ClientPunctureProjectile, (MakeWeapon<ClientPunctureProjectile, "Puncture">)),
}};

#undef DKR_ROW_
#undef DKR_SHARED_

}  // namespace

// The span refers to a constant with static storage, so callers may keep it for the life of the
// program.
std::span<const SkillVisualRow> SkillVisualRows() { return Rows; }

// The row's own factory wins. A row without one, such as "SummonSpawn", takes the shared factory
// with the same name and the same kind, and null comes back when there is no such entry, so
// callers have to test the result.
Actions::ActionFactory FactoryOf(const SkillVisualRow& row)
{
    if (row.factory != nullptr) return row.factory;
    for (const Actions::ActionRegistration& shared : Actions::ActionRegistrations())
        if (std::string_view(shared.name) == row.name && shared.kind == row.kind) return shared.factory;
    return nullptr;
}

// Goes by function address, searching the client rows before the shared ones. Actions with the
// same class still resolve properly: the separate factories of "Melee" and "ElementalHit" both
// lead to "ClientMelee". Null means the factory is in neither table.
const char* PresentationClassOf(Actions::ActionFactory factory)
{
    // Rows without a class hold a null factory, so a null argument would otherwise compare equal
    // to one of them.
    if (factory == nullptr) return nullptr;
    for (const SkillVisualRow& row : Rows)
        if (row.factory == factory) return row.className;
    // Reached for factories that FactoryOf borrowed for the rows without a class, and for shared
    // actions that have no row here.
    for (const Actions::ActionRegistration& shared : Actions::ActionRegistrations())
        if (shared.factory == factory) return "shared";
    return nullptr;
}

// Keeps no record of what it did, so each call registers the whole table again in the registry it
// is given. Rows for which FactoryOf finds nothing are passed over.
void RegisterSkillVisuals(Actions::ActionFactoryRegistry& registry)
{
    for (const SkillVisualRow& row : Rows)
        if (const Actions::ActionFactory factory = FactoryOf(row)) registry.Register(row.name, factory, row.kind);
}

// Fills the program-wide registry, unlike RegisterSkillVisuals, which takes any registry. It can
// be called again: rows already handled are skipped, and each call returns a new Registration.
std::unique_ptr<Utility::Registration> SkillVisualRegistration()
{
    // One flag per row, all false at first and kept between calls. The size comes from Rows, so
    // the two cannot drift apart.
    static std::array<bool, Rows.size()> registered{};
    for (size_t i = 0; i < Rows.size(); ++i) {
        if (registered[i]) continue;
        if (const Actions::ActionFactory factory = FactoryOf(Rows[i]))
            Actions::ActionFactoryRegistry::Instance().Register(Rows[i].name, factory, Rows[i].kind);
        // Set only after Register has returned. If the row at index 5 throws, rows 0 to 4 stay
        // marked and the next call resumes at 5 without registering them twice. A row with no
        // factory is marked too and is not looked up again.
        registered[i] = true;
    }
    return std::make_unique<Utility::Registration>(L"skill visuals");
}

}  // namespace Skills
