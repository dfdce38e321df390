// Items: objects of their item object types with one item component per component
// type, the item wire encoding and the requirements a character must meet.
#pragma once

#include "items/Components.h"
#include "items/ItemComponent.h"
#include "items/ItemComponentTypes.h"
#include "items/ItemRegistration.h"
#include "items/ModSet.h"
#include "objects/types/ObjectInstance.h"
#include "stats/StatLookup.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <vector>

namespace Network {
class SocketStream;
}

namespace Items {

// The item type id of a metadata path: MurmurHash2 (seed 0) of each UTF-16 unit's low
// byte.
uint32_t ItemTypeId(std::wstring_view path);

// Socketed items nest no deeper than this below the outermost item.
inline constexpr uint32_t MaxItemNesting = 4;

class Item final : public Game::ObjectInstance {
public:
    // One component per component type, in order, then each attached in order. When a
    // step raises, what was built goes and the error passes on.
    explicit Item(const ItemObjectTypeHandle& type);

    const ItemObjectType& ItemType() const { return static_cast<const ItemObjectType&>(Type()); }
    const std::wstring& Path() const { return ItemType().Path(); }
    ItemComponent& Component(uint32_t index) const
    {
        return static_cast<ItemComponent&>(GetComponent(index));
    }

    // The first component of the kind, or null.
    ItemComponent* Find(ItemComponentKind kind) const;
    template <class T> T* Get() const;
    // The type's first component type of that class, or null.
    template <class T> const T* TypeOf() const;

    // The Base component type's size in cells (1 by 1 without one).
    uint32_t Width() const;
    uint32_t Height() const;
    // The Base component type's item class (38, no class, without one).
    int32_t ItemClass() const;
    bool HasMods() const { return TypeOf<ModsType>() != nullptr; }
    // The Mods component type's inventory type (2 weapon hand, 3 off hand); 0 without.
    uint32_t EquipKind() const;
    bool HasWeapon() const { return TypeOf<Items::WeaponType>() != nullptr; }
    // The Weapon component type's weapon class; 0 without.
    uint32_t WeaponType() const;
    bool IsTwoHanded() const;
    bool HasQuest() const { return TypeOf<QuestType>() != nullptr; }
    bool HasMap() const { return TypeOf<MapType>() != nullptr; }
    bool HasStack() const { return TypeOf<StackType>() != nullptr; }
    // The Stack component's current size, 1 without one.
    uint32_t StackSize() const;

    // Carried between wire and item unchanged.
    uint8_t flags = 0;
};

// A component or component type of a class no other derives from is its own dynamic
// type: comparing the type is all a cast would find out, at a fraction of its cost.
template <class T, class Base> T* AsComponent(Base& component)
{
    if constexpr (std::is_final_v<T>)
        return typeid(component) == typeid(T) ? static_cast<T*>(&component) : nullptr;
    else
        return dynamic_cast<T*>(&component);
}

template <class T> T* Item::Get() const
{
    for (uint32_t index = 0; index < ComponentCount(); ++index)
        if (auto* found = AsComponent<T>(GetComponent(index))) return found;
    return nullptr;
}

template <class T> const T* Item::TypeOf() const
{
    for (uint32_t index = 0; index < Type().ComponentCount(); ++index)
        if (auto* found = AsComponent<const T>(std::as_const(Type().GetComponentType(index)))) return found;
    return nullptr;
}

// The type id, the flag byte, then the component states.
void WriteItem(Network::SocketStream& stream, const Item& item);
// None when the stream runs short (its underflow flag set) or the type id is not in
// the item type register of the default resource manager (then only the id was
// taken). Raises what loading the type or a component's read raises; no partly read
// item is left behind.
std::unique_ptr<Item> ReadItem(Network::SocketStream& stream);

// The item's local requirement stats, by attribute.
inline constexpr std::array<Stats::StatId, 3> LocalRequirementStats = {1118, 1119, 1120};

// The attribute (0 strength, 1 dexterity, 2 intelligence) the item's type requires,
// scaled by the item's local requirement stat (1118 to 1120) when it has LocalStats;
// never below 0. 0 without AttributeRequirements.
uint32_t AttributeRequirement(const Item& item, uint32_t attribute);

// The socketed items (sockets 0 to 5, below the socket count) that are skill gems.
std::vector<const SkillGem*> SocketedGems(const Item& item);

// Whether a character of that level and those stats (none: all 0) may equip or use the
// item: an identified, usable item with Mods whose level requirement (and its type's
// minimum) the level meets, not barred by local stat 1121 with character stat 714, and,
// with AttributeRequirements, whose socketed gems' levels and every attribute
// requirement (raised by the gems') the character meets.
bool MeetsItemRequirements(const Item& item, uint32_t level, const Stats::StatLookup* stats);

// The base type's name, the magic name of an identified magic item, or the joined name
// words of an identified rare or unique item.
std::wstring ItemName(const Item& item);

}  // namespace Items
