// Reading and writing tiles, and reading them under the eight orientations.
#include "terrain/Tile.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <stdexcept>
#include <utility>

#include "file/FileAccess.h"
#include "file/PackFile.h"
#include "platform/Bytes.h"

namespace Terrain {

namespace {

// Loads tiles from binary data or from a group of part files, writes the binary form back, and
// answers queries about a tile turned or mirrored in one of eight ways. LoadTile picks the source
// by name: TileReader walks the binary layout in order, while LoadTileGroup assembles plain
// sub-tiles from the parts it finds. Both leave at least one sub-tile, which the search for the
// object list relies on. Sub-tiles point back at their tile, so loading and moving set that
// pointer anew. The oriented getters leave the stored data alone and map a placed point back to
// its stored one.
constexpr uint32_t RecordBytesV1 = 1067;
// With 23 x 23 points, a version 1 record is 529 heights, 529 blocking bytes, 4 corner codes, a
// skipped byte and a 4-byte reference: 1067. Later versions replace the blocking and skipped bytes
// with 31 x 31 passability bytes and a flags byte: 529 + 4 + 961 + 1 + 4 = 1499. A change to what
// ReadSubTiles takes must change these too.
constexpr uint32_t RecordBytesV2 = 1499;
constexpr int32_t GridArea = SubTilePoints * SubTilePoints;

size_t PassabilityIndex(int32_t x, int32_t y)
{
    // Coordinates count from the sub-tile's own first point, so the margin has negative ones: with
    // a margin of 4, (-4, -4) is index 0 and (0, 0) is 4 + 31 * 4 = 128. There is no range check
    // here; callers keep the point inside.
    return static_cast<size_t>((x + PassabilityMargin) + PassabilityPoints * (y + PassabilityMargin));
}

uint32_t IdentityWord(const Resource::ResourceHandle& handle)
{
    // The key hashes handles by identity; the low bits of the address are what differs.
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(handle.Get()));
}

// Reads one tile data file from its bytes.
class TileReader {
public:
    // The tile's name must be set before this, because the errors of the reader carry it.
    TileReader(Tile& tile, std::span<const uint8_t> bytes)
        : tile_(tile), in_(bytes, tile.name, Platform::ByteOrder::Little, &ThrowFileTooShort)
    {
    }

    void Read()
    {
        // Two bytes forming a UTF-16 v mark the old text form. It gets its own message here, ahead
        // of the version check that would refuse it as well.
        if (in_.Size() >= 2 && in_.U16At(0) == u'v') throw std::runtime_error("Old format .tdt detected");
        version_ = in_.I32();
        if (version_ < 1 || version_ > 3) Resource::FailFile(tile_.name, L"Error: Expected binary version 3");
        // The table has to come first: every later reference is looked up in it.
        ReadStringTable();
        tile_.label = String(in_.I32());
        ReadKey();
        ReadSubTiles();
        ReadCorners();
        // Tested only after the key and all corners, so a version 3 file has tried every edge and
        // ground type before the tile is given up.
        if (failed_) Resource::FailFile(tile_.name, L"Failed to load edge/ground types");
        // The first sub-tile exists, since ReadKey refuses sizes below 1 and ReadSubTiles a count
        // that does not match.
        if (version_ == 3 && (tile_.subTiles.front().flags & SubTile::HasExtra)) {
            auto extra = std::make_unique<TileExtra>();
            extra->name = String(in_.I32());
            for (float& value : extra->values) value = in_.F32();
            tile_.extra = std::move(extra);
        }
    }

    int32_t Version() const { return version_; }

private:
    void ReadStringTable()
    {
        const int32_t units = in_.I32();
        if (units < 0) Resource::FailFile(tile_.name, L"Negative string table length");
        // The bytes are taken before the table is sized, so a count larger than the file fails
        // without a large allocation. The product is formed in 64 bits and cannot overflow.
        const std::span<const uint8_t> bytes = in_.Bytes(uint64_t(units) * 2);
        table_.resize(static_cast<size_t>(units));
        for (size_t i = 0; i < table_.size(); ++i)
            table_[i] = static_cast<char16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
    }

