// Monster and object actions that only play an animation of their actor (sometimes
// turning it, changing its stance or ending a special state) and then complete: the
// server decides what happens, the client shows it and lets the next action start.
#pragma once

#include "actions/Action.h"

#include <cstdint>
#include <limits>
#include <string_view>
#include <vector>

namespace Terrain {
class TileMap;
}

namespace Actions {

struct ActionRegistration;

// Animation kinds the monster actions play.
namespace MonsterKind {
inline constexpr uint32_t Idle = 0, Stomp = 6, LeapSlam = 12, SpellAreaOfEffect = 16, Emerge = 30, Emerge2 = 36,
                          Emerge3 = 37, Taunt = 47, ChangeToStance1 = 48, ChangeToStance2 = 49,
                          ChangeToStance3 = 50, Revive = 51;
}

inline constexpr uint32_t NoRangeLimit = std::numeric_limits<int32_t>::max();

// The hostile object nearest the centre within 60 units (plus its size) among the
// blocking objects of the cells around it: alive (or a chest that stays), of another
// team (or a chest), no neutral NPC, not untargetable. A later object replaces the best
// only when strictly nearer; null when none qualifies.
Game::GameObject* FindNearestHostile(const Terrain::TileMap& map, Utility::Point centre, uint8_t team);

// An action that completes on its second update, however long its animation: the
// first update lets the animation begin, which plays on after the action has ended.
class EndsOnSecondUpdate : public Action {
public:
    using Action::Action;

    void Update(float elapsed) override;

    uint8_t updatedOnce = 0;
};

// Plays the taunt and faces the nearest hostile; ends on its second update.
class DoNothing : public EndsOnSecondUpdate {
public:
    DoNothing(Game::Actor& actor, Skill* skill);

    void Begin() override;
    bool CanStart() override { return true; }
};

// The walking is the actor's: the action itself completes at once.
class Move : public Action {
public:
    Move(Game::Actor& actor, Skill* skill);
    void Begin() override;
    // Not within 3 units of the target point.
    bool CanStart() override;
};

class Flee : public Action {
public:
    Flee(Game::Actor& actor, Skill* skill);
    void Begin() override;
};

// Rising from the ground: kind 30, or 36 and 37 for "Emerge2" and "Emerge3", from the
// first frame; never interrupted.
class Emerge : public Action {
public:
    Emerge(Game::Actor& actor, Skill* skill);

    void Begin() override;
    void OnAnimationComplete() override;
    uint32_t GetMaximumDistance() const override { return 255; }
    bool IsInterruptible() const override { return false; }

    int32_t animationKind = static_cast<int32_t>(MonsterKind::Emerge);
};

// Rising from death with the variant that matches the death played last.
class Revive : public Action {
public:
    Revive(Game::Actor& actor, Skill* skill);

    void Begin() override;
    void OnAnimationComplete() override;
    uint32_t GetMaximumDistance() const override { return 255; }
    bool IsInterruptible() const override { return false; }
};

class RaiseSpawnLegion : public Action {
public:
    RaiseSpawnLegion(Game::Actor& actor, Skill* skill);

    void Begin() override;
    void OnAnimationComplete() override;
    uint32_t GetMaximumDistance() const override { return 255; }
    bool IsInterruptible() const override { return false; }
};

class Taunt : public Action {
public:
    Taunt(Game::Actor& actor, Skill* skill);

    void Begin() override;
    void OnAnimationComplete() override;
    uint32_t GetMaximumDistance() const override { return NoRangeLimit; }
};

// A stance change: the stance's change animation when the current stance has one,
// then the switch; without one the switch happens at once. ChangeToStance1 switches to
// "default".
struct StanceChange {
    std::string_view name;
    uint32_t kind;
    std::wstring_view stance;
};
inline constexpr StanceChange StanceChanges[] = {
    {"ChangeToStance1", MonsterKind::ChangeToStance1, L"default"},
    {"ChangeToStance2", MonsterKind::ChangeToStance2, L"stance2"},
    {"ChangeToStance3", MonsterKind::ChangeToStance3, L"stance3"},
};

class ChangeToStance : public Action {
public:
    ChangeToStance(Game::Actor& actor, Skill* skill, const StanceChange& change);

    void Begin() override;
    void OnAnimationComplete() override;
    uint32_t GetMaximumDistance() const override { return NoRangeLimit; }
    bool IsUninterruptible() const override { return true; }

    const StanceChange& Change() const { return *change_; }

private:
    // An unknown stance or the current one changes nothing.
    void SwitchAndComplete();

    const StanceChange* change_;
};

// Washed ashore: the stomp, then the player's washed-up state ends.
class WashedUp : public Action {
public:
    WashedUp(Game::Actor& actor, Skill* skill);

    void Begin() override;
    void OnAnimationComplete() override;
    uint32_t GetMaximumDistance() const override { return 4096; }
    bool IsInterruptible() const override { return false; }
    bool IsUninterruptible() const override { return true; }
};

// A remote mine rises (kind 30); any other actor plays nothing and the action stays
// until an animation of its actor completes.
class Arm : public Action {
public:
    Arm(Game::Actor& actor, Skill* skill);

    void Begin() override;
    void OnAnimationComplete() override;
    uint32_t GetMaximumDistance() const override { return 255; }
    bool IsInterruptible() const override { return false; }
};

// The object type key of remote mines, computed on first use.
uint32_t RemoteMineTypeKey();

// Appends the monster animation actions' rows to the registration table.
void AppendMonsterAnimationRegistrations(std::vector<ActionRegistration>& rows);

}  // namespace Actions
