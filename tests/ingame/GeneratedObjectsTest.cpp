// What terrain generation makes on the client map, read from the built content: a doodad
// is drawn as the file its placement names and a tile entry as its own animated type; a
// placement's tint reaches the object that is drawn; the sample area's doodads all show.
#include "CapturedLog.h"
#include "ingame/ClientWorld.h"
#include "support/TestSupport.h"

#include "Resource/ResourceManager.h"
#include "animation/AnimatedRegistration.h"
#include "animation/AnimatedRender.h"
#include "data/DataTable.h"
#include "data/WorldAreas.h"
#include "file/FileAccess.h"
#include "file/PackFile.h"
#include "objects/Animated.h"
#include "objects/AnimatedObjectType.h"
#include "objects/ObjectTypeRegistry.h"
#include "objects/Positioned.h"
#include "objects/WorldObjectFactory.h"
#include "objects/types/ComponentLookup.h"
#include "objects/registries/ClientComponentFactories.h"
#include "scripting/ClientObjectTypes.h"
#include "scripting/Render.h"
#include "terrain/Doodads.h"
#include "terrain/Room.h"
#include "terrain/RoomFixture.h"
#include "terrain/RoomSet.h"
#include "platform/Text.h"

#include <gtest/gtest.h>

#include <memory>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Sets up what doodads need in order to load for real: the built content pack, the object and
// component registrations, and an 8 x 8 tile map whose factory makes world objects. Tests place
// something, then look through the world object at the animated object it shows.
class GeneratedObjects : public ::testing::Test {
protected:
    GeneratedObjects()
    {
        Resource::GetDefaultResourceManager();
        pack_ = File::PackFile::Open((TestSupport::BuildDir() / "Content.dskp").wstring(), false);
        // The process gets a plain pointer while pack_ keeps ownership, so the destructor must
        // withdraw it before the pack is closed.
        File::SetProcessPack(pack_.get());
        objectTypes_ = Game::RegisterObjectTypes();
        clientComponents_ = Game::InstallClientComponentFactories();
        clientTypes_ = Game::RegisterClientObjectTypes();
        animatedTypes_ = Game::RegisterAnimatedObjectTypes();
        clientAnimatedTypes_ = Animation::RegisterClientAnimatedObjectTypes();
        world_ = std::make_unique<InGame::ClientWorld>();
        map_ = &world_->CreateTileMap(8, 8);
        factory_ = std::make_unique<Game::WorldObjectFactory>(*world_);
        // The map only borrows the factory, and without one it spawns nothing.
        map_->objectFactory = factory_.get();
    }
    ~GeneratedObjects() override
    {
        // Teardown order is spelled out because member order would destroy the factory before the
        // world. The map's pointer is cleared first, then the world goes, and the registrations
        // follow in the reverse of the order they were made.
        map_->objectFactory = nullptr;
        world_.reset();
        factory_.reset();
        clientAnimatedTypes_.reset();
        animatedTypes_.reset();
        clientTypes_.reset();
        clientComponents_.reset();
        objectTypes_.reset();
        // Runs after the world and the registrations have let go of their resources, and while the
        // content pack is still in place.
        Resource::CollectGarbage(0);
        File::SetProcessPack(nullptr);
    }

    // The world object a placement of the file made, at (x, y) world units.
    Game::GameObject& Spawn(const std::wstring& file, int32_t x, int32_t y, std::array<float, 4> tint = {1, 1, 1, 1})
    {
        Terrain::DoodadPlacement placement =
            Terrain::MakeDoodadPlacement(file, Terrain::DoodadObjectTypePath, x, y, 0, 0.0f, 1.0f);
        // MakeDoodadPlacement takes no colour, so the tint is written into the finished placement
        // before anything is spawned from it.
        std::copy(tint.begin(), tint.end(), placement.tint);
        Terrain::TileObject* made = map_->SpawnTileObject(placement, true);
        EXPECT_NE(made, nullptr) << Platform::Utf8FromWide(file);
        // The map returns only the tile interface. The cast goes across to the positioned
        // component, which knows its world object; casting to a reference throws if the object has
        // no such side.
        return dynamic_cast<Game::Positioned&>(*made).Object();
    }

    // The type of the animated object being drawn, which is not the type of the world object that
    // carries it.
    static const Game::ObjectType& Shown(const Game::GameObject& object)
    {
        const Game::Animated* animated = Game::GetAnimatedComponent(object);
        EXPECT_NE(animated, nullptr);
        EXPECT_NE(animated->GetAnimatedObject(), nullptr);
        return animated->GetAnimatedObject()->Type();
    }

