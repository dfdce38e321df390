// The lightning slash's trail and the ball lightning's beams.
#include "skillvisuals/LightningVisuals.h"

#include "app/Random.h"
#include "app/Wrapping.h"
#include "objects/Actor.h"
#include "objects/GameObject.h"
#include "objects/Positioned.h"
#include "objects/pathing/ActiveWindow.h"
#include "scripting/Render.h"
#include "skillvisuals/SkillVisualHelpers.h"
#include "terrain/TileMap.h"

#include <cmath>

namespace Skills {

namespace {

// Drives two projectiles that spawn lightning objects as they fly. The slash drops trail pieces on
// a timer, unless a flag noted at launch makes its next update discard the projectile. The ball
// clones itself for a strike or a timed ground bolt; such a copy holds one beam, places it again
// as it updates and is removed when the beam object is destroyed. Facing, bolt point and beam
// placement are worked out by free functions from values passed in, so the random draws stay in
// the updates.
Game::Positioned* PositionedOrNull(Game::GameObject& object)
{
    return dynamic_cast<Game::Positioned*>(&object.GetPositioned());
}

}  // namespace

float SlashPieceFacing(float flightFacing, uint32_t draw)
{
    // Draw 0 turns the piece by +0.5, draw 5 leaves it along the flight and draw 10 turns it by
    // -0.5.
    return Game::ReduceRotation(flightFacing + (5.0f - static_cast<float>(draw)) * 0.1f);
}

ClientLightningSlash::ClientLightningSlash(Game::Actor& actor_, Actions::Skill* skill_, bool mainHand_,
                                           uint8_t strikeLanded_, Game::GameObject* origin)
    : Presentation(actor_, skill_)
{
    // These members are inherited, so they are assigned here and not in the initializer list.
    mainHand = mainHand_;
    strikeLanded = strikeLanded_;
    struckTarget = origin;
}

void ClientLightningSlash::Update(float elapsed)
{
    StrikeProjectile::Update(elapsed);
    // Checked after the shared update, which may have left the projectile gone or about to go.
    if (projectileObject == nullptr || projectileObject->PendingRemoval()) return;
    if (outsideWindow) {
        // Nobody sees it there: the projectile goes, and with it the slash.
        Actions::DiscardObject(*projectileObject);
        return;
    }
    pieceTimer -= elapsed;
    if (pieceTimer > 0.0f) return;
    // The timer restarts at the full interval and does not catch up: an update of 0.2 s drops one
    // piece, not four. It begins at 0, so the first update with time in it already drops one.
    pieceTimer = SlashPieceSeconds;
    const Game::Positioned* flying = PositionedOrNull(*projectileObject);
    if (flying == nullptr) return;
    Game::GameObject& piece = SpawnEffectObject(*this, SlashPieceRows[Utility::RandomBelow(2)]);
    if (Game::Positioned* place = PositionedOrNull(piece))
        place->SetRotation(SlashPieceFacing(flying->Rotation(), Utility::RandomBelow(11)));
    PlaceAtWorldPoint(piece, flying->Position());
}

void ClientLightningSlash::OnProjectileHit(Game::GameObject* target, bool continues)
{
    if (target != nullptr) Game::SpawnHitParticleAtNearestBone(*target, SlashHitParticle);
    StrikeProjectile::OnProjectileHit(target, continues);
}

void ClientLightningSlash::LaunchProjectile(Utility::Point destination, int32_t height, float speed, uint32_t layer)
{
    const Game::Positioned* flying = projectileObject != nullptr ? PositionedOrNull(*projectileObject) : nullptr;
    const Terrain::TileMap* map = Map();
    const Game::ActiveWindow* window = map != nullptr ? map->GetActiveWindow() : nullptr;
    // Tested before the shared launch, so it judges the starting place. Without a position, map or
    // window the flag stays 0 and the slash flies normally.
    if (flying != nullptr && window != nullptr && Game::IsOutsideActiveWindow(*flying, *window)) outsideWindow = 1;
    StrikeProjectile::LaunchProjectile(destination, height, speed, layer);
}

Utility::Point GroundBoltPoint(Utility::Point ball, uint32_t distanceDraw, uint32_t directionDraw)
{
    // The draw is a squared distance, so the root spreads bolts evenly over the disc instead of
    // crowding them at the centre. Draws 400 and 256 give a distance of 20 and a quarter turn: x +
    // 20 with y unchanged. The largest draw, 675, stays just under 26.
    const float distance = std::sqrt(static_cast<float>(distanceDraw));
    const float angle = static_cast<float>(directionDraw) * Game::TwoPi / 1024.0f;
    return {Utility::WrappingAdd(ball.x, static_cast<int32_t>(std::sin(angle) * distance)),
            Utility::WrappingAdd(ball.y, static_cast<int32_t>(-std::cos(angle) * distance))};
}

BeamPlacement PlaceBeamBetween(const Platform::D3DXVECTOR3& start, const Platform::D3DXVECTOR3& end)
{
    BeamPlacement placement{};
    placement.facing = Game::ReduceRotation(Game::TwoPi - std::atan2(start.x - end.x, start.y - end.y));
    const float dx = end.x - start.x, dy = end.y - start.y, dz = end.z - start.z;
    // The length counts height as well: an end offset of (87, 116, 0) is 145 long and gives scale
    // 1.
    placement.lengthScale = std::sqrt(dx * dx + dy * dy + dz * dz) * (1.0f / BallBeamArtLength);
    const float horizontal = std::sqrt(dx * dx + dy * dy);
    // A vertical beam would divide by zero below, so it is marked as untilted and PlaceBeam leaves
    // the render's tilt alone.
    placement.tilted = horizontal != 0.0f;
    placement.tilt = placement.tilted ? std::atan(-dz / horizontal) : 0.0f;
    return placement;
}

// Only the base is copied. Were beam and beamStart copied too, this object's destructor would
// discard the other's beam and remove handlers it never added.
ClientBallLightning::ClientBallLightning(const ClientBallLightning& other) : Presentation(other) {}

ClientBallLightning::~ClientBallLightning()
{
    WatchStart(nullptr);
    if (beam != nullptr) {
        Game::GameObject& shown = *beam;
        // The handler is removed first, since OnBeamGone would ask the actor to remove an action
        // that is already being destroyed.
        shown.destroyedEvent.Remove(this, &ClientBallLightning::OnBeamGone);
        beam = nullptr;
        Actions::DiscardObject(shown);
    }
}

void ClientBallLightning::Update(float elapsed)
{
    BallLightning::Update(elapsed);
    // Holding a beam marks a copy; returning here keeps it from sending ground bolts of its own.
    if (beam != nullptr) {
        PlaceBeam();
        return;
    }
    if (projectileObject == nullptr || finished) return;
    boltTimer -= elapsed;
    if (boltTimer > 0.0f) return;
    // Reset before the point is tested, so a rejected point still costs a full interval.
    boltTimer = BallBoltSeconds;
    const Game::Positioned* ball = PositionedOrNull(*projectileObject);
    if (ball == nullptr) return;
    const uint32_t distance = Utility::RandomBelow(676);
    const Utility::Point point = GroundBoltPoint(ball->Position(), distance, Utility::RandomBelow(1024));
    const Terrain::TileMap* map = Map();
    // A bolt that would strike outside the area, or where the ground takes none, is not
    // shown (and no copy is made to show it).
    if (map == nullptr || !map->Contains(point.x, point.y) || map->GetGridLayerValue(point.x, point.y, 0) == 0) return;
    AddBeamCopy().ShowGroundBolt(point, projectileObject);
}

void ClientBallLightning::ApplyProjectileHit(Game::GameObject& object)
{
    BallLightning::ApplyProjectileHit(object);
    AddBeamCopy().ShowStrike(object, projectileObject);
}

ClientBallLightning& ClientBallLightning::AddBeamCopy()
{
    std::unique_ptr<Actions::ProjectileAction> copy = Clone();
    auto& beamCopy = static_cast<ClientBallLightning&>(*copy);
    beamCopy.isChild = 1;
    // Moving the pointer does not move the object, so the reference taken above still names the
    // copy.
    actor->AddBackgroundAction(std::move(copy));
    return beamCopy;
}

void ClientBallLightning::ShowStrike(Game::GameObject& target_, Game::GameObject* start)
{
    // Both ends must be set before ShowBeam, which places the beam from them at once.
    SetTargetObject(&target_);
    WatchStart(start);
    ShowBeam(BallBeamRow);
}

void ClientBallLightning::ShowGroundBolt(Utility::Point point, Game::GameObject* start)
{
    // A target carried over by the clone would make PlaceBeam overwrite the fixed ground point
    // with that target's bone.
    SetTargetObject(nullptr);
    WatchStart(start);
    const Utility::PointF at = Game::CentredDrawnPosition(point);
    const Terrain::TileMap* map = Map();
    endPoint = {at.x, at.y, map != nullptr ? -map->GetHeightAt(at.x, at.y) : 0.0f};
    ShowBeam(BallGroundBoltRow);
}

void ClientBallLightning::ShowBeam(uint32_t row)
{
    Game::GameObject& shown = SpawnEffectObject(*this, row);
    // Stored before PlaceBeam, which does nothing to the beam while this is null.
    beam = &shown;
    shown.destroyedEvent.Add(this, &ClientBallLightning::OnBeamGone);
    PlaceBeam();
}

void ClientBallLightning::PlaceBeam()
{
    // An end that is gone keeps its last point, so the beam stays where it was instead of jumping.
    if (beamStart != nullptr) startPoint = RootBoneAnchor(*beamStart, ShownSkeleton(*beamStart));
    if (target != nullptr) endPoint = RootBoneAnchor(*target, ShownSkeleton(*target));
    if (beam == nullptr) return;
    const BeamPlacement placement = PlaceBeamBetween(startPoint, endPoint);
    if (Game::Positioned* place = PositionedOrNull(*beam)) {
        place->SetRotation(placement.facing);
        // The points are in render units; the position needs whole world units, while the
        // unrounded values are passed on for drawing.
        const Utility::Point world{Utility::CheckedFloatToInt<int32_t>(startPoint.x * Game::WorldUnitsPerSpaceUnit),
                                   Utility::CheckedFloatToInt<int32_t>(startPoint.y * Game::WorldUnitsPerSpaceUnit)};
        place->SetPosition(world, 0, {startPoint.x, startPoint.y});
        place->SetHeight(Utility::CheckedFloatToInt<int32_t>(startPoint.z * -Game::HeightUnitsPerSpaceUnit), startPoint.z);
    }
    if (Game::Render* render = Game::GetRenderComponent(*beam)) {
        render->scaleY = placement.lengthScale;
        if (placement.tilted) render->tilt = placement.tilt;
    }
}

void ClientBallLightning::WatchStart(Game::GameObject* start)
{
    // The old start is unhooked before the new one is stored, so at most one start reports to this
    // action. Passing null just stops the watching.
    if (beamStart != nullptr) beamStart->destroyedEvent.Remove(this, &ClientBallLightning::OnStartGone);
    beamStart = start;
    if (beamStart != nullptr) beamStart->destroyedEvent.Add(this, &ClientBallLightning::OnStartGone);
}

void ClientBallLightning::OnStartGone(Game::GameObject*) { beamStart = nullptr; }

void ClientBallLightning::OnBeamGone(Game::GameObject*)
{
    // The copy lives as long as its beam.
    beam = nullptr;
    // Beam is already null by now, so a destructor run by this removal does not discard the dying
    // object again.
    actor->RemoveBackgroundAction(*this);
}

}  // namespace Skills
