// Hull triangles as text, and blockages that stamp a hull into the passability layers
// and give back exactly what was there.
#include "WorldFixture.h"
#include "app/Strings.h"
#include "objects/Animated.h"
#include "objects/AnimatedObjectType.h"
#include "objects/types/ComponentLookup.h"
#include "objects/Positioned.h"
#include "objects/WorldObjectFactory.h"
#include "objects/VorkScript.h"
#include "objects/vork/ScriptFunctionTables.h"
#include "objects/components/Hull.h"
#include "objects/components/TriggerableBlockage.h"
#include "support/MemoryStream.h"
#include "terrain/Doodads.h"

#include <gtest/gtest.h>

#include <numbers>
#include <sstream>

using namespace TestObjects;

namespace {

TEST(HullType, ReadsTrianglesAndWritesThemBack)
{
    Game::ObjectType owner(L"Metadata/Hulled");
    Game::HullType hull(owner);
    std::wostringstream empty;
    hull.WriteSettings(empty, "Hull");
    // A hull without triangles writes nothing at all, not even an empty block.
    EXPECT_EQ(empty.str(), L"");

    // Spaces and tabs both separate numbers, and whatever follows the sixth number is ignored.
    EXPECT_TRUE(hull.SetString("walk_tri", L" 0 0\t10 0 0 10.5 trailing"));
    EXPECT_TRUE(hull.SetString("proj_tri", L"-1.25 2 3 4 5 6"));
    // Keys are matched by case, and an unknown key is answered with false, while a known key with
    // a bad value throws.
    EXPECT_FALSE(hull.SetString("Walk_tri", L"0 0 0 0 0 0"));
    ASSERT_EQ(hull.WalkTriangles().size(), 1u);
    EXPECT_EQ(hull.WalkTriangles()[0], (Terrain::HullTriangle{0, 0, 10, 0, 0, 10.5f}));
    std::wostringstream text;
    hull.WriteSettings(text, "Hull");
    EXPECT_EQ(text.str(), L"Hull\r\n{\r\n\twalk_tri = \"0 0 10 0 0 10.5\"\r\n\tproj_tri = \"-1.25 2 3 4 5 6\"\r\n}\r\n");

    // In turn: no numbers, one too few, a word in place of the fourth number, and a value that is
    // not finite.
    for (const wchar_t* bad : {L"", L"1 2 3 4 5", L"1 2 3 x 5 6", L"nan 0 0 0 0 0"}) {
        try {
            hull.SetString("walk_tri", bad);
            ADD_FAILURE() << Utility::NarrowString(bad);
        } catch (const Resource::Exception& error) {
            EXPECT_EQ(error.Details(), L" Couldn't read triangle");
        }
    }
    // Still the one triangle from before the loop, so a failed read adds nothing.
    EXPECT_EQ(hull.WalkTriangles().size(), 1u);
}

TEST(HullBounds, TurnsScalesAndMirrorsAroundTheOrigin)
{
    Game::ObjectType owner(L"Metadata/Point");
    Game::HullType hull(owner);
    // All three corners coincide, so the bounds show where a single point lands.
    hull.SetString("walk_tri", L"10 0 10 0 10 0");
    auto bounds = [&](float angle, float scale, bool mirrored) {
        Terrain::HullStamp stamp;
        stamp.walk = &hull.WalkTriangles();
        stamp.projectile = &hull.ProjectileTriangles();
        stamp.angle = angle;
        stamp.scale = scale;
        stamp.mirrored = mirrored;
        return Game::HullBounds(stamp);
    };
    const float quarter = std::numbers::pi_v<float> / 2;
    // (10, 0) turned a quarter maps to (0, 10); mirrored to (0, -10).
    EXPECT_EQ(bounds(quarter, 1.0f, false), (Utility::IntRect{0, 0, 1, 11}));
    EXPECT_EQ(bounds(quarter, 1.0f, true), (Utility::IntRect{0, -10, 1, 0}));
    // The far edges are exclusive and the rectangle reaches back to the origin: the point scales
    // to (20, 0), which gives x from 0 to 21 and y from 0 to 1.
    EXPECT_EQ(bounds(0.0f, 2.0f, false), (Utility::IntRect{0, 0, 21, 1}));
}

class Blockages : public ::testing::Test, public WorldFixture {
protected:
    // Adds just the two blocking functions to the script function table, which is shared beyond
    // this fixture; the destructor takes the same two out again.
    Blockages()
    {
        std::vector<Game::ScriptFunction> blocking;
        for (const auto& entry : Game::SharedScriptFunctions())
            if (entry.name == L"StartBlocking" || entry.name == L"StopBlocking") blocking.push_back(entry);
        Game::MergeScriptFunctions(blocking);
        // Two triangles make a square for each layer: 3 units to each side of the centre for
        // walking, 1.5 for projectiles.
        Write("Block/Gate.ao", L"version 2\r\nextends \"nothing\"\r\nHull { walk_tri = \"-3 -3 -3 3 3 3\" "
                               L"walk_tri = \"-3 -3 3 3 3 -3\" proj_tri = \"-1.5 -1.5 -1.5 1.5 1.5 1.5\" "
                               L"proj_tri = \"-1.5 -1.5 1.5 1.5 1.5 -1.5\" }");
        Write("Block/Other.ao", L"version 2\r\nextends \"nothing\"\r\nHull { walk_tri = \"0 -8 0 8 1 8\" }");
        // Gives one row the values 0 to 15 in turn, so that comparisons of the whole map do not
        // run over a single uniform value.
        for (int x = 0; x < 92; ++x) map_.SetGridLayerValue(x, 7, 0, static_cast<uint8_t>(x % 16));
    }
    ~Blockages() override { Game::RemoveScriptFunctions({L"StartBlocking", L"StopBlocking"}); }
    // Each call makes a type of its own through the running number, as the settings differ between
    // calls. The object is put in place without an animated object, so it has no hull to stamp
    // until Show gives it one.
    Game::GameObject& Gate(Utility::Point at, const std::wstring& keys = L"", const std::wstring& positioned = L"")
    {
        Game::GameObject& object =
            Make(Type("Block/Gate" + std::to_string(types_++), L"Positioned { " + positioned +
                                                                   L" } Animated { } TriggerableBlockage { " + keys + L" }"));
        EXPECT_TRUE(static_cast<Game::Positioned&>(object.GetPositioned()).Teleport(at));
        return object;
    }
    static void Show(Game::GameObject& object, const wchar_t* ao)
    {
        Game::GetAnimatedComponent(object)->SetAnimatedObject(
            Game::GetAnimatedObjectTypeResource(ao, Resource::GetDefaultResourceManager()), false);
    }
    // The result of the lookup is dereferenced unchecked, so the object's type must have the
    // component, as those made by Gate do.
    static Game::TriggerableBlockage& BlockageOf(Game::GameObject& object)
    {
        return *Game::FindComponentAs<Game::TriggerableBlockage>(object, Game::TriggerableBlockageType::ComponentName);
    }
    std::vector<uint8_t> Everything() const { return map_.CopyPassabilityRect({0, 0, 92, 92}); }
    // Plays the server's part: a byte of 1 blocks, 0 frees, and an empty list is a stream that
    // ends too early.
    static void Receive(Game::TriggerableBlockage& blockage, std::vector<uint8_t> bytes)
    {
        blockage.ReadDelta(*TestSupport::StreamOf(bytes));
    }
    static void Run(const wchar_t* text, Game::GameObject& object)
    {
        Game::VorkScript script;
        Game::ParseVorkScript(text, nullptr, script);
        Game::RunVorkScript(script, object);
    }


