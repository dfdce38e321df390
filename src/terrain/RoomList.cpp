// The room list reader.
#include "terrain/RoomList.h"

#include <algorithm>

#include "terrain/TextReader.h"

namespace Terrain {

// Runs over slot 7 and tests for an empty name list inside the loop, so a second "default"
// location adds nothing, nor does one on an instance that already has a name.
void AddDefaultRoomName(RoomInstance& instance, const Room& room)
{
    for (const SpawnLocation& location : room.spawnLists[7]) {
        if (location.id == L"default" && instance.names.empty()) instance.names.emplace_back(L"default");
    }
}

void VisitTerrainRecords(const RoomList& list, const std::function<void(const RoomInstance&)>& visit)
{
    for (const RoomInstance& room : list.rooms) visit(room);
}

void VisitTilePositionedTerrainRecords(const RoomList& list, const std::function<void(const RoomInstance&)>& visit)
{
    for (const RoomInstance& room : list.fillInstances) visit(room);
}

// Sets only the path and the grid figures. The cells stay empty rather than zero-filled, so they
// must be sized before they are indexed.
RoomList::RoomList(std::wstring listPath, uint32_t width, uint32_t height, uint32_t unitSize, uint32_t overlap)
    : path(std::move(listPath)), gridWidth(width), gridHeight(height), roomUnitSize(unitSize), roomOverlap(overlap)
{
}

// Works in two passes: the first reads the rooms and grows the grid to hold them, the second
// writes the cells, whose row length is known only once the last room is read.
RoomList RoomList::Read(std::wistream& in, const std::wstring& path)
{
    TextReader reader(in, path);
    if (!in.good()) reader.Fail(L"Could not find file \"" + path + L"\".");
    if (!reader.Expect(L"version")) reader.Fail(L"Bad start of file");
    if (!reader.Expect(L"1")) reader.Fail(L"Invalid version number");
    RoomList list;
    list.path = path;
    const uint32_t count = reader.RequireUnsigned(L"Could not read number of rooms");
    // A list without rooms does not load the door edge type.
    const EdgeTypeHandle door = count > 0 ? GetRoomExitEdgeType() : EdgeTypeHandle();
    for (uint32_t i = 0; i < count; ++i) {
        RoomInstance instance;
        instance.room = GetRoomResource(reader.RequireQuoted(L"Could not read .arm filename"));
        const Room& room = instance.room->data;
        if (i == 0) list.roomUnitSize = room.referenceSizeX;
        constexpr std::wstring_view location = L"Could not read room location";
        instance.x = reader.RequireUnsigned(location);
        instance.y = reader.RequireUnsigned(location);
        instance.heightOffset = reader.RequireSigned(location);
        std::wstring word;
        instance.orientation = reader.Word(word) ? Utility::OrientationFromName(word) : Utility::kAnyOrientation;
        // Odd orientations turn the room on its side: a 2 x 3 room under orientation 1 takes 3 x 2
        // units. An unnamed orientation keeps the room's own size.
        const bool odd = instance.orientation < 8 && (instance.orientation & 1) != 0;
        instance.widthUnits = odd ? room.sizeY : room.sizeX;
        instance.heightUnits = odd ? room.sizeX : room.sizeY;
        // Summed in 64 bits so that a huge position cannot wrap round and pass the limit below;
        // the later casts to 32 bits rely on that check.
        const uint64_t right = uint64_t(instance.x) + instance.widthUnits;
        const uint64_t bottom = uint64_t(instance.y) + instance.heightUnits;
        if (right > MaxRoomGridSide || bottom > MaxRoomGridSide)
            throw reader.Error(L"Room grid larger than ") << MaxRoomGridSide << L" x " << MaxRoomGridSide;
        list.gridWidth = std::max(list.gridWidth, static_cast<uint32_t>(right));
        list.gridHeight = std::max(list.gridHeight, static_cast<uint32_t>(bottom));
        // The level must be present to keep the fields in step, but its value is dropped.
        reader.RequireUnsigned(L"Could not read monster level.");
        const uint32_t doors = reader.RequireUnsigned(L"Could not read number of enabled doors");
        // Built from the turned size, so door indices count slots of the room as it stands on the
        // grid.
        instance.doors = RoomEdges::Empty(instance.widthUnits, instance.heightUnits);
        for (uint32_t d = 0; d < doors; ++d) {
            const uint32_t index = reader.RequireUnsigned(L"Could not read door index");
            if (index >= instance.doors.slots.size()) reader.Fail(L"Could not read door index");
            instance.doors.slots[index].edgeType = door;
        }
        AddDefaultRoomName(instance, room);
        list.rooms.push_back(std::move(instance));
    }
    list.cells.assign(size_t(list.gridWidth) * list.gridHeight, 0);
    for (size_t i = 0; i < list.rooms.size(); ++i) {
        const RoomInstance& r = list.rooms[i];
        // Where rooms overlap, the later one keeps the cell. In a grid 5 wide, the first room at
        // (3, 1) with width 2 writes 2 into cells 8 and 9.
        for (uint32_t b = 0; b < r.heightUnits; ++b)
            for (uint32_t a = 0; a < r.widthUnits; ++a)
                list.cells[size_t(r.x + a) + size_t(list.gridWidth) * (r.y + b)] = static_cast<uint32_t>(i + 2);
    }
    return list;
}

void ReadRoomList(RoomList& list, const std::wstring& path)
{
    list = ReadTextFile<RoomList>(path);
}

}  // namespace Terrain
