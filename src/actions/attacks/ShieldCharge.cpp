// ShieldCharge.
#include "actions/attacks/ShieldCharge.h"

#include "actions/NameIds.h"
#include "actions/TargetSearch.h"
#include "actions/attacks/StrikeAction.h"
#include "objects/Actor.h"
#include "objects/AnimationMetadata.h"
#include "objects/GameObject.h"
#include "objects/Stats.h"
#include "objects/types/ComponentLookup.h"
#include "objects/components/Pathfinding.h"
#include "objects/pathing/LineWalk.h"
#include "terrain/TileMap.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace Actions {

namespace {
constexpr uint32_t ChargeKind = 9, ChargeEndKind = 10, IdleKind = 0;
// OwnerSpeed reads both stats and StatChanged listens for both. A further speed stat has to be
// added in both places, or a change of it during the run would go unnoticed.
constexpr int32_t MovementSpeedIncrease = 246, MovementSpeedReduction = 355;
constexpr int32_t ExtraDistance = 471, SlideDistance = 472, PassesThroughTarget = 638;
constexpr float ChargeShoveSpeed = 60.0f;
// A shield in the main hand's slot shows this kind value: no charge.
constexpr int32_t ForbiddingKind = 9;

// The differences become floats before they are squared, so distant points cannot overflow the
// 64-bit integers.
float LengthOf(int64_t dx, int64_t dy)
{
    return std::sqrt(static_cast<float>(dx) * static_cast<float>(dx) + static_cast<float>(dy) * static_cast<float>(dy));
}
}  // namespace

// The four character files must match exactly; the monster test compares a prefix, and a file that
// fits neither gets the same stride as StrDex. A name shorter than the prefix is harmless, since
// substr from 0 just returns what there is.
ChargeStride ChargeStrideOf(std::wstring_view file)
{
    struct Row {
        std::wstring_view file;
        ChargeStride stride;
    };
    static constexpr Row rows[] = {
        {L"Metadata/Characters/Dex/Dex.act", {0.53f, 525.8f}},
        {L"Metadata/Characters/Str/Str.act", {0.53f, 819.7f}},
        {L"Metadata/Characters/Int/Int.act", {0.53f, 447.0f}},
        {L"Metadata/Characters/StrDex/StrDex.act", {0.53f, 603.2f}},
    };
    for (const Row& row : rows)
        if (file == row.file) return row.stride;
    // The first 24 characters only: every file under the Thrask folders.
    if (file.substr(0, 24) == std::wstring_view(L"Metadata/Monsters/Thrask/").substr(0, 24)) return {0.75f, 600.0f};
    return {0.53f, 603.2f};
}

ShieldCharge::ShieldCharge(Game::Actor& actor_, Skill* skill_) : AttackAction(actor_, skill_, NameId16("ShieldCharge")) {}

ShieldCharge::~ShieldCharge()
{
    // Listening ends before the walk is stopped. In the other order the stop could call
    // OnWalkStopped on an action that is being destroyed.
    if (listening) StopWatchingOwner();
    if (charging && Place().Walking()) Place().MoveTo(Place().Position(), Game::NoHeight, 0.0f, 0, Game::NeverBlocks);
}

Game::Positioned& ShieldCharge::Place() const { return static_cast<Game::Positioned&>(OwnerObject().GetPositioned()); }

uint32_t ShieldCharge::GetMaximumDistance() const
{
    return repeatsLeft == repeatCount ? 120u : static_cast<uint32_t>(Stat(SkillStat::Reach));
}

float ShieldCharge::OwnerSpeed() const
{
    // The stat is widened before 100 is added, so the sum cannot overflow. An increase of 50 with
    // a reduction of 20 gives 1.5 x 0.8, or 1.2 times the base speed; capping the reduction at 100
    // keeps it from turning the speed around.
    float speed = static_cast<float>(static_cast<int64_t>(Stat(MovementSpeedIncrease)) + 100) * 0.01f;
    if (const int32_t reduction = Stat(MovementSpeedReduction); reduction != 0)
        speed *= 1.0f - static_cast<float>(std::min(reduction, 100)) * 0.01f;
    const auto* pathfinding =
        Game::FindComponentAs<Game::Pathfinding>(OwnerObject(), Game::PathfindingType::ComponentName);
    // An owner without a pathfinding component has speed 0, which ComputeChargeAnimationTime turns
    // into 0 seconds and Begin into an immediate end.
    return speed * (pathfinding ? pathfinding->BaseSpeed() : 0.0f);
}

