// Items built from their types' components, the item wire encoding with nested socketed
// items, the effect stack and the item names.
#include "items/Item.h"

#include "ItemTypeFixture.h"
#include "TableFixtures.h"
#include "support/MemoryStream.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace Items {
namespace {

using Data::NoRowIndex;
using Data::TableWriter;
using Kind = ItemComponentKind;

// Round trips below compare these bytes instead of the items, so a difference in any encoded field
// shows up without a comparison per field.
std::vector<uint8_t> Bytes(const Item& item)
{
    auto out = TestSupport::WriteStream();
    WriteItem(*out, item);
    return TestSupport::Written(*out);
}

// `consumed` is the input length less what the stream has left, and it is set even when no item
// comes back. If ReadItem throws, it is left untouched and the exception reaches the test.
std::unique_ptr<Item> ReadAll(const std::vector<uint8_t>& bytes, uint32_t* consumed = nullptr)
{
    auto in = TestSupport::StreamOf(bytes);
    auto item = ReadItem(*in);
    if (consumed) *consumed = static_cast<uint32_t>(bytes.size() - in->Remaining());
    return item;
}

TEST(Item, ComponentsFollowTheTypeAndAStatelessItemIsFiveBytes)
{
    Testing::ItemTypes types;
    // None of these three kinds writes any state, so the encoding is the 4-byte type id and one
    // byte of flags.
    const auto plain = types.Add(L"Metadata/Items/Plain", {Kind::Shield, Kind::Usable, Kind::Map});
    Item item(plain);
    ASSERT_EQ(item.ComponentCount(), 3u);
    EXPECT_EQ(item.Component(2).Kind(), Kind::Map);
    EXPECT_TRUE(item.HasMap());
    // 255 fills the whole flags byte, so a narrower or signed reading of it would show.
    item.flags = 255;
    const auto bytes = Bytes(item);
    ASSERT_EQ(bytes.size(), 5u);
    uint32_t consumed = 0;
    const auto read = ReadAll(bytes, &consumed);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->flags, 255);
    EXPECT_EQ(consumed, 5u);
    EXPECT_EQ(Bytes(*read), bytes);
}

TEST(Item, UnknownTypeTakesOnlyTheId)
{
    Testing::ItemTypes types;
    // The bytes 1 to 4 form an id that no type was registered under. The encoding carries no
    // length, so the reader cannot skip the rest and leaves the three 9s in the stream.
    const std::vector<uint8_t> bytes{1, 2, 3, 4, 9, 9, 9};
    uint32_t consumed = 0;
    EXPECT_EQ(ReadAll(bytes, &consumed), nullptr);
    EXPECT_EQ(consumed, 4u);
}

