// The monster variety table: what a monster is, and what its object type and stats
// take from its row.
#pragma once

#include <cstdint>
#include <string_view>

#include "data/ItemVisualTables.h"
#include "data/ModTables.h"
#include "data/SkillTables.h"
#include "data/Tables.h"

namespace Data {

// Describes the fixed layout of a monster variety row and the values derived from it. The column
// list gives each field its byte offset and type, and the row declaration below expands it into
// the struct that the table code reads. MonsterTypeSetupOf then gathers the columns an object type
// needs into one MonsterTypeSetup, converting scale and sizes on the way. The two number helpers
// take plain integers instead of a row, so the caller supplies the column value; a level default
// of 50 at 75 percent gives 3750 / 100, rounded down to 37, and -50 gives -38.
#define DKR_MONSTER_VARIETIES_COLUMNS(C)                                                             \
    C(0, String, Id)                                                                                \
    C(4, Ref<MonsterTypes_Row>, MonsterType)                                                        \
    C(12, I32, BaseSpeed)                                                                           \
    C(16, I32, ObjectSize)                                                                          \
    C(20, I32, Stat331Value)                                                                        \
    C(24, I32, Stat333Value)                                                                        \
    C(28, String, ActorFile)                                                                        \
    C(32, String, AnimatedObjectFile)                                                               \
    C(36, String, BaseObjectType)                                                                   \
    C(40, List<Col::Ref<Mods_Row>>, Mods)                                                           \
    C(48, Bytes<4>, Bytes48)                                                                        \
    C(52, String, MainHand)                                                                         \
    C(56, String, OffHand)                                                                          \
    C(60, String, Segments)                                                                         \
    C(64, I32, Scale)                                                                               \
    C(68, I32, ActorSize)                                                                           \
    C(72, Bytes<4>, Bytes72)                                                                        \
    C(76, I32, ActorTypeValue)                                                                      \
    C(80, I32, ArmourSurfaceType)                                                                   \
    C(84, String, ExtraMeshes)                                                                      \
    C(88, U32, ExtraMeshChance)                                                                     \
    C(92, List<Col::Ref<Tags_Row>>, Tags)                                                           \
    C(100, List<Col::Ref<Tags_Row>>, Tags2)                                                         \
    C(108, Bytes<4>, Bytes108)                                                                      \
    C(112, String, Text112)                                                                         \
    C(116, Bytes<8>, Bytes116)                                                                      \
    C(124, String, Text124)                                                                         \
    C(128, Bytes<8>, Bytes128)                                                                      \
    C(136, I32, Permille1)                                                                          \
    C(140, I32, Permille2)                                                                          \
    C(144, I32, Permille3)                                                                          \
    C(148, List<Col::Ref<GrantedEffects_Row>>, GrantedEffects)                                      \
    C(156, String, Text156)                                                                         \
    C(160, List<Col::Ref<Mods_Row>>, Mods2)                                                         \
    C(168, String, Text168)                                                                         \
    C(172, Ref<BloodTypes_Row>, BloodType)                                                          \
    C(180, String, Name)                                                                            \
    C(184, Bytes<4>, Bytes184)                                                                      \
    C(188, I32, Stat124Percent)                                                                     \
    C(192, I32, Stat329Value)                                                                       \
    C(196, Ref<ItemVisualIdentity_Row>, ItemVisualIdentity1)                                        \
    C(204, Ref<ItemVisualIdentity_Row>, ItemVisualIdentity2)                                        \
    C(212, Ref<ItemVisualIdentity_Row>, ItemVisualIdentity3)                                        \
    C(220, Bytes<8>, Bytes220)
// The width must agree with the list: the last column starts at 220 and takes 8 bytes, which makes
// 228. References and lists occupy 8 bytes, strings and 32-bit numbers 4, so inserting a column
// shifts every later offset and this width too.
DKR_DECLARE_ROW(MonsterVarieties, 228, DKR_MONSTER_VARIETIES_COLUMNS);
// Id is the one key declared here; unlike Mods, this table has no FurtherKey for a number.
DKR_TABLE_KEYS(MonsterVarieties, IdKey<&MonsterVarieties_Row::Id>)

// What a monster's object type takes from its variety row.
struct MonsterTypeSetup {
    // A column value of 150 becomes 1.5, and 100 is the natural size that the default stands for.
    // Zero and negative percentages are passed on unclamped.
    float scale = 1.0f;        // Positioned: Scale percent x 0.01
    // A column value of 3 becomes 2 and 0 becomes -1, so readers must cope with a negative size.
    // The smallest 32-bit integer stays as it is, because subtracting from it would overflow.
    int32_t objectSize = 0;    // Positioned: ObjectSize - 1
    // Copied from the row without scaling or a range check.
    int32_t baseSpeed = 0;     // Pathfinding
    // A view that does not own its characters: the text it points to must outlive this struct.
    std::wstring_view actorFile;
    // Uses the same saturating subtraction as objectSize, so column values 1 to 4 map to 0 to 3.
    // Nothing enforces that range, so check it before using the value as an index.
    int32_t actorSize = 0;     // Actor: ActorSize - 1 (0 small ... 3 epic)
    // Carried over as the row has it, null included; test it before reading the blood columns.
    RowRef<BloodTypes_Row> bloodType;
    int32_t actorTypeValue = 0;
    int32_t armourSurfaceType = 0;
    // Not owned either, so it has the same lifetime rule as actorFile.
    std::wstring_view animatedObjectFile;
};
// Works field by field from the row alone and follows none of its references, so a null BloodType
// does no harm here. A new field in the struct keeps its default until the function also copies
// it.
MonsterTypeSetup MonsterTypeSetupOf(const MonsterVarieties_Row& row);

// A display fraction from a thousandths column: capped at 1000, then x 0.001.
float PermilleFraction(int32_t permille);

// Stat 124 of a monster: the level's default value x Stat124Percent / 100, rounded down;
// computed in 64 bits and saturated to the 32-bit range.
int32_t MonsterStat124(int32_t levelDefault, int32_t stat124Percent);

}  // namespace Data