    std::wstring String(int32_t reference)
    {
        // A reference is an offset in 16-bit units, not the number of a string. With the table
        // "ab", 0, "c", 0, the second string has reference 3.
        if (reference < 0 || static_cast<size_t>(reference) >= table_.size())
            Resource::FailFile(tile_.name, L"String reference outside the string table");
        const size_t end = table_.find(u'\0', static_cast<size_t>(reference));
        if (end == std::u16string::npos) Resource::FailFile(tile_.name, L"String without its terminating 0 in the string table");
        return std::wstring(table_.begin() + reference, table_.begin() + static_cast<std::ptrdiff_t>(end));
    }

    // -1 gives none. Version 3 goes on past a failing load and fails the tile at the
    // end; older versions let the failure end the load.
    template <class Handle, class Get> Handle Reference(int32_t reference, Get get)
    {
        if (reference == -1) return Handle();
        // Looked up outside the try block: a reference outside the table ends the load at once in
        // every version, and only a failing resource load is put off.
        const std::wstring path = String(reference);
        if (version_ != 3) return get(path);
        try {
            return get(path);
        } catch (const std::exception&) {
            failed_ = true;
            return Handle();
        }
    }

    GroundTypeHandle Ground(int32_t reference)
    {
        return Reference<GroundTypeHandle>(reference, [](const std::wstring& p) { return GetGroundTypeResource(p); });
    }

    void ReadKey()
    {
        TileKey& key = tile_.key;
        // References are kept as numbers until the size has been checked, so a tile of impossible
        // size loads no resources.
        int32_t edgeRefs[4], groundRefs[4];
        for (int32_t& r : edgeRefs) r = in_.I32();
        key.width = in_.I32();
        key.height = in_.I32();
        for (int32_t& r : groundRefs) r = in_.I32();
        for (int8_t& h : key.cornerHeights) h = in_.I8();
        for (int32_t& o : key.offsetA) o = in_.I32();
        for (int32_t& o : key.offsetB) o = in_.I32();
        // The limit also keeps the products of width and height small: at most 64 x 64 = 4096
        // sub-tiles and 65 x 65 = 4225 corners.
        if (key.width < 1 || key.height < 1 || key.width > MaxTileSide || key.height > MaxTileSide)
            Resource::FailFile(tile_.name, L"Tile size outside 1 to 64 cells");
        for (int n = 0; n < 4; ++n)
            key.edges[n] = Reference<EdgeTypeHandle>(edgeRefs[n], [](const std::wstring& p) { return GetEdgeTypeResource(p); });
        for (int n = 0; n < 4; ++n) key.groundTypes[n] = Ground(groundRefs[n]);
        // Needs the edge handles resolved above, since the rule depends on the kind of edge. Older
        // versions keep their offsets as stored.
        if (version_ == 3) NormaliseEdgeOffsets(key);
    }

    void ReadSubTiles()
    {
        const int32_t count = in_.I32();
        if (count != tile_.key.width * tile_.key.height) Resource::FailFile(tile_.name, L"Sub-tile count is not width x height");
        const uint32_t recordBytes = version_ == 1 ? RecordBytesV1 : RecordBytesV2;
        // All records are asked for at once, before memory is set aside for them.
        in_.Require(uint64_t(count) * recordBytes);
        tile_.subTiles.resize(static_cast<size_t>(count));
        for (SubTile& sub : tile_.subTiles) {
            sub.tile = &tile_;
            Take(sub.heights);
            if (version_ == 1) {
                // One byte per point, with bit 0 for layer 0 and bit 1 for layer 1. The record has
                // no flags or distances; both are worked out from these bits.
                std::array<uint8_t, GridArea> blocking;
                Take(blocking);
                Take(sub.cornerCodes);
                in_.Skip(1);
                sub.partName = String(in_.I32());
                PassabilityFromBlocking(sub, blocking);
            } else {
                Take(sub.cornerCodes);
                Take(sub.passability);
                sub.flags = in_.U8();
                sub.partName = String(in_.I32());
            }
        }
    }

