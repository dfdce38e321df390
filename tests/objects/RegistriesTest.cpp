/*
 * Checks how object types find their component factories and how tables of named entries behave.
 * The main fixture writes small type files and loads them through a register of its own; a failed
 * load comes back as the reader's message, so a case compares one string, empty for success. The
 * client factories join the same registry only while their holder lives, and the same blocks are
 * therefore tried before and during that time. The later tests cover the suffix check on animated
 * object paths, duplicate names in a table, and mesh types whose table entries must not outlive
 * the load.
 */
#include "Resource/Exception.h"
#include "data/TableWriter.h"
#include "data/Tables.h"
#include "objects/Actor.h"
#include "objects/AnimatedObjectType.h"
#include "objects/GameObject.h"
#include "objects/ObjectTypeRegistry.h"
#include "objects/registries/ClientComponentFactories.h"
#include "objects/registries/NamedTable.h"
#include "objects/types/ComponentLookup.h"
#include "objects/World.h"
#include "AnimationFixture.h"
#include "StatsTableFixture.h"
#include "TestComponents.h"

#include <gtest/gtest.h>

using namespace TestObjects;

namespace {
std::string Narrow(const std::wstring& text) { return std::string(text.begin(), text.end()); }
}  // namespace

namespace {

class Registries : public ::testing::Test, public ObjectFilesFixture {
protected:
    // Life reads the buff table of the default manager when its type is finished: the
    // run's stat table and empty animated object and buff tables are enough here. They go
    // when the suite ends, so that other suites can put tables of their own.
    static void SetUpTestSuite()
    {
        Resource::ResourceManager& manager = Resource::GetDefaultResourceManager();
        RegisterStatsTable();
        // No row is added to either writer, so both tables are empty. The handles are kept in
        // tables_, which holds them until the suite is torn down.
        tables_.push_back(Data::GetTableFromBytes<Data::MiscAnimated_Row>(manager, Data::TableWriter(8).Bytes()));
        tables_.push_back(Data::GetTableFromBytes<Data::BuffDefinitions_Row>(manager, Data::TableWriter(75).Bytes()));
    }
    static void TearDownTestSuite()
    {
        // The handles are dropped before the collection runs; in the other order the tables would
        // still be in use when it looks for resources nobody holds.
        tables_.clear();
        Resource::CollectGarbage(0);
    }
    static inline std::vector<Resource::ResourceHandle> tables_;

    Game::GameObjectTypeHandle Load(const std::string& path, const std::wstring& blocks)
    {
        // The header extends "nothing", so the type has only the blocks passed in and what the
        // loader adds by itself. The path is widened unit by unit, which is enough for the plain
        // ASCII paths used here.
        Write(path + ".ot", L"version 2 extends \"nothing\" " + blocks);
        return Game::GetGameObjectType(std::wstring(path.begin(), path.end()), resources_, reg_);
    }
    // The reader's message for a type that fails to load, or "" when it loads.
    std::wstring Failure(const std::string& path, const std::wstring& blocks)
    {
        try {
            Load(path, blocks);
        } catch (const Resource::Exception& error) {
            // Only the reader's own exception becomes a message. Another kind of exception passes
            // through and fails the test.
            return error.Details();
        }
        return L"";
    }

    Resource::ResourceManager resources_;
    // ot_ is built on reg_, so reg_ must be declared first; it is then also destroyed after it.
    Game::TypeRegister reg_;
    Game::ObjectTypeRegistration ot_{reg_};
};

// Actor stands last so that the blocks it may require are already read; a block that follows its
// dependant does not count.
const std::wstring ActorBlocks = L"Pathfinding { } Stats { } Life { } Animated { } Actor { }";

}  // namespace

