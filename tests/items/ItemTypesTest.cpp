// Item object types read from ".ot" files through the item component registry, with
// virtual types taken from the base item types and completed from the component tables.
#include "items/Item.h"
#include "items/ItemComponentRegistry.h"

#include "ItemTypeFixture.h"
#include "Resource/Exception.h"
#include "TableFixtures.h"
#include "app/MovedFiles.h"
#include "file/Exceptions.h"
#include "platform/Text.h"
#include "support/MemoryStream.h"
#include "support/ReportedErrors.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <optional>

namespace Items {
namespace {

using Data::NoRowIndex;
using Data::TableWriter;

// The item component tables that the test has not put, loaded empty.
void HoldComponentTables(Data::Testing::Tables& tables)
{
    // Load calls this after the test's own rows are put, and the registry test calls it just
    // before building its registries, so the component tables are in place before any factory is
    // made.
    tables.Get<Data::ComponentArmour_Row>();
    tables.Get<Data::ComponentAttributeRequirements_Row>();
    tables.Get<Data::ComponentCharges_Row>();
    tables.Get<Data::SkillGems_Row>();
    tables.Get<Data::CurrencyItems_Row>();
    tables.Get<Data::WeaponTypes_Row>();
    tables.Get<Data::Flasks_Row>();
    tables.Get<Data::ShieldTypes_Row>();
    tables.Get<Data::Maps_Row>();
}

// One row of the base item types, which Load spreads over its columns. A path alone with an empty
// parent gets level 1 and item class 38; {Own, Mid, 7} changes the level and keeps the class.
struct BaseRow {
    const wchar_t* path;
    const wchar_t* parent;
    int32_t level = 1;
    uint32_t itemClass = 38;
};

// Base item types, component table rows and ".ot" files in a folder that is the current
// one for the test, with the item object types registered.
class ItemFiles : public ::testing::Test {
protected:
    // The current folder is read into previous_ while the members are initialised, before the body
    // switches to dir_. The ".ot" files are looked up by relative path, so each type has to be
    // loaded while this folder is current.
    ItemFiles() : previous_(std::filesystem::current_path()) { std::filesystem::current_path(dir_.Path()); }
    // The body runs before the members are destroyed, so the process has left the temporary folder
    // by the time dir_ goes.
    ~ItemFiles() override { std::filesystem::current_path(previous_); }

    // Writes the text of one type where the loader looks for it: the type's path with ".ot" added,
    // below the current folder. The version and extends lines come first, so `blocks` holds
    // nothing but component blocks.
    void WriteType(const std::string& path, const std::wstring& blocks, const std::wstring& parent = L"nothing")
    {
        const auto file = dir_.Path() / (path + ".ot");
        std::filesystem::create_directories(file.parent_path());
        // The byte order mark FF FE announces UTF-16 in little-endian order; the text is appended
        // behind it in that order, so "v" becomes 76 00.
        std::vector<uint8_t> bytes{0xFF, 0xFE};
        Platform::AppendUtf16Le(bytes, L"version 2\r\nextends \"" + parent + L"\"\r\n" + blocks);
        TestSupport::WriteFileBytes(file, bytes);
    }