    // The next bytes of the file into a byte array, in one checked step.
    template <class T, size_t N> void Take(std::array<T, N>& out)
    {
        // Single-byte elements have no byte order, which is what makes the plain copy right.
        static_assert(sizeof(T) == 1);
        std::memcpy(out.data(), in_.Bytes(N).data(), N);
    }

    // Turns blocked points into distances. Each passability byte holds layer 0 in its low four
    // bits and layer 1 in its high four; a value is the distance to the nearest blocked point, 0
    // on the point itself and 5 when none is within 4.
    static void PassabilityFromBlocking(SubTile& sub, const std::array<uint8_t, GridArea>& blocking)
    {
        sub.flags = 0;
        for (uint32_t layer = 0; layer < 2; ++layer) {
            const uint32_t shift = 4 * layer;
            // Selects the other layer's half of the byte, 0xf0 for layer 0 and 0x0f for layer 1,
            // so that writing one layer leaves the other as it is.
            const uint8_t keep = static_cast<uint8_t>(0xf0 >> shift);
            for (uint8_t& p : sub.passability) p = static_cast<uint8_t>((p & keep) | (5u << shift));
            const bool first = (blocking[0] >> layer) & 1;
            // Flag bit 0 or 1 says that the layer is the same at every point. It is assumed here
            // and taken back at the first point that differs from point 0.
            sub.flags |= static_cast<uint8_t>(1u << layer);
            for (int32_t y = 0; y < SubTilePoints; ++y)
                for (int32_t x = 0; x < SubTilePoints; ++x) {
                    const bool blocked = (blocking[static_cast<size_t>(x + SubTilePoints * y)] >> layer) & 1;
                    if (blocked != first) sub.flags &= static_cast<uint8_t>(~(1u << layer));
                    if (!blocked) continue;
                    // The square reaches 4 points to each side, which is as far as the margin
                    // goes, so a blocked point on the border still writes inside the array.
                    // Distance is the larger of the two axis distances: from (10, 10) to (12, 13)
                    // it is 3. Where squares overlap, the smaller distance stays.
                    for (int32_t v = y - 4; v <= y + 4; ++v)
                        for (int32_t u = x - 4; u <= x + 4; ++u) {
                            uint8_t& p = sub.passability[PassabilityIndex(u, v)];
                            const uint32_t distance = static_cast<uint32_t>(std::max(std::abs(u - x), std::abs(v - y)));
                            const uint32_t value = (p >> shift) & 0x0f;
                            if (distance < value) p = static_cast<uint8_t>((p & keep) | (distance << shift));
                        }
                }
        }
    }

    void ReadCorners()
    {
        const TileKey& key = tile_.key;
        // Corners form a grid one larger than the cells each way, stored row by row. Version 2
        // brings ground types for all of them, version 3 heights as well.
        const size_t corners = static_cast<size_t>(key.width + 1) * static_cast<size_t>(key.height + 1);
        tile_.cornerGroundTypes.assign(corners, GroundTypeHandle());
        tile_.cornerHeights.assign(corners, 0);
        if (version_ >= 2) {
            in_.Require(corners * 4);
            for (GroundTypeHandle& g : tile_.cornerGroundTypes) g = Ground(in_.I32());
        }
        if (version_ == 3) {
            in_.Require(corners * 4);
            for (int32_t& h : tile_.cornerHeights) h = in_.I32();
            return;
        }
        // Older files know only the outer corners, from the key.
        const size_t outer[4] = {0, static_cast<size_t>(key.width),
                                 static_cast<size_t>((key.width + 1) * key.height + key.width),
                                 static_cast<size_t>((key.width + 1) * key.height)};
        // The key's corners go round the tile: for 2 x 1 cells the grid is 3 x 2 and they land at
        // indices 0, 2, 5 and 3. In version 2 this replaces the ground types just read for those
        // four. Inner heights stay 0.
        for (int n = 0; n < 4; ++n) {
            tile_.cornerGroundTypes[outer[n]] = key.groundTypes[n];
            tile_.cornerHeights[outer[n]] = key.cornerHeights[n];
        }
    }

