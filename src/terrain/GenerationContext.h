// One generation of an area's terrain: the target map, the parameters that name the area
// and the seed, the tile store, the size scale, the doodad hash and what the layout steps
// keep for one attempt. The world's area loading builds it on its stack around the map.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "data/WorldAreas.h"
#include "terrain/LayoutStepHook.h"
#include "terrain/MasterFile.h"
#include "terrain/RoomList.h"
#include "terrain/TerrainGraph.h"
#include "terrain/TileMap.h"
#include "terrain/TileSet.h"

namespace Terrain {

namespace Generation {
class LayoutSteps;
}

// Where a sub-graph lies in the map, in tiles.
struct SubGraphPlacement {
    int32_t x = 0;
    int32_t y = 0;
    uint8_t isDungeon = 0;
};

// One sub-graph of the topology: its size in tiles (0 until prepared), its graph file and
// its master file (unset until prepared).
struct SubGraphEntry {
    int32_t width = 0;
    int32_t height = 0;
    std::wstring graphPath;
    MasterFileHandle master;
};

// The caller fills seed and worldArea and leaves the rest zero or empty.
struct GenerationParameters {
    uint32_t seed = 0;
    // The generator state at the start of the current attempt; 0 before the first.
    uint32_t attemptSeed = 0;
    // From the world area's row: skip validation, and stop a dungeon topology after its
    // sub-graphs.
    uint8_t skipValidation = 0;
    Data::RowRef<Data::WorldAreas_Row> worldArea;
    // How the caller named the area, for the error when it has no row.
    std::wstring requestedArea;
    // Preset, or null to choose one in every attempt; the chosen row is stored here.
    Data::RowRef<Data::Topologies_Row> topology;
    // A graph or room list file laid out in place of the topology row's file (tools).
    std::wstring topologyFile;
    int32_t outerBufferSize = 0;
    std::vector<std::shared_ptr<const RoomList>> roomLists;
    // The laid-out copies, nodes shifted into map units.
    std::vector<std::shared_ptr<OutdoorGraph>> outdoorGraphs;
    // Entry i belongs to sub-graph i.
    std::vector<SubGraphPlacement> subGraphPlacements;
};

// The steps of one attempt, as the phase hook reports them.
enum class GenerationPhase { Layout, Validation, Passability, Doodads, Objects };

class GenerationContext {
public:
    // The map and the parameters outlive the context. The caller then sets sizePercent,
    // sizeIncrease and isLabyrinth.
    GenerationContext(TileMap& map, GenerationParameters& parameters);
    virtual ~GenerationContext();
    GenerationContext(const GenerationContext&) = delete;
    GenerationContext& operator=(const GenerationContext&) = delete;

    // Undoes what a failed attempt left: the sub-graphs, room lists, outdoor graphs and
    // placements, the doodad hash and the map's passability layers. The map's cells and
    // corners stay (the next attempt sizes the map anew), and so does the generator state.
    // The map's world objects go too.
    virtual void ResetAttempt();

    // Whether a point (world units) lies outside every sub-graph after `index`.
    bool IsOutsideLaterSubGraphs(Utility::Point point, size_t index) const;

    // Cleared when a dungeon topology starts; dungeon tiling ORs its result into it.
    uint8_t dungeonFillFlag = 0;
    uint8_t isLabyrinth = 0;
    uint8_t goldenChestPending = 0;
    TileMap& tileMap;
    GenerationParameters& parameters;
    TileSet tileSet;
    // Linear size scale in percent.
    uint32_t sizePercent = 100;
    // The area-size increase in percent that sizePercent comes from; only logged.
    uint32_t sizeIncrease = 0;
    uint32_t doodadHash = 0;
    std::vector<SubGraphEntry> subGraphs;
    // The dungeon and outdoor layouts; generation fails without them.
    Generation::LayoutSteps* layouts = nullptr;
    // Attempts begun by the last generation.
    uint32_t attempts = 0;
    // Told as each step of an attempt starts (started) and ends; for measuring.
    std::function<void(GenerationPhase phase, bool started)> phaseHook;
    // Handed to the outdoor layout of each attempt.
    LayoutStepHook layoutStepHook;
};

// The linear scale of an area whose size grows by the percentage: an area 44 % larger
// is 120 % as wide and as high.
uint32_t SizePercentForIncrease(uint32_t sizeIncrease);

// The world's area stats that shape generation: the size increase in percent, and a
// labyrinthine area when the second is not 0.
inline constexpr uint32_t AreaSizeIncreaseStat = 1041;
inline constexpr uint32_t LabyrinthAreaStat = 1042;
// Sets the context's size scale, size increase and labyrinth flag from the two stats.
void ApplyAreaStats(GenerationContext& context, int32_t sizeIncrease, int32_t labyrinth);

}  // namespace Terrain
