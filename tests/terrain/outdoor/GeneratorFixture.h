// Outdoor graphs built in code for the generator's steps: a pack with a few ground and
// edge types (plain, wide and virtual), nodes and edges added one by one, a map and a
// view, and the generator over them.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "app/Random.h"
#include "terrain/TerrainFixture.h"
#include "terrain/TerrainGraph.h"
#include "terrain/TileMap.h"
#include "terrain/dungeon/Draws.h"
#include "terrain/outdoor/OutdoorGenerator.h"

namespace OutdoorTest {

using namespace Terrain;
using Terrain::Generation::Outdoor::OutdoorGenerator;
using Utility::Point;

using DungeonTest::DrawCheck;

class Generator : public ::testing::Test {
protected:
    Generator()
    {
        files_.Add(L"Metadata/floor.gt", L"Floor 1 1 1 0");
        files_.Add(L"Metadata/grass.gt", L"Grass 1 1 1 0");
        files_.Add(L"Metadata/path.et", L"Path Metadata/floor.gt Metadata/floor.gt 0 1 0");
        files_.Add(L"Metadata/river.et", L"River Metadata/floor.gt Metadata/floor.gt 0 1 0");
        files_.Add(L"Metadata/cliff.et", L"Cliff Metadata/floor.gt Metadata/grass.gt 0 3 0");
        files_.Add(L"Metadata/big.et", L"Big Metadata/floor.gt Metadata/floor.gt 0 3 0");
        files_.Add(L"Metadata/bank.et", L"Bank Metadata/floor.gt Metadata/grass.gt 0 1 0");
        // Virtual bands: a road splitting into two paths, a chiral stream into banks.
        files_.Add(L"Metadata/road.et",
                   L"Road Metadata/floor.gt Metadata/floor.gt 0 3 0 virtual Metadata/path.et 0 Metadata/path.et 0 0 0");
        files_.Add(L"Metadata/stream.et",
                   L"Stream Metadata/floor.gt Metadata/grass.gt 0 3 0 virtual Metadata/bank.et 0 Metadata/bank.et 1 0 0");
        graph_.width = 30;
        graph_.height = 30;
        graph_.xResolution = graph_.width * 23;
        graph_.yResolution = graph_.height * 23;
    }
    static EdgeTypeHandle Type(const std::wstring& name) { return GetEdgeTypeResource(L"Metadata/" + name + L".et"); }

    OutdoorNode& Node(int32_t x, int32_t y, uint32_t exist = 100)
    {
        auto& node = static_cast<OutdoorNode&>(*graph_.AddNode({x, y}));
        node.existPercent = exist;
        return node;
    }
    OutdoorEdge& Edge(GraphNode& a, GraphNode& b, const std::wstring& type, std::vector<Point> points = {},
                      uint32_t minWidth = 0, uint32_t maxWidth = 0)
    {
        auto edge = std::make_unique<OutdoorEdge>();
        edge->edgeType = Type(type);
        edge->points = std::move(points);
        edge->minWidth = minWidth;
        edge->maxWidth = maxWidth;
        return static_cast<OutdoorEdge&>(*ConnectEdge(a, b, graph_, std::move(edge)));
    }
    static Point At(const GraphNode& node) { return {node.x, node.y}; }
    // The generator over the graph and a map of the graph's size.
    OutdoorGenerator& MakeGenerator()
    {
        map_.SetSize(static_cast<int32_t>(graph_.width), static_cast<int32_t>(graph_.height));
        view_ = Terrain::Generation::Dungeon::TileMapView{&map_, 0, 0, static_cast<int32_t>(graph_.width),
                                                           static_cast<int32_t>(graph_.height)};
        generator_ = std::make_unique<OutdoorGenerator>(FillTilesHandle(), tileSet_, graph_, view_, RoomSetHandle());
        return *generator_;
    }
    int32_t IndexOf(const GraphNode* node) const { return graph_.IndexOf(node); }
    // The graph's nodes in order, leaving out `gone`. Taken before a step that should
    // remove those, it is what the graph holds after the step: a removed node is told
    // by the survivors, never by its own address, which a node made later may be given.
    std::vector<const GraphNode*> NodesBut(std::initializer_list<const GraphNode*> gone = {}) const
    {
        std::vector<const GraphNode*> nodes;
        for (const auto& node : graph_.nodes)
            if (std::find(gone.begin(), gone.end(), node.get()) == gone.end()) nodes.push_back(node.get());
        return nodes;
    }

    TerrainTest::PackedFiles files_;
    OutdoorGraph graph_;
    TileMap map_;
    Terrain::Generation::Dungeon::TileMapView view_;
    TileSet tileSet_;
    std::unique_ptr<OutdoorGenerator> generator_;
};

}  // namespace OutdoorTest