    Tile& tile_;
    Platform::ByteReader in_;
    int32_t version_ = 0;
    std::u16string table_;
    bool failed_ = false;
};

bool CanOpenFile(const std::wstring& path)
{
    return File::FileExists(path, File::ProcessPack());
}

SubTile PlainPart(const std::wstring& name)
{
    SubTile sub;
    // The value 5 in both layers, just what PassabilityFromBlocking leaves where nothing is
    // blocked; bits 0 and 1 of the flags below mark both layers as uniform.
    sub.passability.fill(0x55);
    sub.flags = 7;
    sub.partName = name;
    return sub;
}

void LoadTileGroup(Tile& tile)
{
    // Cuts the four characters of the ending; IsTileGroupName has made sure that there are at
    // least five. For a/b.tgt, column 2 of row 1 is then a/b_c2r1.tgt.
    const std::wstring base = tile.name.substr(0, tile.name.size() - 4);
    auto part = [&](int32_t column, int32_t row) {
        return base + L"_c" + std::to_wstring(column) + L"r" + std::to_wstring(row) + L".tgt";
    };
    int32_t columns = 0, rows = 0;
    std::vector<SubTile> parts;
    // A file of the plain name is a tile of one cell. Otherwise the size is counted along the
    // first row and the first column of parts, each up to the first gap; the parts between are not
    // looked for.
    if (CanOpenFile(tile.name)) {
        columns = rows = 1;
        parts.push_back(PlainPart(tile.name));
    } else {
        while (columns < MaxTileSide && CanOpenFile(part(columns + 1, 1))) ++columns;
        while (rows < MaxTileSide && CanOpenFile(part(1, rows + 1))) ++rows;
        // Neither the name nor its first part: as missing as a missing file.
        if (columns == 0 || rows == 0) throw File::MakeFileNotFound(tile.name, 2);
        // Part rows are numbered against the order of the sub-tiles: with three rows, the first
        // row of the tile takes the r3 parts and the last one r1.
        for (int32_t j = 0; j < rows; ++j)
            for (int32_t column = 0; column < columns; ++column) parts.push_back(PlainPart(part(column + 1, rows - j)));
    }
    tile.key = TileKey();
    tile.key.width = columns;
    tile.key.height = rows;
    // An offset equal to the side's length stands for none, as in NormaliseEdgeOffsets. Width and
    // height must be set by now, since the length comes from them.
    for (uint32_t n = 0; n < 4; ++n) tile.key.offsetA[n] = tile.key.offsetB[n] = tile.key.SideLength(n);
    tile.subTiles = std::move(parts);
    // Only after the move into the tile, so that every sub-tile stored there has its owner.
    for (SubTile& sub : tile.subTiles) sub.tile = &tile;
    const size_t corners = static_cast<size_t>(columns + 1) * static_cast<size_t>(rows + 1);
    tile.cornerGroundTypes.assign(corners, GroundTypeHandle());
    tile.cornerHeights.assign(corners, 0);
}

std::wstring DirectoryOf(const std::wstring& path)
{
    const size_t slash = path.find_last_of(L"/\\");
    return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash);
}

}  // namespace

// Lays the key out as plain words: 0 to 3 edges, 4 and 5 size, 6 to 9 ground types, 10 the four
// heights, 11 to 14 first offsets, 15 to 18 second offsets. The handle words come from addresses,
// so they mean nothing outside the running process.
std::array<uint32_t, 19> TileKey::Words() const
{
    std::array<uint32_t, 19> words{};
    for (int n = 0; n < 4; ++n) words[static_cast<size_t>(n)] = IdentityWord(edges[n]);
    words[4] = static_cast<uint32_t>(width);
    words[5] = static_cast<uint32_t>(height);
    for (int n = 0; n < 4; ++n) words[static_cast<size_t>(6 + n)] = IdentityWord(groundTypes[n]);
    uint32_t heights = 0;
    // The cast to eight unsigned bits comes first: a height of -1 must give 0xff, not a sign
    // extension that fills the bytes of the other corners.
    for (int n = 0; n < 4; ++n) heights |= static_cast<uint32_t>(static_cast<uint8_t>(cornerHeights[n])) << (8 * n);
    words[10] = heights;
    for (int n = 0; n < 4; ++n) {
        words[static_cast<size_t>(11 + n)] = static_cast<uint32_t>(offsetA[n]);
        words[static_cast<size_t>(15 + n)] = static_cast<uint32_t>(offsetB[n]);
    }
    return words;
}

