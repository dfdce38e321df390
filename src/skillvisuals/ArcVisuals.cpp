// Arc's bolts.
#include "skillvisuals/ArcVisuals.h"

#include "animation/ClientAnimationController.h"
#include "app/MathHelpers.h"
#include "objects/Actor.h"
#include "objects/GameObject.h"
#include "objects/Positioned.h"
#include "objects/World.h"
#include "scripting/Render.h"
#include "skillvisuals/EffectSteps.h"
#include "skillvisuals/SkillVisualHelpers.h"
#include "terrain/TileMap.h"

#include <cmath>

namespace Skills {

namespace {

// UpdateBeam takes a null result to mean that there is no skeleton to follow, and then leaves the
// anchor where it was last placed.
const Animation::ClientAnimationController* SkeletonShownBy(const Game::GameObject& object)
{
    return Animation::GetClientAnimationControllerComponent(ShownAnimated(object));
}

// Where an object without a skeleton anchors a bolt: where it is drawn, at its height.
Platform::D3DXVECTOR3 PlacedAnchor(Game::GameObject& object)
{
    const Game::Positioned& place = Game::PlaceOf(object);
    return {place.Drawn().x, place.Drawn().y, place.GetZ()};
}

// A drawn point as a world point, the world unit it lies in.
Utility::Point WorldOfDrawn(float x, float y)
{
    return {Utility::CheckedFloatToInt<int32_t>(x * Game::WorldUnitsPerSpaceUnit),
            Utility::CheckedFloatToInt<int32_t>(y * Game::WorldUnitsPerSpaceUnit)};
}

}  // namespace

uint32_t ArcBoltRow(int32_t lookVariant) { return lookVariant == 1 ? 132 : lookVariant == 2 ? 133 : 110; }

// The length that UpdateBeam divides by, so a scale of 1 is a bolt of exactly this length. Variant
// 2 has its own row but shares 508.41 with the default; a changed row may need a changed length.
float ArcBoltBaseLength(int32_t lookVariant) { return lookVariant == 1 ? 145.0f : 508.41f; }

// Takes over the Presentation base alone. The bolt, the start object and the registrations belong
// to the original, and a copy must not act as if it had made them.
ClientArc::ClientArc(const ClientArc& other) : Presentation(other), Game::AnimatedListener() {}

ClientArc::~ClientArc()
{
    if (startObject != nullptr) {
        startObject->destroyedEvent.Remove(this, &ClientArc::OnStartObjectRemoved);
        if (Game::Animated* animated = Game::GetAnimatedComponent(*startObject)) animated->RemoveListener(this);
        listeningToStart = false;
    }
    if (bolt != nullptr) {
        // The handler goes first, so that removing the bolt can't call OnBoltRemoved on an action
        // that is already being destroyed.
        bolt->destroyedEvent.Remove(this, &ClientArc::OnBoltRemoved);
        if (!bolt->PendingRemoval()) bolt->RequestRemoval();
        bolt = nullptr;
    }
    if (listeningToTarget && target != nullptr)
        if (Game::Animated* animated = Game::GetAnimatedComponent(*target)) animated->RemoveListener(this);
}

void ClientArc::CreateBoltObject()
{
    bolt = &SpawnEffectObject(*this, ArcBoltRow(Stat(LookVariantStat)));
    bolt->destroyedEvent.Add(this, &ClientArc::OnBoltRemoved);
}

void ClientArc::OnBoltRemoved(Game::GameObject*)
{
    // Cleared before the action is removed, since that may run the destructor, which would
    // otherwise handle the dying bolt again.
    bolt = nullptr;
    // The jump lives as long as its bolt: nothing may touch this action after this.
    if (isChild) actor->RemoveBackgroundAction(*this);
}

void ClientArc::OnStartObjectRemoved(Game::GameObject*) { startObject = nullptr; }

void ClientArc::ListenToStart(Game::GameObject& start)
{
    // Moving to another start first withdraws both registrations from the old one. Calling again
    // with the same start registers nothing twice, but still refreshes the controller and the
    // anchor.
    if (startObject != nullptr && startObject != &start) {
        startObject->destroyedEvent.Remove(this, &ClientArc::OnStartObjectRemoved);
        if (Game::Animated* animated = Game::GetAnimatedComponent(*startObject)) animated->RemoveListener(this);
        listeningToStart = false;
    }
    startObject = &start;
    if (!listeningToStart) {
        start.destroyedEvent.Add(this, &ClientArc::OnStartObjectRemoved);
        if (Game::Animated* animated = Game::GetAnimatedComponent(start)) animated->AddListener(this);
        listeningToStart = true;
    }
    startController = SkeletonShownBy(start);
    // Until a skeleton moves it, the anchor is where the object stands.
    startPoint = PlacedAnchor(start);
}

void ClientArc::UpdateBeam()
{
    // An end whose object or skeleton is gone keeps its last point, so the bolt stays stretched to
    // where that end was.
    if (startObject != nullptr && startController != nullptr) startPoint = RootBoneAnchor(*startObject, *startController);
    if (target != nullptr && endController != nullptr) endPoint = RootBoneAnchor(*target, *endController);
    if (bolt == nullptr) return;
    Game::Positioned& place = Game::PlaceOf(*bolt);
    // With the end straight along +x from the start, atan2(-1, 0) is -π/2 and the difference
    // becomes 5π/2, more than a full turn, hence the reduction.
    place.SetRotation(
        Game::ReduceRotation(Game::TwoPi - std::atan2(startPoint.x - endPoint.x, startPoint.y - endPoint.y)));
    place.SetHeight(Utility::CheckedFloatToInt<int32_t>(startPoint.z * -Game::HeightUnitsPerSpaceUnit), startPoint.z);
    place.SetPosition(WorldOfDrawn(startPoint.x, startPoint.y), 0, {startPoint.x, startPoint.y});
    const float dx = endPoint.x - startPoint.x, dy = endPoint.y - startPoint.y, dz = endPoint.z - startPoint.z;
    Game::Render* render = Game::GetRenderComponent(*bolt);
    if (render == nullptr) return;
    // The length includes the height difference, because the bolt is tilted as well as turned. For
    // variant 1, a distance of 290 gives a scale of 2.
    render->scaleY = std::sqrt(dx * dx + dy * dy + dz * dz) / ArcBoltBaseLength(Stat(LookVariantStat));
    const float across = std::sqrt(dx * dx + dy * dy);
    // When both ends lie at the same x and y the old tilt is kept, which avoids a division by
    // zero. For dz = -100 and across = 100 the tilt is π/4.
    if (across != 0.0f) render->tilt = std::atan(-dz / across);
}

void ClientArc::OnCast(const Game::AnimationEventBase& event)
{
    Arc::OnCast(event);
    if (target != nullptr) return;
    // At the ground: one bolt from the caster to the point, left to itself.
    bolt = &SpawnEffectObject(*this, ArcBoltRow(Stat(LookVariantStat)));
    // The start must be set before UpdateBeam, which places the bolt from both end points.
    ListenToStart(CasterOf(*this));
    const Utility::PointF drawn = Game::CentredDrawnPosition(targetPoint);
    const Terrain::TileMap* map = Map();
    endPoint = {drawn.x, drawn.y, map != nullptr ? -map->GetHeightAt(drawn.x, drawn.y) : 0.0f};
    UpdateBeam();
    Game::GameObject& flash = SpawnEffectObject(*this, ArcFlashRow);
    Game::PlaceOf(flash).SetPosition(WorldOfDrawn(endPoint.x, endPoint.y), 0, {endPoint.x, endPoint.y});
    // No removal handler was added to this bolt, so the pointer is dropped at once. Update and the
    // destructor then leave the bolt alone, and it can't be used after it is gone.
    bolt = nullptr;
}

// Both anchors are set before the bolt is created and stretched between them, so it is placed
// correctly from the start.
void ClientArc::StrikeLink(Game::GameObject& struck, Game::GameObject& from)
{
    Arc::StrikeLink(struck, from);
    ListenToStart(from);
    if (Game::Animated* animated = Game::GetAnimatedComponent(struck)) animated->AddListener(this);
    endController = SkeletonShownBy(struck);
    endPoint = PlacedAnchor(struck);
    // Tells the destructor to withdraw the listener that was added to the struck object above.
    listeningToTarget = true;
    CreateBoltObject();
    UpdateBeam();
    Game::SpawnHitParticleAtNearestBone(struck, ArcEndParticle, Game::HitPointOf(from));
    PlaceAtWorldPoint(SpawnEffectObject(*this, ArcFlashRow), Game::PlaceOf(struck).Position());
}

void ClientArc::Update(float elapsed)
{
    Arc::Update(elapsed);
    if (bolt != nullptr) UpdateBeam();
}

// Drops the controller pointer as its object is detached, so UpdateBeam can't read through it. The
// end point itself stays.
void ClientArc::OnAnimatedObjectDetached(Game::Animated& animated)
{
    if (startObject != nullptr && Game::GetAnimatedComponent(*startObject) == &animated) {
        startController = nullptr;
        return;
    }
    if (target != nullptr && Game::GetAnimatedComponent(*target) == &animated) endController = nullptr;
}

// Fetches the controller anew, so the bolt follows a skeleton again from the next UpdateBeam.
void ClientArc::OnAnimatedObjectAttached(Game::Animated& animated)
{
    if (startObject != nullptr && Game::GetAnimatedComponent(*startObject) == &animated) {
        startController = SkeletonShownBy(*startObject);
        return;
    }
    if (target != nullptr && Game::GetAnimatedComponent(*target) == &animated) endController = SkeletonShownBy(*target);
}

}  // namespace Skills
