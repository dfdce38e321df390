// Skill attacks and RainOfArrows.
#include "actions/attacks/RainOfArrows.h"

#include "actions/NameIds.h"
#include "actions/AttackAction.h"
#include "actions/TargetSearch.h"
#include "actions/attacks/StrikeAction.h"
#include "objects/Actor.h"
#include "objects/AnimationMetadata.h"
#include "objects/GameObject.h"
#include "objects/Positioned.h"
#include "terrain/TileMap.h"

#include <algorithm>

namespace Actions {

namespace {
constexpr uint32_t RainOfArrowsKind = 40;
// The bow projectile speed increase, which also hastens the volley.
constexpr int32_t BowProjectileSpeed = 305;
}  // namespace

void SkillAttackAction::DoAnimationEvent(const Game::AnimationEventBase& event)
{
    if (EventIdOf(event) == EventId::Contact) OnShotContact(event);
}

uint32_t SkillAttackAction::DoGetMinimumDistance() const { return static_cast<uint32_t>(Stat(SkillStat::MinimumReach)); }

uint32_t SkillAttackAction::DoGetMaximumDistance() const { return static_cast<uint32_t>(Stat(SkillStat::Reach)); }

// The factor multiplies the shot's seconds, so a higher attack speed gives a smaller one: an
// increase of 50 gives 1 / 1.5, turning a 1.2 second shot into 0.8 seconds.
float SkillAttackAction::GetAttackDurationFactor() const
{
    const int32_t increase = Stat(mainHand ? SkillStat::AttackSpeedMain : SkillStat::AttackSpeedOff);
    return 1.0f / (1.0f + static_cast<float>(increase) * 0.01f);
}

// Having no target passes here, since a shot may go to a bare point; a target that is set must be
// attackable.
bool SkillAttackAction::CanStart()
{
    if (!Action::CanStart()) return false;
    return !target || IsAttackableTarget(*target, OwnerObject());
}

void SkillAttackAction::StartShot(float seconds)
{
    // Set before the duration is computed, because GetAttackDurationFactor picks the attack speed
    // stat by this flag.
    mainHand = true;
    // The two counters are equal on the first shot, which therefore keeps its chosen target.
    // Retargeting comes before FaceTarget so that the user turns to the new target.
    if (repeatsLeft != repeatCount)
        RetargetRepeatedStrike(*this, Map(), OwnerPosition(),
                               GetMaximumDistance() + static_cast<uint32_t>(OwnerSize()) + 3u, OwnerTeam(),
                               struckTargets);
    FaceTarget();
    PlayKind(RainOfArrowsKind, seconds * GetAttackDurationFactor());
}

RainOfArrows::RainOfArrows(Game::Actor& actor_, Skill* skill_) : SkillAttackAction(actor_, skill_, NameId16("RainOfArrows"))
{
}

void RainOfArrows::DoBegin() { StartShot(static_cast<float>(Stat(SkillStat::AttackTimeMain)) * 0.001f); }

bool RainOfArrows::CanStart()
{
    if (!SkillAttackAction::CanStart()) return false;
    // This early return skips the map and the line test, so a target can be shot at even where the
    // ground point itself would be refused.
    if (target && (flags & ActionFlag::StandStill) == 0) return true;
    const Terrain::TileMap* map = Map();
    return map != nullptr && map->GetGridLayerValue(targetPoint.x, targetPoint.y, 0) >= 1 &&
           map->PassesLine(1, 1, OwnerPosition(), targetPoint);
}

uint32_t RainOfArrows::ImpactRadius() const
{
    // The sum is formed unsigned and divided as signed, so a negative sum is cut towards zero
    // instead of becoming a huge radius. A stat of 20 gives 2160 / 100, a radius of 21.
    return static_cast<uint32_t>(static_cast<int32_t>(18u * static_cast<uint32_t>(Stat(SkillStat::AreaOfEffect)) + 1800u) /
                                 100);
}

void RainOfArrows::PrepareVolley()
{
    // The delay is set before the map check, so it is valid even when there is nothing to preview.
    // Two increases adding up to 100 halve it from 0.8 to 0.4 seconds.
    volleyDelay = 0.8f / (static_cast<float>(Stat(SkillStat::AttackSpeedMain) + Stat(BowProjectileSpeed)) * 0.01f + 1.0f);
    const Terrain::TileMap* map = Map();
    if (map == nullptr) return;
    GatherTargetsInRadius(*map, targetPoint, ImpactRadius(), OwnerTeam(), HostileVariant::AreaHit,
                          [&](Game::GameObject& object) {
                              // An object whose roll misses is not recorded, so if it still stands
                              // there when the volley lands, ApplyVolley reports it as late.
                              if (!RollAttackHit(*this, object, 1)) return;
                              OnVolleyTarget(object, false);
                              previewedTargets.push_back(object.Id());
                          });
}

void RainOfArrows::ApplyVolley()
{
    if (const Terrain::TileMap* map = Map()) {
        // The targets are gathered anew where they stand now: a previewed object that has left the
        // area is not hit, and one that walked in is. The preview's ids decide just the `late`
        // flag, not who is hit.
        const AreaHitTargets under = GatherAreaHitTargets(*map, targetPoint, ImpactRadius(), OwnerTeam());
        for (size_t i = 0; i < under.count; ++i) {
            Game::GameObject& object = *under.objects[i];
            const uint32_t id = object.Id();
            if (std::find(previewedTargets.begin(), previewedTargets.end(), id) == previewedTargets.end())
                OnVolleyTarget(object, true);
            ApplyHit(id);
        }
    }
    FinishStrike();
    // The removal stays last because it may end this action's life; no member may be touched after
    // it.
    if (isChild) actor->RemoveBackgroundAction(*this);
}

}  // namespace Actions
