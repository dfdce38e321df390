// The sample dungeon's decals, placed by the client world's load from the built content.
#include "ingame/ClientWorld.h"
#include "support/TestSupport.h"

#include "Resource/ResourceManager.h"
#include "data/DataTable.h"
#include "data/WorldAreas.h"
#include "file/FileAccess.h"
#include "file/PackFile.h"
#include "objects/AnimatedObjectType.h"
#include "objects/ObjectTypeRegistry.h"
#include "objects/registries/ClientComponentFactories.h"
#include "renderer/CullingQuadtree.h"
#include "renderer/Scene.h"

#include <gtest/gtest.h>

// A decal points into its atlas's rectangles: the decal holds the atlas, so a garbage
// collection after the load (the in-game state collects once the player stands in the
// area) leaves every decal readable when the map's decals are built on the device.
TEST(SampleDecals, PlacedDecalsKeepTheirAtlasThroughAGarbageCollection)
{
    Resource::GetDefaultResourceManager();
    const auto pack = File::PackFile::Open((TestSupport::BuildDir() / "Content.dskp").wstring(), false);
    File::SetProcessPack(pack.get());
    {
        const auto objectTypes = Game::RegisterObjectTypes();
        const auto clientComponents = Game::InstallClientComponentFactories();
        const auto animatedTypes = Game::RegisterAnimatedObjectTypes();
        InGame::ClientWorld world;
        world.LoadArea(Data::GetTable<Data::WorldAreas_Row>(Resource::GetDefaultResourceManager())
                           ->FindById(L"SampleDungeon"),
                       12345, Stats::SortedStatList());
        ASSERT_GT(world.Decoration().decals, 0u);
        Resource::CollectGarbage(0);

        InGame::ClientTileMap& map = *world.GetClientTileMap();
        Platform::Device device;
        Renderer::Scene scene;
        const auto [width, height] = world.GetMaxExtent();
        Renderer::CullingQuadtree tree(250.0f, 0.0f, 0.0f, width, height);
        map.Activate(tree, scene, &device);
        for (int32_t y = 0; y < map.Height(); y += 4)
            for (int32_t x = 0; x < map.Width(); x += 4) map.UpdateActiveWindow(x * 23, y * 23);
        size_t groups = 0;
        for (int32_t cell = 0; cell < map.Decals().Width() * map.Decals().Height(); ++cell) groups += map.Decals().Cell(cell).size();
        EXPECT_GT(groups, 0u);
        map.Deactivate();
    }
    Resource::CollectGarbage(0);
    File::SetProcessPack(nullptr);
}