    // Tests compare the address of this type with that of Shown, so a match means both came from
    // the same loaded resource, not merely from equal content.
    static const Game::ObjectType& TypeOf(const std::wstring& path)
    {
        return Game::GetAnimatedObjectTypeResource(path, Resource::GetDefaultResourceManager())->Type();
    }

    std::unique_ptr<File::PackFile> pack_;
    std::unique_ptr<Game::ObjectTypeRegistration> objectTypes_;
    std::unique_ptr<Game::ClientComponentFactories> clientComponents_;
    std::unique_ptr<Game::ClientObjectTypeRegistration> clientTypes_;
    std::unique_ptr<Game::AnimatedObjectTypeRegistration> animatedTypes_;
    std::unique_ptr<Animation::ClientAnimatedObjectTypeRegistration> clientAnimatedTypes_;
    std::unique_ptr<InGame::ClientWorld> world_;
    std::unique_ptr<Game::WorldObjectFactory> factory_;
    InGame::ClientTileMap* map_ = nullptr;
};

// An .ao file is shown as itself. A bare .fmt mesh must be shown through the type found under the
// same path ending in .ao.
TEST_F(GeneratedObjects, ADoodadShowsItsFileAndABareMeshThroughItsFilelessType)
{
    const struct {
        const wchar_t* file;
        const wchar_t* shown;
    } cases[] = {
        {L"Art/Models/Sample/Critters/beetle.ao", L"Art/Models/Sample/Critters/beetle.ao"},
        {L"Art/Doodads/Sample/tuft.fmt", L"Art/Doodads/Sample/tuft.ao"},
    };
    // Raised before each use, so the doodads stand at x = 40 and x = 60.
    int32_t x = 20;
    for (const auto& c : cases) {
        SCOPED_TRACE(Platform::Utf8FromWide(c.file));
        Game::GameObject& object = Spawn(c.file, x += 20, 40);
        EXPECT_EQ(&Shown(object), &TypeOf(c.shown));
        // A doodad's path is not sent: both sides make it from the same seed.
        EXPECT_FALSE(Game::GetAnimatedComponent(object)->SendPath());
        // The placement's colour is white: drawn as it is, with the programs of its kind.
        const auto* render = Game::GetRenderComponent(object);
        ASSERT_NE(render, nullptr);
        // Two render components are compared. The world object's own one counts as tinted because
        // the placement gave it a colour, even a white one; the drawn object's stays untinted,
        // since white changes nothing.
        EXPECT_TRUE(render->Tinted());
        const auto* drawn = Game::FindComponentAs<Animation::AnimatedRender>(
            *Game::GetAnimatedComponent(object)->GetAnimatedObject(), Animation::ComponentNames::AnimatedRender);
        ASSERT_NE(drawn, nullptr);
        EXPECT_FALSE(drawn->Tinted());
    }
}

