// Items: an item type's size, class and ordered components, the item with one component
// instance per component of its type, and the item wire encoding. Not built yet: item
// types are described to the register directly, not read from their object type files
// (the object type loader lives in the object model, which itself depends on items),
// and items carry no requirements.
#pragma once

#include "items/Components.h"
#include "items/ItemComponent.h"
#include "items/ModSet.h"
#include "stats/StatLookup.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Network {
class SocketStream;
}

namespace Items {

// The item type id of a metadata path: MurmurHash2 (seed 0) of each UTF-16 unit's low
// byte.
uint32_t ItemTypeId(std::wstring_view path);

// An item type: its settings and its components in order.
struct ItemType {
    std::wstring path;
    // The Base component's type name.
    std::wstring name;
    uint32_t width = 1;
    uint32_t height = 1;
    // The item class of the Base component's base item type.
    int32_t itemClass = 0;
    // The Mods component's inventory type (2 weapon hand, 3 off hand).
    std::optional<uint32_t> equipKind;
    // The Weapon component's weapon type.
    std::optional<uint32_t> weaponType;
    // TestItemInventoryFlag: the weapon is held in both hands.
    bool twoHanded = false;
    // The size of the item's object on the ground.
    int32_t worldObjectSize = 1;
    // The components, in the order items build them and the wire carries them.
    std::vector<ItemComponentKind> components;

    bool Has(ItemComponentKind kind) const;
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

// Socketed items nest no deeper than this below the outermost item.
inline constexpr uint32_t MaxItemNesting = 4;

class Item {
public:
    // One component per component of the type, in order, then each attached in order.
    explicit Item(ItemTypeHandle type);
    // Components go from the last to the first.
    ~Item();
    Item(const Item&) = delete;
    Item& operator=(const Item&) = delete;

    const ItemType& Type() const { return *type_; }
    const ItemTypeHandle& TypeHandle() const { return type_; }
    const std::vector<std::unique_ptr<ItemComponent>>& Components() const { return components_; }

    // The first component of the kind, or null.
    ItemComponent* Find(ItemComponentKind kind) const;
    template <class T> T* Get() const;

    uint32_t Width() const { return type_->width; }
    uint32_t Height() const { return type_->height; }
    int32_t ItemClass() const { return type_->itemClass; }
    bool HasMods() const { return type_->Has(ItemComponentKind::Mods); }
    uint32_t EquipKind() const { return type_->equipKind.value_or(0); }
    bool HasWeapon() const { return type_->Has(ItemComponentKind::Weapon); }
    uint32_t WeaponType() const { return type_->weaponType.value_or(0); }
    bool IsTwoHanded() const { return HasWeapon() && type_->twoHanded; }
    bool HasQuest() const { return type_->Has(ItemComponentKind::Quest); }
    bool HasMap() const { return type_->Has(ItemComponentKind::Map); }
    bool HasStack() const { return type_->Has(ItemComponentKind::Stack); }
    // The Stack component's current size, 1 without one.
    uint32_t StackSize() const;

    // Carried between wire and item unchanged.
    uint8_t flags = 0;

private:
    ItemTypeHandle type_;
    std::vector<std::unique_ptr<ItemComponent>> components_;
};

template <class T> T* Item::Get() const
{
    for (const auto& component : components_)
        if (auto* found = dynamic_cast<T*>(component.get())) return found;
    return nullptr;
}

// The type id, the flag byte, then the component states.
void WriteItem(Network::SocketStream& stream, const Item& item);
// None when the stream runs short (its underflow flag set) or the type id is not
// registered (then only the id was taken). Raises what a component's read raises; no
// partly read item is left behind.
std::unique_ptr<Item> ReadItem(Network::SocketStream& stream);

// Whether a character of that level and those stats meets the item's requirements.
bool MeetsItemRequirements(const Item& item, uint32_t level, const Stats::StatLookup* stats);

// The base type's name, the magic name of an identified magic item, or the joined name
// words of an identified rare or unique item.
std::wstring ItemName(const Item& item);

}  // namespace Items