TEST_F(Registries, SharedListHasNoActorAndBuildsEveryOtherSlot)
{
    const char* names[] = {"Animated",  "AreaTransition", "Chest",   "Inventories",     "Life",
                           "ObjectMagicProperties", "Pathfinding", "Player", "Positioned", "Stats",
                           "WorldItem", "NPC",  "LimitedLifespan", "Transitionable", "BaseEvents",
                           "TriggerableBlockage", "Monster", "Projectile", "Portal"};
    for (const char* name : names) {
        const Game::ComponentFactory* factory = ot_.Registry().Find(name);
        ASSERT_NE(factory, nullptr) << name;
        // The same static string every time.
        EXPECT_EQ(factory->Name(), factory->Name());
        EXPECT_STREQ(factory->Name(), name);
    }
    EXPECT_EQ(ot_.Registry().Find("Actor"), nullptr);
    // "Stats" was found above, so this miss shows that names are compared with their case.
    EXPECT_EQ(ot_.Registry().Find("stats"), nullptr);
}

TEST_F(Registries, ActorLoadsOnlyAfterTheClientFactories)
{
    EXPECT_EQ(Failure("Metadata/Early", ActorBlocks), L"Error: Component Actor does not exist\n");
    {
        // The inner scope sets the holder's lifetime: the checks after the closing brace see the
        // registry once it is gone.
        Game::ClientComponentFactories client(ot_.Registry());
        EXPECT_EQ(Failure("Metadata/Late", ActorBlocks), L"");
        // The client actor is made for a whole world object and knows it.
        Game::World world;
        Game::GameObject& hero = Game::GameObject::CreateLocal(world, Load("Metadata/Late", ActorBlocks));
        const auto* actor = Game::FindComponentAs<Game::Actor>(hero, Game::ActorType::ComponentName);
        ASSERT_NE(actor, nullptr);
        EXPECT_EQ(actor->Components().object, &hero);
        hero.RequestRemoval();
        const Game::ComponentFactory* portal = ot_.Registry().Find("Portal");
        ASSERT_NE(portal, nullptr);
        const auto type = Load("Metadata/Gate", L"Portal { face_camera = true }");
        // Portal is the only block in the file, yet its type sits at index 1, since the type
        // already holds a component type before it.
        EXPECT_NE(dynamic_cast<Game::PortalType*>(&type->Type().GetComponentType(1)), nullptr);
    }
    // The holder gone: its names are erased although the shared factories live on.
    for (const char* name : {"Stats", "Actor", "Portal"}) EXPECT_EQ(ot_.Registry().Find(name), nullptr) << name;
    // Stats and Portal were in the shared list too, and their names still go with the holder. Life
    // shows that names the holder did not take stay.
    EXPECT_NE(ot_.Registry().Find("Life"), nullptr);
}

TEST_F(Registries, RequiredBlocksMustComeFirst)
{
    // An empty failure means that the blocks load.
    struct Case {
        std::wstring blocks;
        std::wstring failure;
    };
    const Case cases[] = {
        {L"WorldItem { } Animated { }", L"Error: Dependency Animated of WorldItem not satisfied\n"},
        {L"Animated { } WorldItem { }", L""},  // Positioned is always there
        {L"ObjectMagicProperties { }", L"Error: Dependency Stats of ObjectMagicProperties not satisfied\n"},
        {L"Stats { } ObjectMagicProperties { }", L""},
        {L"Portal { face_camera = true }", L"Error: Variable face_camera does not exist or is not of type bool\n"},
    };
    // The counter gives each case its own path, Case0 to Case4, so no case can meet a type loaded
    // by an earlier one.
    int n = 0;
    for (const auto& c : cases)
        EXPECT_EQ(Failure("Metadata/Case" + std::to_string(n++), c.blocks), c.failure) << Platform::Utf8FromWide(c.blocks);
}

TEST_F(Registries, ClientPortalTakesOnlyItsTwoFlags)
{
    Game::ClientComponentFactories client(ot_.Registry());
    EXPECT_EQ(Failure("Metadata/P1", L"Portal { portal_to_town = true face_camera = false }"), L"");
    // The text of the value decides the type that is looked up: 1.5 is tried as a float and 2 as
    // an int, so one unknown variable gives two different messages.
    EXPECT_EQ(Failure("Metadata/P2", L"Portal { radius = 1.5 }"),
              L"Error: Variable radius does not exist or is not of type float\n");
    EXPECT_EQ(Failure("Metadata/P3", L"Portal { radius = 2 }"),
              L"Error: Variable radius does not exist or is not of type int\n");
}