TEST(Item, EveryComponentRoundTripsAndEveryCutGivesNoItem)
{
    Data::Testing::Tables tables;
    // Key 0x0102 has two different bytes, so swapped byte order would find another row or none. It
    // is 258 in decimal, hence "Look 258" further down.
    Testing::PutLooks(tables, {0, 0x0102}, {7});
    Testing::ItemTypes types;
    const auto gem = types.Add(L"Metadata/Items/Gems/Spark", {Kind::Base, Kind::Quality, Kind::SkillGem});
    const auto sword = types.Add(L"Metadata/Items/Weapons/Sword",
                                 {Kind::AttributeRequirements, Kind::Base, Kind::LocalStats, Kind::Mods, Kind::Sockets,
                                  Kind::Weapon, Kind::Charges, Kind::Stack, Kind::Quest});
    Testing::TypeOf<StackType>(sword).maxStackSize = 40;
    Item item(sword);
    item.flags = 3;
    item.Get<Base>()->SetVisualIdentity(tables.Get<Data::ItemVisualIdentity_Row>()->FindByKey32(0x0102));
    item.Get<Base>()->flavourText = tables.Get<Data::FlavourText_Row>()->FindByKey32(7);
    item.Get<Mods>()->itemLevel = 40;
    item.Get<Mods>()->levelRequirement = 12;
    item.Get<Mods>()->mirrored = true;
    item.Get<Mods>()->mods.rarity = 2;
    item.Get<Charges>()->value = 9;
    item.Get<Stack>()->value = 3;
    item.Get<Quest>()->value = 0xAABBCCDD;
    auto& sockets = *item.Get<Sockets>();
    // The group sizes add up to the number of sockets, 2 + 1 + 3 = 6, which is also the most an
    // item may have.
    sockets.groups = {2, 1, 3};
    EXPECT_EQ(sockets.SocketCount(), 6u);
    sockets.colours = {1, 2, 3, 1, 2, 3};
    // The socket owns its item. Using index 1 leaves socket 0 empty, so the read must keep the
    // gem's position and not just its presence.
    sockets.items[1] = std::make_unique<Item>(gem);
    sockets.items[1]->Get<Quality>()->value = 20;
    // A gem type without level rows stays at level 1 with no experience.
    sockets.items[1]->Get<SkillGem>()->gemFlags = 1;

    const auto bytes = Bytes(item);
    // The gem's own encoding stands whole inside the sword's sockets.
    const auto gemBytes = Bytes(*sockets.items[1]);
    EXPECT_NE(std::search(bytes.begin(), bytes.end(), gemBytes.begin(), gemBytes.end()), bytes.end());

    const auto read = ReadAll(bytes);
    ASSERT_NE(read, nullptr);
    // Encoding the read item again covers the fields that the checks below do not name, such as
    // the charges and the quest value.
    EXPECT_EQ(Bytes(*read), bytes);
    EXPECT_EQ(read->Get<Base>()->VisualIdentity()->Id, L"Look 258");
    EXPECT_EQ(read->Get<Base>()->flavourText->Text, L"Flavour 7");
    EXPECT_EQ(read->Get<Mods>()->itemLevel, 40u);
    EXPECT_TRUE(read->Get<Mods>()->mirrored);
    EXPECT_EQ(read->Get<Sockets>()->groups, (std::vector<uint8_t>{2, 1, 3}));
    ASSERT_NE(read->Get<Sockets>()->items[1], nullptr);
    EXPECT_EQ(read->Get<Sockets>()->items[1]->Get<SkillGem>()->gemFlags, 1);
    EXPECT_EQ(read->Get<Sockets>()->items[0], nullptr);
    EXPECT_EQ(read->StackSize(), 3u);

    // Cuts run from no bytes at all to one byte short. Input that ends early gives a null item,
    // even inside the nested gem, whereas complete but invalid socket counts throw, as the nesting
    // test further down shows.
    for (size_t cut = 0; cut < bytes.size(); ++cut)
        EXPECT_EQ(ReadAll(std::vector<uint8_t>(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(cut))),
                  nullptr)
            << cut;
}

TEST(Sockets, WireForms)
{
    Testing::ItemTypes types;
    const auto ring = types.Add(L"Metadata/Items/Ring", {Kind::Sockets});
    Item item(ring);
    // hidden 0, count 0, group count 0
    EXPECT_EQ(Bytes(item).size(), 4u + 1 + 9);
    item.Get<Sockets>()->groups = {1};
    item.Get<Sockets>()->hidden = 1;
    const auto hidden = Bytes(item);
    // When hidden is set nothing follows it, neither colours nor groups: 4 + 1 + 1 bytes, with the
    // hidden byte at index 5.
    ASSERT_EQ(hidden.size(), 6u);
    EXPECT_EQ(hidden[5], 1);
    // A hidden read keeps the sockets it had.
    auto in = TestSupport::StreamOf(std::vector<uint8_t>{1});
    // The component reads its own state alone, so this stream starts at the hidden byte, without
    // an id or flags.
    item.Get<Sockets>()->Read(*in);
    EXPECT_EQ(item.Get<Sockets>()->groups, std::vector<uint8_t>{1});
}