// Brings equal edges to equal keys. On a side of length 6 with offsets 4 and 1, a virtual edge
// gets 1 and 4, another edge 4 and 6, and a side without an edge 6 and 6.
void NormaliseEdgeOffsets(TileKey& key)
{
    for (uint32_t n = 0; n < 4; ++n) {
        const int32_t length = key.SideLength(n);
        if (!key.edges[n]) {
            key.offsetA[n] = key.offsetB[n] = length;
        } else if (key.edges[n]->data.isVirtual) {
            if (key.offsetB[n] < key.offsetA[n]) std::swap(key.offsetA[n], key.offsetB[n]);
        } else {
            key.offsetB[n] = length;
        }
    }
}

TileKey MakeOrientedTileKey(const TileKey& key, uint32_t orientation)
{
    orientation &= 7;
    TileKey out;
    // Odd orientations are quarter turns, which exchange width and height.
    out.width = (orientation & 1) ? key.height : key.width;
    out.height = (orientation & 1) ? key.width : key.height;
    for (uint32_t n = 0; n < 4; ++n) {
        // Side and corner n of the placed tile are read from the stored side and corner that end
        // up there.
        const uint32_t s = Utility::OrientedSide(orientation, n);
        const uint32_t c = Utility::OrientedCorner(orientation, n);
        out.edges[n] = key.edges[s];
        out.offsetA[n] = key.offsetA[s];
        out.offsetB[n] = key.offsetB[s];
        out.groundTypes[n] = key.groundTypes[c];
        out.cornerHeights[n] = key.cornerHeights[c];
    }
    // Orientations 4 to 7 are mirrored, so a side is walked the other way and its offsets count
    // from the other end.
    if (orientation < 4) return out;
    for (uint32_t n = 0; n < 4; ++n) {
        const int32_t length = out.SideLength(n);
        const int32_t a = out.offsetA[n];
        const int32_t b = out.offsetB[n];
        // The length itself means no offset and must not be mirrored, as it would become -1.
        if (a == length) continue;
        if (b == length) {
            out.offsetA[n] = length - a - 1;
        } else {
            // Mirroring reverses the order, so the two change places and the first stays the
            // smaller: with length 6, offsets 0 and 2 become 3 and 5.
            out.offsetA[n] = length - b - 1;
            out.offsetB[n] = length - a - 1;
        }
    }
    return out;
}

namespace {

// Mirrors one offset by itself and does not exchange the first with the second as
// MakeOrientedTileKey does: with length 6, mirrored offsets 0 and 2 come back as 5 and 3. An
// offset equal to the length is returned unchanged.
int32_t OrientedOffset(uint32_t orientation, uint32_t side, const Tile& tile, const int32_t (&offsets)[4])
{
    const uint32_t s = Utility::OrientedSide(orientation, side & 3);
    const int32_t v = offsets[s];
    const int32_t length = tile.key.SideLength(s);
    return ((orientation & 7) >= 4 && v < length) ? length - v - 1 : v;
}

}  // namespace

int32_t TileKey::GetFirstEdgeOffset(uint32_t orientation, uint32_t side, const Tile& tile)
{
    return OrientedOffset(orientation, side, tile, tile.key.offsetA);
}

int32_t TileKey::GetEdgeOffset(uint32_t orientation, uint32_t side, const Tile& tile)
{
    return OrientedOffset(orientation, side, tile, tile.key.offsetB);
}

