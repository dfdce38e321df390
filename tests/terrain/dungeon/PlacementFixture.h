// Room placement fixtures: a pack with the room edge and ground types, a few rooms and
// a room set over them, and dungeon graphs put together node by node in grid cells.
#pragma once

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "terrain/RoomFixture.h"
#include "terrain/RoomSet.h"
#include "terrain/TerrainGraph.h"
#include "terrain/dungeon/LayoutState.h"
#include "terrain/dungeon/RoomGrid.h"

namespace DungeonTest {

class PlacementFixture : public ::testing::Test {
protected:
    PlacementFixture()
    {
        TerrainTest::AddRoomTypes(files_);
        // Hall rooms: 2 x 1 with the hall edge on slots 0, 1 and 4; 1 x 1 with one.
        files_.Add(L"Rooms/hall.arm", TerrainTest::RoomText::Sized(2, 1, {5, 5, 0, 0, 5, 0}).Text());
        files_.Add(L"Rooms/end.arm", TerrainTest::RoomText::Sized(1, 1, {5}).Text());
        graph_.width = 10;
        graph_.height = 8;
        graph_.xResolution = 10;
        graph_.yResolution = 8;
    }

    // A set of the given room lines (one "path" per line); each call writes a new file,
    // as the first one stays cached.
    Terrain::RoomSetHandle AddSet(const std::wstring& rooms)
    {
        const std::wstring path = L"Sets/set" + std::to_wstring(++sets_) + L".rs";
        files_.Add(path, L"version 2\r\n\r\n" + rooms);
        return Terrain::GetRoomSetResource(path);
    }
    Terrain::DungeonNode& Node(int32_t x, int32_t y, const std::wstring& type = L"")
    {
        auto& node = static_cast<Terrain::DungeonNode&>(*graph_.AddNode({x, y}));
        node.type = type;
        return node;
    }
    Terrain::DungeonEdge& Edge(Terrain::DungeonNode& a, uint32_t slotA, Terrain::DungeonNode& b, uint32_t slotB,
                               const std::wstring& edgeType)
    {
        auto edge = std::make_unique<Terrain::DungeonEdge>();
        edge->first = &a;
        edge->second = &b;
        edge->edgeType = Terrain::GetEdgeTypeResource(edgeType);
        a.edges[slotA] = edge.get();
        b.edges[slotB] = edge.get();
        graph_.edges.push_back(std::move(edge));
        return static_cast<Terrain::DungeonEdge&>(*graph_.edges.back());
    }
    Terrain::Generation::Dungeon::DungeonLayoutState Layout(const Terrain::RoomSetHandle& set, uint32_t columns = 10,
                                                           uint32_t rows = 8)
    {
        auto grid = std::make_shared<Terrain::RoomList>(
            Terrain::Generation::Dungeon::MakeRoomGrid(L"graph", columns, rows, 10, 1));
        return {grid, set, &graph_, 100, 0, 0, {}};
    }

    TerrainTest::PackedFiles files_;
    Terrain::DungeonGraph graph_;
    uint32_t sets_ = 0;
};

}  // namespace DungeonTest
