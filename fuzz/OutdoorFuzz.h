// Shared by the outdoor layout fuzz targets: a graph read from the fuzzer's text, with
// a view of its size (no map: the graph steps never touch one) and a generator over
// it, prepared from a seed.
#pragma once

#include <algorithm>
#include <cstdint>
#include <istream>

#include "app/Random.h"
#include "terrain/TerrainGraph.h"
#include "terrain/TileSet.h"
#include "terrain/outdoor/OutdoorGenerator.h"

namespace OutdoorFuzz {

struct PreparedGraph {
    PreparedGraph(std::wistream& in, uint32_t seed) : graph(Read(in)), view(ViewOf(graph))
    {
        Utility::SetRandomState(seed);
        generator.PrepareGraph();
    }
    static Terrain::OutdoorGraph Read(std::wistream& in)
    {
        Terrain::OutdoorGraph graph;
        graph.Load(in, L"Metadata/Fuzz/g.tgr");
        return graph;
    }
    static Terrain::Generation::Outdoor::TileMapView ViewOf(const Terrain::OutdoorGraph& graph)
    {
        const auto cells = [](uint32_t n) { return static_cast<int32_t>(std::min<uint32_t>(n, INT32_MAX)); };
        return {nullptr, 0, 0, cells(graph.width), cells(graph.height)};
    }

    Terrain::OutdoorGraph graph;
    Terrain::Generation::Outdoor::TileMapView view;
    Terrain::TileSet tileSet;
    Terrain::Generation::Outdoor::OutdoorGenerator generator{Terrain::FillTilesHandle(), tileSet, graph, view,
                                                             Terrain::RoomSetHandle()};
};

}  // namespace OutdoorFuzz
