// Room lists (".arl"): a fixed set of rooms and where each stands on the room grid,
// with its orientation, height and the exits open as doors. The dungeon room placer
// fills the same record for graph layouts.
#pragma once

#include <cstdint>
#include <functional>
#include <istream>
#include <string>
#include <vector>

#include "terrain/Room.h"

namespace Terrain {

// The largest room grid side a list may make, in room units.
inline constexpr uint32_t MaxRoomGridSide = 4096;

struct RoomInstance {
    RoomHandle room;
    // The room's corner on the room grid, in room units.
    uint32_t x = 0;
    uint32_t y = 0;
    // Added to every tile's base height.
    int32_t heightOffset = 0;
    // 0-7, or 8 when none was named.
    uint32_t orientation = Utility::kAnyOrientation;
    std::vector<std::wstring> names;
    // The room's size, exchanged for odd orientations.
    uint32_t widthUnits = 0;
    uint32_t heightUnits = 0;
    // Enabled doors hold the default exit edge type.
    RoomEdges doors;
    uint8_t accessible = 0;
    uint8_t impenetrable = 0;
    // For an instance without a room: the edge type whose rooms it takes.
    EdgeTypeHandle edgeType;
};

// Appends "default" to the names while they are empty when a spawn location of the
// room's slot 7 has that id.
void AddDefaultRoomName(RoomInstance& instance, const Room& room);

struct RoomList {
    std::wstring path;
    uint32_t gridWidth = 0;
    uint32_t gridHeight = 0;
    uint32_t roomUnitSize = 0;
    uint32_t roomOverlap = 1;
    // gridWidth x gridHeight, index x + gridWidth y: 0 no room, else room index + 2.
    std::vector<uint32_t> cells;
    std::vector<RoomInstance> rooms;
    // Whole rooms that tiling placed as fill; they hold no cells.
    std::vector<RoomInstance> fillInstances;
    // Set when a group of edges could not be connected.
    bool connectFailed = false;

    RoomList() = default;
    // An empty list for a graph layout.
    RoomList(std::wstring path, uint32_t gridWidth, uint32_t gridHeight, uint32_t roomUnitSize, uint32_t roomOverlap);

    static RoomList Read(std::wistream& in, const std::wstring& path);
};

// Calls the visitor for every room record of the list on its grid, in list order.
void VisitTerrainRecords(const RoomList& list, const std::function<void(const RoomInstance&)>& visit);
// The same for the rooms that tiling placed whole at tile positions, in placing order.
void VisitTilePositionedTerrainRecords(const RoomList& list, const std::function<void(const RoomInstance&)>& visit);

// Reads the list at the path; rooms come through the room cache.
void ReadRoomList(RoomList& list, const std::wstring& path);

}  // namespace Terrain
