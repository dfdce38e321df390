// Room files for tests: a room put together from its parts (the defaults make a valid
// version 22 room of one unit with a 1 x 1 key and no exits), and the ground and edge
// types its dictionary names.
#pragma once

#include <string>
#include <vector>

#include "terrain/TerrainFixture.h"

namespace TerrainTest {

struct RoomText {
    uint32_t version = 22;
    std::wstring dictionary =
        L"5 \"Metadata/Terrain/Dungeon/rooms.et\" \"Metadata/floor.gt\" \"pillar\" \"Metadata/spiral.et\" \"Metadata/hall.et\"";
    std::wstring sizes = L"10 10 1 1 1";
    std::wstring type = L"\"hall\" 0 1";
    std::wstring key = L"s";
    std::wstring exits = L"0 0 0 0 0 0 0 0";
    std::wstring spawns = L"0 0 0 0 0 0 0 0 0 0";
    std::wstring tiles = L"s";
    std::wstring tail = L"0 0 0";

    // A w x h unit room whose exit slots carry dictionary edge `edges[i]` (0 none) at
    // height 0; every chiral slot gives chirality 0.
    static RoomText Sized(uint32_t w, uint32_t h, const std::vector<uint32_t>& edges)
    {
        RoomText text;
        text.sizes = L"10 10 1 " + std::to_wstring(w) + L" " + std::to_wstring(h);
        text.exits.clear();
        for (size_t i = 0; i < size_t(w + h) * 2; ++i) {
            const uint32_t edge = i < edges.size() ? edges[i] : 0;
            text.exits += std::to_wstring(edge) + (edge == 4 ? L" 0 0 " : L" 0 ");
        }
        return text;
    }

    std::wstring Text() const
    {
        return L"version " + std::to_wstring(version) + L"\r\n" + dictionary + L"\r\n" + sizes + L"\r\n" + type + L"\r\n" +
               key + L"\r\n" + exits + L"\r\n" + spawns + L"\r\n" + tiles + L"\r\n" + tail + L"\r\n";
    }
};

// Dictionary entries 1-5 of RoomText: the default exit edge, a floor ground (flag 1
// clear), a feature name, a chiral edge and a plain edge.
// Files is anything with Add(path, text).
template <class Files> void AddRoomTypes(Files& files)
{
    files.Add(L"Metadata/floor.gt", L"Floor 0 0");
    files.Add(L"Metadata/Terrain/Dungeon/rooms.et", L"Rooms Metadata/floor.gt Metadata/floor.gt 0 1 0");
    files.Add(L"Metadata/spiral.et", L"Spiral Metadata/floor.gt Metadata/floor.gt 1 1 0");
    files.Add(L"Metadata/hall.et", L"Hall Metadata/floor.gt Metadata/floor.gt 0 1 0");
}

}  // namespace TerrainTest
