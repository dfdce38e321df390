// The room file reader (versions 11-22) and the queries on a room.
#include "terrain/Room.h"

#include <algorithm>
#include <cmath>

#include "app/MathHelpers.h"
#include "terrain/TextReader.h"

namespace Terrain {

namespace {

// The version range Read accepts; the text of its error message repeats it. The version decides
// which fields are present: 11 gives exits as widths, 13 adds object type names, 14 doodad scale,
// 15 special tiles, 16 the random monster flag, 17 quaternions, 18 decal flips, 19 the tile
// corner, 20 separate chest lists, 21 exit chirality and 22 the unit overlap.
constexpr uint32_t FirstVersion = 11;
constexpr uint32_t LastVersion = 22;

// Object types of doodads in files before version 13, by kind number.
constexpr std::array<std::wstring_view, 8> OldDoodadObjectTypes = {
    L"Metadata/MiscellaneousObjects/Doodad",           L"Metadata/Chests/Chest",
    L"Metadata/MiscellaneousObjects/Fountain",         L"Metadata/MiscellaneousObjects/Waypoint",
    L"Metadata/MiscellaneousObjects/AreaTransition",   L"Metadata/MiscellaneousObjects/Stash",
    L"Metadata/MiscellaneousObjects/AnimatedTileDoodad", L"Metadata/MiscellaneousObjects/TreasurePile",
};

// Sets all four sides to no edge, no ground and height 0, with both offsets at 3. The tile's size
// and name are left to the caller.
void ClearKey(TileKey& key)
{
    for (uint32_t n = 0; n < 4; ++n) {
        key.edges[n] = EdgeTypeHandle();
        key.groundTypes[n] = GroundTypeHandle();
        key.cornerHeights[n] = 0;
        key.offsetA[n] = key.offsetB[n] = 3;
    }
}

// Reads a room in one pass. The fields carry no labels, so a step that reads too much or too
// little shifts everything after it. Later steps also lean on earlier ones: edge and ground
// indexes need the dictionary, exits need the sizes, special tile names need the tile count. The
// room is moved out at the end, so a reader serves for one Read.
class RoomReader {
public:
    RoomReader(std::wistream& in, const std::wstring& path) : in_(in), reader_(in, path) {}

    Room Read()
    {
        if (!in_.good()) reader_.Fail(L"Could not find file \"" + reader_.Path() + L"\".");
        if (!reader_.Expect(L"version")) reader_.Fail(L"Bad start of file");
        uint32_t version = 0;
        reader_.Unsigned(version);
        if (version < FirstVersion || version > LastVersion)
            throw reader_.Error(L"Invalid version number. Expected: [11-22]  Actual: ") << version;
        version_ = version;
        ReadDictionary();
        ReadSizes();
        ReadRoomType();
        room_.isUnique = reader_.RequireBoolean(L"Cannot read in uniqueness");
        if (version_ >= 16) room_.allowRandomMonsters = reader_.RequireBoolean(L"Cannot read in random monster flag");
        ReadKey();
        ReadExits();
        // Needs both the key and the exits, so it can't move above either.
        FindExitEdgeType();
        ReadSpawnLists();
        ReadTiles();
        ReadDoodads();
        ReadDecals();
        if (version_ >= 15) ReadSpecialTiles();
        ReadInnerCorners();
        // Derived from the room type, key and exits, not read from the file.
        room_.isPlain = IsPlain() ? 1 : 0;
        return std::move(room_);
    }

private:
    void ReadDictionary()
    {
        const uint32_t count = reader_.RequireUnsigned(L"No dictionary size found");
        // Entries are made as they are read: a count beyond the file ends in the message.
        for (uint32_t i = 0; i < count; ++i) dictionary_.push_back(reader_.RequireQuoted(L"Cannot read in dictionary"));
    }

