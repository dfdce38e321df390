// The fixed vocabularies and their lookups.
#include "data/FixedNames.h"

#include <algorithm>
#include <span>

namespace Data {

// Holds fixed lists that pair names with numbers, and three lookups from a name to its number.
// Character classes, attributes and weapon classes are numbered by position, so the order of their
// entries is part of the data. Item classes and armour surface types carry explicit ids and are
// ordered by name instead, because FindSorted runs a binary search over them. WeaponClassFromId
// scans its list from the front. An unknown name gives the list's own "none" number, not an error.
const std::array<CharacterClassName, 7> CharacterClasses = {{
    {L"Metadata/Characters/StrDexInt/StrDexInt", L"StrDexInt"},
    {L"Metadata/Characters/Str/Str", L"Str"},
    {L"Metadata/Characters/Dex/Dex", L"Dex"},
    {L"Metadata/Characters/Int/Int", L"Int"},
    {L"Metadata/Characters/StrDex/StrDex", L"StrDex"},
    {L"Metadata/Characters/StrInt/StrInt", L"StrInt"},
    {L"Metadata/Characters/DexInt/DexInt", L"DexInt"},
}};

const std::array<AttributeName, 3> Attributes = {{
    {L"Strength", L"Str"},
    {L"Dexterity", L"Dex"},
    {L"Intelligence", L"Int"},
}};

// The index is the number that WeaponClassFromId returns, so inserting or moving an entry
// renumbers the ones behind it. "NotWeapon" has to stay at index 15, the value of NotWeaponClass.
const std::array<WeaponClassName, 16> WeaponClasses = {{
    {L"OneHandSword", L"One Handed Sword"},
    {L"OneHandSwordThrusting", L"One Handed Sword"},
    {L"TwoHandSword", L"Two Handed Sword"},
    {L"OneHandMace", L"One Handed Mace"},
    {L"TwoHandMace", L"Two Handed Mace"},
    {L"Sceptre", L"One Handed Mace"},
    {L"Wand", L"Wand"},
    {L"OneHandAxe", L"One Handed Axe"},
    {L"TwoHandAxe", L"Two Handed Axe"},
    {L"Bow", L"Bow"},
    {L"Dagger", L"Dagger"},
    {L"Staff", L"Staff"},
    {L"Claw", L"Claw"},
    {L"Shield", L"Shield"},
    {L"Unarmed", L"Unarmed"},
    {L"NotWeapon", L"NotWeapon"},
}};

// The ids run from 1 to 37 without gaps, which leaves 38 for NoItemClass. A new entry goes where
// its name sorts, not where its id would: a misplaced name can make the search miss it or its
// neighbours.
const std::array<NamedId, 37> ItemClasses = {{
    {L"Active_Skill_Gem", 19},
    {L"Amulet", 5},
    {L"Belt", 22},
    {L"Body_Armour", 25},
    {L"Boots", 24},
    {L"Bow", 14},
    {L"Claw", 7},
    {L"Currency", 4},
    {L"Dagger", 8},
    {L"Gloves", 23},
    {L"Helmet", 26},
    {L"HybridFlask", 3},
    {L"LargeRelic", 30},
    {L"LifeFlask", 1},
    {L"ManaFlask", 2},
    {L"Map", 36},
    {L"MediumRelic", 29},
    {L"One_Hand_Axe", 12},
    {L"One_Hand_Mace", 13},
    {L"One_Hand_Sword", 10},
    {L"QuestItem", 32},
    {L"Quiver", 21},
    {L"Ring", 6},
    {L"Sceptre", 33},
    {L"Shield", 27},
    {L"SmallRelic", 28},
    {L"StackableCurrency", 31},
    {L"Staff", 15},
    {L"Support_Skill_Gem", 20},
    {L"Thrusting_One_Hand_Sword", 11},
    {L"Two_Hand_Axe", 17},
    {L"Two_Hand_Mace", 18},
    {L"Two_Hand_Sword", 16},
    {L"Unarmed", 37},
    {L"UtilityFlask", 34},
    {L"UtilityFlaskCritical", 35},
    {L"Wand", 9},
}};

const std::array<NamedId, 7> ArmourSurfaceTypes = {{
    {L"Energy", 7},
    {L"Flesh", 1},
    {L"Hard", 3},
    {L"Light", 2},
    {L"Mail", 4},
    {L"Plate", 5},
    {L"Stone", 6},
}};

namespace {

// Ordinal order of UTF-16 units; all names here are ASCII, so comparing the
// elements as unsigned 16-bit numbers is the same as comparing the units.
bool UnitsLess(std::wstring_view a, std::wstring_view b)
{
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](wchar_t x, wchar_t y) {
        // The cast makes the order independent of whether wchar_t is signed and how wide it is.
        return static_cast<uint16_t>(x) < static_cast<uint16_t>(y);
    });
}

uint32_t FindSorted(std::span<const NamedId> list, std::wstring_view name, uint32_t none)
{
    const auto it = std::lower_bound(list.begin(), list.end(), name,
                                     [](const NamedId& entry, std::wstring_view n) { return UnitsLess(entry.name, n); });
    // The search stops at the first entry not less than the name, which can be a different one:
    // "Bolt" stops at "Boots", and only this comparison turns that into `none`. The end test comes
    // first because a name after the last entry leaves nothing to read.
    return it != list.end() && it->name == name ? it->id : none;
}

}  // namespace

uint32_t ItemClassFromName(std::wstring_view name)
{
    return FindSorted(ItemClasses, name, NoItemClass);
}

uint32_t ArmourSurfaceTypeFromName(std::wstring_view name)
{
    return FindSorted(ArmourSurfaceTypes, name, NoArmourSurfaceType);
}

uint32_t WeaponClassFromId(std::wstring_view value)
{
    // The comparison uses the id, since display names repeat: "OneHandSwordThrusting" gives 1
    // although it is shown like class 0.
    for (uint32_t i = 0; i < NotWeaponClass; ++i)
        if (WeaponClasses[i].id == value) return i;
    return NotWeaponClass;
}

}  // namespace Data
