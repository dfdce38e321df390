// Held mouse buttons and action keys turned into what the local player does: the press
// list (newest wins, held presses repeat), the decision between moving, interacting and
// using a skill on a target, at a point or on the player, and the cost check that gives
// the "not enough mana or life" lines.
#pragma once

#include "ingame/Targets.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace Actions {
class Skill;
}

namespace InGame {

// Mouse buttons as presses name them; an action key's press has button 32.
inline constexpr int32_t kLeftButton = 1, kRightButton = 2, kMiddleButton = 4, kKeyButton = 32;
// The action key of a mouse press.
inline constexpr int32_t kMouseActionKey = 30;
// Action keys 5 to 9 use the skills bound to the skills bar's key slots.
inline constexpr int32_t kFirstBoundSkillKey = 5, kLastBoundSkillKey = 9;

struct PressedAction {
    int32_t button = kKeyButton;
    int32_t actionKey = kMouseActionKey;
    std::shared_ptr<const Actions::Skill> skill;
};

enum class ActionKind : int32_t { Nothing = 0, Move = 1, Interact = 2, SkillAtPoint = 3, SkillOnTarget = 4, SkillOnSelf = 5 };

struct ActionDecision {
    ActionKind kind = ActionKind::Nothing;
    std::shared_ptr<const Actions::Skill> skill;
    Game::GameObject* target = nullptr;
};

// What a decision looks at besides the press.
struct DecisionContext {
    // A session and a world with a local player, the game window in front and no NPC
    // dialogue shown.
    bool ready = false;
    bool town = false;
    uint8_t localTeam = 0;
    Game::GameObject* hovered = nullptr;
    TargetFacts hoveredFacts;
    // Ground items wait for the highlight key ("key_pickup" on, the key bound and up).
    bool itemsNeedHighlightKey = false;
    // The usable corpse nearest the cursor point (within 30 world units) with its facts;
    // null when none.
    std::function<std::pair<Game::GameObject*, TargetFacts>()> nearestCorpse;
};

// Later rules override earlier ones: a skill of active type 1 is used at the point; a
// left click (without attack-in-place) or a skill without active data moves; type 4 is
// used on the player; type 6 on a corpse (the hovered one or the nearest); the stats 339,
// 884 and 903 use it at the point; then a targetable target: an NPC to talk to is
// interacted with, a left click on an object without an Actor interacts (ground items
// only with the highlight key when they need it), type 2 is used on an enemy that is not
// a corpse and type 3 on a friendly actor. In towns skills have no types.
ActionDecision DecideAction(const DecisionContext& context, const std::shared_ptr<const Actions::Skill>& skill,
                            int32_t button, bool attackInPlace);

// What the client expects a skill to cost, and from which pool.
struct ExpectedCost {
    int64_t cost = 0;
    bool fromLife = false;
};
// Base cost; for active type 17 times stat 248 (life) or 249 (mana) in percent; less the
// reduction of stat 871 (active type 16) or 796 in percent, nothing at 100 or more. Each
// division truncates towards zero.
ExpectedCost ExpectSkillCost(const Actions::Skill& skill);
// "NoLife" or "NoMana" when the cost is negative or above the pool; empty when it can pay.
const wchar_t* CostVoiceLine(const ExpectedCost& cost, int32_t life, int32_t mana);

// Removes the presses no longer held, keeping the order of the rest.
void DropReleasedPresses(std::vector<PressedAction>& presses, const std::function<bool(const PressedAction&)>& held);

}  // namespace InGame
