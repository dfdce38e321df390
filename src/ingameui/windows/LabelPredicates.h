// What the labels over world objects ask of an object: whether the key pick-up option
// holds items back, whether a ground item is under a running allocation that the local
// player may use, whether a chest is a small one, and whether a label is kept out of
// sight. Free functions without state over the object's components, the settings and
// the keyboard.
#pragma once

#include "ingame/Targets.h"

#include <cstdint>

namespace Game {
class GameObject;
class WorldItem;
}
namespace Network {
class InstanceSession;
}

namespace UI {

// The action key that shows labels while held.
inline constexpr int32_t kHighlightActionKey = 13;

// "key_pickup" is on, the highlight action has a key and that key is up.
bool IsPickupKeyReleased();
// A ground item while IsPickupKeyReleased; false for anything else and for null.
bool IsWorldItemPickupBlocked(const Game::GameObject* entity);
// A chest whose type is not "large".
bool IsSmallChest(const Game::GameObject* entity);

// A ground item whose allocation still runs for more than a thousandth of its time and
// names the local player or nobody. Tick counts are 32 bits; their differences are read
// with their sign, so the rule holds across the count's wrap.
bool IsOwnAllocationRunning(const Game::GameObject* entity, const Network::InstanceSession* session);
// The same with the local player's object id and the tick count given.
bool IsOwnAllocationRunning(const Game::GameObject* entity, uint32_t localPlayerId, uint32_t now);
// The same for a ground item already found (null: none).
bool IsItemAllocationRunning(const Game::WorldItem* item, uint32_t localPlayerId, uint32_t now);
// The allocation rule on its own numbers.
bool OwnAllocationRunning(uint32_t allocatedTo, uint32_t duration, uint32_t end, uint32_t localPlayerId, uint32_t now);

// Whether an object's label stays hidden unless hovered: null, a small chest, a ground
// item the white-item filter hides; an own running allocation the filter lets through
// is never suppressed.
bool IsLabelSuppressed(const Game::GameObject* entity, const Network::InstanceSession* session);
bool IsLabelSuppressed(const Game::GameObject* entity, uint32_t localPlayerId, uint32_t now);

// The rules on their facts, for the predicates above and for tools.
bool PickupKeyReleased(bool keyPickup, int32_t highlightKey, bool keyHeld);
bool LabelSuppressed(bool ownAllocationRunning, bool whiteFiltered, bool smallChest);

// What a label shows: visible, and whether it takes the mouse.
struct LabelState {
    bool visible = false;
    bool mouse = false;
};
// An own running allocation always shows and takes the mouse; otherwise the show-all
// flag shows what is not suppressed, and takes the mouse where pick-up is not blocked.
LabelState ComputeLabelState(bool allocated, bool suppressed, bool showAll, bool pickupBlocked);

// The local player's object id in the session's world; 0 without one.
uint32_t LocalPlayerId(const Network::InstanceSession* session);

// What every label's rule reads besides its object, read once for all the labels of a
// frame: the local player, the tick count, the settings and the highlight key.
struct LabelRuleInputs {
    uint32_t localPlayerId = 0;
    uint32_t now = 0;
    InGame::HoverSettings hover;
};
LabelRuleInputs CurrentLabelRuleInputs(const Network::InstanceSession* session);
// The rule of one object's label under those inputs: IsOwnAllocationRunning,
// IsLabelSuppressed and IsWorldItemPickupBlocked given to ComputeLabelState.
LabelState LabelStateOf(const Game::GameObject& entity, const LabelRuleInputs& inputs, bool showAll);
// The same with the entity's ground item (null: none) and small-chest test already found,
// for an owner that keeps them with the entity's label.
LabelState LabelStateOf(const Game::GameObject& entity, const Game::WorldItem* item, bool smallChest,
                        const LabelRuleInputs& inputs, bool showAll);

}  // namespace UI