TEST(Sockets, MoreThanSixSocketsOrTooDeepNestingRejectTheItem)
{
    Testing::ItemTypes types;
    const auto ring = types.Add(L"Metadata/Items/Ring", {Kind::Sockets});
    std::vector<uint8_t> id(4);
    {
        // The type's id is taken from a real encoding, so the byte strings built by hand below do
        // not depend on how ids are made.
        const auto bytes = Bytes(Item(ring));
        id.assign(bytes.begin(), bytes.begin() + 4);
    }
    // Puts the id and a zero flags byte in front of `state`, which begins with the hidden byte.
    auto withSockets = [&](std::vector<uint8_t> state) {
        std::vector<uint8_t> bytes = id;
        bytes.push_back(0);
        bytes.insert(bytes.end(), state.begin(), state.end());
        return bytes;
    };
    // The count is four bytes, high byte first, so this asks for 7 sockets. No socket data
    // follows; the throw shows that the count is refused before the input runs out, which would
    // give null instead.
    EXPECT_THROW(ReadAll(withSockets({0, 0, 0, 0, 7})), std::runtime_error);
    // Here the socket count is 0 and the limit applies to the groups: 3 + 3 + 1 = 7 is refused,
    // while 3 + 3 = 6 on the next line is accepted.
    EXPECT_THROW(ReadAll(withSockets({0, 0, 0, 0, 0, 0, 0, 0, 3, 3, 3, 1})), std::runtime_error);
    EXPECT_NE(ReadAll(withSockets({0, 0, 0, 0, 0, 0, 0, 0, 2, 3, 3})), nullptr);

    // Each ring holds one ring in its first socket: a chain deeper than the cap is refused.
    auto nested = [&](uint32_t depth) {
        // The innermost ring has no sockets: 14 bytes. Each turn of the loop wraps the result in
        // 17 more, so nested(2) is 14 + 2 x 17 = 48 bytes long.
        std::vector<uint8_t> bytes = withSockets({0, 0, 0, 0, 0, 0, 0, 0, 0});
        for (uint32_t level = 0; level < depth; ++level) {
            // One visible socket: count 1, a colour of 5, and a 1 for the item that follows.
            std::vector<uint8_t> outer = withSockets({0, 0, 0, 0, 1, 5, 1});
            outer.insert(outer.end(), bytes.begin(), bytes.end());
            // The groups come after the socketed items, so the outer ring's group count of 1 and
            // group size of 1 can be added once the inner ring is in place.
            for (uint8_t b : {0, 0, 0, 1, 1}) outer.push_back(b);
            bytes = std::move(outer);
        }
        return bytes;
    };
    // `depth` counts the rings inside the outermost one, so MaxItemNesting itself is still allowed
    // and one more is refused.
    EXPECT_NE(ReadAll(nested(MaxItemNesting)), nullptr);
    EXPECT_THROW(ReadAll(nested(MaxItemNesting + 1)), std::runtime_error);
}

TEST(Sockets, SocketInfoSetsTheNamedEntriesAndRefusesIndexesOutsideTheTable)
{
    Sockets::SocketInfo table{};
    EXPECT_TRUE(Sockets::SetSocketInfo(table, L"0:10:20 3:5:5"));
    EXPECT_EQ(table[0], (std::array<int32_t, 2>{10, 20}));
    EXPECT_EQ(table[3], (std::array<int32_t, 2>{5, 5}));
    // Entries the text does not name keep what they held, here the zeros from the initialiser.
    EXPECT_EQ(table[1], (std::array<int32_t, 2>{0, 0}));
    for (const wchar_t* bad : {L"7:1:1", L"-1:1:1", L"2:1:1 9:1:1"}) {
        EXPECT_FALSE(Sockets::SetSocketInfo(table, bad)) << bad;
        // In the third text the entry for index 2 is valid, but the bad index 9 after it makes the
        // call fail with entry 2 unchanged: nothing is stored from a refused text.
        EXPECT_EQ(table[2], (std::array<int32_t, 2>{0, 0})) << bad;
    }
}

// Base item types with these keys (Ids "Metadata/Items/Looks/<key>"), their default look
// the identity of row `identity`, put after the looks.
Data::TableWriter BaseItemTypeRows(std::initializer_list<uint32_t> keys, uint32_t identity = NoRowIndex)
{
    TableWriter types(128);
    for (uint32_t key : keys) {
        const uint32_t r = types.AddRow();
        types.String(r, 0, L"Metadata/Items/Looks/" + std::to_wstring(key));
        for (uint32_t at : {16u, 20u}) types.String(r, at, L"");
        // Index 0 is a real row, so a reference without a target has to be written as NoRowIndex.
        for (uint32_t at : {28u, 56u, 64u}) types.Ref(r, at, NoRowIndex);
        types.Ref(r, 116, identity);
        for (uint32_t at : {36u, 72u, 80u, 88u, 96u, 104u}) types.RefList(r, at, {});
        // The key fills the last four bytes of the 128-byte row and is read back as ItemKey, by
        // which an encoded effect finds its base item type.
        types.U32(r, 124, key);
    }
    return types;
}

// A stat and a visual effect for the effects' columns to refer to, put first.
void PutEffectTargets(Data::Testing::Tables& tables)
{
    TableWriter stats(28);
    stats.String(stats.AddRow(), 0, L"stat");
    tables.Put<Data::Stats_Row>(stats);
    TableWriter visuals(56);
    visuals.String(visuals.AddRow(), 0, L"Glow");
    tables.Put<Data::ItemVisualEffect_Row>(visuals);
}