float ShieldCharge::ComputeChargeAnimationTime()
{
    const float speed = OwnerSpeed();
    // The run is quickened by attack speed, while the seconds returned below come from the plain
    // speed and leave the attack duration factor out.
    chargeSpeed = speed / GetAttackDurationFactor();
    // Written as a negation so that a NaN speed is caught along with zero and negative ones.
    if (!(chargeSpeed > 0.0f)) return 0.0f;
    const ChargeStride stride = ChargeStrideOf(actor->Type().actorFile);
    const float scale = actor->Body().TypeScale() * actor->Body().Scale();
    // The cycle's seconds are divided by the playback rate. At scale 1, a speed of 27.75 becomes
    // about 301.6, half of a 603.2 stride, so the 0.53 second cycle is stretched to 1.06 seconds.
    return stride.seconds / (scale * (speed * (250.0f / 23.0f) / stride.stride));
}

void ShieldCharge::Begin()
{
    const float seconds = ComputeChargeAnimationTime();
    if (seconds == 0.0f) {
        OnActionComplete();
        return;
    }
    PlayStrike(true, ChargeKind, seconds);
    charging = true;
    finished = false;
    chargeStart = Place().Position();
    // A charge of no length starts no walk, and leaving here also keeps the division by length
    // below from being by zero. As charging is already set, the next Update sees the equal points
    // and goes on to OnRunArrived.
    if (targetPoint == chargeStart) return;
    const uint32_t extra = static_cast<uint32_t>(Stat(ExtraDistance));
    if (extra != 0) {
        const int64_t dx = int64_t{targetPoint.x} - chargeStart.x, dy = int64_t{targetPoint.y} - chargeStart.y;
        const float length = LengthOf(dx, dy);
        // The target point moves outwards along the same line: from (0, 0) towards (30, 40) with
        // 25 extra, f is 75 / 50 and the new point is (45, 60).
        const float f = (length + static_cast<float>(extra)) / length;
        targetPoint = {chargeStart.x + Utility::CheckedFloatToInt<int32_t>(static_cast<float>(dx) * f),
                       chargeStart.y + Utility::CheckedFloatToInt<int32_t>(static_cast<float>(dy) * f)};
    }
    StartChargeMovement();
}

void ShieldCharge::StartChargeMovement()
{
    // The walk asks OnTouched about the objects it meets, and an answer of true blocks it. Callers
    // must have chargeSpeed computed first.
    Place().MoveTo(targetPoint, Game::NoHeight, chargeSpeed, 0,
                   [this](const Game::Positioned& other) { return OnTouched(other); });
    charging = true;
}

bool ShieldCharge::OnTouched(const Game::Positioned& other)
{
    Game::GameObject& object = other.Object();
    // Shoving and blocking are decided separately: a hostile bystander is pushed and, being an
    // actor, still does not stop the run.
    if (CanBeHitByCharge(object)) PushAside(static_cast<Game::Positioned&>(object.GetPositioned()));
    return IsChargeBlockedBy(object);
}

bool ShieldCharge::CanBeHitByCharge(const Game::GameObject& object) const
{
    return &object != target && IsHostileActor(ReadTargetFacts(object), OwnerTeam());
}

bool ShieldCharge::IsChargeBlockedBy(Game::GameObject& object)
{
    if (&object == target) {
        if (Stat(PassesThroughTarget) == 0) return true;
        // When the target is passed through, the walk does not end at it, so the hit is made at
        // the moment of touching.
        HitTargetOnContact();
        return false;
    }
    const TargetFacts facts = ReadTargetFacts(object);
    return !facts.hasActor && !facts.hasChest;
}