    // Entry `index` - 1; 0 means none. An index beyond the dictionary fails with the
    // message of the step that read it.
    const std::wstring* Entry(uint32_t index, std::wstring_view message) const
    {
        // Indexes count from 1: with 3 entries, 1 is the first, 3 the last and 4 fails. The
        // pointer stays valid because the dictionary no longer grows once ReadDictionary is done.
        if (index == 0) return nullptr;
        if (index > dictionary_.size()) reader_.Fail(message);
        return &dictionary_[index - 1];
    }

    void ReadSizes()
    {
        room_.referenceSizeX = reader_.RequireUnsigned(L"No reference room size X found");
        room_.referenceSizeY = reader_.RequireUnsigned(L"No reference room size Y found");
        if (version_ >= 22) {
            room_.unitOverlap = reader_.RequireUnsigned(L"No unit room overlap found");
            // An overlap equal to the smaller side is still accepted.
            if (room_.unitOverlap > room_.referenceSizeX || room_.unitOverlap > room_.referenceSizeY)
                reader_.Fail(L"Unit room overlap larger than the reference room size");
        }
        room_.sizeX = reader_.RequireUnsigned(L"No room size X found");
        room_.sizeY = reader_.RequireUnsigned(L"No room size Y found");
    }

    void ReadRoomType()
    {
        std::wstring type = reader_.RequireQuoted(L"Cannot read in room type");
        // "special12" sets isSpecial and specialIndex 12, and a bare "special" leaves the index at
        // its default. The type is then cleared, so a special room has an empty roomType, which
        // IsPlain accepts.
        if (type.starts_with(L"special")) {
            room_.isSpecial = 1;
            // 7 is the length of "special". The number is capped at the largest int32_t so that
            // the cast can't turn it negative.
            if (type.size() > 7) room_.specialIndex = static_cast<int32_t>(std::min<uint32_t>(ParseUnsigned(std::wstring_view(type).substr(7)), 0x7fffffff));
            type.clear();
        }
        room_.roomType = std::move(type);
    }

    // The key is stored as an ordinary tile record, so it is read as one and only its TileKey part
    // is kept; what RoomTile adds is dropped.
    void ReadKey()
    {
        RoomTile record;
        ReadTileRecord(record, L"Room key larger than 64 x 64 tiles");
        room_.key = static_cast<const TileKey&>(record);
    }

    void ReadExits()
    {
        room_.exits.width = room_.sizeX;
        room_.exits.height = room_.sizeY;
        // One slot per unit of the room's outline: a 3 x 2 room has 10. The sum is taken in 64
        // bits because two large 32-bit sizes would wrap. Slots are added as they are read, so a
        // size beyond the file ends in a read error, not one huge allocation.
        const uint64_t count = (uint64_t(room_.sizeX) + room_.sizeY) * 2;
        for (uint64_t i = 0; i < count; ++i) {
            RoomEdgeSlot slot;
            if (version_ == 11) {
                const uint32_t width = reader_.RequireUnsigned(L"Cannot read max width of exit data");
                // Version 11 names no edge type: any width but 0 means the standard exit edge, and
                // the width itself is not kept.
                if (width != 0) slot.edgeType = GetRoomExitEdgeType();
                slot.height = reader_.RequireSigned(L"Cannot read height of exit data");
            } else {
                constexpr std::wstring_view door = L"Cannot read door type index of exit data";
                if (const std::wstring* name = Entry(reader_.RequireUnsigned(door), door))
                    slot.edgeType = GetEdgeTypeResource(*name);
                slot.height = reader_.RequireSigned(L"Cannot read height of exit data");
                // The flag is in the file only for chiral edge types, so the edge type must be
                // loaded before the reader knows whether another number follows.
                if (version_ >= 21 && slot.edgeType && slot.edgeType->data.IsChiral())
                    slot.chirality = reader_.RequireBoolean(L"Cannot read chirality of exit data");
            }
            room_.exits.slots.push_back(std::move(slot));
        }
    }

