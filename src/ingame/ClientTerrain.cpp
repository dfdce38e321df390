// Generating an area's terrain for the client world.
#include "ingame/ClientTerrain.h"

#include "app/Log.h"
#include "objects/WorldObjectFactory.h"
#include "terrain/Generation.h"
#include "terrain/generation/Layouts.h"

namespace InGame {

namespace {

constexpr Stats::StatId AreaSizeIncreaseStat = 1041;
constexpr Stats::StatId LabyrinthStat = 1042;

}  // namespace

TerrainHashes GenerateAreaTerrain(ClientWorld& world, const Data::RowRef<Data::WorldAreas_Row>& area, uint32_t seed)
{
    ClientTileMap& map = world.GetClientTileMap() != nullptr ? *world.GetClientTileMap() : world.CreateTileMap(0, 0);
    Game::WorldObjectFactory objects(world);
    map.objectFactory = &objects;
    Terrain::GenerationParameters parameters;
    parameters.seed = seed;
    parameters.worldArea = area;
    Terrain::GenerationContext context(map, parameters);
    context.layouts = &Terrain::Generation::DefaultLayouts();
    const int32_t increase = world.AreaStats().GetStat(AreaSizeIncreaseStat);
    context.sizeIncrease = static_cast<uint32_t>(increase);
    context.sizePercent = Terrain::SizePercentForIncrease(static_cast<uint32_t>(increase));
    context.isLabyrinth = world.AreaStats().GetStat(LabyrinthStat) != 0 ? 1 : 0;
    try {
        Terrain::Generation::GenerateTerrain(context);
    } catch (...) {
        map.objectFactory = nullptr;
        throw;
    }
    map.objectFactory = nullptr;
    const TerrainHashes hashes{map.ComputeTileHash(), context.doodadHash};
    Utility::LogMessage(L"Tile hash: " + std::to_wstring(hashes.tile), 0, Utility::LogLevel::Info);
    Utility::LogMessage(L"Doodad hash: " + std::to_wstring(hashes.doodad), 0, Utility::LogLevel::Info);
    return hashes;
}

}  // namespace InGame
