// Corpse consumption and the spectre's start check.
#include "actions/spells/CorpseSpells.h"

#include "actions/ChildActions.h"
#include "app/MathHelpers.h"
#include "app/Wrapping.h"
#include "objects/Actor.h"
#include "objects/CorpseSearch.h"
#include "objects/GameObject.h"
#include "objects/Positioned.h"
#include "objects/World.h"
#include "objects/components/ObjectMagicProperties.h"
#include "objects/pathing/LineWalk.h"
#include "terrain/TileMap.h"

namespace Actions {

namespace {
// The rarity of unique monsters.
constexpr int32_t UniqueRarity = 3;
// Drawn units per world unit: the sinking's elevation moves with its height.
constexpr float DrawnPerUnit = 10.869565f;
}  // namespace

// Each refusal returns at once, and the null test guards the dereferences after it. A corpse
// without magic properties cannot count as unique, so it passes even when uniques are refused.
bool CorpseSpell::CorpseStartCheck(bool uniquesRefused)
{
    if (target == nullptr || !Game::IsUsableCorpse(*target)) return false;
    if (target->Type().FindComponentByText("Player") >= 0) return false;
    if (uniquesRefused)
        if (const auto* magic = Game::GetObjectMagicPropertiesComponent(*target))
            if (magic->Rarity() == UniqueRarity) return false;
    // Sight is asked for only when the spell is cast in place; otherwise the base check alone
    // decides.
    if (CastsInPlace() && !TargetPointInSight()) return false;
    return SpellAction::DoCanStart();
}

TotemConsumeCorpse::TotemConsumeCorpse(Game::Actor& actor_, Skill* skill_)
    : CorpseSpell(actor_, skill_, NameId16("TotemConsumeCorpse"))
{
}

// The base is built afresh from the other action's actor and skill, so a new field of this class
// must be added to this list by hand or the copy starts with its default.
TotemConsumeCorpse::TotemConsumeCorpse(const TotemConsumeCorpse& other)
    : CorpseSpell(*other.actor, other.skill.get(), other.typeId), sinkTime(other.sinkTime), finished(other.finished),
      baseHeight(other.baseHeight), baseElevation(other.baseElevation), corpseId_(other.corpseId_)
{
    CopyRepeatingFrom(other);
}

std::unique_ptr<TotemConsumeCorpse> TotemConsumeCorpse::Clone() const
{
    // Plain new is needed because the copy constructor is protected and std::make_unique could not
    // call it.
    return std::unique_ptr<TotemConsumeCorpse>(new TotemConsumeCorpse(*this));
}

void TotemConsumeCorpse::OnCast(const Game::AnimationEventBase&)
{
    const Terrain::TileMap* map = Map();
    // The corpse may have gone since the start check, so it is tested again here. Without a map
    // there is no search, the target becomes null and the cast ends.
    if (target == nullptr || !Game::IsUsableCorpse(*target))
        SetTargetObject(map ? Game::FindCorpseNear(*map, targetPoint) : nullptr);
    if (target == nullptr || !Game::IsUsableCorpse(*target)) return;

    const auto& place = static_cast<const Game::Positioned&>(target->GetPositioned());
    TotemConsumeCorpse& child = SpawnChild(*this);
    // The sinking state goes to the child alone; this action's own sinkTime is left as it was.
    child.sinkTime = SinkSeconds;
    child.corpseId_ = target->Id();
    if (place.Height() != Game::NoHeight) {
        child.baseHeight = place.Height();
        child.baseElevation = place.Z();
    } else {
        // A corpse with no height of its own starts from the ground: grid height under its
        // position, and the negated terrain height under its drawn place as elevation.
        child.baseHeight = map ? map->GetGridHeight(place.Position().x, place.Position().y) : 0;
        child.baseElevation = map ? -map->GetHeightAt(place.Drawn().x, place.Drawn().y) : 0.0f;
    }
}

Game::GameObject* TotemConsumeCorpse::Corpse()
{
    if (target == nullptr) return nullptr;
    // The stored pointer is only compared until the lookup confirms it. A missing object gives
    // null, which differs from target, so PendingRemoval is never called on null. Once cleared,
    // the target stays null while the timer runs on.
    Game::GameObject* found = OwnerObject().GetWorld().GetObjectManager().Find(corpseId_);
    if (found != target || found->PendingRemoval()) target = nullptr;
    return target;
}

void TotemConsumeCorpse::Update(float elapsed)
{
    if (finished) {
        // Return right after the removal, so that nothing here uses the action once the actor has
        // let it go.
        actor->RemoveBackgroundAction(*this);
        return;
    }
    if (!(sinkTime > 0.0f)) return;
    sinkTime -= elapsed;
    if (Game::GameObject* corpse = Corpse()) {
        const float e = SinkSeconds - sinkTime;
        auto& place = static_cast<Game::Positioned&>(corpse->GetPositioned());
        // Both values are worked out from the base, not from the last step, so errors do not add
        // up. After 1 second the height is 3 lower and the elevation about 32.6 higher; after 2
        // seconds, 6 and about 65.2.
        place.SetHeight(Utility::WrappingSub(baseHeight, Utility::CheckedFloatToInt<int32_t>(e * 3.0f)),
                        DrawnPerUnit * 3.0f * e + baseElevation);
    }
    // The last step only sets the flag; the next update does the removal.
    if (sinkTime <= 0.0f) finished = true;
}

RaiseSpectre::RaiseSpectre(Game::Actor& actor_, Skill* skill_) : CorpseSpell(actor_, skill_, NameId16("RaiseSpectre")) {}

}  // namespace Actions