Utility::Point EdgeOffsetToPoint(int32_t height, uint32_t side, int32_t offset, int32_t width)
{
    static constexpr int32_t Thirds[3] = {3, 11, 19};
    const int32_t third = ((offset % 3) + 3) % 3;
    // An offset counts thirds of a cell, and the table holds a point near the middle of each.
    // Offset 4 is the second third of the second cell: 1 * 23 + 11 = 34.
    const int32_t f = (offset / 3) * SubTilePoints + Thirds[third];
    // The sides run on round the tile, so 2 and 3 count back from the far end: for a width of 2
    // cells, offset 4 on side 2 has x = 45 - 34 = 11.
    switch (side) {
    case 0: return {f, 0};
    case 1: return {SubTilePoints * width - 1, f};
    case 2: return {SubTilePoints * width - 1 - f, SubTilePoints * height - 1};
    case 3: return {0, SubTilePoints * height - 1 - f};
    default: return {0, 0};
    }
}

uint8_t SubTile::StoredPassability(int32_t x, int32_t y, uint32_t layer) const
{
    // Outside the margin, or for a layer other than 0 and 1, the answer is 0, the same as for a
    // blocked point.
    if (x < -PassabilityMargin || y < -PassabilityMargin || x >= SubTilePoints + PassabilityMargin ||
        y >= SubTilePoints + PassabilityMargin || layer > 1)
        return 0;
    return static_cast<uint8_t>((passability[PassabilityIndex(x, y)] >> (4 * layer)) & 0x0f);
}

int8_t SubTile::GetHeight(uint32_t orientation, Utility::Point point) const
{
    const Utility::Point p = Utility::OrientedSourcePoint(point, orientation & 7, SubTilePoints, SubTilePoints);
    if (p.x < 0 || p.y < 0 || p.x >= SubTilePoints || p.y >= SubTilePoints) return 0;
    return heights[static_cast<size_t>(p.x + SubTilePoints * p.y)];
}

uint8_t SubTile::GetPassability(uint32_t orientation, Utility::Point point, uint32_t layer) const
{
    // The grid is turned together with its margin, so the point is moved to count from the
    // margin's corner and moved back afterwards.
    const Utility::Point margin{point.x + PassabilityMargin, point.y + PassabilityMargin};
    const Utility::Point p = Utility::OrientedSourcePoint(margin, orientation & 7, PassabilityPoints, PassabilityPoints);
    return StoredPassability(p.x - PassabilityMargin, p.y - PassabilityMargin, layer);
}

SubTile::PassabilityGrid SubTile::GetPassabilityGrid(uint32_t orientation) const
{
    // The stored point moves by one fixed step along a placed row and another down a
    // placed column: three points give both.
    auto index = [&](int32_t x, int32_t y) {
        const Utility::Point p =
            Utility::OrientedSourcePoint({x, y}, orientation & 7, PassabilityPoints, PassabilityPoints);
        return static_cast<std::ptrdiff_t>(p.x + PassabilityPoints * p.y);
    };
    const std::ptrdiff_t origin = index(0, 0);
    // The origin is the placed grid's first margin point, not the sub-tile's point (0, 0), and the
    // steps can be negative. The pointer leads into this sub-tile's own array and is good only as
    // long as the sub-tile stays where it is.
    return {passability.data() + origin, index(1, 0) - origin, index(0, 1) - origin};
}

// Fields are moved one by one, here and in the assignment, so a field added to Tile must be added
// to both.
Tile::Tile(Tile&& other) noexcept
    : name(std::move(other.name)), label(std::move(other.label)), key(std::move(other.key)),
      subTiles(std::move(other.subTiles)), cornerGroundTypes(std::move(other.cornerGroundTypes)),
      cornerHeights(std::move(other.cornerHeights)), objects(std::move(other.objects)), extra(std::move(other.extra))
{
    // The sub-tiles arrive still pointing at the tile they were moved from.
    for (SubTile& sub : subTiles) sub.tile = this;
}

Tile& Tile::operator=(Tile&& other) noexcept
{
    name = std::move(other.name);
    label = std::move(other.label);
    key = std::move(other.key);
    subTiles = std::move(other.subTiles);
    cornerGroundTypes = std::move(other.cornerGroundTypes);
    cornerHeights = std::move(other.cornerHeights);
    objects = std::move(other.objects);
    extra = std::move(other.extra);
    for (SubTile& sub : subTiles) sub.tile = this;
    return *this;
}

