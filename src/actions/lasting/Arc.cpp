// Chain lightning.
#include "actions/lasting/Arc.h"

#include "actions/ActionRegistration.h"
#include "actions/ChildActions.h"
#include "actions/TargetSearch.h"
#include "actions/attacks/StrikeAction.h"
#include "objects/Chest.h"
#include "objects/GameObject.h"
#include "objects/Positioned.h"
#include "objects/pathing/LineWalk.h"
#include "objects/types/ComponentLookup.h"

#include <algorithm>

namespace Actions {

namespace {

std::unique_ptr<Action> MakeArc(Game::Actor& actor, Skill* skill) { return std::make_unique<Arc>(actor, skill); }

Utility::Point PositionOf(const Game::GameObject& object)
{
    return static_cast<const Game::Positioned&>(object.GetPositioned()).Position();
}

// Unsigned arithmetic keeps the differences and squares free of signed overflow. With x values 3
// and 5, dx wraps to 2^32 - 2, and its square wraps back to 4.
uint32_t SquaredDistance(Utility::Point a, Utility::Point b)
{
    const uint32_t dx = static_cast<uint32_t>(a.x) - static_cast<uint32_t>(b.x);
    const uint32_t dy = static_cast<uint32_t>(a.y) - static_cast<uint32_t>(b.y);
    return dx * dx + dy * dy;
}

// A chest is struck only while closed and when damage opens it.
bool ChestMayBeStruck(const Game::GameObject& object)
{
    // An object without a chest component passes, so this filters nothing but chests.
    const auto* chest = Game::FindComponentAs<Game::Chest>(object, Game::ChestComponentType::ComponentName);
    return chest == nullptr || (chest->Type().openOnDamage && !chest->IsOpen());
}

}  // namespace

void AppendArcRegistrations(std::vector<ActionRegistration>& rows) { rows.push_back({"Arc", 0, "Arc", &MakeArc}); }

Arc::Arc(Game::Actor& actor_, Skill* skill_) : CheckedSpell(actor_, skill_, NameId16("Arc")) {}

// The target is not set here: StrikeLink gives each link its own. The struck ids are copied by
// value, so a link knows what was hit before it without changing its parent's list.
Arc::Arc(const Arc& other)
    : CheckedSpell(*other.actor, other.skill.get(), other.typeId),
      chainDelay(other.chainDelay),
      chainEnded(other.chainEnded),
      chainIndex(other.chainIndex),
      struckIds(other.struckIds),
      isChainLink(other.isChainLink)
{
    CopyRepeatingFrom(other);
    user = other.user;
}

// Uses new directly because the copy constructor is protected and out of reach for make_unique.
std::unique_ptr<Arc> Arc::Clone() const { return std::unique_ptr<Arc>(new Arc(*this)); }

Game::GameObject* Arc::FindChainTarget(Utility::Point centre, uint32_t radius, const Game::GameObject* excluded) const
{
    const Terrain::TileMap* map = Map();
    if (map == nullptr) return nullptr;
    const Utility::Point own = OwnerPosition();
    Game::GameObject* choice = nullptr;
    GatherTargetsInRadius(*map, centre, radius, OwnerTeam(), HostileVariant::AreaHit, [&](Game::GameObject& object) {
        if (&object == excluded) return;
        const Utility::Point p = PositionOf(object);
        // The line must be clear from the owner, not from the centre, even when the chain has
        // moved on to a distant object.
        if (!map->PassesLine(1, 1, own, p) || !ChestMayBeStruck(object)) return;
        const bool struck = std::find(struckIds.begin(), struckIds.end(), object.Id()) != struckIds.end();
        // An unstruck object replaces any earlier choice. One already struck does so only when
        // there is no choice yet or it is nearer to the centre: struck objects at squared
        // distances 100 and then 25 leave the second, and an unstruck one at 400 visited after
        // them takes over.
        if (!struck || choice == nullptr || SquaredDistance(p, centre) < SquaredDistance(PositionOf(*choice), centre))
            choice = &object;
    });
    return choice;
}

void Arc::DoBegin()
{
    Game::GameObject& owner = OwnerObject();
    // An explicit target other than the caster skips the search. If both searches fail the target
    // becomes null, and OnCast then strikes nothing unless the line walk below finds something.
    if (target == nullptr || target == &owner) {
        Game::GameObject* first = FindChainTarget(targetPoint, ArcConstants::FirstSearchRadius, nullptr);
        if (first == nullptr) first = FindChainTarget(OwnerPosition(), ArcConstants::FirstSearchRadius, nullptr);
        SetTargetObject(first);
    }
    // Whatever hostile object stands on the way is struck first.
    const Terrain::TileMap* map = Map();
    const uint8_t team = OwnerTeam();
    Game::GameObject* onLine = nullptr;
    if (map != nullptr) {
        Game::StepLineWithSides(OwnerPosition(), targetPoint, [&](Utility::Point p) {
            // A point with a value below 2 on layer 1 ends the walk, as a found object does, so
            // nothing behind it is considered.
            if (map->GetGridLayerValue(p.x, p.y, 1) < 2) return true;
            VisitObjectsNear(*map, p, 5, 3, 2, [&](Game::GameObject& object) {
                // The walk begins at the owner's own position, so the owner has to be left out.
                if (&object != &owner && IsValidHostileTarget(object, team, HostileVariant::Line)) onLine = &object;
                return onLine != nullptr;
            });
            return onLine != nullptr;
        });
    }
    // This overrides even a target that was chosen explicitly, and moves the aim along with it.
    if (onLine != nullptr) {
        SetTargetObject(onLine);
        targetPoint = PositionOf(*onLine);
    }
    BeginCast();
}

void Arc::OnCast(const Game::AnimationEventBase&)
{
    if (target == nullptr) return;
    Game::GameObject& struck = *target;
    Arc& link = SpawnChildWithIndex(*this, childIndex + 1u);
    // Set before the strike, since Update ignores the jump delay of an action that is not a link.
    link.isChainLink = 1;
    link.StrikeLink(struck, OwnerObject());
}

void Arc::StrikeLink(Game::GameObject& struck, Game::GameObject&)
{
    // Update later chains from this target, so it must be the object just struck.
    SetTargetObject(&struck);
    ApplyHit(struck.Id());
    FinishStrike();
    // With a jumps stat of 2, the links with index 0 and 1 arm a jump and index 2 ends the chain:
    // three strikes in all. A stat of 0 leaves the first strike alone.
    if (chainIndex < Stat(ArcConstants::JumpsStat)) {
        struckIds.push_back(struck.Id());
        chainDelay = ArcConstants::JumpDelay;
    } else {
        chainEnded = 1;
    }
}

void Arc::Update(float elapsed)
{
    // A positive delay doubles as the mark of a pending jump. StrikeLink arms it once and it is
    // zeroed before the jump, so a link cannot jump twice.
    if (!isChainLink || !(chainDelay > 0.0f)) return;
    chainDelay -= elapsed;
    if (chainDelay > 0.0f) return;
    chainDelay = 0.0f;
    ChainFrom(target);
    // Set after the jump because the copy constructor copies this flag: a link copied while it is
    // 1 would start out as ended.
    chainEnded = 1;
}

void Arc::ChainFrom(Game::GameObject* from)
{
    if (from == nullptr) return;
    // The object just struck is excluded, so the lightning cannot hit it twice in a row, though it
    // may return to it on a later jump.
    Game::GameObject* next = FindChainTarget(PositionOf(*from), ArcConstants::ChainSearchRadius, from);
    if (next == nullptr) {
        chainEnded = 1;
        return;
    }
    Arc& link = SpawnChildWithIndex(*this, childIndex + 1u);
    // The index must be raised before StrikeLink, which compares it with the jumps stat.
    link.chainIndex = chainIndex + 1;
    link.isChainLink = 1;
    link.StrikeLink(*next, *from);
}

}  // namespace Actions
