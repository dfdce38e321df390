// The process-wide map from an action type and a weapon side to the factory that makes
// that action. Start-up fills it from the registration table; every action an actor runs
// is made through it.
#pragma once

#include "actions/Action.h"

#include <cstdint>
#include <memory>
#include <string_view>
#include <unordered_map>
#include <utility>

namespace Game {
class Actor;
}

namespace Actions {

// Makes an action for the actor; the skill may be null when it no longer exists.
using ActionFactory = std::unique_ptr<Action> (*)(Game::Actor& actor, Skill* skill);

// Which sides a registration fills.
enum class FactorySides : uint8_t { Both = 0, Ordinary = 1, BowOrWand = 2 };

class ActionFactoryRegistry {
public:
    // The one registry of the process, made on first use.
    static ActionFactoryRegistry& Instance();

    // Kind 0 both sides, 1 the ordinary side, 2 the bow-or-wand side; any other kind
    // registers nothing. A later registration under the same key replaces the earlier.
    void Register(std::string_view name, ActionFactory factory, uint32_t kind);
    // The factory for the type on the side the main-hand kind picks; null when absent.
    ActionFactory Find(uint16_t typeId, uint32_t mainHandKind) const;
    // True when both sides hold the same factory.
    bool HasSameFactoryOnBothSides(uint16_t typeId) const;
    size_t Size() const { return factories_.size(); }
    void Clear() { factories_.clear(); }

    // 1 when the main-hand kind is a bow or a wand, else 0.
    static uint8_t SideFor(uint32_t mainHandKind)
    {
        return mainHandKind == WeaponKind::Bow || mainHandKind == WeaponKind::Wand ? 1 : 0;
    }

private:
    static uint32_t Key(uint16_t typeId, uint8_t side) { return (uint32_t{typeId} << 8) | side; }

    std::unordered_map<uint32_t, ActionFactory> factories_;
};

// The action for the skill through the registry, with the side that the skill user's
// main-hand weapon picks; null when no factory is registered for that side.
std::unique_ptr<Action> CreateActionFromRegistry(uint16_t typeId, Game::Actor& actor, Skill* skill);

}  // namespace Actions
