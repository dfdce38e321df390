// Projectile attacks: bow and wand attacks, the ranged forms of the default attacks and
// monsters' thrown weapons. They pick the hand that attacks, play the attack animation
// for that hand's attack time, test each touched object with the attack hit roll and
// share one hit set per volley. The registered members differ only in a row: their
// animation, range, projectile path and whether they are bound to a stance.
#pragma once

#include "actions/projectiles/ProjectileAction.h"

#include <cstdint>
#include <iterator>
#include <memory>
#include <string_view>
#include <tuple>
#include <vector>

namespace Actions {

struct ActionRegistration;

// Stat ids the projectile attacks read besides the skill layers' own.
namespace AttackStat {
inline constexpr int32_t MonsterProjectile = 806, GoldenStatue = 356;
}

// Animation kinds the projectile attacks play.
namespace AttackKind {
inline constexpr uint32_t Melee = 1, OffMelee = 2, Throw = 27, Frenzy = 43, OffFrenzy = 44;
inline constexpr uint32_t PowerShot = 45, OffPowerShot = 46;
}

class ProjectileAttack : public ProjectileAction {
public:
    ProjectileAttack(Game::Actor& actor, Skill* skill, uint16_t typeId);

    void DoBegin() override;
    uint32_t DoGetMinimumDistance() const override;
    uint32_t DoGetMaximumDistance() const override;
    bool HasOwnHitSet() const override { return false; }
    bool IsHitAvoided(const Game::Positioned& touched) override;
    bool UsesBowStats() const override;
    void OnProjectileHit(Game::GameObject* target, bool continues) override;
    virtual float GetAttackDurationFactor() const;
    // Switches the actor to its "default" stance; nothing when it has none.
    virtual void ReturnToDefaultStance();

    // True for the main hand: the strike hand rule over the wielded weapons.
    bool ChooseAttackHand() const;
    void PlayAttackAnimation(uint32_t kind, bool hand);
    void PlayThrowAnimation();
    uint32_t GetThrowRange() const;

    bool mainHand = true;

protected:
    ProjectileAttack(const ProjectileAttack& other) : ProjectileAction(other), mainHand(other.mainHand) {}
};

// What a weapon projectile member does at its start, and where its projectile path
// comes from.
enum class AttackBegin : uint8_t { Attack, Frenzy, PowerShot, Throw };
enum class AttackPath : uint8_t { Fixed, BowOrWand, MonsterWeapon, StatueSpear };

struct WeaponProjectileMember {
    std::string_view name;
    // Registration sides: 0 both, 2 the bow-or-wand side.
    uint32_t sides;
    AttackBegin begin;
    AttackPath path;
    const wchar_t* fixedPath;
    // Starts only in "stance3" and returns to "default" after firing.
    bool stanceBound;
};

inline constexpr WeaponProjectileMember WeaponProjectileMembers[] = {
    {"PoisonArrow", 0, AttackBegin::Attack, AttackPath::Fixed, L"Metadata/Projectiles/PoisonArrow", false},
    {"BurningArrow", 0, AttackBegin::Attack, AttackPath::Fixed, L"Metadata/Projectiles/BurningArrow", false},
    {"Melee", 2, AttackBegin::Attack, AttackPath::BowOrWand, nullptr, false},
    {"ElementalHit", 2, AttackBegin::Attack, AttackPath::BowOrWand, nullptr, false},
    {"Puncture", 2, AttackBegin::Attack, AttackPath::BowOrWand, nullptr, false},
    {"Frenzy", 2, AttackBegin::Frenzy, AttackPath::BowOrWand, nullptr, false},
    {"PowerShot", 0, AttackBegin::PowerShot, AttackPath::Fixed, L"Metadata/Projectiles/WandProjectile", false},
    {"MonsterProjectileWeapon", 0, AttackBegin::Throw, AttackPath::MonsterWeapon, nullptr, false},
    // Its own launch (a burning trail) comes with the monster skills.
    {"ScavengerThrowFire", 0, AttackBegin::Throw, AttackPath::Fixed, L"Metadata/Projectiles/ScavengerFire", true},
    {"StatueSpearThrow", 0, AttackBegin::Throw, AttackPath::StatueSpear, nullptr, true},
};

// One registered weapon projectile attack, behaving as its member row says.
class WeaponProjectile : public ProjectileAttack {
public:
    WeaponProjectile(Game::Actor& actor, Skill* skill, const WeaponProjectileMember& member);

    void DoBegin() override;
    bool DoCanStart() override;
    uint32_t DoGetMinimumDistance() const override;
    uint32_t DoGetMaximumDistance() const override;
    void Fire(const Game::AnimationEventBase& event) override;
    std::unique_ptr<ProjectileAction> Clone() const override;
    std::wstring GetProjectileObjectPath() const override;
    void LaunchProjectile(Utility::Point destination, int32_t height, float speed, uint32_t layer) override;

    const WeaponProjectileMember& Member() const { return *member_; }

protected:
    WeaponProjectile(const WeaponProjectile& other) = default;

private:
    // The spear starts 20 units further along its line and flies to the ground height
    // at the target point.
    void LaunchFromSpearTip(Utility::Point destination, float speed, uint32_t layer);

    const WeaponProjectileMember* member_;
};

// The registered classes of the weapon projectiles: the bow-or-wand sides of "Melee",
// "ElementalHit" and "Puncture" share RangedAttack, every other member has a class of
// its own. They behave as their member row says; a copy keeps its class.
template <class Self> class WeaponProjectileClass : public WeaponProjectile {
public:
    using WeaponProjectile::WeaponProjectile;
    std::unique_ptr<ProjectileAction> Clone() const override
    {
        return std::unique_ptr<ProjectileAction>(new Self(static_cast<const Self&>(*this)));
    }
};

#define DKR_WEAPON_PROJECTILE_CLASS_(name)                                \
    class name : public WeaponProjectileClass<name> {                     \
    public:                                                               \
        static constexpr const char* ClassName = #name;                   \
        using WeaponProjectileClass::WeaponProjectileClass;               \
    };
DKR_WEAPON_PROJECTILE_CLASS_(PoisonArrow)
DKR_WEAPON_PROJECTILE_CLASS_(BurningArrow)
DKR_WEAPON_PROJECTILE_CLASS_(RangedAttack)
DKR_WEAPON_PROJECTILE_CLASS_(RangedFrenzy)
DKR_WEAPON_PROJECTILE_CLASS_(PowerShot)
DKR_WEAPON_PROJECTILE_CLASS_(MonsterProjectileWeapon)
DKR_WEAPON_PROJECTILE_CLASS_(ScavengerThrowFire)
DKR_WEAPON_PROJECTILE_CLASS_(StatueSpearThrow)
#undef DKR_WEAPON_PROJECTILE_CLASS_

// The class of each member of WeaponProjectileMembers, in the same order.
using WeaponProjectileClasses =
    std::tuple<PoisonArrow, BurningArrow, RangedAttack, RangedAttack, RangedAttack, RangedFrenzy, PowerShot,
               MonsterProjectileWeapon, ScavengerThrowFire, StatueSpearThrow>;
static_assert(std::tuple_size_v<WeaponProjectileClasses> == std::size(WeaponProjectileMembers));

// Appends a row per weapon projectile member to the registration table.
void AppendProjectileAttackRegistrations(std::vector<ActionRegistration>& rows);

}  // namespace Actions
