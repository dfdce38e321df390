// The mod, tag, word and flavour text tables, the ItemMod record with its wire form,
// and the naming rules the item model reads from these rows.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "data/SkillTables.h"
#include "data/Tables.h"
#include "platform/Bytes.h"

namespace Data {

#define DKR_TAGS_COLUMNS(C)                                                                          \
    C(0, String, Id)                                                                                \
    C(4, U32, Value4)
DKR_DECLARE_ROW(Tags, 8, DKR_TAGS_COLUMNS);
DKR_TABLE_KEYS(Tags, IdKey<&Tags_Row::Id>)

#define DKR_FLAVOUR_TEXT_COLUMNS(C)                                                                  \
    C(0, String, Id)                                                                                \
    C(4, U32, FlavourKey)                                                                           \
    C(8, String, Text)
DKR_DECLARE_ROW(FlavourText, 12, DKR_FLAVOUR_TEXT_COLUMNS);
DKR_TABLE_KEYS(FlavourText, IdKey<&FlavourText_Row::Id>, FurtherKey<&FlavourText_Row::FlavourKey>)

#define DKR_MODS_COLUMNS(C)                                                                          \
    C(0, String, Id)                                                                                \
    C(4, U32, ModKey)                                                                               \
    C(8, U32, Value8)                                                                               \
    C(12, U32, Value12)                                                                             \
    C(16, U32, Value16)                                                                             \
    C(20, U32, Value20)                                                                             \
    C(24, U32, Value24)                                                                             \
    C(28, U32, Value28)                                                                             \
    C(32, U32, Value32)                                                                             \
    C(36, U32, Value36)                                                                             \
    C(40, U32, Value40)                                                                             \
    C(44, U32, Value44)                                                                             \
    C(48, Ref<Stats_Row>, Stat1)                                                                    \
    C(56, Ref<Stats_Row>, Stat2)                                                                    \
    C(64, Ref<Stats_Row>, Stat3)                                                                    \
    C(72, Ref<Stats_Row>, Stat4)                                                                    \
    C(80, U32, Value80)                                                                             \
    C(84, String, Name)                                                                             \
    C(88, U32, GenerationType)                                                                      \
    C(92, String, Text92)                                                                           \
    C(96, List<Col::Ref<Tags_Row>>, Tags1)                                                          \
    C(104, U32, Value104)                                                                           \
    C(108, Offset, Offset108)                                                                       \
    C(112, Ref<BuffDefinitions_Row>, BuffDefinition)                                                \
    C(120, U32, Value120)                                                                           \
    C(124, List<Col::Ref<Tags_Row>>, Tags2)                                                         \
    C(132, Ref<GrantedEffectsPerLevel_Row>, GrantedEffectsPerLevel)
DKR_DECLARE_ROW(Mods, 140, DKR_MODS_COLUMNS);
DKR_TABLE_KEYS(Mods, IdKey<&Mods_Row::Id>, FurtherKey<&Mods_Row::ModKey>)

#define DKR_WORDS_COLUMNS(C)                                                                         \
    C(0, U32, Kind)                                                                                 \
    C(4, String, Text)                                                                              \
    C(8, List<Col::Ref<Tags_Row>>, Tags)                                                            \
    C(16, U32, Value16)                                                                             \
    C(20, Offset, Offset20)                                                                         \
    C(24, U32, WordKey)
DKR_DECLARE_ROW(Words, 28, DKR_WORDS_COLUMNS);
DKR_TABLE_KEYS(Words, CompositeKey<&Words_Row::Kind, &Words_Row::Text>, FurtherKey<&Words_Row::WordKey>)

// The stat id that stands for no stat.
inline constexpr uint32_t NoStatId = 1235;

// A stat's id is its row's position plus 1; a null reference is no stat.
uint32_t StatIdFromRowRef(const RowRef<Stats_Row>& stat);

// One mod of one item: its rolled values (slot i goes with Stat1 + i of the row) and
// its row.
struct ItemMod {
    std::vector<int32_t> values;
    RowRef<Mods_Row> mod;
};

// The stat that value slot `slot` of the mod adds to: Stat1 to Stat4 for slots 0 to 3;
// NoStatId for any other slot, a null stat or a mod without a row.
uint32_t ModStatId(uint32_t slot, const ItemMod& mod);

// Appends the mod's wire form: ModKey, the value count as one byte, the values; all
// big-endian. A mod of more than 255 values cannot be written (std::length_error).
void WriteItemMod(Platform::ByteWriter& out, const ItemMod& mod);

// Reads one mod's wire form from `in` (big-endian), binding the first row of the mods
// table with the key. Returns false, leaving the mod and the reader as they were, when
// the bytes end before the count or before the values (the packet is not complete yet).
// An unknown key throws std::runtime_error "Deserialised a mod that we don't
// recognise" with the mod's row left null.
bool ReadItemMod(Platform::ByteReader& in, ItemMod& mod, const DataTable<Mods_Row>& mods);
// The same against the mods table of the default resource manager (loaded on first use).
bool ReadItemMod(Platform::ByteReader& in, ItemMod& mod);

// A magic item's name: starting from the base name, each mod in order puts its Name
// before the name so far (GenerationType 1) or after it (2), with one blank at the
// join; other mods and mods without a row add nothing.
std::wstring MagicItemName(std::wstring_view baseName, std::span<const ItemMod> explicitMods);

// A rare item's name: the Texts of its name words, found by WordKey, joined in order as
// they stand (any blank comes from the texts); a key without a row adds nothing.
std::wstring RareItemName(const DataTable<Words_Row>& words, std::span<const uint32_t> wordKeys);

// The flavour text of an item's 16-bit flavour number; 0 is none and is not looked up.
RowRef<FlavourText_Row> FlavourTextOf(const DataTable<FlavourText_Row>& table, uint16_t number);

// The (stat id, value) pairs the item's mods add to its stats: every mod without a buff
// adds the value of slot i to ModStatId(i), for each of its values.
std::vector<std::pair<uint32_t, int32_t>> ModStatContributions(std::span<const ItemMod> mods);

}  // namespace Data
