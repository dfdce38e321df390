// Vocabularies fixed in the program rather than read from game data: character
// classes, attributes, weapon classes, item classes and armour surface types. The
// position or number in each list is the value that content and the server use.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace Data {

struct CharacterClassName {
    std::wstring_view metadataPath;  // the Id of the class's Characters row
    std::wstring_view name;
};
struct AttributeName {
    std::wstring_view name;
    std::wstring_view shortName;
};
struct WeaponClassName {
    std::wstring_view id;           // the "weapon_class" value of a weapon's object type
    std::wstring_view displayName;  // what item descriptions show; shared by some classes
};
struct NamedId {
    std::wstring_view name;
    uint32_t id;
};

// Indexed by class number 0 to 6.
extern const std::array<CharacterClassName, 7> CharacterClasses;
// Indexed by attribute number 0 to 2.
extern const std::array<AttributeName, 3> Attributes;
// Indexed by weapon class number 0 to 15.
extern const std::array<WeaponClassName, 16> WeaponClasses;
// Sorted by name (ordinal UTF-16 units) for the binary searches below.
extern const std::array<NamedId, 37> ItemClasses;
extern const std::array<NamedId, 7> ArmourSurfaceTypes;

inline constexpr uint32_t NoItemClass = 38;
inline constexpr uint32_t NoArmourSurfaceType = 8;
inline constexpr uint32_t NotWeaponClass = 15;

// Exact, case-sensitive lookups; the list's "none" id when the name is absent.
uint32_t ItemClassFromName(std::wstring_view name);
uint32_t ArmourSurfaceTypeFromName(std::wstring_view name);
// The first of the classes 0 to 14 whose Id equals the value, else NotWeaponClass
// (which a reader of "weapon_class" then refuses, "NotWeapon" itself included).
uint32_t WeaponClassFromId(std::wstring_view value);

}  // namespace Data