const GroundTypeHandle& Tile::GetCornerGroundType(int32_t x, int32_t y) const
{
    // Static, so that the reference returned for a corner outside the tile stays valid. A
    // coordinate equal to the width or height is still a corner.
    static const GroundTypeHandle none;
    if (x < 0 || y < 0 || x > key.width || y > key.height) return none;
    return cornerGroundTypes[static_cast<size_t>(x + y * (key.width + 1))];
}

Utility::Point Tile::OrientCornerPoint(uint32_t orientation, Utility::Point corner) const
{
    orientation &= 7;
    // Counts of corners in the placed tile: 2 x 1 cells have 3 x 2 corners, and 2 x 3 after a
    // quarter turn.
    const int32_t nx = ((orientation & 1) ? key.height : key.width) + 1;
    const int32_t ny = ((orientation & 1) ? key.width : key.height) + 1;
    return Utility::OrientedSourcePoint(corner, orientation, nx, ny);
}

int32_t Tile::GetCornerHeight(uint32_t orientation, Utility::Point corner) const
{
    const Utility::Point p = OrientCornerPoint(orientation, corner);
    if (p.x < 0 || p.y < 0 || p.x > key.width || p.y > key.height) return 0;
    return cornerHeights[static_cast<size_t>(p.x + p.y * (key.width + 1))];
}

const GroundTypeHandle& Tile::GetOrientedCornerGroundType(uint32_t orientation, Utility::Point corner) const
{
    const Utility::Point p = OrientCornerPoint(orientation, corner);
    return GetCornerGroundType(p.x, p.y);
}

SubTileRef Tile::GetSubTileRef(int32_t column, int32_t row) const
{
    if (column < 0 || row < 0 || column >= key.width || row >= key.height) return {};
    // The pointer leads into this very object while the handle is fetched by name, so the two
    // belong together only when this tile is the one held under that name.
    return {GetTileResource(name), &subTiles[static_cast<size_t>(column + row * key.width)]};
}

Tile Tile::ReadFile(const std::wstring& path)
{
    Tile tile;
    LoadTile(tile, path);
    return tile;
}

bool IsTileGroupName(std::wstring_view name)
{
    // Five characters at least, so that something is left of the name once the ending is cut. The
    // comparison is case-sensitive.
    return name.size() >= 5 && name.ends_with(L"tgt");
}

void LoadTile(Tile& tile, const std::wstring& path)
{
    // Clears what an earlier load left behind. A load that throws leaves the tile partly filled.
    tile = Tile();
    tile.name = path;
    bool testObjectFlag = true;
    if (IsTileGroupName(path)) {
        LoadTileGroup(tile);
    } else {
        const std::unique_ptr<File::FileStream> stream = File::OpenFileStream(path);
        testObjectFlag = ReadTileData(tile, stream->Bytes()) == 3;
    }
    // The flag counts for tile groups and version 3 files; for versions 1 and 2 the list file is
    // looked for whatever it says.
    if (testObjectFlag && (tile.subTiles.front().flags & SubTile::NoObjectList)) return;
    const std::wstring listFile = GetTileObjectListFile(tile);
    // Having no list file is normal and leaves the tile without objects.
    if (!CanOpenFile(listFile)) return;
    auto objects = std::make_unique<std::vector<TileObjectEntry>>();
    ReadTileObjectList(listFile, *objects, DirectoryOf(tile.name) + L"/", L"");
    tile.objects = std::move(objects);
}

int32_t ReadTileData(Tile& tile, std::span<const uint8_t> bytes)
{
    TileReader reader(tile, bytes);
    reader.Read();
    return reader.Version();
}

TileHandle GetTileResource(const std::wstring& name, Resource::ResourceManager& manager)
{
    return GetTerrainResource<Tile>(name, manager);
}