    // The first edge set in the key wins, then the first exit whose type is not the standard one.
    // The standard type is used only when the exits hold nothing else, so exits of none, standard,
    // X give X. Without edges in the key or exits, exitEdgeType stays unset.
    void FindExitEdgeType()
    {
        for (const EdgeTypeHandle& edge : room_.key.edges) {
            if (edge) {
                room_.exitEdgeType = edge;
                return;
            }
        }
        bool holdsDefault = false;
        for (const RoomEdgeSlot& slot : room_.exits.slots) {
            if (!slot.edgeType) continue;
            if (slot.edgeType->Name() != RoomExitEdgeTypePath) {
                room_.exitEdgeType = slot.edgeType;
                return;
            }
            holdsDefault = true;
        }
        if (holdsDefault) room_.exitEdgeType = GetRoomExitEdgeType();
    }

    SpawnLocation ReadSpawnLocation()
    {
        SpawnLocation location;
        location.x = reader_.RequireSigned(L"Cannot read spawn location x");
        location.y = reader_.RequireSigned(L"Cannot read spawn location y");
        location.direction = RequireFloat(L"Cannot read spawn direction");
        location.id = reader_.RequireQuoted(L"Cannot read spawn id");
        return location;
    }

    void ReadSpawnBlock(uint32_t slot)
    {
        const uint32_t count = reader_.RequireUnsigned(L"Cannot read number of spawn locations");
        for (uint32_t i = 0; i < count; ++i) room_.spawnLists[slot].push_back(ReadSpawnLocation());
    }

    // Before version 20 both chest sizes share one block and are told apart by id. "Large Chest"
    // goes to list 9 and "Small Chest" to list 1, both with the id cleared; other ids go to list 1
    // and are kept.
    void ReadChestBlock()
    {
        const uint32_t count = reader_.RequireUnsigned(L"Cannot read number of chests");
        for (uint32_t i = 0; i < count; ++i) {
            SpawnLocation location = ReadSpawnLocation();
            uint32_t slot = 1;
            if (location.id == L"Large Chest") {
                location.id.clear();
                slot = 9;
            } else if (location.id == L"Small Chest") {
                location.id.clear();
            }
            room_.spawnLists[slot].push_back(std::move(location));
        }
    }

    void ReadSpawnLists()
    {
        ReadSpawnBlock(0);
        if (version_ >= 20) {
            ReadSpawnBlock(1);
            ReadSpawnBlock(9);
        } else {
            ReadChestBlock();
        }
        // This is the order of the blocks in the file, with 4 ahead of 3; sorting the numbers
        // would swap the contents of those two lists.
        for (const uint32_t slot : {2u, 4u, 3u, 5u, 6u, 7u, 8u}) ReadSpawnBlock(slot);
    }

    // Tiles come row by row, so tile (x, y) is at x + Width() * y, the index IsPlainTileAt uses.
    void ReadTiles()
    {
        const uint32_t count = static_cast<uint32_t>(room_.Width() * room_.Height());
        for (uint32_t i = 0; i < count; ++i) {
            RoomTile tile;
            ReadTileRecord(tile, L"Could not read x size");
            room_.tiles.push_back(std::move(tile));
        }
    }

    // One tile record into `tile`. Sizes above the largest tile fail with `tooLarge`.
    void ReadTileRecord(RoomTile& tile, std::wstring_view tooLarge)
    {
        const std::wstring word = reader_.RequireWord(L"Could not read tile");
        tile.width = 1;
        tile.height = 1;
        // Only the first letter of the word counts. An unknown letter is no error: it leaves a 1 x
        // 1 tile with its initial values. Only "k" and "f" have further fields to read.
        switch (word[0]) {
        case L'k': ReadKeyRecord(tile, tooLarge); break;
        case L'f': {
            ClearKey(tile);
            constexpr std::wstring_view message = L"Bad tile data (f method)";
            if (const std::wstring* name = Entry(reader_.RequireUnsigned(message), message)) tile.name = *name;
            break;
        }
        case L's': ClearKey(tile); break;
        case L'n': tile.flagN = 1; break;
        // Differs from ClearKey in that offsetB keeps its initial value.
        case L'o':
            tile.flagO = 1;
            for (uint32_t n = 0; n < 4; ++n) {
                tile.edges[n] = EdgeTypeHandle();
                tile.groundTypes[n] = GroundTypeHandle();
                tile.cornerHeights[n] = 0;
                tile.offsetA[n] = 3;
            }
            break;
        default: break;
        }
        // Runs for every kind of record, and for the room key too, since ReadKey comes through
        // here.
        NormaliseEdgeOffsets(tile);
    }

