// Storm falls and the boss's skills.
#include "skillvisuals/ScheduleVisuals.h"

#include "objects/AnimationMetadata.h"
#include "objects/GameObject.h"
#include "objects/Positioned.h"
#include "scripting/Render.h"
#include "scripting/Targetable.h"
#include "skillvisuals/EffectSteps.h"
#include "skillvisuals/SkillVisualHelpers.h"
#include "terrain/TileMap.h"

#include <algorithm>
#include <cmath>
#include <random>

namespace Skills {

namespace {

// Shows the falling strikes of storms and rocks, and the boss's explosion, laser and travel. The
// fall and strike overrides spawn an effect object for the action and place it at the point they
// are given. The laser finds where terrain stops its line, draws a beam of that length, and then
// runs the shared cast and the line's strike. Travel keeps a hidden flag across its cast, its
// arrival and its destructor, so that the boss is restored however the action ends.
void SetTargetable(Game::GameObject& object, bool on)
{
    if (Game::Targetable* targetable = Game::GetTargetableComponent(object)) targetable->targetable = on;
}

}  // namespace

uint32_t RockRow(uint32_t seed)
{
    // A generator seeded afresh on every call makes the row a pure function of the seed.
    std::mt19937 generator(seed);
    uint32_t row = 100;
    for (uint32_t k = 0; k < 4; ++k) {
        // A draw on [0, k] from the top bits of one output.
        const auto draw = static_cast<uint32_t>((uint64_t{generator()} * (k + 1)) >> 32);
        // Candidate k replaces the earlier choice with chance 1 / (k + 1), which leaves rows 100
        // to 103 equally likely. Candidate 0 is always taken; an output of 2^31 at k = 1 draws 1
        // and keeps row 100.
        if (draw == 0) row = 100 + k;
    }
    return row;
}

uint32_t ClientIncaBossRocks::GetRadius() const { return AreaRadiusOf(300, Stat(AreaIncreaseStat)); }

void ClientIncaBossRocks::ShowFall(Utility::Point at)
{
    // The seed is the sum of both numbers, so successive strikes of one sequence use different
    // seeds and a given strike repeats its rock.
    Game::GameObject& rock = SpawnEffectObject(*this, RockRow(uint32_t{strikeIndex} + sequenceId));
    PlaceAtWorldPoint(rock, at);
    Game::PlaceOf(rock).SetScale(1.0f);
    RandomFacing(rock);
}

uint32_t ClientFireStorm::GetRadius() const { return AreaRadiusOf(18, Stat(AreaIncreaseStat)); }

void ClientFireStorm::ShowFall(Utility::Point at)
{
    const int32_t look = Stat(LookVariantStat);
    // Look 2 shows nothing for the fall; its object appears in Strike instead.
    if (look == 2) return;
    PlaceAtWorldPoint(SpawnEffectObject(*this, look == 1 ? 134 : 58), at);
}

void ClientFireStorm::Strike(Utility::Point at)
{
    if (Stat(LookVariantStat) == 2) PlaceAtWorldPoint(SpawnEffectObject(*this, 137), at);
    FireStorm::Strike(at);
}

void ClientIncaBossExplosion::ShowExplosion(Utility::Point at, int32_t size)
{
    Game::GameObject& explosion = SpawnPlaying(*this, 26, "animate");
    // The size counts tenths of the art's scale: 25 gives 2.5.
    Game::PlaceOf(explosion).SetScale(static_cast<float>(static_cast<uint32_t>(size)) * 0.1f);
    PlaceAtWorldPoint(explosion, at);
}

Utility::Point LaserReach(Utility::Point caster, Utility::Point aim)
{
    return Utility::PointTowardsByManhattanLength(caster, aim, Actions::StanceBoundConstants::LaserLength);
}

Utility::Point ClientIncaBossLaser::BeamEnd() const
{
    const Utility::Point own = Game::PlaceOf(CasterOf(*this)).Position();
    const Utility::Point reach = LaserReach(own, targetPoint);
    const Terrain::TileMap* map = Map();
    // The beam ends at the last open point on the way to its full reach; without a map nothing
    // shortens it.
    return map != nullptr ? map->FindLastOpenPointOnLine(own, reach) : reach;
}

void ClientIncaBossLaser::OnCast(const Game::AnimationEventBase& event)
{
    const Game::Positioned& caster = Game::PlaceOf(CasterOf(*this));
    // Aimed at the caster itself the beam has no direction: nothing is shown.
    if (caster.Position() != targetPoint) {
        const Utility::Point end = BeamEnd();
        float offset[3] = {0.0f, 0.0f, 0.0f};
        // Only kind 0 is cast to AnimationEvent and read for values; other kinds fire from the
        // caster's own origin.
        if (event.kind == 0) std::copy_n(static_cast<const Game::AnimationEvent&>(event).values, 3, offset);
        const Game::Positioned::WorldPoint firing = caster.LocalToWorld(offset[0], offset[1], offset[2]);
        const Utility::PointF endDrawn = Game::CentredDrawnPosition(end);
        const float length =
            std::hypot(endDrawn.x - firing.drawn.x, endDrawn.y - firing.drawn.y) * LaserLengthPerUnit;
        Game::GameObject& beam = SpawnEffectObject(*this, 75);
        Game::Positioned& place = Game::PlaceOf(beam);
        place.SetRotation(Game::ReduceRotation(
            Game::TwoPi - std::atan2(caster.Drawn().x - firing.drawn.x, caster.Drawn().y - firing.drawn.y)));
        place.SetHeight(firing.height, firing.z);
        place.SetPosition(firing.position, 0, firing.drawn);
        // Only the Y axis is stretched, so a longer beam is no wider.
        if (Game::Render* render = Game::GetRenderComponent(beam)) render->scaleY = length;
    }
    // The shared cast and the strike run even when no beam was drawn.
    IncaBossLaser::OnCast(event);
    StrikeLine();
}

ClientIncaBossTravel::~ClientIncaBossTravel()
{
    // An action destroyed before arriving would otherwise leave the boss untargetable and with its
    // render factors at zero.
    if (hidden) Arrive();
}

void ClientIncaBossTravel::OnCast(const Game::AnimationEventBase& event)
{
    IncaBossTravel::OnCast(event);
    Game::GameObject& boss = CasterOf(*this);
    hidden = true;
    SetTargetable(boss, false);
    SetRenderFactors(boss, 0.0f, 0.0f);
}

void ClientIncaBossTravel::Arrive()
{
    Game::GameObject& boss = CasterOf(*this);
    if (boss.PendingRemoval()) return;
    // Cleared here so that the destructor does not arrive a second time.
    hidden = false;
    SetTargetable(boss, true);
    SetRenderFactors(boss, 1.0f, 1.0f);
    IncaBossTravel::Arrive();
    // The position is read after the shared arrival, so the effect appears where that leaves the
    // boss.
    PlaceAtWorldPoint(SpawnEffectObject(*this, 104), Game::PlaceOf(boss).Position());
}

}  // namespace Skills
