// The world area table with the shrine and topology tables it refers to, and the rules
// the client reads from an area row (topology choice, golden chest, labels).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "data/CharacterTables.h"
#include "data/MonsterVarieties.h"
#include "data/Tables.h"

namespace Data {

#define DKR_TOPOLOGIES_COLUMNS(C)                                                                    \
    C(0, String, Id)                                                                                \
    C(4, String, File)                                                                              \
    C(8, I32, Value8)                                                                               \
    C(12, I32, Value12)                                                                             \
    C(16, I32, Value16)                                                                             \
    C(20, Ref<Environments_Row>, Environment)
DKR_DECLARE_ROW(Topologies, 28, DKR_TOPOLOGIES_COLUMNS);
DKR_TABLE_KEYS(Topologies, IdKey<&Topologies_Row::Id>)

#define DKR_SHRINES_COLUMNS(C)                                                                       \
    C(0, String, Id)                                                                                \
    C(4, I32, Value4)                                                                               \
    C(8, I32, Value8)                                                                               \
    C(12, U8, Value12)                                                                              \
    C(13, Ref<BuffDefinitions_Row>, BuffDefinition)                                                 \
    C(21, String, Text21)                                                                           \
    C(25, String, Text25)                                                                           \
    C(29, String, Text29)                                                                           \
    C(33, I32, Value33)                                                                             \
    C(37, I32, Value37)                                                                             \
    C(41, I32, Value41)                                                                             \
    C(45, I32, Value45)                                                                             \
    C(49, I32, Value49)
DKR_DECLARE_ROW(Shrines, 53, DKR_SHRINES_COLUMNS);
DKR_TABLE_KEYS(Shrines, IdKey<&Shrines_Row::Id>)

// Packed rows: Hash at byte 31 and the columns after it are not aligned. WorldAreas
// and WorldArea point into the table's own rows. TeamMode: the HUD shows the players
// of the local player's team in the party frames, not its party. PartyOnly: the map
// shows only party members among the other players.
#define DKR_WORLD_AREAS_COLUMNS(C)                                                                   \
    C(0, String, Id)                                                                                \
    C(4, String, Name)                                                                              \
    C(8, I32, Act)                                                                                  \
    C(12, Bool, IsTown)                                                                             \
    C(13, Bool, HasWaypoint)                                                                        \
    C(14, List<Col::Ptr<WorldAreas_Row>>, WorldAreas)                                               \
    C(22, U32, MonsterLevel)                                                                        \
    C(26, Bytes<5>, Bytes26)                                                                        \
    C(31, U32, Hash)                                                                                \
    C(35, List<Col::Ref<Shrines_Row>>, Shrines)                                                     \
    C(43, Bytes<8>, Bytes43)                                                                        \
    C(51, String, LoadingImage)                                                                     \
    C(55, Bytes<8>, Bytes55)                                                                        \
    C(63, String, Text63)                                                                           \
    C(67, Bytes<4>, Bytes67)                                                                        \
    C(71, List<Col::Ref<Topologies_Row>>, Topologies)                                               \
    C(79, Ptr<WorldAreas_Row>, WorldArea)                                                           \
    C(83, Ref<Difficulties_Row>, Difficulty)                                                        \
    C(91, Bool, TeamMode)                                                                           \
    C(92, Bool, PartyOnly)                                                                          \
    C(93, Bytes<14>, Bytes93)                                                                       \
    C(107, List<Col::Ref<MonsterVarieties_Row>>, MonsterVarieties)                                  \
    C(115, List<Col::Ref<MonsterVarieties_Row>>, MonsterVarieties2)                                 \
    C(123, U8, Byte123)                                                                             \
    C(124, U32, GoldenChestChance)
DKR_DECLARE_ROW(WorldAreas, 128, DKR_WORLD_AREAS_COLUMNS);
DKR_TABLE_KEYS(WorldAreas, IdKey<&WorldAreas_Row::Id>, FurtherKey<&WorldAreas_Row::Hash>)

// The generator a topology file asks for, by its extension (ASCII case folded).
enum class TopologyKind { Unknown, Dungeon, Outdoor, Arl };
TopologyKind TopologyKindOf(std::wstring_view file);

inline constexpr std::wstring_view NoTopologiesMessage = L"No topologies have been specified for this area";

// The topology terrain generation uses when the caller names none: one of the area's
// topologies uniformly at random (RandomBelow of the list's size, one draw; none for a
// list of one). An empty list throws Resource::Exception named by the area's Id with
// NoTopologiesMessage.
RowRef<Topologies_Row> ChooseTopology(const WorldAreas_Row& area);

// Rolled once per terrain generation: RandomBelow(100) below GoldenChestChance.
bool RollGoldenChest(const WorldAreas_Row& area);

// What an area transition to `target` shows, seen from the current area: its Name,
// preceded by its difficulty's Id and a space when that differs from the current
// area's difficulty.
std::wstring AreaTransitionLabel(const WorldAreas_Row& target, const WorldAreas_Row* current);
// The world panel's level line: "Town" for a town, else "Monster level: " + MonsterLevel.
std::wstring AreaLevelLine(const WorldAreas_Row& area);

}  // namespace Data
