// A small dungeon layout for the placement steps: a room grid of 10-unit cells with an
// overlap of 1, a room set written as a file, and rooms put together from their parts
// (RoomText) with a second ground type, rock, beside the floor.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "terrain/RoomFixture.h"
#include "terrain/TerrainGraph.h"
#include "terrain/dungeon/LayoutState.h"
#include "terrain/dungeon/RoomGrid.h"

namespace DungeonTest {

// Dictionary indexes of LayoutSteps rooms.
inline constexpr uint32_t RoomsEdge = 1, Floor = 2, Spiral = 4, Hall = 5, Rock = 6;
// The hall edge type's file.
inline constexpr const wchar_t* HallPath = L"Metadata/hall.et";

class LayoutSteps : public ::testing::Test {
protected:
    LayoutSteps()
    {
        TerrainTest::AddRoomTypes(files_);
        files_.Add(L"Metadata/rock.gt", L"Rock 1 1 0");
    }

    // A 1 x 1 key whose corners (top-left, top-right, bottom-right, bottom-left) carry
    // the dictionary ground types.
    static std::wstring CornerKey(uint32_t c0, uint32_t c1, uint32_t c2, uint32_t c3)
    {
        return L"k 1 1 0 0 0 0 0 0 0 0 0 0 0 0 " + std::to_wstring(c0) + L" " + std::to_wstring(c1) + L" " +
               std::to_wstring(c2) + L" " + std::to_wstring(c3) + L" 0 0 0 0 0 0";
    }
    // A w x h room of the type with exit edges as RoomText::Sized.
    Terrain::RoomHandle AddRoom(const std::wstring& path, uint32_t w, uint32_t h, const std::vector<uint32_t>& edges,
                                const std::wstring& type = L"hall", const std::wstring& key = L"s")
    {
        TerrainTest::RoomText text = TerrainTest::RoomText::Sized(w, h, edges);
        text.dictionary += L" \"Metadata/rock.gt\"";
        text.dictionary[0] = L'6';
        text.type = L"\"" + type + L"\" 0 1";
        text.key = key;
        files_.Add(path, text.Text());
        return Terrain::GetRoomResource(path);
    }
    // A plain w x h filler of one ground type.
    Terrain::RoomHandle AddFiller(const std::wstring& path, uint32_t w, uint32_t h, uint32_t ground)
    {
        return AddRoom(path, w, h, {}, L"", CornerKey(ground, ground, ground, ground));
    }
    // The room set of the lines ("weight \"path\"" or "\"path\""); each call writes a
    // new file, as the first one stays cached.
    void UseRoomSet(const std::wstring& lines)
    {
        const std::wstring path = L"Metadata/set" + std::to_wstring(++sets_) + L".rs";
        files_.Add(path, L"version 2\r\n" + lines);
        layout_.roomSet = Terrain::GetRoomSetResource(path);
    }
    // A set of one 1 x 1 room with the hall edge on its top side: the hall's only
    // corridor size, at weight 1.
    Terrain::RoomHandle UseHallEndRoom()
    {
        Terrain::RoomHandle end = AddRoom(L"Rooms/end.arm", 1, 1, {Hall});
        UseRoomSet(L"\"Rooms/end.arm\"\r\n");
        return end;
    }
    Terrain::RoomList& MakeGrid(uint32_t columns, uint32_t rows)
    {
        layout_.grid = std::make_shared<Terrain::RoomList>(
            Terrain::Generation::Dungeon::MakeRoomGrid(L"graph", columns, rows, 10, 1));
        return *layout_.grid;
    }
    Terrain::RoomList& Grid() { return *layout_.grid; }
    // The instance covering a cell, or null.
    const Terrain::RoomInstance* At(int32_t x, int32_t y)
    {
        const uint32_t n = Terrain::Generation::Dungeon::GridCell(Grid(), x, y);
        return n >= Terrain::Generation::Dungeon::FirstInstanceCell ? &Grid().rooms[n - 2] : nullptr;
    }
    static Terrain::EdgeTypeHandle Edge(const wchar_t* path) { return Terrain::GetEdgeTypeResource(path); }

    // A graph of one resolution unit per cell, so that a node's position is its cell.
    void MakeGraph(uint32_t columns, uint32_t rows)
    {
        graph_.width = graph_.xResolution = columns;
        graph_.height = graph_.yResolution = rows;
        layout_.graph = &graph_;
    }
    Terrain::DungeonNode* Node(int32_t x, int32_t y)
    {
        return static_cast<Terrain::DungeonNode*>(graph_.AddNode({x, y}));
    }
    Terrain::DungeonEdge& AddEdge(Terrain::GraphNode* first, Terrain::GraphNode* second, const wchar_t* edgeType)
    {
        auto edge = std::make_unique<Terrain::DungeonEdge>();
        edge->first = first;
        edge->second = second;
        edge->edgeType = Edge(edgeType);
        // Each end takes the edge in its first free slot.
        for (Terrain::GraphNode* end : {first, second})
            for (Terrain::GraphEdge*& slot : end->edges)
                if (!slot) {
                    slot = edge.get();
                    break;
                }
        graph_.edges.push_back(std::move(edge));
        return static_cast<Terrain::DungeonEdge&>(*graph_.edges.back());
    }
    // An instance without a room (a node area or a corridor room); its index.
    uint32_t Unfurnished(uint32_t x, uint32_t y, uint32_t w = 1, uint32_t h = 1, const wchar_t* edgeType = nullptr)
    {
        Terrain::Generation::Dungeon::RoomInstanceSettings settings;
        if (edgeType) settings.edgeType = Edge(edgeType);
        Terrain::Generation::Dungeon::PlaceRoom(Grid(), {{}, 0, w, h}, x, y, settings);
        return uint32_t(Grid().rooms.size() - 1);
    }

    TerrainTest::PackedFiles files_;
    uint32_t sets_ = 0;
    Terrain::DungeonGraph graph_;
    Terrain::Generation::Dungeon::DungeonLayoutState layout_;
};

}  // namespace DungeonTest