std::wstring GetTileObjectListFile(const Tile& tile)
{
    const std::wstring& s = tile.subTiles.front().partName;
    // The first part of a larger tile names the whole: a/b_c1r2.tgt gives a/b.tmd. A single cell
    // keeps its underscore, so a/b_c.tgt gives a/b_c.tmd.
    const size_t underscore = s.rfind(L'_');
    if ((tile.key.width > 1 || tile.key.height > 1) && underscore != std::wstring::npos)
        return s.substr(0, underscore) + L".tmd";
    return s.substr(0, s.size() >= 4 ? s.size() - 4 : 0) + L".tmd";
}

std::vector<uint8_t> WriteTileData(const Tile& tile, int32_t version)
{
    std::wstring table;
    std::map<std::wstring, int32_t> references;
    auto reference = [&](const std::wstring& text) {
        // The offset is taken before the text is appended, and a text met again gets its first
        // offset, so each is stored once. TileReader::String reads the same offsets back.
        auto [at, added] = references.try_emplace(text, static_cast<int32_t>(table.size()));
        if (added) table += text + L'\0';
        return at->second;
    };
    auto handleReference = [&](const Resource::ResourceHandle& handle) {
        // An empty handle becomes -1, which the reader turns back into an empty handle.
        return handle ? reference(handle.Get()->Name()) : -1;
    };
    // References first, so that the table is whole before it is written.
    const TileKey& key = tile.key;
    const int32_t label = reference(tile.label);
    int32_t edges[4], grounds[4];
    for (int n = 0; n < 4; ++n) {
        edges[n] = handleReference(key.edges[n]);
        grounds[n] = handleReference(key.groundTypes[n]);
    }
    std::vector<int32_t> parts, corners;
    for (const SubTile& sub : tile.subTiles) parts.push_back(reference(sub.partName));
    for (const GroundTypeHandle& g : tile.cornerGroundTypes) corners.push_back(handleReference(g));
    const int32_t extraName = tile.extra ? reference(tile.extra->name) : -1;

    Platform::ByteWriter out;
    out.I32(version);
    out.I32(static_cast<int32_t>(table.size()));
    out.Utf16(table);
    out.I32(label);
    for (int32_t e : edges) out.I32(e);
    out.I32(key.width);
    out.I32(key.height);
    for (int32_t g : grounds) out.I32(g);
    for (int8_t h : key.cornerHeights) out.I8(h);
    for (int32_t o : key.offsetA) out.I32(o);
    for (int32_t o : key.offsetB) out.I32(o);
    out.I32(static_cast<int32_t>(tile.subTiles.size()));
    for (size_t i = 0; i < tile.subTiles.size(); ++i) {
        const SubTile& sub = tile.subTiles[i];
        for (int8_t h : sub.heights) out.I8(h);
        // Version 1 can only say whether a point is blocked. The distances and the margin are left
        // out and worked out again on reading, from this sub-tile's own points.
        if (version == 1) {
            for (int32_t y = 0; y < SubTilePoints; ++y)
                for (int32_t x = 0; x < SubTilePoints; ++x)
                    out.U8(static_cast<uint8_t>((sub.StoredPassability(x, y, 0) == 0 ? 1 : 0) |
                                                (sub.StoredPassability(x, y, 1) == 0 ? 2 : 0)));
            for (uint8_t c : sub.cornerCodes) out.U8(c);
            // Fills the byte that the reader skips.
            out.U8(0);
        } else {
            for (uint8_t c : sub.cornerCodes) out.U8(c);
            for (uint8_t p : sub.passability) out.U8(p);
            out.U8(sub.flags);
        }
        out.I32(parts[i]);
    }
    if (version >= 2)
        for (int32_t g : corners) out.I32(g);
    if (version == 3) {
        for (int32_t h : tile.cornerHeights) out.I32(h);
        // The reader looks for this block by the flag of the first sub-tile alone, so it may not
        // be written without that flag.
        if (tile.extra && !tile.subTiles.empty() && (tile.subTiles.front().flags & SubTile::HasExtra)) {
            out.I32(extraName);
            for (float v : tile.extra->values) out.F32(v);
        }
    }
    return out.Take();
}

}  // namespace Terrain
