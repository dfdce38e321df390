// Fixed mesh files, versions 1 and 2: tables read in file order, then the buffers, the
// segments merged by material, the point groups and the lights.
#include "Mesh/FixedMesh.h"

#include "Mesh/MeshFiles.h"
#include "Resource/Exception.h"
#include "app/Strings.h"
#include "file/Exceptions.h"
#include "file/FileAccess.h"
#include "platform/Bytes.h"

namespace Mesh {

using namespace Platform;

namespace {

const wchar_t* const FixedMeshSource = L"Mesh\\FixedMesh";


// A segment as the file gives it, before merging.
struct SegmentEntry {
    std::wstring name;
    std::wstring material;
    // Counted in triangles, not indices. No end is stored: a segment runs to the next entry's
    // first triangle, and the last one to the mesh's triangle count.
    uint32_t firstTriangle = 0;
};

struct GroupEntry {
    std::string name;
    // Only a count. The points themselves lie in one array for the whole mesh, and the groups take
    // theirs from it in table order.
    uint8_t points = 0;
};


// A UTF-16 text of a byte length from a block.
std::wstring BlockText(ByteReader& block, uint32_t bytes, const std::wstring& path)
{
    // An odd length would leave half a UTF-16 unit, and the halving below would shift every later
    // text in the block by a byte.
    if (bytes % 2 != 0) FailFile(path, L"A name of ", bytes, L" bytes is not UTF-16 text");
    return block.Utf16(bytes / 2);
}

}  // namespace

void FixedMeshData::Load(Device& device, const Materials::MaterialGetter& getMaterial)
{
    std::unique_ptr<File::FileStream> stream;
    try {
        stream = File::OpenFileStream(Name());
    } catch (const File::FileNotFound&) {
        // FailFile does not return, so the stream is set whenever the read below is reached. Only
        // a missing file is reworded here; other exceptions pass through unchanged.
        FailFile(Name(), L"Error: File not found: ", Name());
    }
    Read(device, stream->StoredBytes(), getMaterial);
}

// Works in three stages: the version's own tables become the common entries and groups, then the
// blocks both versions share are taken as byte ranges and checked, and only then is the device
// asked for buffers. A malformed file therefore fails before anything is created.
void FixedMeshData::Read(Device& device, std::span<const uint8_t> bytes, const Materials::MaterialGetter& getMaterial)
{
    // The segments and point groups are appended to below, so a second read must start from empty
    // lists.
    Release();
    const std::wstring& path = Name();
    const bool one = !bytes.empty() && bytes[0] == 1;
    // The sizes are the fixed headers including the version byte and the 24-byte box: 28 + 24 = 52
    // for version 1, 15 + 24 = 39 for version 2. An empty file fails here, before its first byte
    // is looked at again.
    if (one ? bytes.size() < 52 : bytes.size() < 39) FailFile(path, L"File is too small");
    if (!one && bytes[0] != 2) FailFile(path, L"Expected version 2 but found ", unsigned(bytes[0]));
    ByteReader in(bytes, path, ByteOrder::Little, &ThrowTruncated);
    version = in.U8();
    const uint32_t triangles = in.U32();
    const uint32_t vertices = in.U32();

    std::vector<SegmentEntry> entries;
    std::vector<GroupEntry> groups;
    uint16_t pointCount = 0;
    uint8_t lightCount = 0;
    if (one) {
        const uint8_t materialCount = in.U8();
        const uint32_t materialBlock = in.U32();
        const uint16_t segmentCount = in.U16();
        const uint32_t nameBlock = in.U32();
        const uint8_t groupCount = in.U8();
        const uint32_t groupNameBlock = in.U32();
        pointCount = in.U16();
        lightCount = in.U8();
        for (float& f : box) f = in.F32();
        // Segment i takes material i, so there must be a length for each segment. Extra materials
        // are allowed and never read as text.
        if (materialCount < segmentCount) FailFile(path, L"The file names ", unsigned(materialCount),
                                               L" materials for ", segmentCount, L" segments");
        std::vector<uint32_t> materialLengths(materialCount);
        for (uint32_t& length : materialLengths) length = in.U32();
        // The block gets its own reader because its texts are split by the segment loop further
        // down. Without materials the stated block size is ignored and no bytes are taken.
        ByteReader materials(in.Bytes(materialCount == 0 ? 0 : materialBlock), path, ByteOrder::Little, &ThrowTruncated);
        entries.resize(segmentCount);
        std::vector<uint32_t> nameLengths(segmentCount);
        in.Require(uint64_t(segmentCount) * 8);
        for (size_t i = 0; i < segmentCount; ++i) {
            nameLengths[i] = in.U32();
            entries[i].firstTriangle = in.U32();
        }
        ByteReader names(in.Bytes(nameBlock), path, ByteOrder::Little, &ThrowTruncated);
        // The texts have no terminators or offsets: each starts where the previous one ended, so
        // both blocks must be read in table order.
        for (size_t i = 0; i < segmentCount; ++i) {
            entries[i].name = BlockText(names, nameLengths[i], path);
            entries[i].material = BlockText(materials, materialLengths[i], path);
        }
        in.Require(uint64_t(groupCount) * 6);
        groups.resize(groupCount);
        std::vector<uint32_t> groupLengths(groupCount);
        for (size_t i = 0; i < groupCount; ++i) {
            in.Skip(1);
            groups[i].points = in.U8();
            groupLengths[i] = in.U32();
        }
        ByteReader groupNames(in.Bytes(groupNameBlock), path, ByteOrder::Little, &ThrowTruncated);
        for (size_t i = 0; i < groupCount; ++i)
            groups[i].name = Utility::NarrowString(BlockText(groupNames, groupLengths[i], path));
        indexSize = 2;
    } else {
        const uint16_t segmentCount = in.U16();
        const uint8_t groupCount = in.U8();
        pointCount = in.U16();
        lightCount = in.U8();
        for (float& f : box) f = in.F32();
        in.Require(uint64_t(segmentCount) * 12);
        std::vector<std::array<uint32_t, 2>> offsets(segmentCount);
        entries.resize(segmentCount);
        for (size_t i = 0; i < segmentCount; ++i) {
            // A braced list is evaluated left to right, so the name's offset is read first and the
            // material's second.
            offsets[i] = {in.U32(), in.U32()};
            entries[i].firstTriangle = in.U32();
        }
        in.Require(uint64_t(groupCount) * 6);
        groups.resize(groupCount);
        std::vector<uint32_t> groupOffsets(groupCount);
        for (size_t i = 0; i < groupCount; ++i) {
            in.Skip(1);
            groups[i].points = in.U8();
            groupOffsets[i] = in.U32();
        }
        // The width is not stored but follows from the vertex count: 65535 vertices still use
        // 16-bit indices, 65536 use 32-bit ones.
        indexSize = vertices > 0xFFFF ? 4 : 2;
        // The string table sits after the other blocks: find it first, come back after.
        const uint64_t blocks = in.Offset();
        // These skips must match, in size and order, the blocks read after the string table, or
        // the table is looked for in the wrong place. The products are widened to 64 bits because
        // a large triangle count would overflow 32.
        in.Skip(uint64_t(triangles) * 3 * indexSize);
        in.Skip(uint64_t(vertices) * kFixedVertexSize);
        // Points are stored only when there are groups, whatever the point count says; the shared
        // reading below follows the same rule.
        if (groupCount != 0) in.Skip(uint64_t(pointCount) * 12);
        in.Skip(uint64_t(lightCount) * kTileLightSize);
        const uint32_t units = in.U32();
        const std::wstring pool = in.Utf16(units);
        in.Seek(blocks);
        for (size_t i = 0; i < segmentCount; ++i) {
            entries[i].name = PoolString(pool, offsets[i][0], path);
            entries[i].material = PoolString(pool, offsets[i][1], path);
        }
        for (size_t i = 0; i < groupCount; ++i)
            groups[i].name = Utility::NarrowString(PoolString(pool, groupOffsets[i], path));
    }

    const std::span<const uint8_t> indices = in.Bytes(uint64_t(triangles) * 3 * indexSize);
    const std::span<const uint8_t> vertexBytes = in.Bytes(uint64_t(vertices) * kFixedVertexSize);
    std::vector<D3DXVECTOR3> points;
    if (!groups.empty()) {
        in.Require(uint64_t(pointCount) * 12);
        points.resize(pointCount);
        for (D3DXVECTOR3& p : points) {
            p.x = in.F32();
            p.y = in.F32();
            p.z = in.F32();
        }
    }
    const std::span<const uint8_t> lightBytes = in.Bytes(uint64_t(lightCount) * kTileLightSize);

    // Segments cover the triangles from their first to the next one's first.
    for (size_t i = 0; i < entries.size(); ++i) {
        const uint32_t end = i + 1 < entries.size() ? entries[i + 1].firstTriangle : triangles;
        // Equal starts are fine and give an empty segment: starts 0, 10, 10 in 30 triangles give
        // 10, 0 and 20. A start lower than the one before it is refused.
        if (entries[i].firstTriangle > end || end > triangles)
            FailFile(path, L"Segment ", i, L" starts at triangle ", entries[i].firstTriangle, L" past its end ", end);
    }
    uint64_t pointsWanted = 0;
    for (const GroupEntry& group : groups) pointsWanted += group.points;
    // Checked here so that the copying of points at the end cannot run past the array. Points left
    // over belong to no group and are dropped.
    if (pointsWanted > points.size()) FailFile(path, L"The point groups want ", pointsWanted, L" of ", points.size(), L" points");

    const BufferSource source{FixedMeshSource, path};
    const uint32_t usage = readable ? 0 : D3DUSAGE_WRITEONLY;
    const D3DPOOL pool = readable ? D3DPOOL_SYSTEMMEM : D3DPOOL_MANAGED;
    try {
        // An empty mesh makes no device call and its buffer pointer stays null.
        if (triangles != 0)
            indexBuffer = MakeFilledIndexBuffer(device, indices, indexSize == 4 ? D3DFMT_INDEX32 : D3DFMT_INDEX16, usage,
                                                pool, source);
        if (vertices != 0) vertexBuffer = MakeFilledVertexBuffer(device, vertexBytes, usage, pool, source);
        indexCount = triangles * 3;
        primitiveCount = triangles;
        vertexCount = vertices;
        vertexParameter.vertexBuffer = vertexBuffer.Get();
        vertexParameter.vertexCount = vertices;

        for (size_t i = 0; i < entries.size(); ++i) {
            const uint32_t end = i + 1 < entries.size() ? entries[i + 1].firstTriangle : triangles;
            const uint32_t count = (end - entries[i].firstTriangle) * 3;
            // Only neighbours merge: materials A, A, B, A give three segments. Neighbouring ranges
            // touch, so raising the count is enough; the first entry's name is kept and the later
            // one's is lost.
            if (!segments.empty() && segments.back().materialPath == entries[i].material) {
                segments.back().indexCount += count;
                segments.back().primitiveCount = segments.back().indexCount / 3;
                continue;
            }
            FixedMeshSegment& segment = segments.emplace_back();
            segment.indexBuffer = indexBuffer.Get();
            segment.startIndex = entries[i].firstTriangle * 3;
            segment.indexCount = count;
            segment.primitiveCount = count / 3;
            segment.primitiveType = D3DPT_TRIANGLELIST;
            segment.name = entries[i].name;
            segment.materialPath = entries[i].material;
            // The getter may be empty; the segment then has just its material path.
            if (getMaterial) segment.material = getMaterial(segment.materialPath);
        }
    } catch (...) {
        // Drops whatever was made before the failure, such as an index buffer whose vertex buffer
        // was refused.
        Release();
        throw;
    }

    // The start of the next group's points: groups of 3 and 2 points take 0 to 2 and 3 to 4.
    size_t next = 0;
    for (const GroupEntry& entry : groups) {
        PointGroup& group = pointGroups.emplace_back();
        group.name = entry.name;
        group.points.assign(points.begin() + ptrdiff_t(next), points.begin() + ptrdiff_t(next + entry.points));
        next += entry.points;
    }
    lights.resize(lightCount);
    for (size_t i = 0; i < lightCount; ++i)
        std::copy_n(lightBytes.begin() + ptrdiff_t(i * kTileLightSize), kTileLightSize, lights[i].begin());
}

void FixedMeshData::Release()
{
    // The segments go before the index buffer they point at. The version, box and index size keep
    // their last values.
    segments.clear();
    vertexBuffer.Reset();
    indexBuffer.Reset();
    vertexParameter.vertexBuffer = nullptr;
    vertexParameter.vertexCount = 0;
    vertexCount = indexCount = primitiveCount = 0;
    pointGroups.clear();
    lights.clear();
}

}  // namespace Mesh
