// The boss's hook.
#include "actions/monsters/DeruruHook.h"

#include "actions/ActionFactories.h"
#include "actions/ActionRegistration.h"
#include "actions/TargetSearch.h"
#include "objects/Actor.h"
#include "objects/Animated.h"
#include "objects/AnimationController.h"
#include "objects/GameObject.h"
#include "objects/Positioned.h"
#include "objects/World.h"
#include "objects/pathing/LineWalk.h"
#include "objects/types/ComponentLookup.h"
#include "terrain/TileMap.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <stdexcept>

namespace Actions {

namespace {

// Throws a hook along a line, hits what it caught and pulls it back. The release event of the
// throw clip calls ThrowHook, which looks for a catch at once and fixes target, targetPoint and
// hookLength; Update then only adds up the flight until that length is reached, when OnHookArrived
// starts the pull-in and applies the hit. hookFlying and pullingIn hold the phase and decide which
// events count. SlowWatch changes speedFactor, and with it the flight, whenever the slowing stat
// changes.
constexpr float ThrowSeconds = 0.8f;
constexpr int32_t AimReach = 70, CatchReach = 80, CatchHalfSize = 6, CatchGap = 3;
constexpr float InterruptSeconds = 0.8f;

float HookDistance(Utility::Point from, Utility::Point to)
{
    // The differences are taken as doubles, so coordinates far apart cannot overflow an integer.
    const double dx = double(to.x) - from.x, dy = double(to.y) - from.y;
    return static_cast<float>(std::sqrt(dx * dx + dy * dy));
}

// The hook takes what lives, or a chest that is still there to hit; never a mine or a
// trap. Sides do not matter.
bool CanBeHooked(const Game::GameObject& object)
{
    const TargetFacts facts = ReadTargetFacts(object);
    // Where there is life, it alone decides: an object at 0 life is not saved by having a chest
    // too. A chest drops out only when it is opened and opening destroys it.
    const bool present =
        facts.hasLife ? facts.life > 0 : facts.hasChest && !(facts.chestOpened && facts.openingDestroys);
    return present && facts.isMine == 0 && facts.isTrap == 0;
}

const Game::AnimationEvent* FindEvent(const Game::AnimationInfo& clip, uint16_t id)
{
    for (const Game::AnimationEvent& event : clip.events)
        if (event.id == id) return &event;
    return nullptr;
}

// Seconds into the clip the owner's animation controller plays; 0 without one.
float OwnerClipTime(const Action& action)
{
    Game::GameObject* own = action.components != nullptr ? action.components->object : nullptr;
    Game::AnimationController* controller = own != nullptr ? Game::GetShownAnimationController(*own) : nullptr;
    return controller != nullptr ? controller->Time() : 0.0f;
}

}  // namespace

DeruruHook::DeruruHook(Game::Actor& actor_, Skill* skill_) : AttackAction(actor_, skill_, NameId16("DeruruHook"))
{
    speedFactor = actor->Body().Speed();
}

void DeruruHook::SlowWatch::StatChanged(const Stats::StatLookup& source, Stats::StatId statId)
{
    if (statId != static_cast<Stats::StatId>(SlowStat)) return;
    // The factor is worked out from the full stat value and replaces the old one, so repeated
    // notices do not add up.
    hook_.speedFactor = SlowFactor(source.GetStat(statId));
}

void DeruruHook::Begin() { PlayStrike(true, GetHookAnimationKind(), ThrowSeconds); }

bool DeruruHook::CanStart()
{
    if (!AttackAction::CanStart()) return false;
    // Without an object or a tile map there is no line to test, and the hook cannot start.
    const Game::GameObject* own = components != nullptr ? components->object : nullptr;
    const Terrain::TileMap* map = own != nullptr ? own->GetWorld().GetTileMap() : nullptr;
    return map != nullptr && map->PassesLine(0, 1, actor->Body().Position(), targetPoint);
}

void DeruruHook::Update(float elapsed)
{
    if (!hookFlying || pullingIn) return;
    // The duration factor divides, so a shorter attack has a faster hook: at 0.5 it covers twice
    // the distance in the same time.
    travelled += HookSpeed * speedFactor / GetAttackDurationFactor() * elapsed;
    if (travelled >= hookLength) OnHookArrived();
}

void DeruruHook::OnAnimationEvent(const Game::AnimationEventBase& event)
{
    const uint16_t id = EventIdOf(event);
    // Each event counts in its own phase only: a release during the pull-in throws no second hook,
    // and a back-in event during the throw does not end the flight.
    if (!pullingIn && id == EventId::ContactRelease) {
        ThrowHook();
    } else if (pullingIn && id == EventId::ContactBackin) {
        hookFlying = false;
        OnHookBack();
    }
}

void DeruruHook::ThrowHook()
{
    hookFlying = true;
    const Utility::Point origin = actor->Body().Position();
    const int32_t ownSize = actor->Body().OwnSizeLessOne();
    const Game::GameObject* own = components != nullptr ? components->object : nullptr;
    const Terrain::TileMap* map = own != nullptr ? own->GetWorld().GetTileMap() : nullptr;

    // Far beyond the target point, in its direction. A target point on the owner gives
    // no direction: the hook drops at the owner's feet.
    const float distance = HookDistance(origin, targetPoint);
    Utility::Point aim = origin;
    if (distance > 0.0f) {
        // The added part makes the aim 70 times the distance plus 10 units away. From (0, 0) to
        // (3, 4) the distance is 5 and the scale 72, so the aim is (216, 288), 360 away.
        const float scale = static_cast<float>(AimReach) + 10.0f / distance;
        aim = {origin.x + static_cast<int32_t>(static_cast<float>(targetPoint.x - origin.x) * scale),
               origin.y + static_cast<int32_t>(static_cast<float>(targetPoint.y - origin.y) * scale)};
    }

    Game::GameObject* caught = nullptr;
    if (map != nullptr && !(aim == origin)) {
        // Only this nearer stretch is searched for a catch; the full aim serves for the flight
        // when nothing is caught.
        const Utility::Point reach = Utility::PointTowardsByManhattanLength(origin, aim, CatchReach);
        // Rounds down for negative coordinates too: -1 lies in cell -1, while plain division would
        // put it in cell 0 with the positive ones.
        const auto cell = [](int32_t v) {
            return v >= 0 ? v / Terrain::TileUnits : (v - Terrain::TileUnits + 1) / Terrain::TileUnits;
        };
        // Returning true stops this walk, either at a point where layer 1 is below 3 or as soon as
        // something is caught. Nothing behind such a point can be hooked.
        Game::StepLineWithSides(origin, reach, [&](Utility::Point p) {
            if (map->GetGridLayerValue(p.x, p.y, 1) < 3) return true;
            map->ForEachTileInRect(
                cell(p.x - CatchHalfSize), cell(p.y - CatchHalfSize), cell(p.x + CatchHalfSize),
                cell(p.y + CatchHalfSize), {Terrain::BucketKind::Blocking}, [&](Terrain::TileObject& filed) {
                    auto* placed = dynamic_cast<Game::Positioned*>(&filed);
                    if (placed == nullptr || caught != nullptr) return false;
                    const Utility::Point q = placed->Position();
                    // The larger of the two axis distances, less the object's size. An object 5
                    // and 2 away with a size value of 3 has a gap of 2 and is caught; at 6 away
                    // the gap is 3 and it is not.
                    const int32_t gap = std::max(std::abs(q.x - p.x), std::abs(q.y - p.y)) - placed->SizeLessOne();
                    Game::GameObject& object = placed->Object();
                    if (gap < CatchGap && &object != own && CanBeHooked(object)) caught = &object;
                    return false;
                });
            return caught != nullptr;
        });
    }
    // Called with null as well, so that no earlier target is left for OnHookArrived to hit.
    SetTargetObject(caught);

    float length = 0.0f;
    if (caught != nullptr) {
        auto& place = static_cast<Game::Positioned&>(caught->GetPositioned());
        targetPoint = place.Position();
        // Measured between the edges and not the centres: 50 apart with sizes 2 and 3 gives 45.
        length = HookDistance(origin, targetPoint) - static_cast<float>(ownSize) - static_cast<float>(place.SizeLessOne());
        OnHookTarget(*caught);
    } else {
        // As far towards the aim as the walk layer allows.
        Utility::Point last = origin;
        if (map != nullptr)
            Game::StepLineWithSides(origin, aim, [&](Utility::Point p) {
                if (map->GetGridLayerValue(p.x, p.y, 0) < 2) return true;
                last = p;
                return false;
            });
        targetPoint = map != nullptr ? last : aim;
        length = HookDistance(origin, targetPoint) - static_cast<float>(ownSize) + 10.0f;
    }
    travelled = 10.0f;
    // A length of 45 gives 35 here, and as travelled starts at 10, 25 are left to fly. A short
    // length becomes 0, and the hook arrives on the next update.
    hookLength = length - 10.0f > 0.0f ? length - 10.0f : 0.0f;
}

void DeruruHook::OnAnimationComplete()
{
    // The first completion is that of the throw clip. If the hook has not arrived by then, the
    // pull-in starts without a hit, since only OnHookArrived applies one.
    if (pullingIn)
        OnActionComplete();
    else
        StartPullIn();
}

void DeruruHook::StartPullIn()
{
    pullingIn = true;
    Game::ActorBody& body = actor->Body();
    // Taken before the pull-in clip is played, because afterwards the body's current clip is no
    // longer the throw.
    const Game::AnimationInfo* throwClip = body.CurrentClip() >= 0 ? body.CurrentClipInfo() : nullptr;
    float remaining = 0.0f;
    if (throwClip != nullptr) {
        const Game::AnimationEvent* release = FindEvent(*throwClip, EventId::ContactRelease);
        if (release == nullptr) throw std::runtime_error("No contact_release event in Deruru HookOut");
        const float span = throwClip->LengthSeconds() - release->time;
        // A release at the clip's very end leaves nothing of the throw to undo.
        remaining = span > 0.0f ? 1.0f - (OwnerClipTime(*this) - release->time) / span : 0.0f;
    }
    actor->PlayAnimationKind(HookKind::HookIn, 1.0f / GetAttackDurationFactor(), 0);
    if (throwClip == nullptr) return;
    const Game::AnimationInfo* pullClip = body.CurrentClipInfo();
    const Game::AnimationEvent* back = pullClip != nullptr ? FindEvent(*pullClip, EventId::ContactBackin) : nullptr;
    if (back == nullptr) throw std::runtime_error("No contact_backin event in Deruru HookIn");
    // The further the throw had run, the earlier the pull-in clip starts, so a long flight gets a
    // long return. With the release at 0.4 of a 1 second clip now at 0.7, remaining is 0.5, and a
    // back-in event at 0.8 starts the clip at 0.4.
    SetPullInTime(back->time * remaining);
}

void DeruruHook::SetPullInTime(float seconds) { actor->Body().SetClipTime(seconds); }

void DeruruHook::OnHookArrived()
{
    // This sets pullingIn, which keeps Update from arriving a second time, so the hit is applied
    // once per throw.
    StartPullIn();
    if (target != nullptr) {
        ApplyHit(target->Id());
        // A caught object without an Actor, as a chest may be, takes the hit but has nothing to
        // interrupt.
        if (auto* hooked = Game::FindComponentAs<Game::Actor>(*target, Game::ActorType::ComponentName))
            hooked->Interrupt(InterruptSeconds, HookKind::TakeHit);
    }
    FinishStrike();
}

void AppendDeruruHookRegistrations(std::vector<ActionRegistration>& rows)
{
    rows.push_back({"DeruruHook", 0, "DeruruHook", &MakeAction<DeruruHook>});
}

}  // namespace Actions