    Game::AnimatedObjectTypeRegistration registration_;
    int types_ = 0;
};

TEST_F(Blockages, StartBlockedStampsOnFirstAttachAndAZeroRestoresEveryByte)
{
    const std::vector<uint8_t> before = Everything();
    Game::GameObject& gate = Gate({40, 40}, L"start_blocked = true");
    Game::TriggerableBlockage& blockage = BlockageOf(gate);
    Show(gate, L"Block/Gate.ao");
    ASSERT_TRUE(blockage.Blocked());
    EXPECT_EQ(blockage.Dirty(), 1u);
    // The hull's bounds, -3 to 4 with the far edge exclusive, grow by 5 on each side: 40 - 3 - 5 =
    // 32 and 40 + 4 + 5 = 49. The margin holds the cells near the hull whose values change as
    // well.
    EXPECT_EQ(blockage.BlockedRect(), (Utility::IntRect{32, 32, 49, 49}));
    EXPECT_EQ(map_.GetGridLayerValue(40, 40, 0), 0);
    EXPECT_EQ(map_.GetGridLayerValue(40, 40, 1), 0);
    // Outside the hull a cell holds its distance from it. Offset 1 is the last whole one within
    // 1.5, and offset 4 lies 3 beyond that.
    EXPECT_EQ(map_.GetGridLayerValue(40, 44, 1), 3);
    // A second 1 stamps nothing more; a 0 gives everything back.
    Receive(blockage, {1});
    EXPECT_TRUE(blockage.Blocked());
    Receive(blockage, {0});
    EXPECT_FALSE(blockage.Blocked());
    EXPECT_EQ(Everything(), before);
    // A short stream leaves the state alone.
    Receive(blockage, {});
    EXPECT_FALSE(blockage.Blocked());
}

TEST_F(Blockages, AtTheMapEdgeOnlyTheClippedAreaIsSavedAndRestored)
{
    const std::vector<uint8_t> before = Everything();
    Game::GameObject& gate = Gate({1, 90});
    Game::TriggerableBlockage& blockage = BlockageOf(gate);
    Show(gate, L"Block/Gate.ao");
    // Without start_blocked, gaining a hull is not enough to block.
    EXPECT_FALSE(blockage.Blocked());
    Receive(blockage, {1});
    ASSERT_TRUE(blockage.Blocked());
    // Unclipped this would be -7 to 10 by 82 to 99; the map ends at 0 and 92.
    EXPECT_EQ(blockage.BlockedRect(), (Utility::IntRect{0, 82, 10, 92}));
    EXPECT_EQ(map_.GetGridLayerValue(0, 91, 0), 0);
    EXPECT_NE(Everything(), before);
    // Another animated object while blocked: its own hull over the restored area.
    Show(gate, L"Block/Other.ao");
    EXPECT_TRUE(blockage.Blocked());
    // The new hull's bounds are 0 to 2 by -8 to 9. With the margin of 5 that is -4 to 8 by 77 to
    // 104 around (1, 90), then clipped.
    EXPECT_EQ(blockage.BlockedRect(), (Utility::IntRect{0, 77, 8, 92}));
    // Under the gate's hull before, 3 from the new one's edge now.
    EXPECT_EQ(map_.GetGridLayerValue(4, 88, 0), 3);
    Receive(blockage, {0});
    // This holds only if the first hull was taken out before the area under the second was saved;
    // otherwise the first stamp would come back as if it were the original.
    EXPECT_EQ(Everything(), before);
}

TEST_F(Blockages, ScriptsSwitchItAndDestructionFreesThePassage)
{
    const std::vector<uint8_t> before = Everything();
    Game::GameObject& gate = Gate({20, 20});
    Show(gate, L"Block/Gate.ao");
    Run(L"StartBlocking();", gate);
    EXPECT_TRUE(BlockageOf(gate).Blocked());
    Run(L"StopBlocking();", gate);
    EXPECT_FALSE(BlockageOf(gate).Blocked());
    EXPECT_EQ(Everything(), before);

    Run(L"StartBlocking();", gate);
    EXPECT_NE(Everything(), before);
    // The passage is free as soon as removal is requested, with no flush of the object manager in
    // between.
    gate.RequestRemoval();
    EXPECT_EQ(Everything(), before);
}

TEST_F(Blockages, AStaticObjectStampsItsHullWhereItIsFiled)
{
    Game::GameObject& rock = Gate({60, 60}, L"", L"static = true");
    EXPECT_EQ(map_.GetGridLayerValue(60, 60, 0), Terrain::TileMap::OpenValue);
    Show(rock, L"Block/Gate.ao");
    // The stamp of a static object does not come from its blockage component, which stays
    // unblocked while the cells below are closed.
    EXPECT_FALSE(BlockageOf(rock).Blocked());
    EXPECT_EQ(map_.GetGridLayerValue(60, 60, 0), 0);
    EXPECT_EQ(map_.GetGridLayerValue(60, 60, 1), 0);
    // The square covers units -3 to 2 from the centre: its far edges are not its own.
    EXPECT_EQ(map_.GetGridLayerValue(60, 66, 0), 4);
}

TEST_F(Blockages, GeneratedObjectsStandMirroredFromOrientationFourOrByTheirFlipAndStampSo)
{
    // A wedge whose tip points along +x: mirroring sends it the other way.
    Write("Block/Wedge.ao", L"version 2\r\nextends \"nothing\"\r\nHull { walk_tri = \"0 -4 0 4 6 0\" }");
    // The type names no animated object of its own; the wedge comes from the doodad placement
    // below.
    Write("Block/Rock.ot", L"version 2\r\nextends \"nothing\"\r\nPositioned { static = true } Animated { }");
    const Game::GameObjectTypeHandle rock = Game::GetGameObjectType(L"Block/Rock", Resource::GetDefaultResourceManager(), reg_);
    Game::WorldObjectFactory factory(world_);
    // The map keeps the address of a local here, which is why it is cleared at the end of the
    // test.
    map_.objectFactory = &factory;
    // Mirrored is true when exactly one of the two holds: an orientation of 4 or more, or a flip
    // of 1. Orientation 4 with flip 1 therefore stands unmirrored, its tip at (3, 0) as in the
    // first case.
    const struct {
        uint32_t orientation;
        uint8_t flip;
        bool mirrored;
        Utility::Point tip;  // where the wedge's middle lies from its object's point
    } cases[] = {
        {0, 0, false, {3, 0}}, {1, 0, false, {0, 3}}, {4, 0, true, {-3, 0}}, {5, 0, true, {0, -3}},
        {6, 0, true, {3, 0}},  {7, 0, true, {0, 3}},  {0, 1, true, {-3, 0}}, {4, 1, false, {3, 0}},
    };
    int32_t room = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.orientation) + " flip " + std::to_string(c.flip));
        // A one-cell room each, its doodad at the cell's middle, which no turn moves.
        const Utility::Point corner{23 * (room % 4), 23 * (room / 4)};
        ++room;
        uint32_t privateState = 1;
        Terrain::SpawnObjectList({Terrain::MakeDoodadPlacement(L"Block/Wedge.ao", L"Block/Rock", 11, 11, c.flip, 0.0f, 1.0f)},
                                 map_, corner, {1, 1}, c.orientation, 0, privateState);
        const Game::GameObject* made = nullptr;
        // The spawned object is recognised by its position, and since it may be awake or asleep,
        // both lists are searched.
        const auto find = [&](Game::GameObject& object) {
            if (static_cast<const Game::Positioned&>(object.GetPositioned()).Position() ==
                Utility::Point{corner.x + 11, corner.y + 11})
                made = &object;
        };
        world_.GetObjectManager().ForEachAwake(find);
        world_.GetObjectManager().ForEachAsleep(find);
        ASSERT_NE(made, nullptr);
        const auto& positioned = static_cast<const Game::Positioned&>(made->GetPositioned());
        EXPECT_EQ((positioned.Flags() & Game::Positioned::Flipped) != 0, c.mirrored);
        const Utility::Point at{corner.x + 11, corner.y + 11};
        EXPECT_EQ(map_.GetGridLayerValue(at.x + c.tip.x, at.y + c.tip.y, 0), 0);
        // The wedge reaches from 0 to 6 on one side only, so the cell as far behind the object
        // must stay open; a wedge turned the wrong way would close it.
        EXPECT_GT(map_.GetGridLayerValue(at.x - c.tip.x, at.y - c.tip.y, 0), 0);
    }
    map_.objectFactory = nullptr;
}

}  // namespace
