// Master files (".tsi"): the settings that all areas of one terrain family share: the
// room grid, the storey height, the paths of the content files generation reads, and
// the environment names by zone.
#pragma once

#include <cstdint>
#include <istream>
#include <string>
#include <vector>

#include "terrain/ResourceCache.h"

namespace Terrain {

struct MasterFile {
    // The file's own folder with its trailing separator ("" for a bare name).
    std::wstring directory;
    std::wstring materialsList;
    std::wstring roomSet;
    std::wstring edgeCombination;
    std::wstring fillTiles;
    std::wstring doodads;
    std::wstring tileSet;
    std::wstring outerGroundType;
    std::wstring decals;
    std::wstring critters;
    std::wstring outerEdgeType;
    std::wstring chestData;
    std::wstring monsterData;
    std::wstring reskin;
    std::wstring restrictedGroundTypes;
    uint32_t roomUnitSize = 5;
    uint32_t storeyHeight = 0;
    uint32_t outerBufferSize = 0;
    uint32_t roomOverlap = 1;
    struct SpawnOverride {
        uint8_t dungeon = 0;
        uint8_t outdoor = 0;
    } spawnOverride;
    // Index = zone - 1; zones not named stay empty.
    std::vector<std::wstring> environments;

    static MasterFile Read(std::wistream& in, const std::wstring& path);
    static MasterFile ReadFile(const std::wstring& path);
};

// Zones above this are refused: content names a handful.
inline constexpr uint32_t MaxEnvironmentZone = 64;

using MasterFileHandle = TerrainHandle<MasterFile>;

MasterFileHandle GetMasterResource(const std::wstring& path,
                                   Resource::ResourceManager& manager = Resource::GetDefaultResourceManager());

}  // namespace Terrain