// Moves the object at right angles to the charge, just far enough to stand `reach` from its line.
// For a charge from (0, 0) to (100, 0), an object at (50, 4) and a reach of 10, d is 4, side is
// positive and f is 106, so it goes to (50, 10). At (50, -4) f is 94 and it goes to (50, -10). An
// object exactly on the line counts as being on the positive side.
void ShieldCharge::PushAside(Game::Positioned& object)
{
    const Utility::Point p = object.Position();
    const int64_t dx = int64_t{targetPoint.x} - chargeStart.x, dy = int64_t{targetPoint.y} - chargeStart.y;
    // A charge of no length has no corridor to leave.
    if (dx == 0 && dy == 0) return;
    Utility::Point nearest;
    const float d = std::sqrt(Utility::SquaredDistanceToSegment(chargeStart, p, targetPoint, nearest));
    const float reach = static_cast<float>(int64_t{OwnerSize()} + 6 + object.SizeLessOne());
    if (!(d < reach)) return;
    const float length = LengthOf(dx, dy);
    const int64_t side = (int64_t{p.y} - chargeStart.y) * dx - dy * (int64_t{p.x} - chargeStart.x);
    const float f = side >= 0 ? length + (reach - d) : length - (reach - d);
    const Utility::Point to{
        static_cast<int32_t>(p.x + dy + Utility::CheckedFloatToInt<int32_t>(static_cast<float>(-dy) * f / length)),
        static_cast<int32_t>(p.y - dx + Utility::CheckedFloatToInt<int32_t>(static_cast<float>(dx) * f / length))};
    if (to != p) object.PushTo(to, ChargeShoveSpeed);
}

void ShieldCharge::HitTargetOnContact()
{
    if (!target) return;
    const Game::Positioned& other = static_cast<Game::Positioned&>(target->GetPositioned());
    // Reach is measured between the edges of both bodies, so a contact event that comes while the
    // target is still too far away does nothing.
    if (Utility::BoxDistance(Place().Position(), other.Position(), OwnerSize(), other.SizeLessOne()) <=
        static_cast<uint32_t>(Stat(SkillStat::Reach)))
        ApplyHit(target->Id());
}

void ShieldCharge::OnAnimationEvent(const Game::AnimationEventBase& event)
{
    if (EventIdOf(event) == EventId::Contact) HitTargetOnContact();
}

void ShieldCharge::Update(float elapsed)
{
    (void)elapsed;
    // EndCharge merely sets this flag, often from inside a listener call; the action completes
    // here, on a later update, outside that call.
    if (finished) {
        OnActionComplete();
        return;
    }
    if (!charging) {
        // Callbacks that end the run clear charging and leave the listeners registered. They are
        // removed here, so the lists do not change while a callback from them is running.
        if (listening) StopWatchingOwner();
        return;
    }
    if (!listening) WatchOwner();
    // A charge of no length never walks, so it is tested before Walking(); otherwise it would go
    // to EndCharge and lose its end animation.
    if (chargeStart == targetPoint) OnRunArrived();
    else if (!Place().Walking()) EndCharge();
}

