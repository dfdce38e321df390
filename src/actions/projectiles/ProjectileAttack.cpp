// Projectile attacks and the registered weapon projectile members.
#include "actions/projectiles/ProjectileAttack.h"

#include "actions/ActionRegistration.h"
#include "actions/ActionTable.h"
#include "actions/WieldedWeapons.h"
#include "actions/projectiles/ProjectileGeometry.h"
#include "app/Wrapping.h"
#include "objects/Actor.h"
#include "objects/GameObject.h"
#include "objects/HitRolls.h"
#include "stats/SortedStatList.h"
#include "terrain/TileMap.h"

#include <cmath>
#include <utility>

namespace Actions {

// Fires projectiles as part of weapon attacks. DoBegin chooses a hand and plays its animation,
// storing the choice in mainHand, which the speed factor and the hit roll read afterwards.
// WeaponProjectile keeps a pointer to its table row and switches on that row to choose the start,
// range, object path and launch. The registration code at the end pairs each row with its class by
// index, so table and class tuple must stay in the same order.
ProjectileAttack::ProjectileAttack(Game::Actor& actor_, Skill* skill_, uint16_t typeId_)
    : ProjectileAction(actor_, skill_, typeId_)
{
}

void ProjectileAttack::DoBegin()
{
    const bool hand = ChooseAttackHand();
    PlayAttackAnimation(hand ? AttackKind::Melee : AttackKind::OffMelee, hand);
}

uint32_t ProjectileAttack::DoGetMinimumDistance() const { return static_cast<uint32_t>(Stat(SkillStat::MinimumReach)); }

uint32_t ProjectileAttack::DoGetMaximumDistance() const { return static_cast<uint32_t>(Stat(SkillStat::Reach)); }

bool ProjectileAttack::IsHitAvoided(const Game::Positioned& touched)
{
    // Stands in when GetStats() returns null, so the roll always gets a list. Being static, it is
    // built once and outlives the call.
    static const Stats::SortedStatList noStats;
    const Game::HitRollInputs inputs{static_cast<uint8_t>(mainHand ? 1 : 0), sequenceId, childIndex, strikeIndex, true};
    // RollHitChance answers whether the hit lands, so the result is negated. The sequence, child
    // and strike indices go into the roll along with the hand.
    return !Game::RollHitChance(touched.Object(), inputs, GetStats() ? *GetStats() : noStats);
}

bool ProjectileAttack::UsesBowStats() const { return GetWieldedWeaponKinds(skill.get(), *actor).first == WeaponKind::Bow; }

// Both arguments are ignored: the hit is applied the same way whatever was touched and whether or
// not the projectile continues.
void ProjectileAttack::OnProjectileHit(Game::GameObject*, bool) { ApplyProjectileHit(); }

float ProjectileAttack::GetAttackDurationFactor() const
{
    // Reads mainHand, so the hand must be stored before this is called. An increase of 25 gives 1
    // / 1.25 = 0.8 of the base time, and 0 leaves the time unchanged.
    const int32_t increase = Stat(mainHand ? SkillStat::AttackSpeedMain : SkillStat::AttackSpeedOff);
    return 1.0f / (1.0f + static_cast<float>(increase) * 0.01f);
}

void ProjectileAttack::ReturnToDefaultStance()
{
    const Game::ActorStances* stances = actor->Type().stances.get();
    // Only an index below StanceCount() counts as found. A type without stances, or without this
    // one, leaves the actor as it is.
    if (stances && stances->FindStance(L"default") < stances->StanceCount()) actor->SetStanceByName(L"default");
}

bool ProjectileAttack::ChooseAttackHand() const
{
    return ChooseStrikeHand(skill.get(), GetWieldedWeaponKinds(skill.get(), *actor), sequenceId, strikeIndex);
}

void ProjectileAttack::PlayAttackAnimation(uint32_t kind, bool hand)
{
    // The attack time is scaled from thousandths, so 1200 becomes 1.2. The parameter picks the
    // stat because mainHand still holds the previous choice here.
    const float base = static_cast<float>(Stat(hand ? SkillStat::AttackTimeMain : SkillStat::AttackTimeOff)) * 0.001f;
    // Must precede the next line, where GetAttackDurationFactor picks the speed stat by mainHand.
    mainHand = hand;
    PlayActionAnimation(kind, GetAttackDurationFactor() * base);
}

void ProjectileAttack::PlayThrowAnimation()
{
    // Throws use the main hand whatever is wielded. Setting it first makes the factor below read
    // the main hand's speed.
    mainHand = true;
    PlayActionAnimation(AttackKind::Throw,
                        static_cast<float>(Stat(SkillStat::AttackTimeMain)) * 0.001f * GetAttackDurationFactor());
}

uint32_t ProjectileAttack::GetThrowRange() const
{
    return static_cast<uint32_t>(Utility::WrappingAdd(Stat(ProjectileStat::Range), 100));
}

// Only the address of the row is kept, so the row must outlive the action and its copies. The
// factory passes elements of the constant table, which last for the whole program.
WeaponProjectile::WeaponProjectile(Game::Actor& actor_, Skill* skill_, const WeaponProjectileMember& member)
    : ProjectileAttack(actor_, skill_, NameId16(CarriedTypeName(member.name))), member_(&member)
{
    // The value 2 is the one that selects the SnakeSpine object. The flags are fixed here, at
    // construction, while the path is looked up on each call.
    if (member.path == AttackPath::MonsterWeapon && Stat(AttackStat::MonsterProjectile) == 2)
        hitFlags = HitFlag::Hostile | HitFlag::PassThrough;
}

void WeaponProjectile::DoBegin()
{
    switch (member_->begin) {
    case AttackBegin::Attack: ProjectileAttack::DoBegin(); return;
    case AttackBegin::Frenzy: {
        const bool hand = ChooseAttackHand();
        PlayAttackAnimation(hand ? AttackKind::Frenzy : AttackKind::OffFrenzy, hand);
        return;
    }
    case AttackBegin::PowerShot: {
        const uint32_t off = actor->GetActionTable().OffHandKind();
        // A quiver, a shield, a bare or an empty off hand never shoots.
        const bool offCannotShoot = off == 21 || off == WeaponKind::Shield || off == 37 || off == WeaponKind::Nothing;
        // When the off hand can shoot, the hands alternate by parity. Sequence 7 with strike 0 is
        // odd and uses the off hand; strike 1 makes 8 and uses the main hand.
        const bool hand = offCannotShoot || ((uint32_t{strikeIndex} + sequenceId) & 1u) == 0;
        PlayAttackAnimation(hand ? AttackKind::PowerShot : AttackKind::OffPowerShot, hand);
        return;
    }
    case AttackBegin::Throw: PlayThrowAnimation(); return;
    }
}

bool WeaponProjectile::DoCanStart()
{
    if (!Action::CanStart()) return false;
    return !member_->stanceBound || actor->IsInStance(L"stance3");
}

uint32_t WeaponProjectile::DoGetMinimumDistance() const
{
    return member_->path == AttackPath::MonsterWeapon ? 0 : ProjectileAttack::DoGetMinimumDistance();
}

uint32_t WeaponProjectile::DoGetMaximumDistance() const
{
    // Throws take their range from the projectile's range stat plus 100 instead of the weapon's
    // reach.
    return member_->begin == AttackBegin::Throw ? GetThrowRange() : ProjectileAttack::DoGetMaximumDistance();
}

void WeaponProjectile::Fire(const Game::AnimationEventBase& event)
{
    ProjectileAction::Fire(event);
    // The stance is left only after the base class has fired. DoCanStart demands "stance3", so a
    // bound attack cannot start again until the actor is back in it.
    if (member_->stanceBound) ReturnToDefaultStance();
}

std::unique_ptr<ProjectileAction> WeaponProjectile::Clone() const
{
    // The copy constructor is protected, so std::make_unique could not call it.
    return std::unique_ptr<ProjectileAction>(new WeaponProjectile(*this));
}

std::wstring WeaponProjectile::GetProjectileObjectPath() const
{
    switch (member_->path) {
    // A row with this path must have a non-null fixedPath, since a wide string cannot be built
    // from a null pointer.
    case AttackPath::Fixed: return member_->fixedPath;
    case AttackPath::BowOrWand:
        return GetWieldedWeaponKinds(skill.get(), *actor).first == WeaponKind::Bow ? L"Metadata/Projectiles/DefaultArrow"
                                                                             : L"Metadata/Projectiles/WandProjectile";
    case AttackPath::MonsterWeapon:
        switch (Stat(AttackStat::MonsterProjectile)) {
        case 1: return L"Metadata/Projectiles/Snake";
        case 2: return L"Metadata/Projectiles/SnakeSpine";
        default: return L"Metadata/Projectiles/Scavenger";
        }
    case AttackPath::StatueSpear:
        return Stat(AttackStat::GoldenStatue) != 0 ? L"Metadata/Projectiles/StatueSpearGold"
                                                   : L"Metadata/Projectiles/StatueSpearStone";
    }
    return {};
}

void WeaponProjectile::LaunchProjectile(Utility::Point destination, int32_t height, float speed, uint32_t layer)
{
    if (member_->path == AttackPath::StatueSpear) LaunchFromSpearTip(destination, speed, layer);
    else ProjectileAttack::LaunchProjectile(destination, height, speed, layer);
}

void WeaponProjectile::LaunchFromSpearTip(Utility::Point destination, float speed, uint32_t layer)
{
    Game::Positioned* place = ProjectilePositioned();
    if (place == nullptr) return;
    const Utility::Point p = place->Position();
    // Widened to 64 bits before subtracting, so coordinates far apart cannot overflow.
    const int64_t dx = int64_t{destination.x} - p.x, dy = int64_t{destination.y} - p.y;
    // A spear thrown at its own position has no line to move along.
    if (dx != 0 || dy != 0) {
        const float fx = static_cast<float>(dx), fy = static_cast<float>(dy);
        // Scales the line to 20 units. For a difference of (30, 40) the length is 50 and the
        // factor 0.4, which moves the spear by (12, 16).
        const float f = 20.0f / std::sqrt(fx * fx + fy * fy);
        const Utility::Point q{Utility::WrappingAdd(p.x, Utility::CheckedFloatToInt<int32_t>(fx * f)),
                               Utility::WrappingAdd(p.y, Utility::CheckedFloatToInt<int32_t>(fy * f))};
        // The move comes before the launch, so the flight begins at the tip. The world and drawn
        // positions are set together to keep them in agreement.
        place->SetPosition(q, 0, Projectiles::ToDrawn(q));
    }
    const Terrain::TileMap* map = Map();
    // The height is taken at targetPoint, not at this projectile's destination, and is 0 without a
    // map.
    const int32_t ground = map ? map->GetGridHeight(targetPoint.x, targetPoint.y) : 0;
    ProjectileAttack::LaunchProjectile(destination, ground, speed, layer);
}

namespace {

template <size_t Index> using ClassOf = std::tuple_element_t<Index, WeaponProjectileClasses>;

// Each index yields its own plain function, so the registration row can hold a function pointer
// with the member row already bound.
template <size_t Index> std::unique_ptr<Action> MakeWeaponProjectile(Game::Actor& actor, Skill* skill)
{
    return std::make_unique<ClassOf<Index>>(actor, skill, WeaponProjectileMembers[Index]);
}

// The fold over the comma operator appends the rows in table order. The names are string literals,
// so data() points to null-terminated text.
template <size_t... Index>
void AppendWeaponProjectiles(std::vector<ActionRegistration>& rows, std::index_sequence<Index...>)
{
    (rows.push_back({WeaponProjectileMembers[Index].name.data(), WeaponProjectileMembers[Index].sides,
                     ClassOf<Index>::ClassName, &MakeWeaponProjectile<Index>}),
     ...);
}

}  // namespace

void AppendProjectileAttackRegistrations(std::vector<ActionRegistration>& rows)
{
    AppendWeaponProjectiles(rows, std::make_index_sequence<std::size(WeaponProjectileMembers)>());
}

}  // namespace Actions