    // The base item types; then the component tables (`rows` adds rows to some), and the
    // registration.
    void Load(const std::vector<BaseRow>& bases, const std::function<void()>& rows = {})
    {
        // Looks go in before the base item types because a table's references need the table they
        // point to in place.
        Testing::PutLooks(tables_, {0});
        TableWriter types(128);
        for (const BaseRow& base : bases) {
            const uint32_t r = types.AddRow();
            types.String(r, 0, base.path);
            types.U32(r, 4, base.itemClass);
            types.String(r, 16, std::wstring(L"Name of ") + base.path);
            types.String(r, 20, base.parent);
            types.I32(r, 24, base.level);
            // Columns 8 and 12 are the width and height, so each item made from these rows is 2
            // wide and 3 high; the item reading test relies on that.
            types.I32(r, 8, 2);
            types.I32(r, 12, 3);
            // These references are set to no row explicitly, and the lists below to empty, so that
            // no base type depends on a table the test has not filled.
            for (uint32_t at : {28u, 56u, 64u, 116u}) types.Ref(r, at, NoRowIndex);
            for (uint32_t at : {36u, 72u, 80u, 88u, 96u, 104u}) types.RefList(r, at, {});
            // The row index plus one gives each base type its own nonzero key: 1, 2, 3 for three
            // rows.
            types.U32(r, 124, r + 1);
        }
        // The base types go in first so that `rows` can refer to them by row index, as the weapon
        // test does. The remaining component tables and the registration follow, since the types
        // are completed from those tables.
        tables_.Put<Data::BaseItemTypes_Row>(types);
        // An empty std::function throws when called, and tests without component rows pass none.
        if (rows) rows();
        HoldComponentTables(tables_);
        registration_.emplace();
    }

    // The handle is also kept in types_, so a loaded type lives until the fixture ends and a
    // reference into it stays valid even when the caller drops the returned handle.
    ItemObjectTypeHandle Type(const std::wstring& path)
    {
        return types_.emplace_back(GetItemObjectType(path, Resource::GetDefaultResourceManager()));
    }

    // Finds a component by its C++ class rather than by its name, taking the first that matches.
    // It throws when there is none, so a missing component fails the test instead of giving a null
    // pointer to read through.
    template <class T> const T& TypeOf(const ItemObjectTypeHandle& type)
    {
        for (uint32_t index = 0; index < type->Type().ComponentCount(); ++index)
            if (auto* found = dynamic_cast<const T*>(&type->Type().GetComponentType(index))) return *found;
        throw std::logic_error("no such component type");
    }

