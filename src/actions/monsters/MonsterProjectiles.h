// Monster projectiles: spits, bolts, waves and sprays. Spell-like ones cast with a
// cast animation, start only while their caster may cast and let targets avoid them;
// attack-like ones spit or shoot for their attack time and roll to hit. Every impact
// applies the next batch of the server's hits. The boss spray and summon fan their
// projectiles around the facing; the demon shoots from alternate sides.
#pragma once

#include "actions/projectiles/ProjectileAttack.h"
#include "actions/projectiles/SpellProjectile.h"

#include <cstdint>
#include <string_view>
#include <vector>

namespace Actions {

struct ActionRegistration;

// The range rule of a monster projectile.
enum class MonsterRange : uint8_t {
    // The base's: stat 333 for attacks, (stat 677 + 100) x 128 / 100 for spells.
    Base,
    // 100 + stat 677.
    Throw,
    // A fixed maximum.
    Fixed,
};

// A spell-like monster projectile: cast kind, range and projectile object.
struct MonsterBoltRow {
    std::string_view name;
    uint32_t castKind;
    uint32_t minimum;
    MonsterRange range;
    uint32_t maximum;
    // The projectile object, or by stat 356: variant 1 the second path.
    const wchar_t* path;
    const wchar_t* variantPath;
};

inline constexpr MonsterBoltRow MonsterBoltRows[] = {
    {"SeaWitchWave", SpellProjectileKind::SpellProjectile, 4, MonsterRange::Fixed, 30, L"Metadata/Projectiles/SeaWitch",
     nullptr},
    {"SkeletonProjectileFire", SpellProjectileKind::SpellProjectile, 0, MonsterRange::Throw, 0,
     L"Metadata/Projectiles/SkeletonProjectileFire", nullptr},
    {"SkeletonProjectileCold", SpellProjectileKind::SpellProjectile, 0, MonsterRange::Throw, 0,
     L"Metadata/Projectiles/SkeletonProjectileCold", nullptr},
    {"SkeletonProjectileLightning", SpellProjectileKind::SpellProjectile, 0, MonsterRange::Throw, 0,
     L"Metadata/Projectiles/SkeletonProjectileLightning", nullptr},
    {"IncaMinionProjectile", SpellProjectileKind::Melee, 0, MonsterRange::Fixed, 85,
     L"Metadata/Projectiles/IncaMinionProjectile", L"Metadata/Projectiles/IncaBossMinionProjectile"},
};

class MonsterBolt : public SpellProjectile {
public:
    MonsterBolt(Game::Actor& actor, Skill* skill, const MonsterBoltRow& row);

    uint32_t DoGetMinimumDistance() const override { return row_->minimum; }
    uint32_t DoGetMaximumDistance() const override;
    std::unique_ptr<ProjectileAction> Clone() const override;
    std::wstring GetProjectileObjectPath() const override;

    const MonsterBoltRow& Row() const { return *row_; }

private:
    MonsterBolt(const MonsterBolt& other) = default;

    const MonsterBoltRow* row_;
};

// How an attack-like monster projectile starts.
enum class MonsterShot : uint8_t {
    // The attack animation of the hand the hand rule picks.
    Attack,
    // Kind 15 for the attack-speed-scaled cast time, main hand.
    Spit,
    // Kind 15 for the attack-speed-scaled stat 329, main hand.
    Shoot,
};

struct MonsterSpitRow {
    std::string_view name;
    MonsterShot shot;
    MonsterRange range;
    const wchar_t* path;
    // Flies to the ground height at the target point.
    bool groundHeight;
};

inline constexpr MonsterSpitRow MonsterSpitRows[] = {
    // By stat 356; faces away from its target.
    {"SandSpitterProjectile", MonsterShot::Attack, MonsterRange::Base, nullptr, false},
    {"RootSpiderSpit", MonsterShot::Spit, MonsterRange::Base, L"Metadata/Projectiles/RootSpiderSpit", false},
    {"InsectSpawnerSpit", MonsterShot::Spit, MonsterRange::Throw, L"Metadata/Projectiles/InsectSpawnerSpit", true},
};

// The sand spitter's projectile by stat 356.
std::wstring SandSpitterPath(int32_t variant);

class MonsterSpit : public ProjectileAttack {
public:
    MonsterSpit(Game::Actor& actor, Skill* skill, const MonsterSpitRow& row);

    void DoBegin() override;
    uint32_t DoGetMaximumDistance() const override;
    bool FacesAwayFromTarget() const override { return row_->path == nullptr; }
    std::unique_ptr<ProjectileAction> Clone() const override;
    std::wstring GetProjectileObjectPath() const override;
    void LaunchProjectile(Utility::Point destination, int32_t height, float speed, uint32_t layer) override;

    const MonsterSpitRow& Row() const { return *row_; }

    // Faces the target and plays kind 15 for `baseSeconds` scaled by the attack speed,
    // with the main hand.
    void PlayShot(float baseSeconds);

protected:
    MonsterSpit(const MonsterSpit& other) = default;

private:
    const MonsterSpitRow* row_;
};

// Where a fanned projectile of the boss starts and flies: one twenty-first of a turn
// per projectile fired before it, around the facing, the length drawn from an mt19937.
struct FanLaunch {
    Utility::Point start;
    Utility::Point end;
    float angle;
};
FanLaunch PlanFan(Utility::Point position, float facing, int32_t fired, uint32_t seed);

// The boss's spray and summon: fanned projectiles that hit nothing, cast only in their
// stance.
class IncaBossFan : public SpellProjectile {
public:
    // The spray keeps its height and applies no hits; the summon is lobbed to 10 above
    // the ground at the target point.
    IncaBossFan(Game::Actor& actor, Skill* skill, bool summon);

    bool DoCanStart() override;
    void Fire(const Game::AnimationEventBase& event) override;
    std::unique_ptr<ProjectileAction> Clone() const override;
    std::wstring GetProjectileObjectPath() const override;
    bool UsesHeight() const override { return summon_; }
    void OnProjectileHit(Game::GameObject* target, bool continues) override;
    void LaunchProjectile(Utility::Point destination, int32_t height, float speed, uint32_t layer) override;

    bool IsSummon() const { return summon_; }

    int32_t firedCount = 0;

private:
    IncaBossFan(const IncaBossFan& other) = default;

    bool summon_;
};

// Shoots from the side of the facing that the side flag names, alternating.
class RangedDemonFemaleProjectile : public MonsterSpit {
public:
    static constexpr MonsterSpitRow DemonRow{"RangedDemonFemaleProjectile", MonsterShot::Shoot, MonsterRange::Throw,
                                             L"Metadata/Projectiles/FemaleDemonRangedProjectile", false};

    RangedDemonFemaleProjectile(Game::Actor& actor, Skill* skill);

    void Fire(const Game::AnimationEventBase& event) override;
    std::unique_ptr<ProjectileAction> Clone() const override;
    void LaunchProjectile(Utility::Point destination, int32_t height, float speed, uint32_t layer) override;

    // 1: facing + a quarter turn.
    uint8_t sideFlag = 1;

private:
    RangedDemonFemaleProjectile(const RangedDemonFemaleProjectile& other) = default;
};

// Appends the monster projectiles' rows to the registration table.
void AppendMonsterProjectileRegistrations(std::vector<ActionRegistration>& rows);

}  // namespace Actions
