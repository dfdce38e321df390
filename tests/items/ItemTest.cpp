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

std::vector<uint8_t> Bytes(const Item& item)
{
    auto out = TestSupport::WriteStream();
    WriteItem(*out, item);
    return TestSupport::Written(*out);
}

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
    const auto plain = types.Add(L"Metadata/Items/Plain", {Kind::Shield, Kind::Usable, Kind::Map});
    Item item(plain);
    ASSERT_EQ(item.ComponentCount(), 3u);
    EXPECT_EQ(item.Component(2).Kind(), Kind::Map);
    EXPECT_TRUE(item.HasMap());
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
    const std::vector<uint8_t> bytes{1, 2, 3, 4, 9, 9, 9};
    uint32_t consumed = 0;
    EXPECT_EQ(ReadAll(bytes, &consumed), nullptr);
    EXPECT_EQ(consumed, 4u);
}

TEST(Item, EveryComponentRoundTripsAndEveryCutGivesNoItem)
{
    Testing::ItemTypes types;
    const auto gem = types.Add(L"Metadata/Items/Gems/Spark", {Kind::Base, Kind::Quality, Kind::SkillGem});
    const auto sword = types.Add(L"Metadata/Items/Weapons/Sword",
                                 {Kind::AttributeRequirements, Kind::Base, Kind::LocalStats, Kind::Mods, Kind::Sockets,
                                  Kind::Weapon, Kind::Charges, Kind::Stack, Kind::Quest});
    Testing::TypeOf<StackType>(sword).maxStackSize = 40;
    Item item(sword);
    item.flags = 3;
    item.Get<Base>()->visualIdentity = 0x0102;
    item.Get<Base>()->flavourText = 7;
    item.Get<Mods>()->itemLevel = 40;
    item.Get<Mods>()->levelRequirement = 12;
    item.Get<Mods>()->mirrored = true;
    item.Get<Mods>()->mods.rarity = 2;
    item.Get<Charges>()->value = 9;
    item.Get<Stack>()->value = 3;
    item.Get<Quest>()->value = 0xAABBCCDD;
    auto& sockets = *item.Get<Sockets>();
    sockets.groups = {2, 1, 3};
    EXPECT_EQ(sockets.SocketCount(), 6u);
    sockets.colours = {1, 2, 3, 1, 2, 3};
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
    EXPECT_EQ(Bytes(*read), bytes);
    EXPECT_EQ(read->Get<Mods>()->itemLevel, 40u);
    EXPECT_TRUE(read->Get<Mods>()->mirrored);
    EXPECT_EQ(read->Get<Sockets>()->groups, (std::vector<uint8_t>{2, 1, 3}));
    ASSERT_NE(read->Get<Sockets>()->items[1], nullptr);
    EXPECT_EQ(read->Get<Sockets>()->items[1]->Get<SkillGem>()->gemFlags, 1);
    EXPECT_EQ(read->Get<Sockets>()->items[0], nullptr);
    EXPECT_EQ(read->StackSize(), 3u);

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
    ASSERT_EQ(hidden.size(), 6u);
    EXPECT_EQ(hidden[5], 1);
    // A hidden read keeps the sockets it had.
    auto in = TestSupport::StreamOf(std::vector<uint8_t>{1});
    item.Get<Sockets>()->Read(*in);
    EXPECT_EQ(item.Get<Sockets>()->groups, std::vector<uint8_t>{1});
}

TEST(Sockets, MoreThanSixSocketsOrTooDeepNestingRejectTheItem)
{
    Testing::ItemTypes types;
    const auto ring = types.Add(L"Metadata/Items/Ring", {Kind::Sockets});
    std::vector<uint8_t> id(4);
    {
        const auto bytes = Bytes(Item(ring));
        id.assign(bytes.begin(), bytes.begin() + 4);
    }
    auto withSockets = [&](std::vector<uint8_t> state) {
        std::vector<uint8_t> bytes = id;
        bytes.push_back(0);
        bytes.insert(bytes.end(), state.begin(), state.end());
        return bytes;
    };
    EXPECT_THROW(ReadAll(withSockets({0, 0, 0, 0, 7})), std::runtime_error);
    EXPECT_THROW(ReadAll(withSockets({0, 0, 0, 0, 0, 0, 0, 0, 3, 3, 3, 1})), std::runtime_error);
    EXPECT_NE(ReadAll(withSockets({0, 0, 0, 0, 0, 0, 0, 0, 2, 3, 3})), nullptr);

    // Each ring holds one ring in its first socket: a chain deeper than the cap is refused.
    auto nested = [&](uint32_t depth) {
        std::vector<uint8_t> bytes = withSockets({0, 0, 0, 0, 0, 0, 0, 0, 0});
        for (uint32_t level = 0; level < depth; ++level) {
            std::vector<uint8_t> outer = withSockets({0, 0, 0, 0, 1, 5, 1});
            outer.insert(outer.end(), bytes.begin(), bytes.end());
            for (uint8_t b : {0, 0, 0, 1, 1}) outer.push_back(b);
            bytes = std::move(outer);
        }
        return bytes;
    };
    EXPECT_NE(ReadAll(nested(MaxItemNesting)), nullptr);
    EXPECT_THROW(ReadAll(nested(MaxItemNesting + 1)), std::runtime_error);
}