    Data::Testing::Tables tables_;
    TestSupport::TempDir dir_;
    std::filesystem::path previous_;
    // Members are destroyed in reverse order: the type handles first, then this registration, and
    // the tables last, so nothing outlives what it was built from.
    std::optional<ItemObjectTypes> registration_;
    std::vector<ItemObjectTypeHandle> types_;
};

TEST_F(ItemFiles, VirtualChainsLoadTheGrandparentFileThenConfigureWithEachPathOwnLast)
{
    // Plate is the one path with a file. Mid and Own exist as base item rows alone, so loading Own
    // has to walk Own, Mid, Plate to reach a file and then apply the rows back down the chain.
    WriteType("Metadata/Items/Armours/Plate",
              L"Armour { reduction_rating = 5 evasion_rating = 6 }\r\nAttributeRequirements { }\r\nBase { }\r\n"
              L"Quest { }\r\nCharges { }\r\n");
    Load({{L"Metadata/Items/Armours/Plate", L""},
          {L"Metadata/Items/Armours/Mid", L"Metadata/Items/Armours/Plate"},
          {L"Metadata/Items/Armours/Own", L"Metadata/Items/Armours/Mid", 7}},
         [&] {
             TableWriter armour(20);
             for (auto [path, value] : {std::pair{L"Metadata/Items/Armours/Mid", 20},
                                        std::pair{L"Metadata/Items/Armours/Own", 30}}) {
                 const uint32_t r = armour.AddRow();
                 armour.String(r, 0, path);
                 // Each column holds the row's value plus its own offset, which makes every number
                 // traceable: Own's column 4 is 30 + 4 = 34, column 16 is 30 + 16 = 46, and Mid's
                 // column 4 is 20 + 4 = 24.
                 for (uint32_t at : {4u, 8u, 12u, 16u}) armour.I32(r, at, value + static_cast<int32_t>(at));
             }
             tables_.Put<Data::ComponentArmour_Row>(armour);
             TableWriter requirements(16);
             const uint32_t r = requirements.AddRow();
             // Own gets no requirements row on purpose; its strength of 10 can then come from
             // nowhere but its parent's row.
             requirements.String(r, 0, L"Metadata/Items/Armours/Mid");
             requirements.I32(r, 4, 10);
             tables_.Put<Data::ComponentAttributeRequirements_Row>(requirements);
         });

    // The file alone.
    const auto plate = Type(L"Metadata/Items/Armours/Plate");
    EXPECT_EQ(TypeOf<ArmourType>(plate).reductionRating, 5);
    // The file names two armour values and Plate has no armour row, so this is the starting value
    // of the field.
    EXPECT_EQ(TypeOf<ArmourType>(plate).fourth, 8);
    EXPECT_EQ(TypeOf<AttributeRequirementsType>(plate).strength, 0);
    // The parent's row overrides the file; the own row overrides the parent's, which
    // still gives what the own rows do not.
    const auto own = Type(L"Metadata/Items/Armours/Own");
    // Five blocks in Plate's file give five components; the virtual steps change values without
    // adding or dropping a component.
    ASSERT_EQ(own->Type().ComponentCount(), 5u);
    EXPECT_EQ(TypeOf<ArmourType>(own).reductionRating, 34);
    EXPECT_EQ(TypeOf<ArmourType>(own).evasionRating, 38);
    EXPECT_EQ(TypeOf<ArmourType>(own).fourth, 46);
    EXPECT_EQ(TypeOf<AttributeRequirementsType>(own).strength, 10);
    EXPECT_EQ(TypeOf<BaseType>(own).baseLevel, 7);
    EXPECT_EQ(TypeOf<BaseType>(own).typeName, L"Name of Metadata/Items/Armours/Own");
    EXPECT_EQ(TypeOf<ArmourType>(Type(L"Metadata/Items/Armours/Mid")).reductionRating, 24);
    // Starting values where nothing sets them.
    EXPECT_EQ(TypeOf<QuestType>(own).removeFlag, 485);
    EXPECT_EQ(TypeOf<QuestType>(own).grantFlag, 485);
    EXPECT_EQ(TypeOf<QuestType>(own).extraFlag, 485);
    EXPECT_EQ(TypeOf<ChargesType>(own).chargesPerUse, 1);
    // One loaded type per path, found by its id.
    EXPECT_EQ(FindItemTypeByHash(*Data::GetItemTypeRegister(), ItemTypeId(L"Metadata/Items/Armours/Own")).Get(),
              own.Get());
}

TEST_F(ItemFiles, MissingFilesAndParentsNameTheirPaths)
{
    // Broken has a row but its parent Gone has neither row nor file, while Nowhere lacks both
    // itself. The two cases fail at different depths of the chain.
    Load({{L"Metadata/Items/Broken", L"Metadata/Items/Gone"}});
    struct Case {
        const wchar_t* path;
        const char* text;
    } cases[] = {
        {L"Metadata/Items/Nowhere",
         "Error: Metadata/Items/Nowhere.ot is non-virtual and does not have a physical file\n"},
        {L"Metadata/Items/Broken", "Error: Metadata/Items/Gone.ot is non-virtual and does not have a physical file\n"
                                   "\nAbove errors are from base class: Metadata/Items/Gone\n"},
    };
    for (const Case& c : cases) {
        try {
            Type(c.path);
            ADD_FAILURE() << "loaded";
        } catch (const Resource::Exception& error) {
            // The exception carries the path that was asked for, even for Broken, where the file
            // that is missing belongs to the parent; the parent is named in the details.
            EXPECT_EQ(error.Name(), c.path);
            EXPECT_EQ(Platform::Utf8FromWide(error.Details()), c.text);
        }
    }
}

TEST_F(ItemFiles, IdsBelowAboveAndBetweenTheEntriesFindNothing)
{
    const std::vector<const wchar_t*> paths = {L"Metadata/Items/A", L"Metadata/Items/B", L"Metadata/Items/C"};
    for (const wchar_t* path : paths) WriteType(Platform::Utf8FromWide(path), L"Base { }\r\n");
    Load({{paths[0], L""}, {paths[1], L""}, {paths[2], L""}});
    const auto reg = Data::GetItemTypeRegister();
    std::vector<uint32_t> ids;
    for (const auto& entry : reg->Entries()) ids.push_back(entry.key);
    // The neighbour arithmetic below needs ascending keys, and so would a search by halves over
    // the entries.
    ASSERT_TRUE(std::is_sorted(ids.begin(), ids.end()));
    for (uint32_t id : ids) EXPECT_TRUE(FindItemTypeByHash(*reg, id)) << id;
    std::vector<uint32_t> absent = {ids.back() + 1};
    // The ids are unsigned, so taking one from an id of 0 would wrap round to the largest value.
    if (ids.front() > 0) absent.push_back(ids.front() - 1);
    // A gap exists where neighbours differ by more than one: 7 and 10 give the absent id 8, while
    // 7 and 8 give none.
    for (size_t i = 1; i < ids.size(); ++i)
        if (ids[i] - ids[i - 1] > 1) absent.push_back(ids[i - 1] + 1);
    // Guards the loop below against passing with hardly anything to look up.
    ASSERT_GE(absent.size(), 2u);
    for (uint32_t id : absent) EXPECT_FALSE(FindItemTypeByHash(*reg, id)) << id;
}

TEST_F(ItemFiles, WeaponKeepsItsFileMinimumDistanceAndTakesTheRestFromItsRow)
{
    WriteType("Metadata/Items/Weapons/Blade",
              L"AttributeRequirements { }\r\nBase { }\r\nLocalStats { }\r\nMods { }\r\n"
              L"Weapon { weapon_class = \"Bow\" minimum_attack_distance = 3 maximum_attack_distance = 4 "
              L"minimum_damage = 1 }\r\n");
    Load({{L"Metadata/Items/Weapons/Blade", L""}, {L"Metadata/Items/Weapons/RowBlade", L"Metadata/Items/Weapons/Blade"}},
         [&] {
             TableWriter weapons(36);
             const uint32_t r = weapons.AddRow();
             // Row 1 of the base types is RowBlade, so the weapon row applies to it and Blade
             // keeps what its file says.
             weapons.Ref(r, 0, 1);
             // The values fill columns 8 to 32 in this order: critical chance, speed, minimum
             // damage, maximum damage, maximum distance, `last` and accuracy. No column gives a
             // minimum distance, which is why the file's 3 survives while its maximum of 4 becomes
             // 12.
             const int32_t values[] = {500, 1200, 5, 10, 12, 7, 90};
             for (uint32_t i = 0; i < 7; ++i) weapons.I32(r, 8 + 4 * i, values[i]);
             tables_.Put<Data::WeaponTypes_Row>(weapons);
         });
    // The handle from Type is a temporary, but the fixture keeps another one, so the reference
    // stays good.
    const auto& weapon = TypeOf<WeaponType>(Type(L"Metadata/Items/Weapons/RowBlade")).settings;
    EXPECT_EQ(weapon.minimumAttackDistance, 3);
    EXPECT_EQ(weapon.maximumAttackDistance, 12);
    EXPECT_EQ(weapon.minimumDamage, 5);
    EXPECT_EQ(weapon.maximumDamage, 10);
    EXPECT_EQ(weapon.criticalChance, 500);
    EXPECT_EQ(weapon.weaponSpeed, 1200);
    EXPECT_EQ(weapon.last, 7);
    EXPECT_EQ(weapon.accuracyRating, 90);
    // The class is inherited from the word "Bow" in the parent's file; the weapon row leaves it
    // alone.
    EXPECT_EQ(weapon.weaponClass, 9);
    const auto& plain = TypeOf<WeaponType>(Type(L"Metadata/Items/Weapons/Blade"));
    EXPECT_EQ(plain.settings.minimumDamage, 1);
    // Not set in the file, so Blade shows the starting value where RowBlade has the row's 7.
    EXPECT_EQ(plain.settings.last, 6);
    EXPECT_TRUE(plain.TwoHandedClass());
}

TEST_F(ItemFiles, ModsKeysAndTheMinimumLevelOfArmourAndWeapons)
{
    const std::wstring weapon = L"AttributeRequirements { }\r\nLocalStats { }\r\nMods { }\r\nWeapon { }\r\n";
    // Levels 4 and 5 sit on either side of a threshold: a base level of 4 gives a minimum level of
    // 0, and 5 gives 5.
    WriteType("Metadata/Items/W4", L"Base { base_level = 4 }\r\n" + weapon);
    WriteType("Metadata/Items/W5", L"Base { base_level = 5 }\r\n" + weapon);
    // Rarity keys are applied one after another: magic on, rare on, magic off leaves rare alone.
    // The base level of 9 would pass the threshold, but a type with neither armour nor weapon
    // keeps a minimum level of 0.
    WriteType("Metadata/Items/Ring",
              L"Base { base_level = 9 }\r\nLocalStats { }\r\nMods { enable_rarity = \"magic\" enable_rarity = \"rare\" "
              L"disable_rarity = \"magic\" inventory_type = \"Ring\" }\r\n");
    // Rarity words are matched with their case, so "Magic" is refused although "magic" is accepted
    // above.
    WriteType("Metadata/Items/Bad", L"Base { }\r\nLocalStats { }\r\nMods { enable_rarity = \"Magic\" }\r\n");
    // Mods cannot stand without LocalStats; the type is refused when loaded.
    WriteType("Metadata/Items/NoStats", L"Base { }\r\nMods { }\r\n");
    Load({});
    EXPECT_EQ(TypeOf<ModsType>(Type(L"Metadata/Items/W4")).minimumLevel, 0);
    EXPECT_EQ(TypeOf<ModsType>(Type(L"Metadata/Items/W5")).minimumLevel, 5);
    const auto ring = Type(L"Metadata/Items/Ring");
    EXPECT_EQ(TypeOf<ModsType>(ring).minimumLevel, 0);
    EXPECT_EQ(TypeOf<ModsType>(ring).allowedRarities, ModsType::Rare);
    EXPECT_EQ(TypeOf<ModsType>(ring).inventoryType, 6u);
    for (const wchar_t* path : {L"Metadata/Items/Bad", L"Metadata/Items/NoStats"})
        EXPECT_THROW(Type(path), Resource::Exception) << Platform::Utf8FromWide(path);
}

TEST_F(ItemFiles, ItemsAreReadWithTheirLoadedTypes)
{
    WriteType("Metadata/Items/Orb", L"Base { }\r\nStack { }\r\nUsable { }\r\n");
    Load({{L"Metadata/Items/Orb", L"", 1, 31}});
    // The first four bytes are filled with the type id below, and the last byte is the stack size
    // of 4 that the read item must show.
    std::vector<uint8_t> bytes{0, 0, 0, 0, 255, 0, 0, 0, 0, 0, 0, 0, 0, 4};
    const uint32_t id = ItemTypeId(L"Metadata/Items/Orb");
    // The id is written with its highest byte first: 0x11223344 becomes 11 22 33 44.
    for (int i = 0; i < 4; ++i) bytes[static_cast<size_t>(i)] = static_cast<uint8_t>(id >> (24 - 8 * i));
    auto in = TestSupport::StreamOf(bytes);
    const auto item = ReadItem(*in);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->Path(), L"Metadata/Items/Orb");
    EXPECT_EQ(item->StackSize(), 4u);
    EXPECT_EQ(item->Width(), 2u);
    EXPECT_EQ(item->Height(), 3u);
    EXPECT_EQ(item->ItemClass(), 31);
    EXPECT_EQ(ItemName(*item), L"Name of Metadata/Items/Orb");
}

TEST(ItemComponentTables, AMissingTableIsReportedAndLoadsFromItsMovedPathWhileTheIndexIsOn)
{
    TestSupport::TempDir dir;
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(dir.Path());
    TableWriter charges(12);
    const uint32_t r = charges.AddRow();
    charges.String(r, 0, L"Metadata/Items/Flask");
    charges.I32(r, 4, 5);
    std::filesystem::create_directories(dir.Path() / "Old");
    // The table lies under Old and not under Data, so opening it by its usual path fails and
    // leaves the moved file index as the one way to it.
    TestSupport::WriteFileBytes(dir.Path() / "Old" / "ComponentCharges.dat", charges.Bytes());
    auto& manager = Resource::GetDefaultResourceManager();
    {
        const TestSupport::ReportedErrors reported;
        // With the index off the failure is reported and thrown on.
        EXPECT_THROW(Data::GetComponentChargesTable(manager), File::FileNotFound);
        ASSERT_EQ(TestSupport::ReportedErrors::texts().size(), 1u);
        EXPECT_EQ(TestSupport::ReportedErrors::texts()[0], "Error opening file: Data/ComponentCharges.dat");
        Utility::SetMovedFileIndexEnabled(true);
        Utility::AddToMovedFileIndex(L"Old/ComponentCharges.dat");
        {
            // The inner block drops this handle before the garbage collection at the end, which
            // could not free a table still held.
            const auto moved = Data::GetComponentChargesTable(manager);
            EXPECT_EQ(moved->Name(), L"Old/ComponentCharges.dat");
            EXPECT_EQ(moved->FindById(L"Metadata/Items/Flask")->MaxCharges, 5);
            // One text from the first attempt plus one more: the usual path is tried and reported
            // again before the moved one is used.
            EXPECT_EQ(TestSupport::ReportedErrors::texts().size(), 2u);
        }
        // A moved path that fails as well throws the first failure on, both reported.
        Utility::ClearMovedFileIndex();
        Utility::AddToMovedFileIndex(L"Gone/ComponentArmour.dat");
        try {
            Data::GetComponentArmourTable(manager);
            ADD_FAILURE() << "loaded";
        } catch (const File::FileNotFound& missing) {
            EXPECT_STREQ(missing.what(), "Error opening file: Data/ComponentArmour.dat");
        }
        // Two more than before: the failure under Data and the failure under Gone. The exception
        // caught above names the first of them.
        EXPECT_EQ(TestSupport::ReportedErrors::texts().size(), 4u);
        // The index is shared by the whole program, so it is switched off and emptied again for
        // the tests that follow.
        Utility::SetMovedFileIndexEnabled(false);
        Utility::ClearMovedFileIndex();
    }
    Resource::CollectGarbage(0);
    // Nothing remains, neither the table that loaded nor anything from the failed attempts.
    EXPECT_EQ(manager.ResourceCount(), 0u);
    // The folder is left before `dir` is destroyed at the end of the test.
    std::filesystem::current_path(previous);
}

TEST(ItemComponentRegistry, HoldsTheSixteenNamesAndLeavesNoneBehind)
{
    Data::Testing::Tables tables;
    tables.Get<Data::BaseItemTypes_Row>();
    HoldComponentTables(tables);
    // The second round shows that a registry can be built again over the same tables once the
    // first has gone.
    for (int round = 0; round < 2; ++round) {
        ItemComponentRegistry registry;
        for (const ItemComponentFactoryRow& row : ItemComponentFactoryRows) {
            const Game::ComponentFactory* factory = registry.Find(row.name);
            ASSERT_NE(factory, nullptr) << row.name;
            EXPECT_EQ(factory->Name(), row.name);
        }
        EXPECT_EQ(registry.Find("Positioned"), nullptr);
        // Names are matched with their case: "Armour" is an entry, "armour" is not.
        EXPECT_EQ(registry.Find("armour"), nullptr);
    }
    // A factory's end takes its name out of the registry it entered.
    Game::ComponentRegistry plain;
    {
        // Row 14 is the "Quest" row, as the lookup that follows confirms; a reordering of the
        // factory rows has to be carried over to this index.
        ItemComponentFactory quest(plain, ItemComponentFactoryRows[14], Resource::GetDefaultResourceManager());
        EXPECT_EQ(plain.Find("Quest"), &quest);
    }
    EXPECT_EQ(plain.Find("Quest"), nullptr);
}

}  // namespace
}  // namespace Items