// A doodad whose file fails is still created, only with no animated object to draw. Callers of
// GetAnimatedObject therefore have to expect null.
TEST_F(GeneratedObjects, AFileThatDoesNotLoadLeavesTheDoodadStandingAndIsLogged)
{
    const struct {
        const wchar_t* file;
        const char* logged;
    } cases[] = {
        // Neither a mesh nor an animated type.
        {L"Art/Models/Terrain/Sample/pebbles.dd", "WARN Doodad Art/Models/Terrain/Sample/pebbles.dd: Filename must end with .ao"},
        {L"Art/Models/Terrain/Sample/missing.ao", "WARN Doodad Art/Models/Terrain/Sample/missing.ao: Error: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.logged);
        // Capturing starts before the spawn, which is when the file is loaded and the warning
        // written.
        InGameTesting::CapturedLog log;
        Game::GameObject& object = Spawn(c.file, 30, 30);
        EXPECT_EQ(Game::GetAnimatedComponent(object)->GetAnimatedObject(), nullptr);
        ASSERT_FALSE(log.lines.empty());
        // Only the start is compared. For the missing file the expected text ends at "Error: ", so
        // the wording of the load error itself stays free.
        EXPECT_TRUE(log.lines.back().starts_with(c.logged)) << log.lines.back();
    }
}

// Every doodad of the sample area, strewn by its doodad list or stood in its rooms, shows
// the file it names: nothing is logged while the area loads.
TEST_F(GeneratedObjects, EveryDoodadOfTheSampleAreaShowsItsFile)
{
    // Loads the area into a world of its own, so the objects counted below are not mixed with the
    // fixture's map.
    InGame::ClientWorld world;
    InGameTesting::CapturedLog log;
    world.LoadArea(Data::GetTable<Data::WorldAreas_Row>(Resource::GetDefaultResourceManager())->FindById(L"SampleArea"),
                   1, Stats::SortedStatList());
    // Only warnings and critical lines fail the test; lines of other levels are allowed.
    for (const std::string& line : log.lines)
        EXPECT_FALSE(line.starts_with("WARN") || line.starts_with("CRIT")) << line;

    const uint32_t doodadKey = Game::ObjectTypeKey(Terrain::DoodadObjectTypePath);
    size_t doodads = 0;
    std::set<const Game::ObjectType*> shown;
    const auto visit = [&](Game::GameObject& object) {
        // The visit meets every kind of object in the area, so those of other types are passed
        // over by their key.
        if (object.Type().Key() != doodadKey) return;
        ++doodads;
        const Game::AnimatedObject* drawn = Game::GetAnimatedComponent(object)->GetAnimatedObject();
        EXPECT_NE(drawn, nullptr);
        // EXPECT does not leave the function, so null is tested again before the type is read.
        if (drawn != nullptr) shown.insert(&drawn->Type());
    };
    // Awake and asleep objects are walked separately, and a doodad may be in either state;
    // skipping one walk could miss some.
    world.GetObjectManager().ForEachAwake(visit);
    world.GetObjectManager().ForEachAsleep(visit);
    EXPECT_GT(doodads, 4u);
    // The list's bare mesh and animated type; the rooms' barrel and crate.
    for (const wchar_t* file : {L"Art/Models/Terrain/Sample/pebbles.ao", L"Art/Models/Terrain/Sample/bones.ao",
                                L"Art/Models/Terrain/Sample/barrel.ao", L"Art/Models/Terrain/Sample/crate.ao"})
        EXPECT_EQ(shown.count(&TypeOf(file)), 1u) << Platform::Utf8FromWide(file);
}

// Calls the factory directly with an already loaded animated type, in place of a placement that
// names a file. Whether the path is sent depends on the object type: the same beetle at the same
// pose is not sent as a doodad, but is sent as a critter.
TEST_F(GeneratedObjects, ATileEntryShowsItsOwnAnimatedTypeAndSendsItsPath)
{
    const Game::AnimatedObjectTypeHandle beetle =
        Game::GetAnimatedObjectTypeResource(L"Art/Models/Sample/Critters/beetle.ao", Resource::GetDefaultResourceManager());
    Terrain::MapObjectPose pose;
    pose.x = 300;
    pose.y = 300;
    Terrain::TileObject* made =
        factory_->CreateObject(Terrain::DoodadObjectTypePath, Resource::ResourceHandle(beetle.Get()), L"", pose, true);
    ASSERT_NE(made, nullptr);
    const Game::GameObject& object = dynamic_cast<Game::Positioned&>(*made).Object();
    EXPECT_EQ(&Shown(object), &beetle->Type());
    EXPECT_FALSE(Game::GetAnimatedComponent(object)->SendPath());
    // Not a doodad's type: its path goes with the object.
    made = factory_->CreateObject(L"Metadata/Critters/Sample/Beetle", Resource::ResourceHandle(beetle.Get()), L"", pose, true);
    ASSERT_NE(made, nullptr);
    EXPECT_TRUE(Game::GetAnimatedComponent(dynamic_cast<Game::Positioned&>(*made).Object())->SendPath());
}

TEST_F(GeneratedObjects, ThePlacementsTintReachesTheDrawnObjectAndTheNextOneShown)
{
    Game::GameObject& object = Spawn(L"Art/Doodads/Sample/tuft.fmt", 50, 50, {1.0f, 0.2f, 0.2f, 1.0f});
    Game::Render& render = *Game::GetRenderComponent(object);
    EXPECT_EQ(render.Tint(), (std::array<float, 4>{1.0f, 0.2f, 0.2f, 1.0f}));
    // Looks the drawn object up again on each call, because SetAnimatedObject replaces it; a
    // reference kept from before the change would point at the old one.
    const auto shownRender = [&]() -> const Animation::AnimatedRender& {
        const Game::AnimatedObject* shown = Game::GetAnimatedComponent(object)->GetAnimatedObject();
        const auto* drawn = Game::FindComponentAs<Animation::AnimatedRender>(*shown, Animation::ComponentNames::AnimatedRender);
        EXPECT_NE(drawn, nullptr);
        return *drawn;
    };
    ASSERT_TRUE(shownRender().Tinted());
    // The tint as one packed number: 0.2 x 255 = 51, which is 0x33 for green and blue, while red
    // and alpha are full at 0xFF.
    EXPECT_EQ(shownRender().TintEffect().colour.value.value, 0xFFFF3333u);
    // Another file shown later is drawn in the same colour.
    Game::GetAnimatedComponent(object)->SetAnimatedObject(
        Game::GetAnimatedObjectTypeResource(L"Art/Models/Sample/Critters/beetle.ao", Resource::GetDefaultResourceManager()),
        false);
    // The new animated object was never given a colour here, so its tint can only come from the
    // one kept on the world object.
    ASSERT_TRUE(shownRender().Tinted());
    EXPECT_EQ(shownRender().TintEffect().colour.value.value, 0xFFFF3333u);
}

// A room is read with its doodads' object types, from the game object register: a type
// that does not load makes the room a bad room of its set, not a doodad that silently
// never appears.
TEST_F(GeneratedObjects, ARoomWhoseDoodadTypeDoesNotLoadIsABadRoomOfItsSet)
{
    TestSupport::TempDir dir;
    const auto previous = std::filesystem::current_path();
    // The rooms are named by relative paths, so the temporary directory is made the current one
    // for them to be found.
    std::filesystem::current_path(dir.Path());
    // Restores the old directory however the test ends, including after a failed ASSERT. It is
    // declared after the temporary directory and so destroyed before it, which means the process
    // has left the directory by the time that is cleaned up.
    struct Back {
        std::filesystem::path to;
        ~Back() { std::filesystem::current_path(to); }
    } back{previous};
    // Has the Add method that AddRoomTypes calls, so the shared room files and this test's own are
    // written in the same way.
    struct Files {
        const TestSupport::TempDir& dir;
        void Add(const std::wstring& path, const std::wstring& text) const
        {
            // The bytes FF FE mark the text as UTF-16 little endian, the encoding appended after
            // them.
            std::vector<uint8_t> bytes{0xFF, 0xFE};
            Platform::AppendUtf16Le(bytes, text);
            std::filesystem::create_directories((dir.Path() / Platform::Utf8FromWide(path)).parent_path());
            TestSupport::WriteFileBytes(dir.Path() / Platform::Utf8FromWide(path), bytes);
        }
    } files{dir};
    TerrainTest::AddRoomTypes(files);
    // The two rooms differ only in the object type of their one doodad, so a different outcome
    // must come from that type.
    for (const auto& [room, type] : {std::pair{L"Rooms/good.arm", Terrain::DoodadObjectTypePath},
                                     std::pair{L"Rooms/stray.arm", L"Metadata/Gone"}}) {
        TerrainTest::RoomText text;
        text.tail = std::wstring(L"1  3 4 0.25 0 0 0.5 1 0 0 1.5 \"rock.sm\" \"") + type + L"\"\r\n0 0";
        files.Add(room, text.Text());
    }
    // The counterpart check: the same room text with a known type loads and has its type resolved.
    EXPECT_TRUE(Terrain::GetRoomResource(L"Rooms/good.arm")->data.doodads.at(0).objectType);
    std::wistringstream set(L"version 2\r\n\"Rooms/good.arm\"\r\n\"Rooms/stray.arm\"\r\n");
    InGameTesting::CapturedLog log;
    try {
        Terrain::RoomSet::Read(set, L"set.rs");
        // Reached only if reading the set did not throw, so keeping the bad room counts as a
        // failure.
        ADD_FAILURE() << "the stray room was kept";
    } catch (const Resource::Exception& error) {
        const std::string text = error.what();
        // The error has to name the type that is missing, so that whoever edits the room can find
        // it.
        EXPECT_NE(text.find("Metadata/Gone"), std::string::npos) << text;
    }
    // The type's own failure is logged first, then the room's.
    ASSERT_FALSE(log.lines.empty());
    EXPECT_TRUE(log.lines.back().starts_with("WARN Could not load room \"Rooms/stray.arm\", reason: ")) << log.lines.back();
}

}  // namespace
