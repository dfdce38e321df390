// Feeds arbitrary UTF-16LE text to the outdoor graph reader, prepares what it reads and
// grows the node regions: the Voronoi diagram of the nodes and points, the region graph
// and the four passes that move them. Every outcome must be the reader's error, a
// terrain error, or the same nodes and edges (the passes only move and add points), a
// region graph whose edges join its own nodes.
#include "OutdoorFuzz.h"
#include "TerrainText.h"
#include "terrain/outdoor/NodeRegions.h"

#include <cstdlib>

namespace {

using namespace Terrain;
using namespace Terrain::Generation::Outdoor;

void Regions(std::wistream& in, uint32_t seed)
{
    OutdoorFuzz::PreparedGraph prepared(in, seed);
    OutdoorGraph& graph = prepared.graph;
    OutdoorGenerator& generator = prepared.generator;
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