TEST(Sockets, SocketInfoSetsTheNamedEntriesAndRefusesIndexesOutsideTheTable)
{
    Sockets::SocketInfo table{};
    EXPECT_TRUE(Sockets::SetSocketInfo(table, L"0:10:20 3:5:5"));
    EXPECT_EQ(table[0], (std::array<int32_t, 2>{10, 20}));
    EXPECT_EQ(table[3], (std::array<int32_t, 2>{5, 5}));
    EXPECT_EQ(table[1], (std::array<int32_t, 2>{0, 0}));
    for (const wchar_t* bad : {L"7:1:1", L"-1:1:1", L"2:1:1 9:1:1"}) {
        EXPECT_FALSE(Sockets::SetSocketInfo(table, bad)) << bad;
        EXPECT_EQ(table[2], (std::array<int32_t, 2>{0, 0})) << bad;
    }
}

TEST(Base, EffectStack)
{
    auto stackOf = [](std::vector<uint8_t> masks) {
        std::vector<Base::Effect> stack;
        for (size_t i = 0; i < masks.size(); ++i) stack.push_back({static_cast<uint32_t>(i), masks[i]});
        return stack;
    };
    auto keys = [](const std::vector<Base::Effect>& stack) {
        std::vector<uint32_t> out;
        for (const auto& effect : stack) out.push_back(effect.key);
        return out;
    };
    Testing::ItemTypes types;
    Item item(types.Add(L"Metadata/Items/Plain", {Kind::Base}));
    Base& base = *item.Get<Base>();
    base.AddEffect({0, 1});
    base.AddEffect({1, 1});
    EXPECT_EQ(keys(base.effects), std::vector<uint32_t>{1});

    base.effects = stackOf({1, 2, 4, 8});
    base.AddEffect({9, 1});
    EXPECT_EQ(keys(base.effects), (std::vector<uint32_t>{1, 2, 3, 9}));
    base.effects = stackOf({1, 2, 4, 8});
    EXPECT_THROW(base.AddEffect({9, 0}), std::runtime_error);
    // An entry that sets nothing goes as soon as anything is added.
    base.effects = stackOf({0, 2});
    base.AddEffect({9, 4});
    EXPECT_EQ(keys(base.effects), (std::vector<uint32_t>{1, 9}));
    // An older entry whose bits a newer one covers goes too.
    EXPECT_EQ(Base::OverriddenEffects(stackOf({3, 1, 2}), 0), (std::vector<size_t>{0}));
}

TEST(Base, ReadsEffectsThroughTheTablesAndFlavourZeroClears)
{
    Data::Testing::Tables tables;
    TableWriter types(128);
    for (uint32_t key : {100u, 200u}) {
        const uint32_t r = types.AddRow();
        types.String(r, 0, key == 100 ? L"Metadata/Items/Looks/Glow" : L"Metadata/Items/Looks/Bare");
        for (uint32_t at : {16u, 20u}) types.String(r, at, L"");
        for (uint32_t at : {28u, 56u, 64u, 116u}) types.Ref(r, at, NoRowIndex);
        for (uint32_t at : {36u, 72u, 80u, 88u, 96u, 104u}) types.RefList(r, at, {});
        types.U32(r, 124, key);
    }
    tables.Put<Data::BaseItemTypes_Row>(types);
    TableWriter looks(60);
    const uint32_t r = looks.AddRow();
    looks.Ref(r, 0, 0);
    for (uint32_t at : {8u, 16u, 24u, 32u, 52u}) looks.Ref(r, at, NoRowIndex);
    tables.Put<Data::ItemisedVisualEffect_Row>(looks);

    Testing::ItemTypes registered(&tables);
    Item item(registered.Add(L"Metadata/Items/Plain", {Kind::Base}));
    item.Get<Base>()->flavourText = 4;
    const auto id = Bytes(item);
    std::vector<uint8_t> bytes(id.begin(), id.begin() + 5);
    for (uint8_t b : {0, 11, 0, 0, 1, 0, 0, 0, 100}) bytes.push_back(b);
    const auto read = ReadAll(bytes);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->Get<Base>()->flavourText, 0);
    ASSERT_EQ(read->Get<Base>()->effects.size(), 1u);
    EXPECT_EQ(read->Get<Base>()->effects[0].mask, 0);
    bytes.back() = 200;
    try {
        ReadAll(bytes);
        ADD_FAILURE() << "an effect without a row was read";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Unable to deserialise ItemisedVisualEffect on item");
    }
}

}  // namespace
}  // namespace Items