    void ReadKeyRecord(RoomTile& tile, std::wstring_view tooLarge)
    {
        const uint32_t width = reader_.RequireUnsigned(L"Could not read x size");
        const uint32_t height = reader_.RequireUnsigned(L"Could not read y size");
        // Compared while still unsigned, so that a huge size can't pass as a negative one after
        // the cast.
        if (width > uint32_t(MaxTileSide) || height > uint32_t(MaxTileSide)) reader_.Fail(tooLarge);
        tile.width = static_cast<int32_t>(width);
        tile.height = static_cast<int32_t>(height);
        constexpr std::wstring_view edges = L"Bad tile data (k method: edges)";
        for (EdgeTypeHandle& edge : tile.edges) {
            const std::wstring* name = Entry(reader_.RequireUnsigned(edges), edges);
            edge = name ? GetEdgeTypeResource(*name) : EdgeTypeHandle();
        }
        constexpr std::wstring_view connections = L"Bad tile data (k method: connections)";
        // Both numbers are present for each side, even one without an edge, and must be read to
        // stay in step. They count only where an edge is set; otherwise both offsets become the
        // side length. The edges therefore have to be read first.
        for (uint32_t n = 0; n < 4; ++n) {
            const uint32_t a = reader_.RequireUnsigned(connections);
            const uint32_t b = reader_.RequireUnsigned(connections);
            if (tile.edges[n]) {
                // Capped so that a value above the int32_t range doesn't become negative.
                tile.offsetA[n] = static_cast<int32_t>(std::min<uint32_t>(a, 0x7fffffff));
                tile.offsetB[n] = static_cast<int32_t>(std::min<uint32_t>(b, 0x7fffffff));
            } else {
                tile.offsetA[n] = tile.offsetB[n] = tile.SideLength(n);
            }
        }
        constexpr std::wstring_view grounds = L"Bad tile data (k method: grounds)";
        for (GroundTypeHandle& ground : tile.groundTypes) {
            const std::wstring* name = Entry(reader_.RequireUnsigned(grounds), grounds);
            ground = name ? GetGroundTypeResource(*name) : GroundTypeHandle();
        }
        int32_t heights[4];
        for (int32_t& h : heights) h = reader_.RequireSigned(L"Bad tile data (k method: heights)");
        // Heights of -2, 0, 3 and 0 give a lowest of -2, corner heights 0, 2, 5 and 2, and
        // baseHeight -2. The subtraction is done unsigned because the distance between two extreme
        // int32_t values would overflow a signed one.
        const int32_t lowest = *std::min_element(std::begin(heights), std::end(heights));
        // Corner heights are kept as 8-bit values above the lowest corner.
        for (uint32_t n = 0; n < 4; ++n)
            tile.cornerHeights[n] = static_cast<int8_t>(static_cast<uint8_t>(uint32_t(heights[n]) - uint32_t(lowest)));
        tile.baseHeight = lowest;
        constexpr std::wstring_view features = L"Bad tile data (k method: features)";
        if (const std::wstring* name = Entry(reader_.RequireUnsigned(features), features)) tile.name = *name;
        if (version_ >= 19) tile.corner = reader_.RequireUnsigned(L"Bad tile data (k method: corner)");
    }

    // Takes the float straight from the stream that reader_ also uses, so calls to both can be
    // mixed freely in file order.
    float RequireFloat(std::wstring_view message)
    {
        float value = 0.0f;
        if (!ReadFloatWord(in_, value)) reader_.Fail(message);
        return value;
    }