void ShieldCharge::OnRunArrived()
{
    // Cleared before the moves below, so that the end of the slide is not taken by OnWalkArrived
    // or OnWalkBlocked for a second arrival.
    charging = false;
    Game::Positioned& place = Place();
    if (place.Walking()) place.MoveTo(place.Position(), Game::NoHeight, 0.0f, 0, Game::NeverBlocks);
    const uint32_t seed = AnimationSeed();
    const int32_t slide = Stat(SlideDistance);
    const int64_t dx = int64_t{targetPoint.x} - chargeStart.x, dy = int64_t{targetPoint.y} - chargeStart.y;
    // A charge of no length has no direction to slide in.
    if (slide != 0 && (dx != 0 || dy != 0)) {
        // A slide of 10 along a charge of (30, 40) gives f = 0.2 and an end point (6, 8) past
        // where the owner stands now, which may be short of the target point.
        const float f = static_cast<float>(slide) / LengthOf(dx, dy);
        const Utility::Point from = place.Position();
        const Utility::Point end{from.x + Utility::CheckedFloatToInt<int32_t>(static_cast<float>(dx) * f),
                                 from.y + Utility::CheckedFloatToInt<int32_t>(static_cast<float>(dy) * f)};
        // A very short slide can be rounded away to nothing; the end animation then plays in place
        // for one second.
        if (end != from) {
            place.MoveTo(end, Game::NoHeight, chargeSpeed, 0, Game::BlocksUnlessTeamPasses(place));
            // Distance over speed makes the animation last as long as the slide: 10 units at speed
            // 20 take half a second.
            actor->StartAnimationKind(ChargeEndKind, static_cast<float>(slide) / chargeSpeed, seed);
            return;
        }
    }
    actor->StartAnimationKind(ChargeEndKind, 1.0f, seed);
}

void ShieldCharge::EndCharge()
{
    charging = false;
    finished = true;
    actor->PlayAnimationKind(IdleKind, 1.0f, 0);
}

void ShieldCharge::RestartCharge()
{
    // This also renews chargeSpeed, so it has to come before StartChargeMovement, which walks at
    // that speed.
    const float seconds = ComputeChargeAnimationTime();
    actor->StartAnimationKind(ChargeKind, seconds, 0);
    // Replacing the walk can report the old one as stopped. The flag makes OnWalkStopped ignore
    // that, where it would otherwise end the charge in the middle of its restart.
    restarting = true;
    StartChargeMovement();
    restarting = false;
}

void ShieldCharge::WatchOwner()
{
    Place().AddListener(this);
    // The owner may have no stats component; its moves are then still heard. StopWatchingOwner
    // looks the component up again in place of keeping a pointer that could go stale.
    if (Game::StatsComponent* stats = Game::GetStatsComponent(OwnerObject())) stats->AddListener(this);
    listening = true;
}

void ShieldCharge::StopWatchingOwner()
{
    Place().RemoveListener(this);
    if (Game::StatsComponent* stats = Game::GetStatsComponent(OwnerObject())) stats->RemoveListener(this);
    listening = false;
}

bool ShieldCharge::CanStart()
{
    if (actor->Body().HeldItemClass(0) == ForbiddingKind) return false;
    const Terrain::TileMap* map = Map();
    if (map == nullptr) return false;
    const Utility::Point from = Place().Position();
    const int32_t size = OwnerSize();
    bool blocked = false;
    // Returning true ends the walk along the line. The line is tested no further than the first
    // point more than 2 units from the owner on either axis, so an obstacle farther on does not
    // forbid the start but stops the run when it is reached.
    Game::StepLineWithSides(from, targetPoint, [&](Utility::Point p) {
        if (map->GetGridLayerValue(p.x, p.y, 0) < size) {
            blocked = true;
            return true;
        }
        return std::llabs(int64_t{p.x} - from.x) > 2 || std::llabs(int64_t{p.y} - from.y) > 2;
    });
    return !blocked && AttackAction::CanStart();
}

// The run ends where it arrives or is stopped; a slide that follows is no longer heard
// as the run.
void ShieldCharge::OnWalkArrived(Game::GameObject&)
{
    if (charging) OnRunArrived();
}

// Being blocked counts as arriving, so the end animation and the slide follow here too.
void ShieldCharge::OnWalkBlocked(Game::GameObject&)
{
    if (charging) OnRunArrived();
}

void ShieldCharge::OnWalkStopped(Game::GameObject&)
{
    if (!restarting) EndCharge();
}

// A position set from outside breaks the run off without a slide, since the path from chargeStart
// no longer fits.
void ShieldCharge::OnPositionChanged(Game::GameObject&, int32_t, int32_t) { EndCharge(); }

void ShieldCharge::StatChanged(const Stats::StatLookup&, Stats::StatId statId)
{
    if (statId == MovementSpeedIncrease || statId == MovementSpeedReduction) RestartCharge();
}

}  // namespace Actions
