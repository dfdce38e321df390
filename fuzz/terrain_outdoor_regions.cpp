// Feeds arbitrary UTF-16LE text to the outdoor graph reader, prepares what it reads and
// grows the node regions: the Voronoi diagram of the nodes and points, the region graph
// and the four passes that move them. Every outcome must be the reader's error, a
// terrain error, or the same nodes and edges (the passes only move and add points), a
// region graph whose edges join its own nodes.
#include "TerrainText.h"
#include "app/Random.h"
#include "terrain/TerrainGraph.h"
#include "terrain/TileSet.h"
#include "terrain/outdoor/NodeRegions.h"
#include "terrain/outdoor/OutdoorGenerator.h"

#include <algorithm>
#include <cstdlib>

namespace {

using namespace Terrain;
using namespace Terrain::Generation::Outdoor;

void Regions(std::wistream& in, uint32_t seed)
{
    OutdoorGraph graph;
    graph.Load(in, L"Metadata/Fuzz/g.tgr");
    // The steps here never touch the map.
    const auto cells = [](uint32_t n) { return static_cast<int32_t>(std::min<uint32_t>(n, INT32_MAX)); };
    TileMapView view{nullptr, 0, 0, cells(graph.width), cells(graph.height)};
    TileSet tileSet;
    OutdoorGenerator generator(FillTilesHandle(), tileSet, graph, view, RoomSetHandle());
    Utility::SetRandomState(seed);
    generator.PrepareGraph();
    const size_t nodes = graph.nodes.size();
    const size_t edges = graph.edges.size();
    size_t points = 0;
    for (const auto& edge : graph.edges) points += edge->points.size();
    RegionBuilder builder;
    BuildVoronoiRegions(builder, generator);
    if (builder.regionGraph)
        for (const auto& border : builder.regionGraph->edges)
            if (builder.regionGraph->IndexOf(border->first) < 0 || builder.regionGraph->IndexOf(border->second) < 0)
                std::abort();
    JitterInRegions(builder);
    size_t after = 0;
    for (const auto& edge : graph.edges) after += edge->points.size();
    if (graph.nodes.size() != nodes || graph.edges.size() != edges || after < points) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 4) return 0;
    const uint32_t seed = data[0] | data[1] << 8 | data[2] << 16 | uint32_t(data[3]) << 24;
    TerrainFuzz::Run(data + 4, size - 4, [seed](std::wistream& in) { Regions(in, seed); });
    return 0;
}
