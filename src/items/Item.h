// Items as the object model meets them: an item type's size, class and the presence of
// the components that the inventory rules ask about, the item's own state, and the item
// wire encoding. Not built yet: item type files, the item component registry and the
// item components themselves; an item type is described to the register directly, only
// the Base, Mods, Stack and Quest states travel (in that order), and items carry no
// requirements.
#pragma once

#include "items/ModSet.h"
#include "stats/StatLookup.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Network {
class SocketStream;
}

namespace Items {

// An item type as the inventories see it.
struct ItemType {
    std::wstring path;
    uint32_t width = 1;
    uint32_t height = 1;
    // The item class of the Base component's base item type.
    int32_t itemClass = 0;
    // The Mods component's inventory type (2 weapon hand, 3 off hand); none without Mods.
    std::optional<uint32_t> equipKind;
    // The Weapon component's weapon type; none without Weapon.
    std::optional<uint32_t> weaponType;
    // TestItemInventoryFlag: the weapon is held in both hands.
    bool twoHanded = false;
    bool quest = false;
    bool map = false;
    bool stack = false;
    // The size of the item's object on the ground.
    int32_t worldObjectSize = 1;

    // The type id: MurmurHash2 of the narrowed path, as object types are keyed.
    uint32_t Key() const;
};

using ItemTypeHandle = std::shared_ptr<const ItemType>;

// The item types by type id.
class ItemTypeRegister {
public:
    // Replaces any type of the same id.
    ItemTypeHandle Add(ItemType type);
    void Remove(uint32_t key);
    // None when the id is not registered.
    ItemTypeHandle FindItemTypeByHash(uint32_t key) const;

private:
    std::map<uint32_t, ItemTypeHandle> types_;
};

// The register that ReadItem looks types up in.
ItemTypeRegister& GetItemTypeRegister();

class Item {
public:
    explicit Item(ItemTypeHandle type) : type_(std::move(type)) {}

    const ItemType& Type() const { return *type_; }
    const ItemTypeHandle& TypeHandle() const { return type_; }

    uint32_t Width() const { return type_->width; }
    uint32_t Height() const { return type_->height; }
    int32_t ItemClass() const { return type_->itemClass; }
    bool HasMods() const { return type_->equipKind.has_value(); }
    uint32_t EquipKind() const { return type_->equipKind.value_or(0); }
    bool HasWeapon() const { return type_->weaponType.has_value(); }
    uint32_t WeaponType() const { return type_->weaponType.value_or(0); }
    bool IsTwoHanded() const { return HasWeapon() && type_->twoHanded; }
    bool HasQuest() const { return type_->quest; }
    bool HasMap() const { return type_->map; }
    bool HasStack() const { return type_->stack; }
    // The Stack component's current size, 1 without one.
    uint32_t StackSize() const { return type_->stack ? stackSize : 1; }

    uint8_t flags = 0;
    // Base: the visual identity and flavour text numbers and the effect stack's keys.
    uint16_t visualIdentity = 0;
    uint16_t flavourText = 0;
    std::vector<uint32_t> effects;
    // Mods.
    uint32_t itemLevel = 0;
    uint32_t levelRequirement = 0;
    bool unusable = false;
    bool mirrored = false;
    ModSet mods;
    uint32_t stackSize = 1;
    uint32_t questValue = 0;

private:
    ItemTypeHandle type_;
};

// The type id, the flag byte, then the component states.
void WriteItem(Network::SocketStream& stream, const Item& item);
// None when the stream runs short (its underflow flag set) or the type id is not
// registered (then only the id was taken). Raises what a mod read raises.
std::unique_ptr<Item> ReadItem(Network::SocketStream& stream);

// Whether a character of that level and those stats meets the item's requirements.
bool MeetsItemRequirements(const Item& item, uint32_t level, const Stats::StatLookup* stats);

}  // namespace Items