    void ReadDoodads()
    {
        const uint32_t count = reader_.RequireUnsigned(L"No doodads found in file");
        for (uint32_t i = 0; i < count; ++i) {
            const int32_t x = reader_.RequireSigned(L"Could not read doodad x pos");
            const int32_t y = reader_.RequireSigned(L"Could not read doodad y pos");
            const float angle = RequireFloat(L"Could not read doodad angle");
            // A turn by the angle, in radians, around the z axis as a quaternion x, y, z, w: angle
            // 0 gives (0, 0, 0, 1). From version 17 on the file's own quaternion replaces all four
            // values, though the angle is still read and handed on.
            float rotation[4] = {0.0f, 0.0f, std::sin(angle * 0.5f), std::cos(angle * 0.5f)};
            if (version_ >= 17) {
                rotation[0] = RequireFloat(L"Could not read doodad quaterion.x");
                rotation[1] = RequireFloat(L"Could not read doodad quaterion.y");
                rotation[2] = RequireFloat(L"Could not read doodad quaterion.z");
                rotation[3] = RequireFloat(L"Could not read doodad quaterion.w");
            }
            const uint8_t flip = reader_.RequireBoolean(L"Could not read doodad flip");
            const uint8_t fixed = reader_.RequireBoolean(L"Could not read if doodad has fixed height");
            // The height is in the file only when the flag before it is set; reading it regardless
            // would swallow the next field.
            const float fixedHeight = fixed ? RequireFloat(L"Could not read doodad fixed height") : 0.0f;
            const float scale = version_ >= 14 ? RequireFloat(L"Could not read doodad scale") : 1.0f;
            const std::wstring filename = reader_.RequireQuoted(L"Could not read doodad filename");
            std::wstring objectType;
            if (version_ >= 13) {
                objectType = reader_.RequireQuoted(L"Could not read doodad object type");
            } else {
                const uint32_t kind = reader_.RequireUnsigned(L"Could not read doodad type (.ot enum)");
                // Old files give the object type as a number from 0 to 7, an index into
                // OldDoodadObjectTypes; the order of that table is thus part of the format.
                if (kind >= OldDoodadObjectTypes.size()) reader_.Fail(L"Could not read doodad type (.ot enum)");
                objectType = OldDoodadObjectTypes[kind];
            }
            DoodadPlacement placement =
                fixed ? MakeFixedHeightDoodadPlacement(filename, objectType, x, y, flip, angle, scale, fixedHeight)
                      : MakeDoodadPlacement(filename, objectType, x, y, flip, angle, scale);
            // Has to follow the Make call, which is given only the angle; this puts the full
            // rotation in place.
            std::copy(std::begin(rotation), std::end(rotation), placement.rotation);
            room_.doodads.push_back(std::move(placement));
        }
    }

    void ReadDecals()
    {
        const uint32_t count = reader_.RequireUnsigned(L"No decals found in file");
        for (uint32_t i = 0; i < count; ++i) {
            RoomDecal decal;
            decal.x = RequireFloat(L"Could not read decal x pos");
            decal.y = RequireFloat(L"Could not read decal y pos");
            decal.angle = RequireFloat(L"Could not read decal angle");
            if (version_ >= 18) decal.flipped = reader_.RequireBoolean(L"Could not read decal flipped");
            decal.size = RequireFloat(L"Could not read decal size");
            decal.atlas = reader_.RequireQuoted(L"Could not read decal atlas filename");
            decal.group = reader_.RequireQuoted(L"Could not read decal group");
            room_.decals.push_back(std::move(decal));
        }
    }

    // With the flag at 0, specialTileNames stays empty. Otherwise it holds one name per tile in
    // the order of room_.tiles, so ReadTiles must have run.
    void ReadSpecialTiles()
    {
        if (!reader_.RequireBoolean(L"Could not read special tiles flag")) return;
        const size_t count = room_.tiles.size();
        room_.specialTileNames.resize(count);
        for (size_t i = 0; i < count; ++i) {
            if (!reader_.Quoted(room_.specialTileNames[i])) throw reader_.Error(L"Could not read special tile ") << i;
        }
    }

