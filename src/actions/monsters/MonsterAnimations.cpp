// Monster animation actions.
#include "actions/monsters/MonsterAnimations.h"

#include "actions/ActionFactories.h"
#include "actions/ActionRegistration.h"
#include "actions/TargetSearch.h"
#include "objects/Actor.h"
#include "objects/GameObject.h"
#include "objects/Player.h"
#include "objects/Positioned.h"
#include "objects/World.h"
#include "objects/types/ComponentLookup.h"
#include "objects/types/ObjectType.h"
#include "terrain/TileMap.h"

#include <climits>

namespace Actions {

namespace {

// Null when the action has no components, so callers check the result before use.
Game::GameObject* OwnObject(const Action& action)
{
    return action.components != nullptr ? action.components->object : nullptr;
}

// Plays the kind at the speed from the first frame, even when that clip is playing.
void RestartAndPlay(Game::Actor& actor, uint32_t kind)
{
    actor.Body().ForgetCurrentClip();
    actor.PlayAnimationKind(kind, 1.0f, 0);
}

}  // namespace

Game::GameObject* FindNearestHostile(const Terrain::TileMap& map, Utility::Point centre, uint8_t team)
{
    constexpr int64_t Radius = 60;
    // Division cuts toward zero: a centre at 100 searches cells 40 / 23 = 1 to 160 / 23 = 6.
    const auto cell = [](int64_t v) { return static_cast<int32_t>(v / 23); };
    Game::GameObject* best = nullptr;
    // Starting from the largest value lets the first qualifying object win.
    uint32_t bestDistance = UINT32_MAX;
    // The cells from (m - 60) / 23 up to (m + 60) / 23 + 1, that end left out: the tile
    // map's rectangle ends are inclusive.
    map.ForEachTileInRect(
        cell(centre.x - Radius), cell(centre.y - Radius), cell(centre.x + Radius), cell(centre.y + Radius),
        {Terrain::BucketKind::Blocking}, [&](Terrain::TileObject& filed) {
            auto* placed = dynamic_cast<Game::Positioned*>(&filed);
            if (placed == nullptr) return false;
            const Utility::Point p = placed->Position();
            const int64_t dx = int64_t{p.x} - centre.x, dy = int64_t{p.y} - centre.y;
            // The size widens the range but not the ranking. An object of size 5 at 65 units still
            // qualifies, yet it loses to a small one at 59, because only the distance between
            // positions is compared below.
            const int64_t reach = Radius + placed->SizeLessOne();
            if (dx * dx + dy * dy > reach * reach) return false;
            Game::GameObject& object = placed->Object();
            if (!IsValidHostileTarget(object, team, HostileVariant::Curse)) return false;
            // The range test above bounds the sum, so it fits 32 bits as long as reach stays below
            // 65536.
            const uint32_t distance = static_cast<uint32_t>(dx * dx + dy * dy);
            if (distance < bestDistance) {
                best = &object;
                bestDistance = distance;
            }
            return false;
        });
    return best;
}

// The end comes by call count, not by time: the elapsed value is ignored, so two short updates end
// the action just as two long ones do.
void EndsOnSecondUpdate::Update(float)
{
    if (updatedOnce == 0) {
        updatedOnce = 1;
        return;
    }
    actor->CompleteAction();
}

DoNothing::DoNothing(Game::Actor& actor_, Skill* skill_) : EndsOnSecondUpdate(&actor_, skill_, NameId16("DoNothing")) {}

void DoNothing::Begin()
{
    // The client is always the authority over its own actors' looks.
    Game::GameObject* own = OwnObject(*this);
    // Turning needs an own object and a tile map. Without either, the actor keeps its rotation and
    // still plays the taunt.
    const Terrain::TileMap* map = own ? own->GetWorld().GetTileMap() : nullptr;
    if (map != nullptr) {
        const Utility::Point p = actor->Body().Position();
        if (Game::GameObject* hostile = FindNearestHostile(*map, p, own->Team())) {
            // The downcast relies on FindNearestHostile returning only objects it reached through
            // a Game::Positioned.
            const Utility::Point q = static_cast<Game::Positioned&>(hostile->GetPositioned()).Position();
            actor->Body().SetRotation(Game::ReduceRotation(Game::FacingAngle(p, q)));
        }
    }
    actor->PlayAnimationKind(MonsterKind::Taunt, 1.0f, 0);
}

Move::Move(Game::Actor& actor_, Skill* skill_) : Action(&actor_, skill_, NameId16("Move")) {}

void Move::Begin() { actor->CompleteAction(); }

// Squared distance is compared with 3 * 3 = 9: an offset of (2, 2) gives 8 and refuses the move,
// while (3, 0) gives exactly 9 and allows it. The differences are taken in double so that distant
// coordinates can't overflow.
bool Move::CanStart()
{
    const Utility::Point p = actor->Body().Position();
    const double dx = double(p.x) - targetPoint.x, dy = double(p.y) - targetPoint.y;
    return static_cast<float>(dx * dx + dy * dy) >= 9.0f;
}

Flee::Flee(Game::Actor& actor_, Skill* skill_) : Action(&actor_, skill_, NameId16("Flee")) {}

// Like Move, this completes inside Begin, so no update or animation is needed to end it.
void Flee::Begin() { actor->CompleteAction(); }

// "Emerge2" and "Emerge3" carry Emerge's type; their factories set the kind.
Emerge::Emerge(Game::Actor& actor_, Skill* skill_) : Action(&actor_, skill_, NameId16("Emerge")) {}

// The kind is read only now, so a factory has to set animationKind before the action begins;
// otherwise the default Emerge kind plays.
void Emerge::Begin() { RestartAndPlay(*actor, static_cast<uint32_t>(animationKind)); }

void Emerge::OnAnimationComplete() { actor->CompleteAction(); }

Revive::Revive(Game::Actor& actor_, Skill* skill_) : Action(&actor_, skill_, NameId16("Revive")) {}

void Revive::Begin() { RestartAndPlay(*actor, MonsterKind::Revive); }

void Revive::OnAnimationComplete() { actor->CompleteAction(); }

RaiseSpawnLegion::RaiseSpawnLegion(Game::Actor& actor_, Skill* skill_)
    : Action(&actor_, skill_, NameId16("RaiseSpawnLegion"))
{
}

// At speed 0.8 a clip of 2 seconds runs for 2.5, and the action lasts as long because it ends with
// the animation.
void RaiseSpawnLegion::Begin() { actor->PlayAnimationKind(MonsterKind::SpellAreaOfEffect, 0.8f, 0); }

void RaiseSpawnLegion::OnAnimationComplete() { actor->CompleteAction(); }

Taunt::Taunt(Game::Actor& actor_, Skill* skill_) : Action(&actor_, skill_, NameId16("Taunt")) {}

// The same clip as DoNothing, but without the turn, and the action is held until the clip
// completes.
void Taunt::Begin() { actor->PlayAnimationKind(MonsterKind::Taunt, 1.0f, 0); }

void Taunt::OnAnimationComplete() { actor->CompleteAction(); }

// Only the address of the change is kept, so it has to outlive the action. The factories below
// pass elements of the constant StanceChanges table, which do.
ChangeToStance::ChangeToStance(Game::Actor& actor_, Skill* skill_, const StanceChange& change)
    : Action(&actor_, skill_, NameId16(change.name)), change_(&change)
{
}

void ChangeToStance::Begin()
{
    const Game::ActorStances* stances = actor->Type().stances.get();
    // The stance index is checked against the count before it is used to look up clips, so the
    // order of these tests matters.
    if (stances != nullptr && actor->Stance() < stances->StanceCount() &&
        !stances->Clips(actor->Stance(), change_->kind).empty()) {
        actor->PlayAnimationKind(change_->kind, 1.0f, 0);
        // The switch now waits for OnAnimationComplete. When there is no clip, no completion of it
        // would ever arrive, which is why the other path switches directly.
        return;
    }
    SwitchAndComplete();
}

void ChangeToStance::OnAnimationComplete() { SwitchAndComplete(); }

void ChangeToStance::SwitchAndComplete()
{
    // The stance is set before completing, so whatever the completion sets off already finds the
    // new stance.
    actor->SetStanceByName(change_->stance);
    actor->CompleteAction();
}

WashedUp::WashedUp(Game::Actor& actor_, Skill* skill_) : Action(&actor_, skill_, NameId16("WashedUp")) {}

void WashedUp::Begin() { actor->PlayAnimationKind(MonsterKind::Stomp, 1.0f, 0); }

void WashedUp::OnAnimationComplete()
{
    // An actor without an own object or a player component has no such state to clear and simply
    // completes.
    if (Game::GameObject* own = OwnObject(*this))
        if (auto* player = Game::GetPlayerComponent(*own))
            player->ClearWashedUp();
    actor->CompleteAction();
}

uint32_t RemoteMineTypeKey()
{
    static const uint32_t key = Game::ObjectTypeKey(L"Metadata/MiscellaneousObjects/RemoteMine");
    return key;
}

Arm::Arm(Game::Actor& actor_, Skill* skill_) : Action(&actor_, skill_, NameId16("Arm")) {}

void Arm::Begin()
{
    const uint32_t mine = RemoteMineTypeKey();
    const Game::GameObject* own = OwnObject(*this);
    if (own != nullptr && own->Type().Key() == mine) actor->PlayAnimationKind(MonsterKind::Emerge, 1.0f, 0);
}

void Arm::OnAnimationComplete() { actor->CompleteAction(); }

namespace {

// The kind is a template argument so that each variant gets a plain function of the factory
// signature, with nothing to capture. It is stored after construction, because the constructor
// takes no kind, and before Begin reads it.
template <uint32_t Kind> std::unique_ptr<Action> MakeEmerge(Game::Actor& actor, Skill* skill)
{
    auto made = std::make_unique<Emerge>(actor, skill);
    made->animationKind = static_cast<int32_t>(Kind);
    return made;
}

template <size_t Index> std::unique_ptr<Action> MakeStanceChange(Game::Actor& actor, Skill* skill)
{
    return std::make_unique<ChangeToStance>(actor, skill, StanceChanges[Index]);
}

}  // namespace

void AppendMonsterAnimationRegistrations(std::vector<ActionRegistration>& rows)
{
    // The stance factories take positions in StanceChanges, one less than the number in the name:
    // ChangeToStance1 uses index 0. Reordering that table would tie these names to the wrong
    // stance.
    const ActionRegistration animations[] = {
        {"DoNothing", 0, "DoNothing", &MakeAction<DoNothing>},
        {"Move", 0, "Move", &MakeAction<Move>},
        {"Emerge", 0, "Emerge", &MakeAction<Emerge>},
        {"Emerge2", 0, "Emerge", &MakeEmerge<MonsterKind::Emerge2>},
        {"Emerge3", 0, "Emerge", &MakeEmerge<MonsterKind::Emerge3>},
        {"Flee", 0, "Flee", &MakeAction<Flee>},
        {"Revive", 0, "Revive", &MakeAction<Revive>},
        {"Arm", 0, "Arm", &MakeAction<Arm>},
        {"WashedUp", 0, "WashedUp", &MakeAction<WashedUp>},
        {"RaiseSpawnLegion", 0, "RaiseSpawnLegion", &MakeAction<RaiseSpawnLegion>},
        {"Taunt", 0, "Taunt", &MakeAction<Taunt>},
        {"ChangeToStance1", 0, "ChangeToStance1", &MakeStanceChange<0>},
        {"ChangeToStance2", 0, "ChangeToStance2", &MakeStanceChange<1>},
        {"ChangeToStance3", 0, "ChangeToStance3", &MakeStanceChange<2>},
    };
    rows.insert(rows.end(), std::begin(animations), std::end(animations));
}

}  // namespace Actions
