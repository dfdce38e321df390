// The frost wall and its segments.
#include "actions/lasting/FrostWall.h"

#include "actions/ActionFactories.h"
#include "actions/ActionRegistration.h"
#include "actions/ChildActions.h"
#include "actions/SkillStats.h"
#include "actions/TargetSearch.h"
#include "actions/attacks/LeapSlam.h"
#include "actions/attacks/StrikeAction.h"
#include "app/Random.h"
#include "app/Wrapping.h"
#include "objects/Animated.h"
#include "objects/GameObject.h"
#include "objects/Positioned.h"
#include "objects/pathing/LineWalk.h"
#include "terrain/TileMap.h"

#include <cmath>

namespace Actions {

using namespace FrostWallConstants;

namespace {

// Adds with wrap-around, so coordinates near the integer limits do not overflow.
Utility::Point Offset(Utility::Point p, Utility::Point by)
{
    return {Utility::WrappingAdd(p.x, by.x), Utility::WrappingAdd(p.y, by.y)};
}

Utility::Point Negated(Utility::Point p) { return {Utility::WrappingSub(0, p.x), Utility::WrappingSub(0, p.y)}; }

}  // namespace

void AppendFrostWallRegistrations(std::vector<ActionRegistration>& rows)
{
    rows.push_back({"FrostWall", 0, "FrostWall", &MakeAction<FrostWall>});
}

// A length of 42 gives 42 / 14 + 1 = 4 blocks a side, 8 in all, and a length of 0 still gives one
// block on each side.
uint32_t FrostWallBlocksPerSide(int32_t length) { return static_cast<uint32_t>(length) / 14u + 1u; }

// The same class plays two parts: the cast itself, which owns no block and only starts the two
// sides, and the segments, each of which owns one block and starts its neighbour from Update.
FrostWall::FrostWall(Game::Actor& actor_, Skill* skill_) : CheckedSpell(actor_, skill_, NameId16("FrostWall")) {}

// The block pointer and the listener are left to their default initialisers: the copy starts
// without a block and its listener refers to the copy. A shared block pointer would let two
// destructors remove the same block.
FrostWall::FrostWall(const FrostWall& other)
    : CheckedSpell(*other.actor, other.skill.get(), other.typeId),
      segmentTime(other.segmentTime),
      along(other.along),
      step(other.step),
      spawnDelay(other.spawnDelay),
      remaining(other.remaining),
      duration(other.duration),
      nextDelay(other.nextDelay)
{
    CopyRepeatingFrom(other);
    user = other.user;
}

// Besides removing the block, this unhooks the listener and the destroyed event, which would
// otherwise still refer to this segment.
FrostWall::~FrostWall() { RemoveBlock(); }

std::unique_ptr<FrostWall> FrostWall::Clone() const { return std::unique_ptr<FrostWall>(new FrostWall(*this)); }

int32_t FrostWall::WalkValue(Utility::Point p) const
{
    const Terrain::TileMap* map = Map();
    // Without a map the value is 0, which is below WalkThreshold and so counts as too narrow.
    return map != nullptr ? map->GetGridLayerValue(p.x, p.y, 0) : 0;
}

Game::AnimationController* FrostWall::BlockController() const
{
    return wallObject != nullptr ? Game::GetShownAnimationController(*wallObject) : nullptr;
}

void FrostWall::OnBlockDestroyed(Game::GameObject* object)
{
    // The block is already going, so the pointer is dropped without asking for removal. Update and
    // RemoveBlock then see that there is no block.
    if (object == wallObject) wallObject = nullptr;
}

void FrostWall::RemoveBlock()
{
    if (wallObject == nullptr) return;
    Game::GameObject& block = *wallObject;
    // The controller is reached through wallObject, so the listener must be taken off before the
    // pointer is cleared. The event is also unhooked before removal is requested, so the block's
    // end does not call back into this segment.
    if (Game::AnimationController* controller = BlockController()) controller->RemoveListener(&blockListener_);
    block.destroyedEvent.Remove(this, &FrostWall::OnBlockDestroyed);
    wallObject = nullptr;
    block.RequestRemoval();
}

bool FrostWall::DoCanStart()
{
    if (Stat(SkillStat::CannotCast) != 0 || !Action::CanStart()) return false;
    if (Map() == nullptr) return false;
    if (WalkValue(targetPoint) < WalkThreshold) {
        // Look for a wide enough point on the way back towards the caster. Aimed at the
        // caster itself there is no way back: only the aimed point is looked at.
        const Utility::Point own = OwnerPosition();
        // Widened to 64 bits so that neither the differences nor their squares overflow for far
        // apart points.
        const int64_t dx = int64_t{own.x} - targetPoint.x, dy = int64_t{own.y} - targetPoint.y;
        Utility::Point end = targetPoint;
        if (dx != 0 || dy != 0) {
            const float length = std::sqrt(static_cast<float>(dx * dx + dy * dy));
            const float back = static_cast<float>(SearchBack);
            // Scales the way to the caster to 6 units, cutting off fractions. With the caster at
            // (0, 0) and the aim at (30, 40) the length is 50, the offset (-3, -4) and the end
            // (27, 36).
            end = Offset(targetPoint, {static_cast<int32_t>(static_cast<float>(dx) * back / length),
                                       static_cast<int32_t>(static_cast<float>(dy) * back / length)});
        }
        bool found = false;
        // Only tests whether such a point exists; the aim stays as it is, and OnCast does its own
        // search.
        Game::WalkBresenham(targetPoint, end, [&](Utility::Point p) {
            found = WalkValue(p) >= WalkThreshold;
            return !found;
        });
        if (!found) return false;
    }
    if (target != nullptr && !CastsInPlace()) return true;
    return TargetPointInSight();
}

void FrostWall::OnCast(const Game::AnimationEventBase&)
{
    // Read again at the cast, as the target may have moved since the action began.
    if (target != nullptr) targetPoint = Game::PlaceOf(*target).Position();
    const Utility::Point own = OwnerPosition();
    if (WalkValue(targetPoint) < WalkThreshold) {
        const int32_t size = OwnerSize();
        Game::WalkBresenham(targetPoint, own, [&](Utility::Point p) {
            // Here the measure is the owner's size, not WalkThreshold. The first fitting point on
            // the way to the caster becomes the aim; without one the aim stays.
            if (WalkValue(p) < size) return true;
            targetPoint = p;
            return false;
        });
    }
    // An aim on the caster has no direction and would make the division below one by zero, so the
    // wall then faces along x.
    if (targetPoint == own) targetPoint.x = Utility::WrappingAdd(targetPoint.x, 1);

    const float standing = static_cast<float>(Stat(StandingTimeStat)) * 0.001f;
    const float delay = static_cast<float>(static_cast<uint32_t>(Stat(BlockDelayStat))) * 0.001f;
    const uint32_t blocks = FrostWallBlocksPerSide(Stat(LengthStat));

    const int64_t dx = int64_t{targetPoint.x} - own.x, dy = int64_t{targetPoint.y} - own.y;
    // With the caster at (0, 0) and the aim at (30, 40), k is 7 / 50 = 0.14, so cast is (4, 5),
    // across (-5, 4) and half (-2, 2). The two middle blocks go to (28, 42) and (32, 38), and each
    // side continues by across or its opposite.
    const float k = static_cast<float>(BlockSpacing) / std::sqrt(static_cast<float>(dx * dx + dy * dy));
    const Utility::Point cast{static_cast<int32_t>(static_cast<float>(dx) * k),
                              static_cast<int32_t>(static_cast<float>(dy) * k)};
    const Utility::Point across{-cast.y, cast.x};
    const Utility::Point half{across.x / 2, across.y / 2};

    // The first block of a side is one of its blocks: the rest of the side follows it.
    const auto following = static_cast<int32_t>(blocks - 1u);
    SpawnChildWithIndex(*this, childIndex + 1u)
        .StartSegment(Offset(targetPoint, half), standing, cast, across, delay, following);
    SpawnChildWithIndex(*this, childIndex + 2u)
        .StartSegment(Offset(targetPoint, Negated(half)), standing, cast, Negated(across), delay, following);
}

void FrostWall::StartSegment(Utility::Point start, float standing, Utility::Point alongCast, Utility::Point next,
                             float delay, int32_t blocksLeft)
{
    // If the type is not found the segment has no block, and Update then does nothing for it: the
    // side ends without a finished strike.
    if (const Game::GameObjectTypeHandle type = GetMiscObjectType(BlockRow)) {
        wallObject = &Game::GameObject::CreateLocal(OwnerObject().GetWorld(), type);
        wallObject->destroyedEvent.Add(this, &FrostWall::OnBlockDestroyed);
    }
    // segmentTime and spawnDelay count down, while duration and nextDelay keep the full values to
    // hand on to the next segment.
    segmentTime = duration = standing;
    along = alongCast;
    step = next;
    spawnDelay = nextDelay = delay;
    remaining = blocksLeft;
    if (wallObject == nullptr) return;

    Game::Positioned& block = Game::PlaceOf(*wallObject);
    // Turns the block by one of 1024 even steps of a full circle.
    block.SetRotation(Game::ReduceRotation(static_cast<float>(Utility::RandomBelow(1024)) * 6.28318f / 1024.0f));
    const Terrain::TileMap* map = Map();
    // Outside the area the block is made but never placed.
    if (map == nullptr || !map->Contains(start.x, start.y)) return;
    const int32_t size = block.SizeLessOne();
    // size is one less than the block's size, so the spot must be at least as wide as the whole
    // block.
    if (WalkValue(start) < size + 1) {
        // Too narrow: pulled back towards the previous block, and the side ends here.
        Utility::Point pulled = start;
        // Walks from one step back towards the spot and keeps the last point before the first
        // narrow one. If the very first point is narrow, the block stays at its original spot.
        Game::WalkBresenham(Offset(start, Negated(step)), start, [&](Utility::Point p) {
            if (WalkValue(p) < WalkThreshold) return false;
            pulled = p;
            return true;
        });
        start = pulled;
        remaining = 0;
    } else {
        // Pushes go along the cast direction, away from the caster and not along the wall. The
        // callback gives false so that the visit goes on to every object near the spot.
        VisitObjectsNear(*map, start, size + 4, 3, int64_t{size} + 1, [&](Game::GameObject& object) {
            PushAside(object, along);
            return false;
        });
    }
    block.PlaceAt(start, Game::CentredDrawnPosition(start));
    if (Game::AnimationController* controller = BlockController()) {
        // Added before the animation is played, so that its end is heard and the standing
        // animation can follow.
        controller->AddListener(&blockListener_);
        controller->PlayByName("ice_emerge", 1.0f);
    }
}

bool FrostWall::PushAside(Game::GameObject& object, Utility::Point by)
{
    if (!IsHostileActor(ReadTargetFacts(object), OwnerTeam())) return false;
    Game::Positioned& placed = Game::PlaceOf(object);
    placed.PushTo(Offset(placed.Position(), by), PushSpeed);
    return true;
}

void FrostWall::Update(float elapsed)
{
    // Once the standing time is over nothing more runs here, so a spawn delay still unfinished
    // after that update never starts the next block.
    if (wallObject == nullptr || !(segmentTime > 0.0f)) return;
    segmentTime -= elapsed;
    if (segmentTime <= 0.0f) {
        if (Game::AnimationController* controller = BlockController()) controller->PlayByName("ice_gounder", 1.0f);
        // Movement is freed as soon as the sinking starts; the object itself stays until that
        // animation ends.
        Game::PlaceOf(*wallObject).ClearBlocking();
    }
    // A delay that has run out stays at or below 0, so the strike is finished and the neighbour
    // started at most once.
    if (!(spawnDelay > 0.0f)) return;
    spawnDelay -= elapsed;
    if (spawnDelay > 0.0f) return;
    // Comes before the test of remaining, so the last block of a side finishes its strike too.
    FinishStrike();
    if (remaining == 0 || wallObject == nullptr) return;
    const Utility::Point at = Game::PlaceOf(*wallObject).Position();
    // Adding 2 keeps the sides' child indices apart: from a cast with index 0, one side uses 1, 3,
    // 5 and the other 2, 4, 6. With 4 blocks a side, remaining runs 3, 2, 1, 0.
    SpawnChildWithIndex(*this, childIndex + 2u)
        .StartSegment(Offset(at, step), duration, along, step, nextDelay, Utility::WrappingSub(remaining, 1));
}

void FrostWall::OnBlockAnimationFinished(Game::AnimationController& controller)
{
    // Each end of an animation while the block stands, emerging or standing, plays the standing
    // one again, which makes it loop until Update starts the sinking.
    if (segmentTime > 0.0f) {
        controller.PlayByName("ice_wall", 1.0f);
        return;
    }
    // The block has sunk: it goes, and the segment with it.
    RemoveBlock();
    // Kept last, so nothing of this segment is used after the actor has been told to drop it.
    if (isChild) actor->RemoveBackgroundAction(*this);
}

}  // namespace Actions
