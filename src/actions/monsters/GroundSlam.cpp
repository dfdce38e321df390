// GroundSlam.
#include "actions/monsters/GroundSlam.h"

#include "actions/ActionFactories.h"
#include "actions/ActionRegistration.h"
#include "actions/TargetSearch.h"
#include "actions/attacks/StrikeAction.h"
#include "app/Wrapping.h"
#include "objects/GameObject.h"
#include "objects/Positioned.h"
#include "terrain/TileMap.h"

#include <cmath>

namespace Actions {

// An increase of 20 gives (35 * 20 + 3500) / 100 = 42. The division comes last and cuts toward
// zero, so an increase of 1 still yields 35. The wrapping helpers keep an extreme stat from being
// signed overflow.
int32_t SlamRadius(int32_t areaIncrease)
{
    return Utility::WrappingAdd(Utility::WrappingMul(35, areaIncrease), 3500) / 100;
}

SlamCone::SlamCone(Utility::Point p, Utility::Point t, int32_t s)
{
    double vx = double(t.x) - p.x, vy = double(t.y) - p.y;
    if (vx == 0.0 && vy == 0.0) vy = -1.0;
    const float fx = static_cast<float>(vx), fy = static_cast<float>(vy);
    const float length = std::sqrt(fx * fx + fy * fy);
    const float back = static_cast<float>(s) / length;
    // Each offset is truncated before it is subtracted. With p (100, 100), t (103, 104) and s 4,
    // the length is 5 and back is 0.8, so the offsets 2.4 and 3.2 become 2 and 3 and the apex is
    // (98, 97).
    apex = {Utility::WrappingSub(p.x, Utility::CheckedFloatToInt<int32_t>(fx * back)),
            Utility::WrappingSub(p.y, Utility::CheckedFloatToInt<int32_t>(fy * back))};
    axis = {fx / length, fy / length};
    // A quarter turn in single precision: an object exactly 45 degrees off the axis has
    // the same dot product and lies on the cone.
    cosine = std::cos(0.78539816f);
}

bool SlamCone::Contains(Utility::Point q, int32_t z, int32_t radius) const
{
    const double dx = double(q.x) - apex.x, dy = double(q.y) - apex.y;
    // Adding the object's size lets it count as soon as its edge is in range. Squares in double
    // avoid both a root and integer overflow.
    const double reach = double(radius) + z;
    if (dx * dx + dy * dy > reach * reach) return false;
    // An object on the apex itself has no direction: it is not outside the cone.
    if (dx == 0.0 && dy == 0.0) return true;
    const float fx = static_cast<float>(dx), fy = static_cast<float>(dy);
    const float length = std::sqrt(fx * fx + fy * fy);
    // Written as "not less than" so that equality counts as inside. The early return above keeps
    // length from being 0.
    return !(axis.x * (fx / length) + axis.y * (fy / length) < cosine);
}

GroundSlam::GroundSlam(Game::Actor& actor_, Skill* skill_)
    : SwingAttack(actor_, skill_, NameId16("GroundSlam"), Capacity)
{
}

int32_t GroundSlam::WaveRadius() const { return SlamRadius(Stat(SkillStat::AreaOfEffect)); }

uint32_t GroundSlam::GetMaximumDistance() const
{
    // With no area increase and an owner of size 3 this is 35 - 3 - 2 = 30.
    return static_cast<uint32_t>(Utility::WrappingSub(Utility::WrappingSub(WaveRadius(), OwnerSize()), 2));
}

float GroundSlam::SwingPhase() const
{
    // The entries are keyed by squared distance, so the reach is squared too. At radius 35 and
    // swingTime 0.25 the reach is 17.5 and the result 306; the full radius is reached at 0.5.
    const float reach = swingTime * 2.0f * static_cast<float>(WaveRadius());
    return static_cast<float>(Utility::CheckedFloatToInt<uint32_t>(reach * reach));
}

// Begin and OnContact both scan through here, each with the positions of its own moment, so the
// objects predicted at the start can differ from those collected at contact.
void GroundSlam::ForEachSlammed(const std::function<void(Game::GameObject&, uint32_t)>& visit) const
{
    const Terrain::TileMap* map = Map();
    if (map == nullptr) return;
    const SlamCone cone(OwnerPosition(), targetPoint, OwnerSize());
    const int32_t radius = WaveRadius();
    // The 64-bit argument keeps apex plus or minus radius from overflowing. For apex 100 and
    // radius 35 the cells run from 65 / 23 = 2 to 135 / 23 = 5.
    const auto cell = [](int64_t v) { return static_cast<int32_t>(v / 23); };
    const Utility::Point a = cone.apex;
    const uint8_t team = OwnerTeam();
    // The cells up to (a + R) / 23 + 1, that end left out: the map's ends are inclusive.
    map->ForEachTileInRect(cell(int64_t{a.x} - radius), cell(int64_t{a.y} - radius), cell(int64_t{a.x} + radius),
                           cell(int64_t{a.y} + radius), {Terrain::BucketKind::Blocking},
                           [&](Terrain::TileObject& filed) {
                               auto* placed = dynamic_cast<Game::Positioned*>(&filed);
                               if (placed == nullptr) return false;
                               const Utility::Point q = placed->Position();
                               if (!cone.Contains(q, placed->SizeLessOne(), radius)) return false;
                               Game::GameObject& object = placed->Object();
                               if (!IsValidHostileTarget(object, team, HostileVariant::Curse)) return false;
                               if (!HasClearLineTo(*map, q, a)) return false;
                               // Unsigned differences may wrap, but their squares still come out
                               // right modulo 2^32: -3 becomes 4294967293, whose square is 9.
                               const uint32_t dx = static_cast<uint32_t>(q.x) - static_cast<uint32_t>(a.x);
                               const uint32_t dy = static_cast<uint32_t>(q.y) - static_cast<uint32_t>(a.y);
                               visit(object, dx * dx + dy * dy);
                               return false;
                           });
}

void GroundSlam::Begin()
{
    PlayStrike(true, GroundSlamKind, static_cast<float>(Stat(SkillStat::AttackTimeMain)) * 0.001f);
    // Hits are gathered first and reported after the scan, so an OnPredictedHit override never
    // runs while the tile map is being walked.
    std::vector<Game::GameObject*> predicted;
    ForEachSlammed([&](Game::GameObject& object, uint32_t) {
        if (RollAttackHit(*this, object, 1)) predicted.push_back(&object);
    });
    for (Game::GameObject* object : predicted) OnPredictedHit(*object);
}

void GroundSlam::OnContact(const Game::AnimationEventBase&)
{
    ForEachSlammed([&](Game::GameObject& object, uint32_t distance) {
        AddEntry(object.Id(), static_cast<float>(distance));
    });
    // The scan adds entries in cell order, so sorting has to wait until it has finished.
    SortEntries();
}

void AppendMonsterAttackRegistrations(std::vector<ActionRegistration>& rows)
{
    rows.push_back({"GroundSlam", 0, "GroundSlam", &MakeAction<GroundSlam>});
}

}  // namespace Actions