    void ReadInnerCorners()
    {
        const int32_t w = room_.Width();
        const int32_t h = room_.Height();
        // Corners where four tiles meet inside the room: a 4 x 3 room has 3 * 2 = 6. A room one
        // tile wide or high has none, and then any number here fails.
        const size_t count = w > 0 && h > 0 ? size_t(w - 1) * size_t(h - 1) : 0;
        size_t next = 0;
        uint32_t index = 0;
        // The list has no count of its own and ends where no further number can be read. A short
        // list leaves the remaining corners unset.
        while (reader_.Unsigned(index)) {
            // Sized only once a first number is found, so that a room without this list keeps an
            // empty vector, which GetInnerCornerGroundType tests for.
            if (next == 0) room_.innerCornerGroundTypes.resize(count);
            constexpr std::wstring_view message = L"Too many inner corners or an inner corner beyond the dictionary";
            if (next >= count) reader_.Fail(message);
            if (const std::wstring* name = Entry(index, message))
                room_.innerCornerGroundTypes[next] = GetGroundTypeResource(*name);
            ++next;
        }
    }

    // Plain means no room type, the same ground at all four corners of the key and no exit with an
    // edge type. The individual tiles are not looked at.
    bool IsPlain() const
    {
        if (!room_.roomType.empty()) return false;
        const TileKey& key = room_.key;
        for (uint32_t n = 1; n < 4; ++n)
            if (key.groundTypes[n] != key.groundTypes[0]) return false;
        return std::none_of(room_.exits.slots.begin(), room_.exits.slots.end(),
                            [](const RoomEdgeSlot& slot) { return bool(slot.edgeType); });
    }

