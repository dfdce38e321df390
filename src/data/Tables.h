// The declared game data tables: one column list per row type (offset, kind, name),
// their keys, and the getters. A table that refers to another is declared after it.
#pragma once

#include <tuple>

#include "data/Columns.h"
#include "data/DataTable.h"
#include "data/Keys.h"

namespace Data {

// Declares the key index and then the further indexes of a table, and its getter.
#define DKR_TABLE_KEYS(Name_, ...)                                                                   \
    template <> struct TableKeys<Name_##_Row> : KeyList<__VA_ARGS__> {};                           \
    DKR_TABLE_EXTERN_(Name_##_Row)                                                                  \
    inline TableHandle<Name_##_Row> Get##Name_##Table(Resource::ResourceManager& manager)            \
    {                                                                                               \
        return GetTable<Name_##_Row>(manager);                                                      \
    }

// Stats: their names and links. The linked stats point into the same table.
#define DKR_STATS_COLUMNS(C)                                                                         \
    C(0, String, Id)                                                                                \
    C(4, Bool, Flagged)                                                                             \
    C(5, Bytes<7>, Bytes5)                                                                          \
    C(12, String, Text)                                                                             \
    C(16, Bytes<3>, Bytes16)                                                                        \
    C(19, Ptr<Stats_Row>, PrimaryLinkedStat)                                                        \
    C(23, Ptr<Stats_Row>, SecondaryLinkedStat)                                                      \
    C(27, U8, Byte27)
// Describes the binary rows of the base tables and gives each table a getter. Every table goes
// through the same steps in order: a column list, a DKR_DECLARE_ROW that turns it into a row type
// of a stated size, and a DKR_TABLE_KEYS that names its indexes. The last step specialises
// TableKeys for the row type and defines an inline getter, which passes the caller's
// ResourceManager on to GetTable. References tie the tables together, so a row type has to be
// declared above the lists that name it. The list at the end gathers the row types.
DKR_DECLARE_ROW(Stats, 28, DKR_STATS_COLUMNS);
// The key takes the address of a row member, so the row type must be complete by this point. The
// columns leave no gaps: a String, Ptr or 32-bit number takes 4 bytes, a Bool or U8 takes 1,
// Bytes<n> takes n, and a Ref or List takes 8. Here the 7 bytes at 5 end at 12, the 3 bytes at 16
// end at 19, the two links end at 27, and the last byte makes 28.
DKR_TABLE_KEYS(Stats, IdKey<&Stats_Row::Id>)

// Numbered lists of object types and animated objects: number n is row n - 1.
#define DKR_MISC_OBJECTS_COLUMNS(C)                                                                  \
    C(0, String, Id)                                                                                \
    C(4, String, ObjectType)
DKR_DECLARE_ROW(MiscObjects, 8, DKR_MISC_OBJECTS_COLUMNS);
// The index finds a row by its Id, while a numbered lookup depends on the row's position. Number 1
// is row 0, and number 0 has no row, so it has to be ruled out before 1 is subtracted. Inserting
// or removing a row in the data shifts the numbers of the rows after it.
DKR_TABLE_KEYS(MiscObjects, IdKey<&MiscObjects_Row::Id>)

#define DKR_MISC_ANIMATED_COLUMNS(C)                                                                 \
    C(0, String, Id)                                                                                \
    C(4, String, AnimatedObjectFile)
DKR_DECLARE_ROW(MiscAnimated, 8, DKR_MISC_ANIMATED_COLUMNS);
// The position rule for numbers holds here too. BuffDefinitions refers to this row type in its
// Visual column, so this declaration has to stay above that one.
DKR_TABLE_KEYS(MiscAnimated, IdKey<&MiscAnimated_Row::Id>)

// Chests: what a chest's object type takes from its row.
#define DKR_CHESTS_COLUMNS(C)                                                                        \
    C(0, String, Id)                                                                                \
    C(4, Bool, OpeningDestroys)                                                                     \
    C(5, I32, ObjectSize)                                                                           \
    C(9, String, Name)                                                                              \
    C(13, String, AnimatedObjectFile)                                                               \
    C(17, Bool, Stompable)                                                                          \
    C(18, Bool, Large)                                                                              \
    C(19, I32, DropSlots)                                                                           \
    C(23, Bool, AxisAligned)                                                                        \
    C(24, Bool, OpenOnDamage)                                                                       \
    C(25, I32, Scale)
DKR_DECLARE_ROW(Chests, 29, DKR_CHESTS_COLUMNS);
// The one-byte flags push later columns off four-byte boundaries: OpeningDestroys at 4 puts the
// 32-bit ObjectSize at 5, and Stompable and Large at 17 and 18 put DropSlots at 19. Widening or
// inserting a column moves every offset after it and changes the row size of 29.
DKR_TABLE_KEYS(Chests, IdKey<&Chests_Row::Id>)

#define DKR_PROJECTILES_COLUMNS(C)                                                                   \
    C(0, String, Id)                                                                                \
    C(4, String, AnimatedObjectFile)                                                                \
    C(8, String, FlightAnimation)                                                                   \
    C(12, String, ImpactAnimation)                                                                  \
    C(16, Bytes<4>, Bytes16)                                                                        \
    C(20, String, Text20)                                                                           \
    C(24, U8, Byte24)                                                                               \
    C(25, I32, Value25)                                                                             \
    C(29, U8, Byte29)
DKR_DECLARE_ROW(Projectiles, 30, DKR_PROJECTILES_COLUMNS);
// Names such as Text20, Byte24 and Value25 carry the column's own offset, so a column that moves
// needs a new name as well. The row ends with a single byte at 29, which gives the size of 30.
DKR_TABLE_KEYS(Projectiles, IdKey<&Projectiles_Row::Id>)

// Buffs: name, stats, how several of one definition combine, and their visual.
#define DKR_BUFF_DEFINITIONS_COLUMNS(C)                                                              \
    C(0, String, Id)                                                                                \
    C(4, String, Text4)                                                                             \
    C(8, Bytes<2>, Bytes8)                                                                          \
    C(10, String, Name)                                                                             \
    C(14, String, Text14)                                                                           \
    C(18, List<Col::Ref<Stats_Row>>, Stats)                                                              \
    C(26, String, EffectPack)                                                                       \
    C(30, U8, Byte30)                                                                               \
    C(31, U32, StackingKind)                                                                        \
    C(35, Bytes<2>, Bytes35)                                                                        \
    C(37, Ref<Stats_Row>, Stat1)                                                                    \
    C(45, Ref<Stats_Row>, Stat2)                                                                    \
    C(53, U8, Byte53)                                                                               \
    C(54, Ref<MiscAnimated_Row>, Visual)                                                            \
    C(62, String, Text62)                                                                           \
    C(66, Bytes<5>, Bytes66)                                                                        \
    C(71, U32, ReplaceGroup)
DKR_DECLARE_ROW(BuffDefinitions, 75, DKR_BUFF_DEFINITIONS_COLUMNS);
// Stats_Row and MiscAnimated_Row are used in this list, so both must already be declared. The
// Stats list takes 8 bytes in the row whatever its length, a count and an offset, so EffectPack
// follows at 26. Each single reference also takes 8: Stat1 at 37, Stat2 at 45, then one byte at 53
// before Visual at 54, which ends at 62.
DKR_TABLE_KEYS(BuffDefinitions, IdKey<&BuffDefinitions_Row::Id>)

// Named integers that the content defines for the game rules.
#define DKR_GAME_CONSTANTS_COLUMNS(C)                                                                \
    C(0, String, Id)                                                                                \
    C(4, I32, Value)
DKR_DECLARE_ROW(GameConstants, 8, DKR_GAME_CONSTANTS_COLUMNS);
// Value is signed, so a constant may be negative. The constant's name in Id is the key, which
// leaves the index independent of the row order.
DKR_TABLE_KEYS(GameConstants, IdKey<&GameConstants_Row::Id>)

#define DKR_MUSIC_COLUMNS(C)                                                                         \
    C(0, String, Id)                                                                                \
    C(4, String, Path)
DKR_DECLARE_ROW(Music, 8, DKR_MUSIC_COLUMNS);
// Environments lists references to these rows in two columns, so this table has to be declared
// before it.
DKR_TABLE_KEYS(Music, IdKey<&Music_Row::Id>)

#define DKR_SOUND_EFFECTS_COLUMNS(C)                                                                 \
    C(0, String, Id)                                                                                \
    C(4, String, Path)
DKR_DECLARE_ROW(SoundEffects, 8, DKR_SOUND_EFFECTS_COLUMNS);
// The row has the same layout as Music, but it is a type of its own, so the two tables keep
// separate indexes and getters.
DKR_TABLE_KEYS(SoundEffects, IdKey<&SoundEffects_Row::Id>)

// Lines the player's character speaks on events; the class columns are not in class
// number order (see CharacterAudioFor).
#define DKR_CHARACTER_AUDIO_EVENTS_COLUMNS(C)                                                        \
    C(0, String, Id)                                                                                \
    C(4, String, StrAudio)                                                                          \
    C(8, String, DexAudio)                                                                          \
    C(12, String, IntAudio)                                                                         \
    C(16, String, StrDexAudio)                                                                      \
    C(20, String, DexIntAudio)                                                                      \
    C(24, String, StrIntAudio)                                                                      \
    C(28, String, StrDexIntAudio)                                                                   \
    C(32, U32, QuestFlag)                                                                           \
    C(36, I32, StartDelay)                                                                          \
    C(40, I32, MinInterval)                                                                         \
    C(44, String, DefaultAudio)
DKR_DECLARE_ROW(CharacterAudioEvents, 48, DKR_CHARACTER_AUDIO_EVENTS_COLUMNS);
// The first entry is the key index and the second a further one over the 32-bit QuestFlag at
// offset 32, so a row can be reached by its Id or by its flag. The key macro is variadic, which
// lets both entries reach KeyList with the comma between them. The Id and the seven class columns
// take 8 x 4 = 32 bytes, which is where the flag starts.
DKR_TABLE_KEYS(CharacterAudioEvents, IdKey<&CharacterAudioEvents_Row::Id>,
               FurtherKey<&CharacterAudioEvents_Row::QuestFlag>)

// Per-area environment settings; the Alt columns serve the alternate quest state.
#define DKR_ENVIRONMENTS_COLUMNS(C)                                                                  \
    C(0, String, Id)                                                                                \
    C(4, String, AmbientSound)                                                                      \
    C(8, List<Col::Ref<Music_Row>>, Music)                                                               \
    C(16, String, EnvironmentFile)                                                                  \
    C(20, String, AltEnvironmentFile)                                                               \
    C(24, List<Col::Ref<Music_Row>>, AltMusic)                                                           \
    C(32, String, AltAmbientSound)
DKR_DECLARE_ROW(Environments, 36, DKR_ENVIRONMENTS_COLUMNS);
// Each music list takes 8 bytes, so the column after Music is at 16 and the one after AltMusic at
// 32. The alternate columns are not in the order of the plain ones: the ambient sound comes first
// there and last here, so offsets cannot be paired by position.
DKR_TABLE_KEYS(Environments, IdKey<&Environments_Row::Id>)

// Texts of the servers' one-byte error codes: code n is row n - 1.
#define DKR_BACKEND_ERRORS_COLUMNS(C)                                                                \
    C(0, String, Id)                                                                                \
    C(4, String, Text)
DKR_DECLARE_ROW(BackendErrors, 8, DKR_BACKEND_ERRORS_COLUMNS);
// The Id index does not serve a lookup by code, which goes by position: code 1 is row 0 and code
// 255 would be row 254. Code 0 has no row and must be excluded before the subtraction, and the
// data rows must keep their order.
DKR_TABLE_KEYS(BackendErrors, IdKey<&BackendErrors_Row::Id>)

#define DKR_MONSTER_TYPES_COLUMNS(C)                                                                 \
    C(0, String, Id)                                                                                \
    C(4, I32, Stat145Base)                                                                          \
    C(8, I32, Stat147Base)                                                                          \
    C(12, I32, Stat149Base)                                                                         \
    C(16, I32, Stat151Base)                                                                         \
    C(20, I32, Value20)                                                                             \
    C(24, Bool, UseAlternateBase)                                                                   \
    C(25, I32, Value25)                                                                             \
    C(29, I32, Stat120Percent)                                                                      \
    C(33, I32, Stat134Percent)                                                                      \
    C(37, I32, Value37)
DKR_DECLARE_ROW(MonsterTypes, 41, DKR_MONSTER_TYPES_COLUMNS);
// UseAlternateBase is one byte at 24, so the four 32-bit values after it start at 25, 29, 33 and
// 37 and the row ends at 41. Reading it as a 32-bit field would take in the first three bytes of
// Value25.
DKR_TABLE_KEYS(MonsterTypes, IdKey<&MonsterTypes_Row::Id>)

// Default monster values per level: level L is row L - 1.
#define DKR_DEFAULT_MONSTER_STATS_COLUMNS(C)                                                         \
    C(0, String, Id)                                                                                \
    C(4, I32, Damage)                                                                               \
    C(8, I32, Evasion)                                                                              \
    C(12, I32, Accuracy)                                                                            \
    C(16, I32, Stat124Base)                                                                         \
    C(20, I32, Experience)                                                                          \
    C(24, I32, TypeStatPercent)                                                                     \
    C(28, I32, Stat124BaseAlternate)
DKR_DECLARE_ROW(DefaultMonsterStats, 32, DKR_DEFAULT_MONSTER_STATS_COLUMNS);
// Level 1 is row 0, so a level of 0 has to be caught before 1 is subtracted: in unsigned
// arithmetic it would wrap to 4294967295. The Id index is separate from this rule.
DKR_TABLE_KEYS(DefaultMonsterStats, IdKey<&DefaultMonsterStats_Row::Id>)

#define DKR_BLOOD_TYPES_COLUMNS(C)                                                                   \
    C(0, String, Id)                                                                                \
    C(4, String, SmallHitEffect)                                                                    \
    C(8, String, MediumHitEffect)                                                                   \
    C(12, String, LargeHitEffect)                                                                   \
    C(16, String, CriticalHitEffect)                                                                \
    C(20, String, CriticalSound)                                                                    \
    C(24, String, SmallHitEffect2)                                                                  \
    C(28, String, MediumHitEffect2)                                                                 \
    C(32, String, LargeHitEffect2)                                                                  \
    C(36, String, CriticalHitEffect2)                                                               \
    C(40, String, Text40)
DKR_DECLARE_ROW(BloodTypes, 44, DKR_BLOOD_TYPES_COLUMNS);
// Eleven strings at 4 bytes each make 44, whatever the length of the texts, because the row stores
// just their offsets. Each second hit effect lies 20 bytes after its first, as with SmallHitEffect
// at 4 and SmallHitEffect2 at 24. A table added to this header also needs its row type in the list
// below.
DKR_TABLE_KEYS(BloodTypes, IdKey<&BloodTypes_Row::Id>)

// Every declared row type, for the tools and the tests that walk them all.
using DeclaredTables =
    RowList<Stats_Row, MiscObjects_Row, MiscAnimated_Row, Chests_Row, Projectiles_Row, BuffDefinitions_Row,
            GameConstants_Row, Music_Row, SoundEffects_Row, CharacterAudioEvents_Row, Environments_Row,
            BackendErrors_Row, MonsterTypes_Row, DefaultMonsterStats_Row, BloodTypes_Row>;

}  // namespace Data
