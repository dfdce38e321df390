// Mods, words and flavour texts written at their offsets; the ItemMod wire form; mod
// stat ids and the names made from mods and words.
#include "data/ModTables.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "TableFixtures.h"

namespace Data {
namespace {

using Testing::Tables;

// Mod rows are described by ModRow values, which ModRows turns into bytes and LoadMods loads on
// top of small stat and buff tables, so that tests can bind an ItemMod to a known row. The wire
// tests pass such mods through ByteReader and ByteWriter as a four-byte big-endian key, a one-byte
// count and four bytes for each value. The remaining tests check what is derived from loaded rows:
// stat ids, item names and flavour texts. Keys are repeated in several tables to fix which row a
// lookup returns.
struct ModRow {
    const wchar_t* id;
    uint32_t key;
    // Row indices into Stats, not stat ids: index 4 is stat id 5. A slot left out of an
    // initialiser has no stat.
    std::array<uint32_t, 4> stats = {NoRowIndex, NoRowIndex, NoRowIndex, NoRowIndex};
    const wchar_t* name = L"";
    // In the names built below, 1 puts the mod's name before the item's and 2 puts it after; a mod
    // with 3 adds nothing, even though it has a name.
    uint32_t generation = 0;
    uint32_t buff = NoRowIndex;
};

TableWriter ModRows(const std::vector<ModRow>& rows)
{
    TableWriter w(140);
    for (const ModRow& m : rows) {
        const uint32_t r = w.AddRow();
        w.String(r, 0, m.id);
        w.U32(r, 4, m.key);
        // The four stat references lie eight bytes apart, at offsets 48, 56, 64 and 72.
        for (uint32_t i = 0; i < 4; ++i) w.Ref(r, 48 + 8 * i, m.stats[i]);
        w.String(r, 84, m.name);
        w.U32(r, 88, m.generation);
        w.String(r, 92, L"");
        w.RefList(r, 96, {});
        w.Ref(r, 112, m.buff);
        w.RefList(r, 124, {});
        w.Ref(r, 132, NoRowIndex);
    }
    return w;
}

// Stats rows 0..4 are stat ids 1..5.
TableHandle<Mods_Row> LoadMods(Tables& tables)
{
    tables.Put<Stats_Row>(Testing::IdRows(28, {L"s1", L"s2", L"s3", L"s4", L"s5"}));
    tables.Put<BuffDefinitions_Row>(Testing::IdRows(75, {L"buff"}));
    // The first two rows share a key on purpose, so reading that key from the wire can bind just
    // one of them.
    return tables.Put<Mods_Row>(ModRows({
        {.id = L"first", .key = 0xA1B2C3D4, .stats = {4, 0, NoRowIndex, 2}, .name = L"Heavy", .generation = 1},
        {.id = L"second", .key = 0xA1B2C3D4, .name = L"of the Fox", .generation = 2},
        {.id = L"third", .key = 7, .stats = {1, 1, 1, 1}, .name = L"Grim", .generation = 1},
        {.id = L"buffed", .key = 8, .stats = {0, 0, 0, 0}, .buff = 0},
        {.id = L"neither", .key = 9, .name = L"Lost", .generation = 3},
    }));
}

std::vector<uint8_t> Wire(std::initializer_list<uint8_t> bytes)
{
    return bytes;
}

// A read either completes or changes nothing. On input that ends early it returns false, leaves
// the mod as it was and leaves the reader at its starting offset, so the same bytes can be read
// again once more have arrived.
TEST(ItemMod, ReadsTheWireCases)
{
    Tables tables;
    const auto mods = LoadMods(tables);
    const struct {
        const char* name;
        std::vector<uint8_t> bytes;
        bool complete;
        const wchar_t* row;  // null: the mod keeps what it had
        // Values are signed and big-endian: the bytes 0, 0, 1, 0 give 256, and FF, FF, FF, FE give
        // -2.
        std::vector<int32_t> values;
        // Four bytes of key, one of count and four for each value: two values make 13, so the
        // extra byte 9 after them stays unread. An incomplete mod consumes 0.
        uint64_t consumed;
    } cases[] = {
        {"no values", Wire({0, 0, 0, 7, 0}), true, L"third", {}, 5},
        {"two values", Wire({0, 0, 0, 7, 2, 0, 0, 1, 0, 0xFF, 0xFF, 0xFF, 0xFE, 9}), true, L"third", {256, -2}, 13},
        {"duplicate key binds the first row", Wire({0xA1, 0xB2, 0xC3, 0xD4, 1, 0x7F, 0xFF, 0xFF, 0xFF}), true,
         L"first", {0x7FFFFFFF}, 9},
        {"cut after the key", Wire({0, 0, 0, 7}), false, nullptr, {}, 0},
        {"cut after the count", Wire({0, 0, 0, 7, 1}), false, nullptr, {}, 0},
        {"cut inside the values", Wire({0, 0, 0, 7, 2, 0, 0, 0, 1, 0, 0}), false, nullptr, {}, 0},
        {"empty", Wire({}), false, nullptr, {}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts with a row and values that no case produces, so any partial write by a failed
        // read shows.
        ItemMod mod{{55, 66}, mods->FindById(L"neither")};
        Platform::ByteReader in(c.bytes, L"test");
        EXPECT_EQ(ReadItemMod(in, mod, *mods), c.complete);
        EXPECT_EQ(in.Offset(), c.consumed);
        if (c.row) {
            ASSERT_TRUE(mod.mod);
            EXPECT_EQ(mod.mod->Id, c.row);
            EXPECT_EQ(mod.values, c.values);
        } else {
            EXPECT_EQ(mod.mod->Id, L"neither");
            EXPECT_EQ(mod.values, (std::vector<int32_t>{55, 66}));
        }
    }
}

// Here the input is complete but no row has key 99. Unlike input that is cut short, this is an
// error, and the mod loses the row it had before, so code that catches the exception must not read
// through it.
TEST(ItemMod, UnknownKeyThrowsAndLeavesTheRowNull)
{
    Tables tables;
    const auto mods = LoadMods(tables);
    ItemMod mod{{1}, mods->FindById(L"third")};
    const std::vector<uint8_t> bytes = {0, 0, 0, 99, 0};
    Platform::ByteReader in(bytes, L"test");
    try {
        ReadItemMod(in, mod, *mods);
        FAIL() << "an unknown mod key was accepted";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Deserialised a mod that we don't recognise");
    }
    EXPECT_FALSE(mod.mod);
}

// The row itself is not sent, just its key. Since two rows share this key, a mod written from the
// second comes back bound to the first, while its values survive unchanged.
TEST(ItemMod, WritesKeyCountAndValuesBigEndianAndReadsThemBack)
{
    Tables tables;
    const auto mods = LoadMods(tables);
    const ItemMod mod{{1, -1, 0x01020304}, mods->FindById(L"second")};
    Platform::ByteWriter out;
    out.U8(0xEE);  // whatever the packet holds before stays in place
    WriteItemMod(out, mod);
    const std::vector<uint8_t> bytes = out.Take();
    EXPECT_EQ(bytes, (std::vector<uint8_t>{0xEE, 0xA1, 0xB2, 0xC3, 0xD4, 3, 0, 0, 0, 1, 0xFF, 0xFF, 0xFF, 0xFF, 1, 2, 3, 4}));

    Platform::ByteReader in(bytes, L"test");
    // Steps over the leading byte, because the mod has to be read from where its key starts.
    in.U8();
    ItemMod back;
    ASSERT_TRUE(ReadItemMod(in, back, *mods));
    EXPECT_EQ(back.values, mod.values);
    EXPECT_EQ(back.mod->Id, L"first");  // the key's first row, not the row written from
    EXPECT_TRUE(in.AtEnd());

    // The count is a single byte, so 255 values are the most it can express. The size check has to
    // come before the first write, or the packet would be left holding a key without its values.
    ItemMod tooMany{std::vector<int32_t>(256, 0), mods->FindById(L"third")};
    Platform::ByteWriter refused;
    EXPECT_THROW(WriteItemMod(refused, tooMany), std::length_error);
    EXPECT_EQ(refused.Size(), 0u);
}

// A slot's stat id is its Stats row index plus one, so indices 4, 0 and 2 give ids 5, 1 and 3. An
// empty slot, a slot past the fourth and a mod without a row each give NoStatId.
TEST(ItemMod, StatIdsOfSlots)
{
    Tables tables;
    const auto mods = LoadMods(tables);
    const ItemMod mod{{}, mods->FindById(L"first")};
    const struct {
        uint32_t slot;
        uint32_t stat;
    } cases[] = {{0, 5}, {1, 1}, {2, NoStatId}, {3, 3}, {4, NoStatId}, {0xFFFFFFFF, NoStatId}};
    for (const auto& c : cases) EXPECT_EQ(ModStatId(c.slot, mod), c.stat) << c.slot;
    EXPECT_EQ(ModStatId(0, ItemMod{}), NoStatId);
}

TEST(ItemMod, MagicNamesAndStatContributions)
{
    Tables tables;
    const auto mods = LoadMods(tables);
    // Builds a mod from a row id and its rolled values; the name checks need no values.
    auto m = [&](const wchar_t* id, std::vector<int32_t> values = {}) { return ItemMod{values, mods->FindById(id)}; };
    const std::vector<ItemMod> heavyFox = {m(L"first"), m(L"second"), m(L"neither")};
    EXPECT_EQ(MagicItemName(L"Cap", heavyFox), L"Heavy Cap of the Fox");
    const std::vector<ItemMod> twoPrefixes = {m(L"first"), m(L"third")};
    // Each prefix goes in front of the name made so far, so the later mod ends up outermost: Cap,
    // Heavy Cap, Grim Heavy Cap.
    EXPECT_EQ(MagicItemName(L"Cap", twoPrefixes), L"Grim Heavy Cap");
    const std::vector<ItemMod> nothing = {m(L"neither"), m(L"buffed")};
    EXPECT_EQ(MagicItemName(L"Cap", nothing), L"Cap");

    // Value i belongs to stat slot i of its mod. The buffed mod adds nothing, although its slots
    // name a stat, so 99 is missing from the result. The last mod has five values for four slots,
    // and its fifth is kept under NoStatId.
    const std::vector<ItemMod> rolled = {m(L"first", {10, 20, 30}), m(L"buffed", {99}), m(L"third", {4, 5, 6, 7, 8})};
    // The pairs stay in order of mod and slot, and repeats of a stat are not summed: stat 2
    // appears four times.
    const std::vector<std::pair<uint32_t, int32_t>> expected = {
        {5, 10}, {1, 20}, {NoStatId, 30}, {2, 4}, {2, 5}, {2, 6}, {2, 7}, {NoStatId, 8}};
    EXPECT_EQ(ModStatContributions(rolled), expected);
}

// Words have two independent keys: the pair of kind and text, and a number of their own. Rows 0
// and 2 have the same pair, so the pair finds row 0, while row 2 is still reached by its number,
// 102.
TEST(Words, CompositeKeyKeepsTheFirstAndWordKeysFindEach)
{
    Tables tables;
    tables.Put<Tags_Row>(Testing::IdRows(8, {L"tag"}));
    TableWriter w(28);
    const struct {
        uint32_t kind;
        const wchar_t* text;
        uint32_t key;
    } rows[] = {{1, L"Grim", 100}, {1, L"Bane", 101}, {1, L"Grim", 102}, {2, L"Grim", 103}};
    for (const auto& row : rows) {
        const uint32_t r = w.AddRow();
        w.U32(r, 0, row.kind);
        w.String(r, 4, row.text);
        const std::vector<uint32_t> tags = {0};
        w.RefList(r, 8, tags);
        w.U32(r, 20, 8);
        w.U32(r, 24, row.key);
    }
    const auto words = tables.Put<Words_Row>(w);
    EXPECT_EQ(words->FindByKey(1u, std::wstring_view(L"Grim")).Index(), 0u);
    EXPECT_EQ(words->FindByKey(2u, std::wstring_view(L"Grim")).Index(), 3u);
    EXPECT_FALSE(words->FindByKey(3u, std::wstring_view(L"Grim")));
    EXPECT_EQ(words->FindByKey32(102).Index(), 2u);
    EXPECT_EQ(words->Rows()[1].Tags[0]->Id, L"tag");

    // The key 555 has no word and is passed over without an error; the words found are joined with
    // no space between them.
    const std::vector<uint32_t> name = {100, 555, 101};
    EXPECT_EQ(RareItemName(*words, name), L"GrimBane");
}

// Zero means no text, even though a row with key 0 exists here. For 5 the earlier of two rows is
// returned, and the row with key 0x10005, whose low sixteen bits are also 5, must not take its
// place.
TEST(FlavourText, NumberZeroIsNoneAndOthersFindTheFirstRow)
{
    Tables tables;
    TableWriter w(12);
    const struct {
        const wchar_t* id;
        uint32_t key;
    } rows[] = {{L"zero", 0}, {L"a", 5}, {L"b", 5}, {L"wide", 0x10005}};
    for (const auto& row : rows) {
        const uint32_t r = w.AddRow();
        w.String(r, 0, row.id);
        w.U32(r, 4, row.key);
        w.String(r, 8, std::wstring(L"text ") + row.id);
    }
    const auto texts = tables.Put<FlavourText_Row>(w);
    EXPECT_FALSE(FlavourTextOf(*texts, 0));
    EXPECT_EQ(FlavourTextOf(*texts, 5)->Text, L"text a");
    EXPECT_FALSE(FlavourTextOf(*texts, 6));
    // The second row with key 5 is hidden from the lookup by number but can still be found by its
    // id.
    EXPECT_EQ(texts->FindById(L"b")->FlavourKey, 5u);
}

}  // namespace
}  // namespace Data
