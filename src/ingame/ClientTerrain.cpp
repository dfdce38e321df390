// Generating an area's terrain for the client world.
#include "ingame/ClientTerrain.h"

#include "app/Log.h"
#include "ingame/Decoration.h"
#include "objects/WorldObjectFactory.h"
#include "terrain/Generation.h"
#include "terrain/generation/Layouts.h"

namespace InGame {

// Generates an area into the world's client map, made here when there is none, and returns the
// tile and doodad hashes. The order matters: the stats go on the context before generation, and
// the environment and decoration use what generation leaves in the parameters and the context.
TerrainHashes GenerateAreaTerrain(ClientWorld& world, const Data::RowRef<Data::WorldAreas_Row>& area, uint32_t seed)
{
    ClientTileMap& map = world.GetClientTileMap() != nullptr ? *world.GetClientTileMap() : world.CreateTileMap(0, 0);
    Game::WorldObjectFactory objects(world);
    // The factory lives on this stack frame, so the map's pointer to it must be cleared on each
    // way out, by return or by exception.
    map.objectFactory = &objects;
    Terrain::GenerationParameters parameters;
    parameters.seed = seed;
    parameters.worldArea = area;
    Terrain::GenerationContext context(map, parameters);
    context.layouts = &Terrain::Generation::DefaultLayouts();
    Terrain::ApplyAreaStats(context, world.AreaStats().GetStat(Terrain::AreaSizeIncreaseStat),
                            world.AreaStats().GetStat(Terrain::LabyrinthAreaStat));
    TerrainHashes hashes;
    try {
        Terrain::Generation::GenerateTerrain(context);
        // Taken before DecorateArea runs, so the hashes cover generation alone.
        hashes = {map.ComputeTileHash(), context.doodadHash};
        Utility::LogMessage(L"Tile hash: " + std::to_wstring(hashes.tile), 77, Utility::LogLevel::Info);
        Utility::LogMessage(L"Doodad hash: " + std::to_wstring(hashes.doodad), 78, Utility::LogLevel::Info);
        // The environment of the topology the generator chose (none: chosen by the area).
        world.SetAreaEnvironment(parameters.topology ? parameters.topology->Environment
                                                     : Data::RowRef<Data::Environments_Row>());
        // The decoration goes on from where generation left the random generator.
        world.SetDecoration(DecorateArea(context, map, DefaultDecorationLoaders()));
    } catch (...) {
        map.objectFactory = nullptr;
        throw;
    }
    map.objectFactory = nullptr;
    return hashes;
}

}  // namespace InGame
