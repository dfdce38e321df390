// The label rules over world objects.
#include "ingameui/windows/LabelPredicates.h"

#include "ingame/ClientWorld.h"
#include "ingame/Targets.h"
#include "network/instance/InstanceSession.h"
#include "objects/Chest.h"
#include "objects/GameObject.h"
#include "objects/components/WorldItem.h"
#include "platform/System.h"
#include "platform/Window.h"
#include "settings/GameConfig.h"

#include <exception>

namespace UI {

namespace {

// Null both for a null entity and for one whose component under that name is no WorldItem, so
// callers need only one test on the result.
const Game::WorldItem* WorldItemOf(const Game::GameObject* entity)
{
    if (entity == nullptr) return nullptr;
    return dynamic_cast<const Game::WorldItem*>(entity->GetComponent(Game::WorldItemType::ComponentName));
}

}  // namespace

// Reads the settings and the keyboard anew at each call, unlike LabelStateOf, which works from
// inputs read beforehand.
bool IsPickupKeyReleased()
{
    int32_t key = 0;
    try {
        const Settings::GameConfig& config = Settings::GameConfig::Instance();
        if (!config.GetKeyPickup()) return false;
        if (!config.GetActionKey(kHighlightActionKey, key)) return false;
    } catch (const std::exception&) {
        // Without settings the option is off.
        return false;
    }
    // A negative key state means the key is down. The test for key 0 comes first, so the keyboard
    // is not asked about an unbound key.
    return PickupKeyReleased(true, key, key != 0 && Platform::GetKeyState(static_cast<Platform::WPARAM>(key)) < 0);
}

bool PickupKeyReleased(bool keyPickup, int32_t highlightKey, bool keyHeld)
{
    return keyPickup && highlightKey != 0 && !keyHeld;
}

// The order of the two tests matters: an own running allocation lifts the small-chest rule, but
// not the filter. With all three flags true the label is still suppressed.
bool LabelSuppressed(bool ownAllocationRunning, bool whiteFiltered, bool smallChest)
{
    if (ownAllocationRunning && !whiteFiltered) return false;
    return smallChest || whiteFiltered;
}

// The two flags are worked out apart from each other. With showAll alone the result is {true,
// true}; adding pickupBlocked gives {true, false}, a label that is seen but takes no mouse.
LabelState ComputeLabelState(bool allocated, bool suppressed, bool showAll, bool pickupBlocked)
{
    return {allocated || (showAll && !suppressed), allocated || (showAll && !pickupBlocked)};
}

bool IsWorldItemPickupBlocked(const Game::GameObject* entity)
{
    return WorldItemOf(entity) != nullptr && IsPickupKeyReleased();
}

bool IsSmallChest(const Game::GameObject* entity)
{
    if (entity == nullptr) return false;
    const auto* chest = dynamic_cast<const Game::Chest*>(entity->GetComponent(Game::ChestComponentType::ComponentName));
    return chest != nullptr && !chest->Type().large;
}

// A reservation for another player counts only while time is left; allocatedTo 0 stands for nobody
// and passes for any local player.
bool OwnAllocationRunning(uint32_t allocatedTo, uint32_t duration, uint32_t end, uint32_t localPlayerId, uint32_t now)
{
    // Unsigned subtraction, then read with its sign: end 5 and now 0xFFFFFFFB give 10 ticks left
    // across the wrap. An end already past gives a negative number. This needs the two counts to
    // lie less than 2^31 ticks apart.
    const auto left = static_cast<int32_t>(end - now);
    if (allocatedTo != 0 && left > 0 && allocatedTo != localPlayerId) return false;
    // A reservation of no length ended when it came: nothing remains, and nothing divides.
    if (left <= 0 || duration == 0) return false;
    // Strictly more than a thousandth: of a duration of 10000, 11 ticks left still count and 10 do
    // not.
    return static_cast<double>(left) / static_cast<double>(duration) > 0.001;
}

bool IsOwnAllocationRunning(const Game::GameObject* entity, uint32_t localPlayerId, uint32_t now)
{
    return IsItemAllocationRunning(WorldItemOf(entity), localPlayerId, now);
}

bool IsItemAllocationRunning(const Game::WorldItem* item, uint32_t localPlayerId, uint32_t now)
{
    if (item == nullptr) return false;
    return OwnAllocationRunning(item->AllocatedTo(), item->AllocationDuration(), item->AllocationEnd(), localPlayerId,
                                now);
}

// With the 0 returned for no session or no player, an item reserved for somebody never matches,
// while one reserved for nobody still can.
uint32_t LocalPlayerId(const Network::InstanceSession* session)
{
    const Game::GameObject* player = session != nullptr ? session->World().LocalPlayer() : nullptr;
    return player != nullptr ? player->Id() : 0;
}

bool IsOwnAllocationRunning(const Game::GameObject* entity, const Network::InstanceSession* session)
{
    return IsOwnAllocationRunning(entity, LocalPlayerId(session), Platform::TickCount());
}

bool IsLabelSuppressed(const Game::GameObject* entity, uint32_t localPlayerId, uint32_t now)
{
    if (entity == nullptr) return true;
    return LabelSuppressed(IsOwnAllocationRunning(entity, localPlayerId, now), InGame::WorldItemPassesFilter(*entity),
                           IsSmallChest(entity));
}

bool IsLabelSuppressed(const Game::GameObject* entity, const Network::InstanceSession* session)
{
    return IsLabelSuppressed(entity, LocalPlayerId(session), Platform::TickCount());
}

// The braces fill the struct in its order of declaration: player id, tick count, hover settings.
LabelRuleInputs CurrentLabelRuleInputs(const Network::InstanceSession* session)
{
    return {LocalPlayerId(session), Platform::TickCount(), InGame::CurrentHoverSettings()};
}

// Looks both components up on each call; the overload below spares that for an owner that has kept
// them.
LabelState LabelStateOf(const Game::GameObject& entity, const LabelRuleInputs& inputs, bool showAll)
{
    return LabelStateOf(entity, WorldItemOf(&entity), IsSmallChest(&entity), inputs, showAll);
}

LabelState LabelStateOf(const Game::GameObject& entity, const Game::WorldItem* item, bool smallChest,
                        const LabelRuleInputs& inputs, bool showAll)
{
    const bool own = IsItemAllocationRunning(item, inputs.localPlayerId, inputs.now);
    const bool suppressed =
        LabelSuppressed(own, InGame::WorldItemPassesFilter(entity, inputs.hover), smallChest);
    // The inputs hold only whether the key is bound, and PickupKeyReleased only compares the key
    // with 0, so any non-zero number would do here. Without a ground item, as with a chest,
    // nothing is blocked.
    const bool blocked =
        item != nullptr && PickupKeyReleased(inputs.hover.keyPickup, inputs.hover.highlightKeyBound ? kHighlightActionKey : 0,
                                             inputs.hover.highlightKeyHeld);
    return ComputeLabelState(own, suppressed, showAll, blocked);
}

}  // namespace UI
