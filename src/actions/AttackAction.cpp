// Attack actions.
#include "actions/AttackAction.h"

#include "actions/NameIds.h"
#include "actions/TargetSearch.h"
#include "actions/WieldedWeapons.h"
#include "objects/Actor.h"
#include "objects/AnimationMetadata.h"
#include "objects/GameObject.h"
#include "objects/Life.h"
#include "objects/Positioned.h"

#include <algorithm>

namespace Actions {

// Runs the strikes of a weapon attack, from the start check to the contact event that is handed to
// OnContact. PlayStrike ties the steps together for one strike: hand and target are settled before
// the animation starts. struckTargets gathers an entry for each target left behind, and repeated
// strikes count those entries when they pick among the hostile objects around the owner.
AttackAction::AttackAction(Game::Actor& actor, Skill* skill_, uint16_t typeId_)
    : RepeatingAction(actor, skill_, typeId_, 0)
{
    repeatCount = repeatsLeft = skill_ ? Stat(SkillStat::AttackRepeats) : 0;
    // The clamp keeps a negative stat from becoming a huge size_t; it bounds only the reserved
    // room, and the list can still grow past 255.
    struckTargets.reserve(static_cast<size_t>(std::clamp(repeatCount, 0, 255)));
}

bool AttackAction::CanStart()
{
    if (!Action::CanStart()) return false;
    // An attack without a target may start; the rule applies only once there is one.
    return !target || IsAttackableTarget(*target, OwnerObject());
}

bool IsAttackableTarget(const Game::GameObject& target, const Game::GameObject& owner)
{
    if (&target == &owner) return false;
    // Sides are compared only for objects with an Actor component, so a living object without one
    // passes even on the owner's team.
    if (target.Type().FindComponentByText("Actor") >= 0 && SameSide(target.Team(), owner.Team())) return false;
    Game::Life* life = Game::GetLifeComponent(target);
    return life && life->LifeOf().Current() > 0;
}

void AttackAction::OnAnimationEvent(const Game::AnimationEventBase& event)
{
    if (EventIdOf(event) == EventId::Contact) OnContact(event);
}

uint32_t AttackAction::GetMinimumDistance() const { return static_cast<uint32_t>(Stat(SkillStat::MinimumReach)); }

uint32_t AttackAction::GetMaximumDistance() const { return static_cast<uint32_t>(Stat(SkillStat::Reach)); }

float AttackAction::GetAttackDurationFactor() const
{
    const int32_t increase = Stat(mainHand ? SkillStat::AttackSpeedMain : SkillStat::AttackSpeedOff);
    // An increase of 25 gives 1 / 1.25 = 0.8 of the base time, 100 gives half.
    return 1.0f / (1.0f + static_cast<float>(increase) * 0.01f);
}

void RetargetRepeatedStrike(Action& action, const Terrain::TileMap* map, Utility::Point centre, uint32_t radius,
                            uint8_t team, std::vector<Game::GameObject*>& struck)
{
    // Duplicates are wanted: an object struck twice stands here twice, and the count below reads
    // that.
    if (action.target) struck.push_back(action.target);
    Game::GameObject* best = nullptr;
    size_t bestCount = 0;
    uint32_t bestDistance = 0;
    const Utility::Point aim = action.targetPoint;
    if (map != nullptr)
        GatherTargetsInRadius(*map, centre, radius, team, HostileVariant::Attack, [&](Game::GameObject& object) {
            const size_t count = static_cast<size_t>(std::count(struck.begin(), struck.end(), &object));
            const Utility::Point p = static_cast<Game::Positioned&>(object.GetPositioned()).Position();
            // Unsigned differences may wrap, but their squares come out right: 3 - 5 wraps to 2^32
            // - 2, whose square is again 4.
            const uint32_t dx = static_cast<uint32_t>(p.x) - static_cast<uint32_t>(aim.x);
            const uint32_t dy = static_cast<uint32_t>(p.y) - static_cast<uint32_t>(aim.y);
            const uint32_t distance = dx * dx + dy * dy;
            if (!best || bestCount > count || bestDistance > distance) {
                best = &object;
                bestCount = count;
                bestDistance = distance;
            }
        });
    // Without a map or a candidate this passes null, which drops the old target.
    action.SetTargetObject(best);
    if (best) action.targetPoint = static_cast<Game::Positioned&>(best->GetPositioned()).Position();
}

void AttackAction::ChooseFreshTarget()
{
    // A reach of 6 and an owner size of 2 search a radius of 11.
    RetargetRepeatedStrike(*this, Map(), OwnerPosition(), GetMaximumDistance() + static_cast<uint32_t>(OwnerSize()) + 3u,
                           OwnerTeam(), struckTargets);
}

bool AttackAction::ChooseHand() const
{
    return ChooseStrikeHand(skill.get(), GetWieldedWeaponKinds(skill.get(), Owner()), sequenceId, strikeIndex);
}

void AttackAction::PlayStrike(bool hand, uint32_t kind, float baseSeconds)
{
    // Set first, because GetAttackDurationFactor reads it to pick the hand's speed stat.
    mainHand = hand;
    // The counters start equal, so the first strike keeps its given target. The search comes
    // before FaceTarget so that the owner turns to the new one.
    if (repeatsLeft != repeatCount) ChooseFreshTarget();
    FaceTarget();
    PlayKind(kind, baseSeconds * GetAttackDurationFactor());
}

}  // namespace Actions
