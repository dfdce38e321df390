#include "ingame/ClientWorld.h"
#include "objects/TestComponents.h"
#include "renderer/CullingQuadtree.h"
#include "renderer/Scene.h"
#include "terrain/GroundType.h"

#include <gtest/gtest.h>

namespace {

class ClientTileMaps : public ::testing::Test, public TestObjects::ObjectFilesFixture {
protected:
    Resource::ResourceManager manager_;
    InGame::ClientWorld world_;
};

}  // namespace

TEST_F(ClientTileMaps, DrawDataIsSizedWithTheMap)
{
    struct Case {
        int32_t width, height;
        int32_t decalsWide, decalsHigh, groupsWide, groupsHigh;
    };
    for (const Case& c : {Case{10, 7, 3, 2, 3, 2}, Case{0, 0, 1, 1, 0, 0}, Case{12, 3, 4, 1, 4, 1}}) {
        InGame::ClientTileMap& map = world_.CreateTileMap(c.width, c.height);
        EXPECT_EQ(map.Decals().Width(), c.decalsWide) << c.width;
        EXPECT_EQ(map.Decals().Height(), c.decalsHigh) << c.width;
        EXPECT_EQ(map.Doodads().GroupsWide(), c.groupsWide) << c.width;
        EXPECT_EQ(map.Doodads().GroupsHigh(), c.groupsHigh) << c.width;
    }
    // Terrain generation resizes through the tile map: the corners follow.
    InGame::ClientTileMap& map = world_.CreateTileMap(2, 2);
    map.SetSize(10, 7);
    EXPECT_EQ(map.Decals().Width(), 3);
    EXPECT_EQ(map.Doodads().GroupsWide(), 3);
    const Resource::ResourceHandle material{manager_.Add(std::make_unique<Resource::LoadedResource>(L"m", &manager_))};
    map.SetCornerMaterial(10, 7, material, {});   // the last of 11 x 8 corners
    map.SetCornerMaterial(11, 7, material, {});   // outside: skipped
    map.SetStreamGround(9, 6, material);
    map.SetStreamGround(10, 6, material);
    EXPECT_EQ(map.CornerMaterial(10, 7), material);
    EXPECT_FALSE(map.CornerMaterial(11, 7));
    EXPECT_FALSE(map.CornerMaterial(9, 7));
    EXPECT_EQ(map.StreamGround(9, 6), material);
    EXPECT_FALSE(map.StreamGround(10, 6));
}

TEST(ReskinMeshPath, TheVariantLivesBesideTheTileInItsReskinsFolder)
{
    EXPECT_EQ(InGame::ReskinMeshPath(L"Art/Models/Terrain/floor.tgm", L"ice"),
              L"Art/Models/Terrain/alttiles/ice/ice_floor.tgm");
    EXPECT_EQ(InGame::ReskinMeshPath(L"floor.tgm", L"ice"), L"alttiles/ice/ice_floor.tgm");
}

TEST_F(ClientTileMaps, TilesDrawTheirPartsMeshOrItsReskinVariant)
{
    InGame::ClientTileMap& map = world_.CreateTileMap(4, 4);
    Terrain::SubTile floor;
    floor.partName = L"Art/Terrain/floor.tgm";
    Terrain::SubTile wall;
    wall.partName = L"Art/Terrain/wall.tgm";
    Terrain::SubTile ring;
    ring.partName = L"Art/Terrain/ring.tgm";
    Write("Art/Terrain/floor.tgm", L"v");
    Write("Art/Terrain/wall.tgm", L"v");
    Write("Art/Terrain/alttiles/ice/ice_wall.tgm", L"v");
    map.reskin = L"ice";
    map.SetTile(1, 2, {{}, &floor}, 1, 2);
    map.SetTile(2, 2, {{}, &wall}, 0, 0);
    map.SetTile(3, 2, {{}, &floor}, 0, 0);
    // A part whose mesh is missing draws nothing (and is looked for once).
    map.SetTile(0, 0, {{}, &ring}, 0, 0);
    map.SetTile(0, 1, {{}, &ring}, 0, 0);
    EXPECT_FALSE(map.DrawRecord(0, 0).tileMesh);
    EXPECT_FALSE(map.DrawRecord(0, 1).tileMesh);
    ASSERT_TRUE(map.DrawRecord(1, 2).tileMesh);
    EXPECT_EQ(map.DrawRecord(1, 2).tileMesh->Name(), L"Art/Terrain/floor.tgm");
    EXPECT_EQ(map.DrawRecord(2, 2).tileMesh->Name(), L"Art/Terrain/alttiles/ice/ice_wall.tgm");
    // The missing variant is looked for once.
    EXPECT_EQ(map.TilesWithoutVariant(), (std::set<std::wstring>{L"Art/Terrain/floor.tgm", L"Art/Terrain/ring.tgm"}));
    // The record stands at its cell: turned, at its height.
    const auto& m = map.DrawRecord(1, 2).worldTransform.value;
    const auto& n = map.DrawRecord(3, 2).worldTransform.value;
    EXPECT_NE(m.m[3][0], n.m[3][0]);
    EXPECT_NE(m.m[3][2], n.m[3][2]);
    EXPECT_NE(m.m[0][0], n.m[0][0]);
    map.SetTile(1, 2, {}, 0, 0);
    EXPECT_FALSE(map.DrawRecord(1, 2).tileMesh);
    EXPECT_FALSE(map.DrawRecord(7, 7).tileMesh);
}

