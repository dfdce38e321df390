// Room sets (".rs"): the weighted rooms that dungeon areas of one terrain family are
// built from, each indexed in all eight orientations so that layout can ask which
// rooms fit four side edges, a ring of exits, a set of exits, a filler spot of one
// ground type, or a special number. Every list keeps insertion order: callers pick
// from them with the global generator, so the order is part of the result.
#pragma once

#include <cstdint>
#include <deque>
#include <istream>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "terrain/Room.h"
#include "terrain/WeightedList.h"

namespace Terrain {

using RoomSize = std::pair<uint32_t, uint32_t>;

// A room under one orientation, with its size after turning.
struct OrientedRoomRef {
    RoomHandle room;
    uint32_t orientation = 0;
    uint32_t width = 0;
    uint32_t height = 0;
};

// Width and height exchanged for odd orientations.
OrientedRoomRef MakeOrientedRoomRef(const RoomHandle& room, uint32_t orientation);

// The perimeter of a room under one orientation, shared by every record of that room
// and orientation.
using OrientedPerimeter = std::shared_ptr<const RoomEdges>;

struct OrientedRoom : OrientedRoomRef {
    // The four side edges after orientation. The room (or the edge it is filed under,
    // which the room's own exits hold) keeps them loaded, so the record names them
    // without counting: a set holds thousands of these records.
    const Resource::LoadedResource* sides[4] = {};
    OrientedPerimeter perimeter;
};

struct RoomCandidate : OrientedRoomRef {
    OrientedPerimeter perimeter;
    // The perimeter slots that carry the edge the candidate is filed under.
    uint32_t keySlotCount = 0;
    uint32_t weight = 0;
};

struct WeightedRoomSize {
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t weight = 0;
};
using WeightedRoomSizes = WeightedList<WeightedRoomSize>;

// A room with the orientations under which it serves.
struct RoomChoice {
    RoomHandle room;
    std::vector<uint32_t> orientations;
    uint32_t weight = 0;
};
using WeightedRoomChoices = WeightedList<RoomChoice>;

class RoomSet {
public:
    // Edge and ground types are filed by the path they were loaded from ("" unset).
    // Deques: a set files thousands of records under one type or edge, and a growing
    // vector would move every record (with its counted handles) again and again.
    std::map<std::wstring, std::deque<OrientedRoom>> roomsByType;
    std::map<std::wstring, std::map<RoomSize, std::deque<RoomCandidate>>> candidatesByEdge;
    std::map<std::wstring, WeightedRoomSizes> sizesByEdge;
    std::map<std::wstring, WeightedRoomSizes> fillerSizesByGround;
    std::map<std::wstring, std::map<RoomSize, WeightedRoomChoices>> fillerRoomsByGround;
    EdgeTypeHandle borderEdgeType;
    // Entry n: the special rooms numbered n; the last entry: those without a number.
    std::vector<std::vector<RoomHandle>> specialRooms;
    // One path per registration.
    std::vector<std::wstring> roomPaths;

    // The rooms of a type whose four side edges are exactly the four given.
    std::vector<OrientedRoomRef> FindMatchingRooms(const std::wstring& roomType, const EdgeTypeHandle (&sides)[4]) const;
    // The rooms filed under the edge whose perimeter matches every set slot of the query.
    WeightedRoomChoices FindRoomsForPerimeter(const EdgeTypeHandle& edge, const RoomEdges& query) const;
    // The rooms of a type whose perimeter holds every required slot.
    std::vector<OrientedRoomRef> FindRoomsWithExits(const std::wstring& roomType,
                                                    const std::vector<RoomEdgeSlot>& required) const;
    // The filler rooms of a ground type and size, or a shared empty list.
    const WeightedRoomChoices& GetFillerRooms(const GroundTypeHandle& ground, uint32_t width, uint32_t height) const;

    static RoomSet Read(std::wistream& in, const std::wstring& path);
    static RoomSet ReadFile(const std::wstring& path);
};

using RoomSetHandle = TerrainHandle<RoomSet>;

RoomSetHandle GetRoomSetResource(const std::wstring& path,
                                 Resource::ResourceManager& manager = Resource::GetDefaultResourceManager());

// The path a handle was loaded from; "" for an unset handle.
std::wstring ResourcePath(const Resource::ResourceHandle& handle);

}  // namespace Terrain