// Itemised visual effects with these masks, row i named by base item type row i: each set
// bit refers to row 0 of its column's table.
Data::TableHandle<Data::ItemisedVisualEffect_Row> EffectRows(Data::Testing::Tables& tables,
                                                              const std::vector<uint8_t>& masks)
{
    TableWriter looks(60);
    for (size_t i = 0; i < masks.size(); ++i) {
        const uint32_t r = looks.AddRow();
        // Row i refers to base item type i, so that table needs at least as many rows as there are
        // masks.
        looks.Ref(r, 0, static_cast<uint32_t>(i));
        // Pairs of column offset and mask bit. The bits do not follow the column order: offset 8
        // carries bit 4, between the columns for bits 2 and 8.
        const std::pair<uint32_t, uint8_t> columns[] = {{16, 1}, {24, 2}, {8, 4}, {32, 8}};
        for (auto [at, bit] : columns) looks.Ref(r, at, (masks[i] & bit) != 0 ? 0 : NoRowIndex);
        looks.Ref(r, 52, NoRowIndex);
    }
    return tables.Put<Data::ItemisedVisualEffect_Row>(looks);
}

TEST(Base, EffectStack)
{
    Data::Testing::Tables tables;
    PutEffectTargets(tables);
    Testing::PutLooks(tables, {1});
    // Rows 0 to 3 set one different bit each, row 4 repeats row 0's bit, row 5 sets nothing, and
    // row 6 sets bits 1 and 2 together.
    const std::vector<uint8_t> masks = {1, 2, 4, 8, 1, 0, 3};
    tables.Put<Data::BaseItemTypes_Row>(BaseItemTypeRows({100, 101, 102, 103, 104, 105, 106}));
    const auto rows = EffectRows(tables, masks);
    // Stacks are listed oldest first, since AddEffect puts the new effect at the back.
    auto stackOf = [&](std::vector<uint32_t> indexes) {
        std::vector<Base::EffectRow> stack;
        for (uint32_t i : indexes) stack.push_back(rows->RowAt(i));
        return stack;
    };
    auto indexes = [](const std::vector<Base::EffectRow>& stack) {
        std::vector<uint32_t> out;
        for (const auto& effect : stack) out.push_back(effect.Index());
        return out;
    };
    Testing::ItemTypes types;
    Item item(types.Add(L"Metadata/Items/Plain", {Kind::Base}));
    Base& base = *item.Get<Base>();
    // Two effects that both set only the first identity: the newer stays.
    base.AddEffect(rows->RowAt(0));
    base.AddEffect(rows->RowAt(4));
    EXPECT_EQ(indexes(base.effects), std::vector<uint32_t>{4});

    base.effects = stackOf({0, 1, 2, 3});
    // The stack already holds four, yet this succeeds: row 4 has the same bit as row 0, which is
    // removed, so the count stays at four.
    base.AddEffect(rows->RowAt(4));
    EXPECT_EQ(indexes(base.effects), (std::vector<uint32_t>{1, 2, 3, 4}));
    base.effects = stackOf({0, 1, 2, 3});
    try {
        // Row 5 sets no bit and so displaces none of the four, whose bits all differ; a fifth
        // entry would remain, and the call throws.
        base.AddEffect(rows->RowAt(5));
        ADD_FAILURE() << "a fifth effect was added";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "It isn't possible to add more than 4 effects to an items effect stack.");
    }
    // An entry that sets nothing goes as soon as anything is added.
    base.effects = stackOf({5, 1});
    base.AddEffect(rows->RowAt(2));
    EXPECT_EQ(indexes(base.effects), (std::vector<uint32_t>{1, 2}));
    // An older entry whose bits newer ones cover goes too.
    EXPECT_EQ(Base::OverriddenEffects(stackOf({6, 0, 1}), 0), (std::vector<size_t>{0}));
    // The newest effect with a first identity gives the look.
    base.effects = stackOf({1, 0});
    EXPECT_EQ(base.EffectiveVisualIdentity().Index(), 0u);
    EXPECT_EQ(Base::EffectMask(*rows->RowAt(6)), Base::FirstIdentity | Base::SecondIdentity);
}

class IdentityWatcher final : public Base::VisualIdentityListener {
public:
    // Keeps a copy of the Id per call, so a test can check both which looks were announced and how
    // often.
    void OnVisualIdentity(const Base::IdentityRow& identity) override { seen.emplace_back(identity->Id); }
    std::vector<std::wstring> seen;
};