TEST_F(ClientTileMaps, RoofsFadeWhileThePlayerStandsAtAHideRoofCorner)
{
    Write("Metadata/roof.gt", L"Roof 1 1 1 1 0 \"HideRoof\"");
    Write("Metadata/grass.gt", L"Grass 1 1 1 1 0 \"Grass\"");
    InGame::ClientTileMap& map = world_.CreateTileMap(8, 8);
    map.SetCorner(2, 2, Terrain::GetGroundTypeResource(L"Metadata/roof.gt"), true);
    map.SetCorner(5, 5, Terrain::GetGroundTypeResource(L"Metadata/grass.gt"), true);
    ASSERT_NE(map.RoofFadeFeature(), nullptr);
    const int32_t underRoof = 2 * 23 - 11;   // (35 + 11) / 23 = corner 2
    const int32_t outside = 5 * 23;

    // Not attached: the focus moves but the roofs stay.
    map.UpdateActiveWindow(underRoof, underRoof);
    EXPECT_EQ(map.RoofFadeState(), InGame::ClientTileMap::RoofIdle);

    Renderer::Scene scene;
    Renderer::CullingQuadtree tree(250.0f, 0.0f, 0.0f, 2000.0f, 2000.0f);
    map.Activate(tree, scene, nullptr);
    map.UpdateActiveWindow(underRoof, underRoof);
    EXPECT_EQ(map.RoofFadeState(), InGame::ClientTileMap::RoofFadingOut);
    std::vector<float> opacities{map.RoofOpacity()};
    for (int i = 0; i < 2; ++i) {
        map.Update(0.3f);
        opacities.push_back(map.RoofOpacity());
    }
    EXPECT_FLOAT_EQ(opacities[0], 1.0f);
    EXPECT_FLOAT_EQ(opacities[1], 0.4f);
    EXPECT_FLOAT_EQ(opacities[2], 0.0f);

    // Leaving and coming back before the fade-in ends: fading out again.
    map.UpdateActiveWindow(outside, outside);
    EXPECT_EQ(map.RoofFadeState(), InGame::ClientTileMap::RoofFadingIn);
    map.Update(0.25f);
    EXPECT_FLOAT_EQ(map.RoofOpacity(), 0.5f);
    map.UpdateActiveWindow(underRoof + 5, underRoof);   // corner 2 still
    EXPECT_EQ(map.RoofFadeState(), InGame::ClientTileMap::RoofFadingOut);
    map.UpdateActiveWindow(outside, outside);
    map.Update(0.25f);
    map.Update(0.25f);   // back at exactly 1: idle
    EXPECT_FLOAT_EQ(map.RoofOpacity(), 1.0f);
    EXPECT_EQ(map.RoofFadeState(), InGame::ClientTileMap::RoofIdle);

    map.UpdateActiveWindow(underRoof, underRoof);
    map.Deactivate();
    EXPECT_EQ(map.RoofFadeState(), InGame::ClientTileMap::RoofIdle);
    EXPECT_FALSE(map.Attached());
}

TEST_F(ClientTileMaps, TheFocusMovesTheDecalWindow)
{
    InGame::ClientTileMap& map = world_.CreateTileMap(40, 40);
    map.UpdateActiveWindow(20 * 23, 12 * 23);
    // Decal cells of four tiles: [5 - 2, 5 + 3) x [3 - 2, 3 + 3).
    EXPECT_EQ(map.Decals().Window(), (Renderer::CellWindow{3, 8, 1, 6}));
    map.UpdateActiveWindow(0, 39 * 23);
    EXPECT_EQ(map.Decals().Window(), (Renderer::CellWindow{0, 3, 7, 11}));
}