    std::wistream& in_;
    TextReader reader_;
    uint32_t version_ = 0;
    std::vector<std::wstring> dictionary_;
    Room room_;
};

}  // namespace

// Keeps the rule that chirality is 1 only on a chiral edge type. Values other than 1 count as 0.
void RoomEdgeSlot::SetEdgeType(const EdgeTypeHandle& edge, uint8_t chiralityValue)
{
    edgeType = edge;
    chirality = chiralityValue == 1 && edge && edge->data.IsChiral() ? 1 : 0;
}

RoomEdges RoomEdges::Empty(uint32_t width, uint32_t height)
{
    RoomEdges edges;
    edges.width = width;
    edges.height = height;
    // Widened before the addition, so the sum of two 32-bit sizes doesn't wrap where size_t has 64
    // bits.
    edges.slots.resize((size_t(width) + height) * 2);
    return edges;
}

// A corner is open when either exit slot touching it has an edge type. In a 3 x 2 room the sides
// start at slots 0, 3, 5 and 8, so corner 1 looks at slots 3 and 2, and corner 0 at slots 0 and 9.
bool RoomCornerOpen(const Room& room, uint32_t corner)
{
    const RoomEdges& exits = room.exits;
    const size_t count = exits.slots.size();
    if (count == 0 || corner > 3) return false;
    const size_t w = exits.width, h = exits.height;
    // The last slot before the corner and the first after it, clockwise.
    const size_t after[4] = {0, w, w + h, 2 * w + h};
    const size_t first = after[corner] % count;
    // count is added before 1 is taken off because corner 0 would otherwise go below zero in
    // unsigned arithmetic.
    const size_t last = (after[corner] + count - 1) % count;
    return bool(exits.slots[first].edgeType) || bool(exits.slots[last].edgeType);
}

// Orientations 0 to 3 turn the outline and 4 to 7 mirror it as well; higher bits are ignored. Odd
// ones swap width and height. The slots must cover the full outline, 2 * (width + height), for the
// start positions to fit.
RoomEdges RoomEdges::Orient(uint32_t orientation) const
{
    static constexpr uint32_t A[8] = {0, 0, 1, 1, 1, 1, 2, 2};
    static constexpr uint32_t B[8] = {0, 1, 1, 2, 0, 1, 1, 2};
    orientation &= 7;
    RoomEdges out;
    out.width = (orientation & 1) ? height : width;
    out.height = (orientation & 1) ? width : height;
    const size_t count = slots.size();
    out.slots.resize(count);
    if (count == 0) return out;
    // A and B say how many widths and heights of the unturned room lie before the new place of
    // slot 0. For 3 x 2 and orientation 1 that is 0 * 3 + 1 * 2 = 2, the first slot after the new
    // top side, which is 2 long.
    const size_t start = (size_t(A[orientation]) * width + size_t(B[orientation]) * height) % count;
    for (size_t j = 0; j < count; ++j) {
        // Mirrored outlines run backwards from just before start: for 3 x 2 and orientation 4,
        // start is 3, so slots 0, 1 and 2 land on 2, 1 and 0.
        const size_t to = orientation < 4 ? (start + j) % count : (start + count - j - 1) % count;
        RoomEdgeSlot slot = slots[j];
        // Mirroring swaps the handedness of a chiral edge; turning alone keeps it.
        if (orientation >= 4 && slot.edgeType && slot.edgeType->data.IsChiral()) slot.chirality = slot.chirality ? 0 : 1;
        out.slots[to] = std::move(slot);
    }
    return out;
}

GroundTypeHandle Room::GetInnerCornerGroundType(int32_t x, int32_t y) const
{
    const int32_t w = Width();
    const int32_t h = Height();
    if (innerCornerGroundTypes.empty() || x <= 0 || y <= 0 || x >= w || y >= h) return GroundTypeHandle();
    // Inner corners count from 1, row by row with w - 1 to a row: in a 4 x 3 room, (2, 2) is entry
    // 1 * 3 + 1 = 4. ReadInnerCorners fills the vector in the same order.
    return innerCornerGroundTypes[size_t(y - 1) * size_t(w - 1) + size_t(x - 1)];
}

// Takes x and y in the room as placed and maps them back to the stored tile, so the placed sizes
// are swapped for odd orientations. Points outside the room give false.
bool Room::IsPlainTileAt(uint32_t orientation, int32_t x, int32_t y) const
{
    const bool odd = (orientation & 1) != 0;
    const int32_t placedW = odd ? Height() : Width();
    const int32_t placedH = odd ? Width() : Height();
    const Utility::Point stored = Utility::OrientedSourcePoint({x, y}, orientation, placedW, placedH);
    if (stored.x < 0 || stored.y < 0 || stored.x >= Width() || stored.y >= Height()) return false;
    const RoomTile& tile = tiles[size_t(stored.x) + size_t(Width()) * size_t(stored.y)];
    // Decides before the other tests, so a tile with flagO counts as plain whatever else it holds.
    if (tile.flagO) return true;
    if (!tile.name.empty() || tile.flagN || tile.width != 1 || tile.height != 1) return false;
    for (const EdgeTypeHandle& edge : tile.edges)
        if (edge) return false;
    // One real ground type must cover the tile: four corners that agree on an unset ground are not
    // enough.
    if (!tile.groundTypes[0] || IsUnsetOrFirstFlag(tile.groundTypes[0])) return false;
    for (uint32_t n = 1; n < 4; ++n)
        if (tile.groundTypes[n] != tile.groundTypes[0]) return false;
    return true;
}

Room Room::Read(std::wistream& in, const std::wstring& path)
{
    return RoomReader(in, path).Read();
}

Room Room::ReadFile(const std::wstring& path)
{
    return ReadTextFile<Room>(path);
}

// Rooms are shared by path within the manager, so a change to the record behind the handle is seen
// by its other holders.
RoomHandle GetRoomResource(const std::wstring& path, Resource::ResourceManager& manager)
{
    return GetTerrainResource<Room>(path, manager);
}

// FindExitEdgeType recognises this type by its path, so both must use RoomExitEdgeTypePath.
EdgeTypeHandle GetRoomExitEdgeType()
{
    return GetEdgeTypeResource(std::wstring(RoomExitEdgeTypePath));
}

}  // namespace Terrain