TEST(AnimatedObjectTypes, PathMustEndInLowerCaseAo)
{
    EXPECT_TRUE(Game::HasSuffix3(L"a.ao", L".ao"));
    // The text is shorter than the suffix, so the length has to be checked before the last three
    // characters are compared.
    EXPECT_FALSE(Game::HasSuffix3(L"ao", L".ao"));
    try {
        Game::GetAnimatedObjectTypeResource(L"Metadata/Thing.AO", Resource::GetDefaultResourceManager());
        FAIL() << "loaded";
    } catch (const Resource::Exception& error) {
        EXPECT_EQ(error.Name(), L"Metadata/Thing.AO");
        EXPECT_EQ(error.Details(), L"Filename must end with .ao");
    }
}

TEST(NamedTables, NewestOfEqualNamesFirstAndExactMatchesOnly)
{
    Resource::ResourceManager manager;
    Game::NamedTable table(L"test_table", &manager);
    std::wstring name = L"Art/Tree";
    table.Insert(name, L"old");
    table.Insert(name, L"new");
    name.clear();  // the table keeps its own copies
    table.Insert(L"Art/B", L"b");
    EXPECT_EQ(Game::FindNamedEntry(L"Art/Tree", table), L"new");
    EXPECT_EQ(Game::FindNamedEntry(L"Art/Tre", table), std::nullopt);
    // One call removes one entry, the newest, and uncovers the older one of the same name.
    table.Remove(L"Art/Tree");
    EXPECT_EQ(Game::FindNamedEntry(L"Art/Tree", table), L"old");
    table.Remove(L"Art/Tree");
    // The name is already gone, and removing it again changes nothing: of three entries two were
    // removed, which leaves "Art/B".
    table.Remove(L"Art/Tree");
    EXPECT_EQ(table.Size(), 1u);
}

namespace {

class MeshOnlyTypes : public ::testing::Test, public AnimationFixture {};

}  // namespace

TEST_F(MeshOnlyTypes, LoadThroughTemporaryEntriesThatAreGoneAfterwards)
{
    const std::wstring metadata = L"version 1 1\r\n\"idle\" loop 1000 0\r\n";
    Write("Metadata/Parent.ao", L"version 2 extends \"nothing\" AnimationController { }");
    Write("Metadata/FmtParent.ao", L"version 2 extends \"nothing\"");
    Write(Narrow(Path("man.amd")), metadata);
    const std::wstring skinned = Path("Man.ao");
    const auto type = Game::GetSkinnedMeshObjectType(L"man.ast", Path("man.amd"), L"man.sm", skinned);
    // The controller found its metadata through "amd_table" while the type loaded.
    auto* controller = dynamic_cast<Game::AnimationControllerType*>(&type->Type().GetComponentType(0));
    ASSERT_NE(controller, nullptr);
    EXPECT_TRUE(controller->Metadata());

    const std::wstring fixed = Path("Rock.ao");
    const auto rock = Game::GetFixedMeshObjectType(L"rock.fmt", fixed);
    // While rock is held, the same arguments give the same resource and not a second type.
    EXPECT_EQ(Game::GetFixedMeshObjectType(L"rock.fmt", fixed).Get(), rock.Get());
    // Both paths are looked up without their extension in all four tables, including those that a
    // fixed mesh has no file for.
    for (const wchar_t* table : {L"fmt_table", L"ast_table", L"amd_table", L"sm_table"}) {
        EXPECT_EQ(Game::FindNamedEntry(Path("Man"), *Game::GetNamedTable(table)), std::nullopt) << table;
        EXPECT_EQ(Game::FindNamedEntry(Path("Rock"), *Game::GetNamedTable(table)), std::nullopt) << table;
    }
    const auto reg = Game::GetAnimatedObjectRegister();
    EXPECT_EQ(reg->Find(Game::ObjectTypeKey(Path("Man"))), nullptr);
    EXPECT_EQ(reg->Find(Game::ObjectTypeKey(Path("Rock"))), nullptr);
}
