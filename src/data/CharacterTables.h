// The character class, passive skill, difficulty and realm tables, the per-class
// tables made from the class rows, and the gateway choice of the login screen.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "data/BaseItemTypes.h"
#include "data/SkillTables.h"
#include "data/Tables.h"

namespace Data {

#define DKR_DIFFICULTIES_COLUMNS(C)                                                                  \
    C(0, String, Id)                                                                                \
    C(4, Bytes<8>, Bytes4)
DKR_DECLARE_ROW(Difficulties, 12, DKR_DIFFICULTIES_COLUMNS);
DKR_TABLE_KEYS(Difficulties, IdKey<&Difficulties_Row::Id>)

// One login server of a gateway; several rows may share a Name.
#define DKR_REALMS_COLUMNS(C)                                                                        \
    C(0, String, Id)                                                                                \
    C(4, String, Name)                                                                              \
    C(8, String, Server)                                                                            \
    C(12, U8, Byte12)
DKR_DECLARE_ROW(Realms, 13, DKR_REALMS_COLUMNS);
DKR_TABLE_KEYS(Realms, IdKey<&Realms_Row::Id>)

#define DKR_CHARACTERS_COLUMNS(C)                                                                    \
    C(0, String, Id)                                                                                \
    C(4, String, Name)                                                                              \
    C(8, String, AnimatedObject)                                                                    \
    C(12, String, ActorFile)                                                                        \
    C(16, I32, Stat124)                                                                             \
    C(20, I32, Stat128)                                                                             \
    C(24, I32, Stat329)                                                                             \
    C(28, I32, Stat816)                                                                             \
    C(32, I32, Stat817)                                                                             \
    C(36, I32, Stat333)                                                                             \
    C(40, String, PortraitImage)                                                                    \
    C(44, I32, ClassIndex)                                                                          \
    C(48, I32, ClassValue1)                                                                         \
    C(52, I32, ClassValue2)                                                                         \
    C(56, I32, ClassValue3)                                                                         \
    C(60, List<Col::Ref<GrantedEffectsPerLevel_Row>>, StartingSkills)                              \
    C(68, String, Description)                                                                      \
    C(72, Ref<BaseItemTypes_Row>, BaseItemType)                                                     \
    C(80, Ref<BloodTypes_Row>, BloodType)                                                           \
    C(88, I32, ActorValue)                                                                          \
    C(92, I32, ArmourSurfaceType)                                                                   \
    C(96, I32, ActorSize)
DKR_DECLARE_ROW(Characters, 100, DKR_CHARACTERS_COLUMNS);
DKR_TABLE_KEYS(Characters, IdKey<&Characters_Row::Id>)

// Packed rows: the columns from byte 48 on are not aligned.
#define DKR_PASSIVE_SKILLS_COLUMNS(C)                                                                \
    C(0, String, Id)                                                                                \
    C(4, String, Icon)                                                                              \
    C(8, List<Col::Ref<Stats_Row>>, Stats)                                                          \
    C(16, Bytes<16>, Bytes16)                                                                       \
    C(32, U32, GraphId)                                                                             \
    C(36, String, Text1)                                                                            \
    C(40, List<Col::Ref<Characters_Row>>, Characters)                                               \
    C(48, Bool, IsKeystone)                                                                         \
    C(49, Bool, IsNotable)                                                                          \
    C(50, String, Text2)                                                                            \
    C(54, Bool, IconOnly)
DKR_DECLARE_ROW(PassiveSkills, 55, DKR_PASSIVE_SKILLS_COLUMNS);
DKR_TABLE_KEYS(PassiveSkills, IdKey<&PassiveSkills_Row::Id>)

// The passive skill that is the root of the graph and gets no node.
inline constexpr std::wstring_view PassiveRootId = L"ROOT";

// The actor size a class's Actor takes: the column holds it plus 1.
int32_t ClassActorSize(const Characters_Row& row);

// True when the node is a starting node of the class (its Characters list holds a
// row of that class number).
bool IsStartingNodeFor(const PassiveSkills_Row& node, int32_t classIndex);

// The per-class tables that the class rows fill: entry ClassIndex of each. Both tables
// are as long as the table has rows; a row whose ClassIndex is negative or not below
// the row count has no entry and is reported through ErrorCallback.
struct ClassValues {
    int32_t value1 = 0;
    int32_t value2 = 0;
    int32_t value3 = 0;
};
struct PerClassTables {
    std::vector<std::wstring_view> names;
    std::vector<ClassValues> values;
};
PerClassTables BuildPerClassTables(const DataTable<Characters_Row>& table);

// Difficulty number n (1, 2, 3, ...) is row n - 1; null for 0 and past the table.
RowRef<Difficulties_Row> DifficultyByNumber(const DataTable<Difficulties_Row>& table, uint32_t number);

// The gateway box entries: each row's Name, in row order, once.
std::vector<std::wstring_view> GatewayNames(const DataTable<Realms_Row>& table);
inline constexpr std::wstring_view GatewayPrompt = L"Select Gateway...";

// The login server for the gateway text: the Servers of every row whose Name is exactly
// the text, shuffled with the classic generator seeded with `seed` (element i from the
// second on swaps with one of the first i + 1), first element taken. A text that no
// row names is itself the server address.
std::wstring ChooseGatewayServer(const DataTable<Realms_Row>& table, std::wstring_view gateway, uint32_t seed);
// The same seeded with the current tick count, as the login screen does.
std::wstring ChooseGatewayServer(const DataTable<Realms_Row>& table, std::wstring_view gateway);

// The realm shown for an instance: the Name of realm number n (row n - 1), "-" when
// there is no such row.
std::wstring_view RealmNameOf(const DataTable<Realms_Row>& table, uint32_t realmNumber);

}  // namespace Data
