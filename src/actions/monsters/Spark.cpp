// Spark.
#include "actions/monsters/Spark.h"

#include "app/Wrapping.h"
#include "objects/Actor.h"
#include "objects/GameObject.h"
#include "objects/Positioned.h"
#include "objects/pathing/LineWalk.h"
#include "terrain/TileMap.h"

#include <cmath>

namespace Actions {

namespace {

// Flies a spark as a chain of short straight legs with random length, speed and turn. Launching
// seeds the generator, sets the lifetime, finds a spot where the projectile fits and sends the
// first leg towards the target. Each further leg first applies hits, then turns the heading and
// flies on from the current position, until a stop target or the end of the lifetime finishes it.
// All draws come from one generator, so adding, removing or reordering a draw changes the whole
// path.
constexpr float EighthTurn = 0.7853981f;

Utility::Point Along(Utility::Point p, float dx, float dy)
{
    return {Utility::WrappingAdd(p.x, Utility::CheckedFloatToInt<int32_t>(dx)),
            Utility::WrappingAdd(p.y, Utility::CheckedFloatToInt<int32_t>(dy))};
}

}  // namespace

// Keeps the direction to the target but sets the length to r: from (0, 0) towards (30, 40) with r
// = 20, the distance is 50 and the leg ends at (12, 16). A target nearer than r is overshot.
Utility::Point FirstSparkLeg(Utility::Point p, Utility::Point t, float r)
{
    const float dx = static_cast<float>(double(t.x) - p.x), dy = static_cast<float>(double(t.y) - p.y);
    const float length = std::sqrt(dx * dx + dy * dy);
    // Aimed at its own spot the leg has no length (rather than a division by zero).
    if (length == 0.0f) return p;
    return Along(p, dx * r / length, dy * r / length);
}

Spark::Spark(Game::Actor& actor_, Skill* skill_)
    : SpellProjectile(actor_, skill_, NameId16("Spark"), SpellProjectileKind::Lightning)
{
    hitFlags = HitFlag::Hostile | HitFlag::LastingChests;
}

std::unique_ptr<ProjectileAction> Spark::Clone() const { return std::unique_ptr<ProjectileAction>(new Spark(*this)); }

std::wstring Spark::GetProjectileObjectPath() const
{
    return Stat(ProjectileVariantStat) == 1 ? L"Metadata/Projectiles/SkeletonSpark" : L"Metadata/Projectiles/Spark";
}

// Scales a 32-bit value by 2^-32, so 2147483648 gives 0.5. Rounding to float can turn the highest
// values into exactly 1.
float Spark::Draw() { return static_cast<float>(static_cast<double>(generator()) * (1.0 / 4294967296.0)); }

void Spark::LaunchProjectile(Utility::Point t, int32_t, float speed, uint32_t)
{
    Game::Positioned* place = ProjectilePositioned();
    if (place == nullptr) return;
    place->SetScale(0.8f);
    // Must precede the first draw. Adding the child index gives sparks of one cast different
    // paths, while the same two numbers repeat the same path.
    generator.seed(uint32_t{childIndex} + uint32_t{sequenceId});
    remainingLifetime = static_cast<float>(Stat(SparkLifetimeStat)) * 0.001f;
    hitListStamp = remainingLifetime;
    finished = 0;

    // Spawned inside something: moved back onto the caster when it may stand there.
    const Terrain::TileMap* map = Map();
    const int32_t size = place->SizeLessOne();
    if (map != nullptr && map->GetGridLayerValue(place->Position().x, place->Position().y, 0) < size) {
        const Utility::Point own = OwnerPosition();
        // The move is tried only if the caster's cell has room; if either step fails, the spark
        // ends before any leg is flown.
        if (map->GetGridLayerValue(own.x, own.y, 0) < size ||
            !place->SetPosition(own, 0, Game::CentredDrawnPosition(own))) {
            FinishProjectile(false);
            return;
        }
    }
    // Read again because the spark may just have been moved onto the caster.
    const Utility::Point p = place->Position();
    const float r = 15.0f + 10.0f * Draw();
    const Utility::Point q = FirstSparkLeg(p, t, r);
    heading = static_cast<float>(std::atan2(double(t.y) - p.y, double(t.x) - p.x));
    baseSpeed = speed;
    LaunchLeg(q);
}

void Spark::LaunchLeg(Utility::Point to)
{
    const float speed = (0.8f + 0.4f * Draw()) * baseSpeed;
    // The qualified call bypasses this class's override, which would reseed the generator and
    // restart the lifetime on each leg.
    ProjectileAction::LaunchProjectile(to, Game::NoHeight, speed, 0);
}

void Spark::NextLeg(bool blocked)
{
    if (finished != 0 || projectileObject == nullptr) return;
    // Applied before the stop test, so a leg that ends the spark still delivers its hits.
    ApplyProjectileHit();
    if (blocked && stopTarget != nullptr) {
        FinishProjectile(false);
        return;
    }
    // A spark that keeps bouncing may hit the same objects again once a second.
    if (hitListStamp - remainingLifetime > 1.0f) {
        // The lifetime counts down, so the stamp minus what remains is the time since the last
        // clearing: a stamp of 2.0 with 0.9 left is 1.1 s and clears the set.
        hitSet.clear();
        hitListStamp = remainingLifetime;
    }
    // A blocked spark may turn to any direction; otherwise it turns at most 45 degrees either way,
    // and a draw of 0.5 keeps it straight.
    heading += blocked ? TwoPiF * Draw() : -EighthTurn + (EighthTurn + EighthTurn) * Draw();
    while (heading < 0.0f) heading += TwoPiF;
    while (heading > TwoPiF) heading -= TwoPiF;
    const float r = 15.0f + 10.0f * Draw();
    LaunchLeg(Along(ProjectilePositioned()->Position(), std::cos(heading) * r, std::sin(heading) * r));
}

void Spark::Update(float elapsed)
{
    if (projectileObject == nullptr || finished != 0) return;
    remainingLifetime -= elapsed;
    if (remainingLifetime <= 0.0f) FinishProjectile(true);
}

}  // namespace Actions
