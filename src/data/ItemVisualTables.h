// The item visual tables: the visual identity of an item (pictures, models, sound) and
// the visual effects items can carry.
#pragma once

#include <cstdint>

#include "data/Tables.h"

namespace Data {

// Lays out the two item visual tables and declares a lookup into the first by number. Each column
// list gives a byte offset, a type and a field name, and each table then gets two indexes, one on
// its string Id and one on a 32-bit number. The two treat duplicates differently: of rows with the
// same Id the last in the file is found, of rows with the same number the first. VisualIdentityOf
// goes by the number.
#define DKR_ITEM_VISUAL_IDENTITY_COLUMNS(C)                                                          \
    C(0, String, Id)                                                                                \
    C(4, String, VisualFile)                                                                        \
    C(8, String, AnimatedObjectFile)                                                                \
    C(12, Ref<SoundEffects_Row>, SoundEffect)                                                       \
    C(20, U32, IdentityKey)                                                                         \
    C(24, String, Text24)                                                                           \
    C(28, String, Text28)                                                                           \
    C(32, String, Text32)                                                                           \
    C(36, String, Text36)                                                                           \
    C(40, String, Text40)                                                                           \
    C(44, String, Text44)                                                                           \
    C(48, String, Text48)                                                                           \
    C(52, String, Text52)                                                                           \
    C(56, String, Text56)                                                                           \
    C(60, String, Text60)                                                                           \
    C(64, String, Text64)                                                                           \
    C(68, String, Text68)                                                                           \
    C(72, String, Text72)                                                                           \
    C(76, String, Text76)                                                                           \
    C(80, String, Text80)
// The last column starts at 80 and takes 4 bytes, which gives 84. SoundEffect is a reference and
// takes 8, so IdentityKey follows at 20 and not at 16. The TextNN fields carry their own offset in
// the name, so moving one means renaming it as well.
DKR_DECLARE_ROW(ItemVisualIdentity, 84, DKR_ITEM_VISUAL_IDENTITY_COLUMNS);
// The Id index is a hash table with one row per key, while FurtherKey keeps every row in a list
// sorted by key and then by file order. If rows 3 and 9 shared an IdentityKey, the lookup would
// give row 3; if they shared an Id, it would give row 9. IdentityKey is 32 bits wide, but
// VisualIdentityOf takes a 16-bit number, so a row whose key is above 65535 cannot be reached
// through it.
DKR_TABLE_KEYS(ItemVisualIdentity, IdKey<&ItemVisualIdentity_Row::Id>,
               FurtherKey<&ItemVisualIdentity_Row::IdentityKey>)

#define DKR_ITEM_VISUAL_EFFECT_COLUMNS(C)                                                            \
    C(0, String, Id)                                                                                \
    C(4, String, Text4)                                                                             \
    C(8, String, Text8)                                                                             \
    C(12, String, Text12)                                                                           \
    C(16, String, Text16)                                                                           \
    C(20, String, Text20)                                                                           \
    C(24, String, Text24)                                                                           \
    C(28, String, Text28)                                                                           \
    C(32, U32, EffectKey)                                                                           \
    C(36, String, Text36)                                                                           \
    C(40, String, Text40)                                                                           \
    C(44, String, Text44)                                                                           \
    C(48, String, Text48)                                                                           \
    C(52, String, Text52)
DKR_DECLARE_ROW(ItemVisualEffect, 56, DKR_ITEM_VISUAL_EFFECT_COLUMNS);
// EffectKey follows the same rule as IdentityKey above: rows that share a number all stay in the
// index, and a lookup of the first gives the one nearest the start of the file.
DKR_TABLE_KEYS(ItemVisualEffect, IdKey<&ItemVisualEffect_Row::Id>, FurtherKey<&ItemVisualEffect_Row::EffectKey>)

// An item's visual identity from the server's 16-bit number: the first row of the
// file whose IdentityKey is the number widened to 32 bits; null when none is.
RowRef<ItemVisualIdentity_Row> VisualIdentityOf(const DataTable<ItemVisualIdentity_Row>& table, uint16_t number);

}  // namespace Data