TEST(Base, ReadsItsRowsByKeyAndTellsTheListenersOfTheIdentity)
{
    Data::Testing::Tables tables;
    PutEffectTargets(tables);
    Testing::PutLooks(tables, {11, 12}, {4});
    // Both base item types refer to look row 1, which has key 12. The single effect row belongs to
    // type 100, so type 200 exists without an effect, which an error case below needs.
    tables.Put<Data::BaseItemTypes_Row>(BaseItemTypeRows({100, 200}, 1));
    EffectRows(tables, {0});

    Testing::ItemTypes registered(&tables);
    const auto plain = registered.Add(L"Metadata/Items/Plain", {Kind::Base});
    // The row is set before the item is built, so the item can take its default look from it.
    Testing::TypeOf<BaseType>(plain).baseItemType = tables.Get<Data::BaseItemTypes_Row>()->RowAt(0);
    Item item(plain);
    // The type's row gives the default look.
    EXPECT_EQ(item.Get<Base>()->VisualIdentity()->Id, L"Look 12");
    EXPECT_FALSE(item.Get<Base>()->flavourText);
    item.Get<Base>()->flavourText = tables.Get<Data::FlavourText_Row>()->FindByKey32(4);
    const auto id = Bytes(item);
    // After the 5 bytes of id and flags come the look key and the flavour key, two bytes each with
    // the high byte first, and one byte for the number of effects.
    EXPECT_EQ(std::vector<uint8_t>(id.begin() + 5, id.end()), (std::vector<uint8_t>{0, 12, 0, 4, 0}));

    std::vector<uint8_t> bytes(id.begin(), id.begin() + 5);
    // Look 11, flavour 0, then one effect named by the four-byte key of its base item type, 100.
    for (uint8_t b : {0, 11, 0, 0, 1, 0, 0, 0, 100}) bytes.push_back(b);
    IdentityWatcher watcher;
    item.Get<Base>()->AddVisualIdentityListener(&watcher);
    item.Get<Base>()->Read(*TestSupport::StreamOf(std::vector<uint8_t>(bytes.begin() + 5, bytes.end())));
    // The watcher was added after the default look was in place, so it hears of the change to look
    // 11 and nothing earlier.
    EXPECT_EQ(watcher.seen, std::vector<std::wstring>{L"Look 11"});
    // Flavour 0 clears the text.
    EXPECT_FALSE(item.Get<Base>()->flavourText);
    ASSERT_EQ(item.Get<Base>()->effects.size(), 1u);
    EXPECT_EQ(item.Get<Base>()->effects[0]->BaseItemType->ItemKey, 100u);
    EXPECT_EQ(Bytes(item), bytes);
    // A copy takes the look and tells its own listeners; the effects stay behind.
    Item copy(plain);
    IdentityWatcher copied;
    copy.Get<Base>()->AddVisualIdentityListener(&copied);
    item.Get<Base>()->CopyTo(*copy.Get<Base>());
    EXPECT_EQ(copied.seen, std::vector<std::wstring>{L"Look 11"});
    EXPECT_TRUE(copy.Get<Base>()->effects.empty());
    // The item holds a plain pointer to the watcher, so it is taken off the list while both still
    // exist.
    item.Get<Base>()->RemoveVisualIdentityListener(&watcher);

    // Keys without rows: the identity and effect raise, the flavour text is none.
    const struct {
        std::vector<uint8_t> state;
        const char* error;
    } cases[] = {
        {{0, 13, 0, 0, 0}, "Attempt to set visual identity to NULL"},
        {{0, 11, 0, 0, 1, 0, 0, 0, 200}, "Unable to deserialise ItemisedVisualEffect on item"},
        {{0, 11, 0, 0, 1, 0, 0, 0, 99}, "Unable to deserialise ItemisedVisualEffect on item"},
        {{0, 11, 0, 9, 0}, nullptr},
    };
    for (const auto& c : cases) {
        std::vector<uint8_t> encoded(id.begin(), id.begin() + 5);
        encoded.insert(encoded.end(), c.state.begin(), c.state.end());
        try {
            const auto read = ReadAll(encoded);
            // Reached when the read did not throw, so a case that expects an error fails here. The
            // catch below covers the opposite: an error where none is expected fails against the
            // null text.
            EXPECT_EQ(c.error, nullptr) << "read without an error";
            ASSERT_NE(read, nullptr);
            EXPECT_FALSE(read->Get<Base>()->flavourText);
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), c.error);
        }
    }
}

}  // namespace
}  // namespace Items
