// Monster projectiles.
#include "actions/monsters/MonsterProjectiles.h"

#include "actions/ActionFactories.h"
#include "actions/ActionRegistration.h"
#include "actions/monsters/Spark.h"
#include "actions/projectiles/ProjectileGeometry.h"
#include "app/Wrapping.h"
#include "objects/Actor.h"
#include "objects/GameObject.h"
#include "objects/Positioned.h"
#include "objects/pathing/LineWalk.h"
#include "terrain/TileMap.h"

#include <cmath>
#include <random>

namespace Actions {

namespace {

constexpr float QuarterTurn = 1.5707964f;

// Picks a row's range rule. Throw starts at 100 and adds the increase, so 25 gives 125; Fixed
// takes the row's own number; Base hands back what the parent class computed. The last return
// covers a value outside the enumeration.
uint32_t RangeOf(MonsterRange range, uint32_t fixed, int32_t rangeIncrease, uint32_t base)
{
    switch (range) {
    case MonsterRange::Base: return base;
    case MonsterRange::Throw: return static_cast<uint32_t>(Utility::WrappingAdd(100, rangeIncrease));
    case MonsterRange::Fixed: return fixed;
    }
    return base;
}

// The integer part of a float product, toward zero (0 for NaN, saturated).
int32_t Trunc(float value) { return Utility::CheckedFloatToInt<int32_t>(value); }

Utility::Point Offset(Utility::Point p, int32_t dx, int32_t dy)
{
    return {Utility::WrappingAdd(p.x, dx), Utility::WrappingAdd(p.y, dy)};
}

float LengthBetween(Utility::Point a, Utility::Point b)
{
    // The differences are taken in double, since subtracting far-apart integers could overflow,
    // and only then narrowed to float.
    const float dx = static_cast<float>(double(b.x) - a.x), dy = static_cast<float>(double(b.y) - a.y);
    return std::sqrt(dx * dx + dy * dy);
}

// Places the projectile object at the point, at the centre of its unit.
void PlaceProjectile(Game::Positioned& place, Utility::Point at)
{
    // Passes the unit and its world position together. Unit 10 has its centre at 10.5 * 10.869565,
    // about 114.13; without the half it would sit on the unit's edge.
    place.PlaceAt(at, {(static_cast<float>(at.x) + 0.5f) * 10.869565f, (static_cast<float>(at.y) + 0.5f) * 10.869565f});
}

}  // namespace

// The row is held by address and shared with clones, so it has to outlive them all; the factories
// pass elements of the MonsterBoltRows table.
MonsterBolt::MonsterBolt(Game::Actor& actor_, Skill* skill_, const MonsterBoltRow& row)
    : SpellProjectile(actor_, skill_, NameId16(row.name), row.castKind), row_(&row)
{
}

uint32_t MonsterBolt::DoGetMaximumDistance() const
{
    return RangeOf(row_->range, row_->maximum, Stat(ProjectileStat::Range), SpellProjectile::DoGetMaximumDistance());
}

std::unique_ptr<ProjectileAction> MonsterBolt::Clone() const
{
    return std::unique_ptr<ProjectileAction>(new MonsterBolt(*this));
}

std::wstring MonsterBolt::GetProjectileObjectPath() const
{
    // Only a stat of exactly 1 selects the variant. Any other value, or a row without a variant
    // path, falls back to the usual path.
    if (row_->variantPath != nullptr && Stat(ProjectileVariantStat) == 1) return row_->variantPath;
    return row_->path;
}

// The variant comes straight from a stat, so values outside 0 to 4, negative ones included, get
// the fireball instead of failing.
std::wstring SandSpitterPath(int32_t variant)
{
    switch (variant) {
    case 0: return L"Metadata/Projectiles/SandSpitter";
    case 1: return L"Metadata/Projectiles/SandSpitterFire";
    case 2: return L"Metadata/Projectiles/SandSpitterCold";
    case 3: return L"Metadata/Projectiles/SandSpitterLightning";
    case 4: return L"Metadata/Projectiles/SandSpitterChaos";
    default: return L"Metadata/Projectiles/Fireball";
    }
}

MonsterSpit::MonsterSpit(Game::Actor& actor_, Skill* skill_, const MonsterSpitRow& row)
    : ProjectileAttack(actor_, skill_, NameId16(row.name)), row_(&row)
{
}

// The base time is scaled by the duration factor: 1.5 seconds at a factor of 0.8 plays over 1.2.
void MonsterSpit::PlayShot(float baseSeconds)
{
    mainHand = true;
    PlayActionAnimation(SpellProjectileKind::SpellProjectile, GetAttackDurationFactor() * baseSeconds);
}

// The row decides where the timing comes from. Attack leaves it to the parent class, Spit uses the
// skill's cast time (0 without a skill) and Shoot the main-hand attack time. The latter two are in
// milliseconds, so 1200 becomes 1.2 seconds.
void MonsterSpit::DoBegin()
{
    switch (row_->shot) {
    case MonsterShot::Attack: ProjectileAttack::DoBegin(); return;
    case MonsterShot::Spit: PlayShot(static_cast<float>(skill ? skill->castTimeMs : 0u) * 0.001f); return;
    case MonsterShot::Shoot: PlayShot(static_cast<float>(Stat(SkillStat::AttackTimeMain)) * 0.001f); return;
    }
}

uint32_t MonsterSpit::DoGetMaximumDistance() const
{
    // The 0 is what a Fixed row would get, as no maximum of the row is passed here; Base and Throw
    // don't use it.
    return RangeOf(row_->range, 0, Stat(ProjectileStat::Range), ProjectileAttack::DoGetMaximumDistance());
}

std::unique_ptr<ProjectileAction> MonsterSpit::Clone() const
{
    return std::unique_ptr<ProjectileAction>(new MonsterSpit(*this));
}

std::wstring MonsterSpit::GetProjectileObjectPath() const
{
    // A row without a path leaves the choice to the variant stat; the null test also keeps the
    // string from being built from a null pointer.
    return row_->path != nullptr ? std::wstring(row_->path) : SandSpitterPath(Stat(ProjectileVariantStat));
}

void MonsterSpit::LaunchProjectile(Utility::Point destination, int32_t height, float speed, uint32_t layer)
{
    if (row_->groundHeight) {
        const Terrain::TileMap* map = Map();
        // The given height is replaced by the ground's at the action's target point, not at the
        // destination passed in, and by 0 when there is no map.
        height = map ? map->GetGridHeight(targetPoint.x, targetPoint.y) : 0;
    }
    ProjectileAttack::LaunchProjectile(destination, height, speed, layer);
}

// Works out one shot of a fan. The same inputs give the same result, because the generator is
// seeded afresh on each call and only the distance is drawn.
FanLaunch PlanFan(Utility::Point position, float facing, int32_t fired, uint32_t seed)
{
    std::mt19937 generator(seed);
    const float u = Projectiles::UnitDraw(generator);
    const float dist = 20.0f + 70.0f * u;
    // Shots are about 17.14 degrees apart, and the half step centres the fan on the facing: number
    // 0 lies 60 degrees to one side and number 7 the same angle to the other. Higher numbers keep
    // turning.
    float h = static_cast<float>(Utility::WrappingSub(fired, 4)) * 0.29919928f + (facing + 0.14959964f);
    // An infinite angle would never leave the loops below, and a NaN would pass through them into
    // the sine and cosine.
    if (!std::isfinite(h)) h = 0.0f;
    while (h < 0.0f) h += TwoPiF;
    while (h > TwoPiF) h -= TwoPiF;
    // Angle 0 points along negative y. With h 0 and a draw of 0.5 the start is 12 units up that
    // axis and the end 20 + 35 = 55.
    const float s = std::sin(h), c = std::cos(h);
    return {Offset(position, Trunc(s * 12.0f), Trunc(c * -12.0f)), Offset(position, Trunc(s * dist), Trunc(-c * dist)),
            h};
}

IncaBossFan::IncaBossFan(Game::Actor& actor_, Skill* skill_, bool summon)
    : SpellProjectile(actor_, skill_, NameId16(summon ? "IncaBossSummon" : "IncaBossSpray"),
                      summon ? SpellProjectileKind::Melee : 28u),
      summon_(summon)
{
}

bool IncaBossFan::DoCanStart()
{
    // The two variants belong to different stances, so the same actor can't start both in one
    // stance.
    return SpellProjectile::DoCanStart() && actor->IsInStance(summon_ ? L"default" : L"stance3");
}

void IncaBossFan::Fire(const Game::AnimationEventBase& event)
{
    SpellProjectile::Fire(event);
    // Counted after the base call, so a launch made during that call still sees the number of
    // earlier shots, which PlanFan turns into the angle.
    firedCount = Utility::WrappingAdd(firedCount, 1);
}

std::unique_ptr<ProjectileAction> IncaBossFan::Clone() const
{
    return std::unique_ptr<ProjectileAction>(new IncaBossFan(*this));
}

std::wstring IncaBossFan::GetProjectileObjectPath() const
{
    return summon_ ? L"Metadata/Projectiles/IncaBossSummon" : L"Metadata/Projectiles/IncaBossSpray";
}

void IncaBossFan::OnProjectileHit(Game::GameObject* target, bool continues)
{
    // Spray hits are dropped here, while summon hits get the parent class's handling.
    if (summon_) SpellProjectile::OnProjectileHit(target, continues);
}

// The destination and height passed in are ignored; both ends of the flight come from PlanFan,
// starting at the projectile's current position.
void IncaBossFan::LaunchProjectile(Utility::Point, int32_t, float speed, uint32_t layer)
{
    Game::Positioned* place = ProjectilePositioned();
    if (place == nullptr) return;
    const Utility::Point p = place->Position();
    // Built from the action's own numbers rather than a clock, so a repeated calculation draws the
    // same distance. Sequence 100, child 2 and 1 repeat left give 103.
    const uint32_t seed = uint32_t{sequenceId} + uint32_t{childIndex} + static_cast<uint32_t>(repeatsLeft);
    const FanLaunch fan = PlanFan(p, actor->Body().Rotation(), firedCount, seed);
    PlaceProjectile(*place, fan.start);
    if (summon_) {
        const Terrain::TileMap* map = Map();
        const int32_t ground = map ? map->GetGridHeight(targetPoint.x, targetPoint.y) : 0;
        // Summons fly at 10 above the ground of the target point, so ground at 40 gives 50, and
        // pass layer 0 instead of the caller's.
        ProjectileAction::LaunchProjectile(fan.end, Utility::WrappingAdd(ground, 10), speed, 0);
        return;
    }
    // Cast onto its own spot the spray only shows where it would start.
    if (actor->Body().Position() == targetPoint) return;
    // The speed grows with the distance and replaces the one passed in: an end 55 units from p
    // gives 220. The length is measured from p, not from the start the object was just moved to.
    ProjectileAction::LaunchProjectile(fan.end, Game::NoHeight, 4.0f * LengthBetween(p, fan.end), layer);
}

RangedDemonFemaleProjectile::RangedDemonFemaleProjectile(Game::Actor& actor_, Skill* skill_)
    : MonsterSpit(actor_, skill_, DemonRow)
{
}

void RangedDemonFemaleProjectile::Fire(const Game::AnimationEventBase& event)
{
    MonsterSpit::Fire(event);
    // Flipped after the shot, so successive shots leave from alternate sides.
    sideFlag = sideFlag != 0 ? 0 : 1;
}

std::unique_ptr<ProjectileAction> RangedDemonFemaleProjectile::Clone() const
{
    return std::unique_ptr<ProjectileAction>(new RangedDemonFemaleProjectile(*this));
}

void RangedDemonFemaleProjectile::LaunchProjectile(Utility::Point t, int32_t z, float speed, uint32_t layer)
{
    Game::Positioned* place = ProjectilePositioned();
    const Terrain::TileMap* map = Map();
    if (place == nullptr) return;
    const Utility::Point p = place->Position();
    const float facing = actor->Body().Rotation();
    // The sideways step is 8 units. Facing 0 with the flag set gives (8, 0), and with it clear
    // (-8, 0).
    const float a = sideFlag != 0 ? facing + QuarterTurn : facing - QuarterTurn;
    const Utility::Point s = Offset(p, Trunc(std::sin(a) * 8.0f), Trunc(std::cos(a) * -8.0f));
    // The object is moved before any height is read, so the lookups below use the new start.
    PlaceProjectile(*place, s);
    const float dist = 1.1f * LengthBetween(p, t);
    // The aim lies beyond the target along the facing: when t is 100 units from p, it is 110 units
    // past t.
    const Utility::Point g = Offset(t, Trunc(std::sin(facing) * dist), Trunc(-std::cos(facing) * dist));
    // The object's own height wins; the ground at the point is used only when it has none, and 0
    // without a map.
    const auto heightAt = [&](Utility::Point at) {
        const int32_t own = place->Height();
        if (own != Game::NoHeight) return own;
        return map ? map->GetGridHeight(at.x, at.y) : 0;
    };
    int32_t b = Utility::WrappingSub(g.x, s.x), v = Utility::WrappingSub(g.y, s.y);
    int32_t h = Utility::WrappingSub(z, heightAt(place->Position()));
    const float n = std::sqrt(static_cast<float>(b) * static_cast<float>(b) + static_cast<float>(v) * static_cast<float>(v));
    // Stretches the direction to 150 units and scales the height difference alike, which keeps the
    // slope: b 200 and v 0 give a factor of 0.75, so h 40 becomes 30. A direction of almost no
    // length is left as it is, because dividing by it would blow up.
    if (n >= 0.01f) {
        const float scale = 150.0f / n;
        b = Trunc(static_cast<float>(b) * scale);
        v = Trunc(static_cast<float>(v) * scale);
        h = Trunc(static_cast<float>(h) * scale);
    }
    // The end is counted from p, the position before the sideways step, while the flight's height
    // starts from that of the moved object.
    MonsterSpit::LaunchProjectile(Offset(p, b, v), Utility::WrappingAdd(heightAt(place->Position()), h), speed, layer);
}

namespace {

template <size_t Index> std::unique_ptr<Action> MakeBolt(Game::Actor& actor, Skill* skill)
{
    return std::make_unique<MonsterBolt>(actor, skill, MonsterBoltRows[Index]);
}

template <size_t Index> std::unique_ptr<Action> MakeSpit(Game::Actor& actor, Skill* skill)
{
    return std::make_unique<MonsterSpit>(actor, skill, MonsterSpitRows[Index]);
}

// Adds one row per index, in order, each with its own instance of the factory. The names go in as
// bare pointers from data(), so the table's strings have to end in a null character.
template <size_t... Index> void AppendBolts(std::vector<ActionRegistration>& rows, std::index_sequence<Index...>)
{
    (rows.push_back({MonsterBoltRows[Index].name.data(), 0, MonsterBoltRows[Index].name.data(), &MakeBolt<Index>}), ...);
}

template <size_t... Index> void AppendSpits(std::vector<ActionRegistration>& rows, std::index_sequence<Index...>)
{
    (rows.push_back({MonsterSpitRows[Index].name.data(), 0, MonsterSpitRows[Index].name.data(), &MakeSpit<Index>}), ...);
}

template <bool Summon> std::unique_ptr<Action> MakeFan(Game::Actor& actor, Skill* skill)
{
    // The fans touch nothing; they only show where the server's projectiles go.
    auto made = std::make_unique<IncaBossFan>(actor, skill, Summon);
    made->hitFlags = 0;
    return made;
}

// Row 0 needs hit flags of its own, which the generic bolt factory doesn't set.
std::unique_ptr<Action> MakeSeaWitchWave(Game::Actor& actor, Skill* skill)
{
    auto made = std::make_unique<MonsterBolt>(actor, skill, MonsterBoltRows[0]);
    made->hitFlags = HitFlag::Hostile | HitFlag::PassThrough;
    return made;
}

std::unique_ptr<Action> MakeDemon(Game::Actor& actor, Skill* skill)
{
    auto made = std::make_unique<RangedDemonFemaleProjectile>(actor, skill);
    made->mainHand = true;
    // Makes the first shot leave from the side at facing plus a quarter turn.
    made->sideFlag = 1;
    return made;
}

}  // namespace

void AppendMonsterProjectileRegistrations(std::vector<ActionRegistration>& rows)
{
    rows.push_back({"SeaWitchWave", 0, "SeaWitchWave", &MakeSeaWitchWave});
    // Index 0 is left out because SeaWitchWave is registered above with its own factory. These
    // indices are written by hand, so a new bolt row has to be added here too, whereas the spit
    // rows are counted from their table.
    AppendBolts(rows, std::index_sequence<1, 2, 3, 4>());
    AppendSpits(rows, std::make_index_sequence<std::size(MonsterSpitRows)>());
    rows.push_back({"IncaBossSpray", 0, "IncaBossSpray", &MakeFan<false>});
    rows.push_back({"IncaBossSummon", 0, "IncaBossSummon", &MakeFan<true>});
    rows.push_back({"RangedDemonFemaleProjectile", 0, "RangedDemonFemaleProjectile", &MakeDemon});
    rows.push_back({"Spark", 0, "Spark", &MakeAction<Spark>});
}

}  // namespace Actions
