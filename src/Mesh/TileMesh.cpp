// Tile mesh files: the binary forms (version 1 from a description or opened directly,
// version 2) and the text description that names materials and a ground mask.
#include "Mesh/TileMesh.h"

#include "Mesh/MeshFiles.h"
#include "Resource/Exception.h"
#include "app/Strings.h"
#include "file/Exceptions.h"
#include "file/FileAccess.h"
#include "platform/Bytes.h"

namespace Mesh {

using namespace Platform;

namespace {

// Reads tile meshes from a binary file, or from a text description that names a binary file and
// then assigns materials and masks over it. ReadTileMesh picks the form from the first character,
// and each binary path ends in TileMeshBuilder::Read, with a variant that settles header size,
// index width and whether strings follow. A mesh has a normal part and a ground part, handled by
// the same helpers. For each part the buffers must be made before the segments, because segments
// copy the index buffer pointer from the whole part.
const wchar_t* const TileMeshSource = L"Mesh\\TileMesh";
// A mask offset with this value leaves the ground segment without a mask.
constexpr uint32_t kNoString = 0xFFFFFFFF;
constexpr uint32_t kNormalVertexSize = 48;


Renderer::BoundingBox ReadBox(ByteReader& in)
{
    // Stored as x min, x max, y min, y max, z min, z max; kept as the minimum corner
    // then the maximum one.
    float v[6];
    for (float& f : v) f = in.F32();
    Renderer::BoundingBox box;
    // Stored 0, 10, -1, 1, 5, 6 becomes the corners (0, -1, 5) and (10, 1, 6).
    box.values = {v[0], v[2], v[4], v[1], v[3], v[5]};
    return box;
}

// A segment as stored. start and count are in indices, not triangles; material and mask are
// offsets into the string pool and keep their defaults when the file has no pool.
struct SegmentRecord {
    Renderer::BoundingBox box;
    uint32_t start = 0;
    uint32_t count = 0;
    uint32_t material = kNoString;
    uint32_t mask = kNoString;
};

std::vector<SegmentRecord> ReadSegments(ByteReader& in, uint32_t count, bool withStrings)
{
    // A record is 24 bytes of box and two 4-byte numbers, 32 in all, or 40 with the two string
    // offsets.
    in.Require(uint64_t(count) * (withStrings ? 40 : 32));
    std::vector<SegmentRecord> records(count);
    for (SegmentRecord& r : records) {
        r.box = ReadBox(in);
        r.start = in.U32();
        r.count = in.U32();
        if (withStrings) {
            r.material = in.U32();
            r.mask = in.U32();
        }
    }
    return records;
}

// The zero-terminated string at a unit offset of the pool.

// The material path of a material string: the text after the first ':', else all of it.
std::wstring MaterialPath(const std::wstring& text)
{
    // Only the first colon splits: "a:b:c" gives "b:c", and a text ending at its first colon gives
    // an empty path.
    const size_t colon = text.find(L':');
    return colon == std::wstring::npos ? text : text.substr(colon + 1);
}

// Without a texture loader the mask keeps its default value, so a mesh can be read with no
// textures at all.
Renderer::TextureParameter MaskOf(const std::wstring& texture, const TileMeshLoaders& loaders)
{
    Renderer::TextureParameter mask;
    if (loaders.texture) mask.texture = loaders.texture(texture);
    return mask;
}

}  // namespace

// Carries the arguments of one read so the helpers can share them. It holds references, so it must
// not outlive the call that makes it; the callers use it as a temporary.
struct TileMeshBuilder {
    TileMesh& mesh;
    Device& device;
    const std::wstring& path;
    const TileMeshLoaders& loaders;

    // One part's blocks as read: segments, vertex bytes, index bytes.
    struct Part {
        std::vector<SegmentRecord> segments;
        // Both spans look into the file's bytes and are valid only while those are.
        std::span<const uint8_t> vertices;
        uint32_t vertexCount = 0;
        std::span<const uint8_t> indices;
        uint32_t triangles = 0;
        uint32_t indexSize = 2;
    };

    // The variants disagree on what widens an index. With 70000 vertices and 30000 triangles, R
    // uses 4 bytes and D1 uses 2; with 20000 vertices and 70000 triangles it is the other way
    // round. A wrong width would misplace every block after the indices.
    static uint32_t IndexSize(TileMeshVariant variant, uint32_t vertices, uint32_t triangles)
    {
        switch (variant) {
        case TileMeshVariant::R:
            return vertices > 0xFFFF ? 4 : 2;
        case TileMeshVariant::D1:
            return triangles > 0xFFFF ? 4 : 2;
        case TileMeshVariant::D2:
            return 2;
        }
        return 2;
    }

    // Walks the file strictly in order, since each block's position follows from the sizes before
    // it. All blocks are taken before the first buffer is made, so a truncated file fails without
    // creating device objects.
    void Read(std::span<const uint8_t> bytes, TileMeshVariant variant)
    {
        mesh.variant = variant;
        const bool r = variant == TileMeshVariant::R;
        if (bytes.empty()) FailFile(path, r ? L"File is too small to be a tile mesh" : L"File is too small");
        const uint8_t version = bytes[0];
        if (r && version != 1) FailFile(path, L"Expected version 1 but found version ", unsigned(version));
        if (!r && version != 1 && version != 2) FailFile(path, L"Expected version 1 or 2 but found version ", unsigned(version));
        // The fields add up to 47 bytes; D2 stores the ground format in 4 bytes instead of 1,
        // which makes 50.
        const size_t headerSize = variant == TileMeshVariant::D2 ? 50 : 47;
        if (bytes.size() < headerSize) FailFile(path, r ? L"File is too small to be a tile mesh" : L"File is too small");

        ByteReader in(bytes, path, ByteOrder::Little, &ThrowTruncated);
        in.Skip(1);
        mesh.box = ReadBox(in);
        const uint16_t normalSegments = in.U16();
        Part normal;
        normal.vertexCount = in.U32();
        normal.triangles = in.U32();
        const uint16_t groundSegments = in.U16();
        Part ground;
        ground.vertexCount = in.U32();
        ground.triangles = in.U32();
        const uint32_t format = variant == TileMeshVariant::D2 ? in.U32() : in.U8();
        const uint8_t lightCount = in.U8();
        // Must come before the format is used as an index into the table, for the vertex size and
        // the declaration below.
        if (format >= std::size(kGroundVertexFormats)) FailFile(path, L"Unknown ground vertex format ", format);
        mesh.groundVertexFormat = static_cast<int32_t>(format);

        const bool strings = !r;
        normal.indexSize = IndexSize(variant, normal.vertexCount, normal.triangles);
        ground.indexSize = IndexSize(variant, ground.vertexCount, ground.triangles);
        normal.segments = ReadSegments(in, normalSegments, strings);
        normal.vertices = in.Bytes(uint64_t(normal.vertexCount) * kNormalVertexSize);
        normal.indices = in.Bytes(uint64_t(normal.triangles) * 3 * normal.indexSize);
        ground.segments = ReadSegments(in, groundSegments, strings);
        ground.vertices = in.Bytes(uint64_t(ground.vertexCount) * kGroundVertexFormats[format].vertexSize);
        ground.indices = in.Bytes(uint64_t(ground.triangles) * 3 * ground.indexSize);
        const std::span<const uint8_t> lights = in.Bytes(uint64_t(lightCount) * kTileLightSize);
        std::wstring pool;
        if (strings) {
            // The pool's length is in UTF-16 units, not bytes.
            const uint32_t units = in.U32();
            pool = in.Utf16(units);
        }

        // D2 looks up the declaration even for a mesh without ground; the other variants do so
        // only when ground segments exist.
        if (variant == TileMeshVariant::D2 || groundSegments > 0) {
            const std::wstring name = kGroundVertexFormats[format].declaration;
            // Format 0 names no declaration: the lookup refuses it ("Invalid vertex
            // type") and reports it as it does every name it cannot make.
            if (loaders.declaration) mesh.groundDeclaration = loaders.declaration(name);
            else if (name.empty()) FailFile(path, L"Invalid vertex type");
        }

        mesh.normalIndexSize = normal.indexSize;
        mesh.groundIndexSize = ground.indexSize;
        MakeBuffers(normal, mesh.normalVertexBuffer_, mesh.normalIndexBuffer_, mesh.normalVertices, mesh.normalIndices);
        MakeBuffers(ground, mesh.groundVertexBuffer_, mesh.groundIndexBuffer_, mesh.groundVertices, mesh.groundIndices);
        mesh.normalSegments = Segments(normal, mesh.normalIndices);
        mesh.groundSegments = Segments(ground, mesh.groundIndices);
        if (strings) {
            // Materials are resolved for normal segments and masks for ground ones. The loader is
            // called once per segment, even when neighbours name the same path.
            for (size_t i = 0; i < normal.segments.size(); ++i) {
                TileMeshSegment& segment = mesh.normalSegments[i];
                segment.materialPath = MaterialPath(PoolString(pool, normal.segments[i].material, path));
                if (loaders.material) segment.material = loaders.material(segment.materialPath);
            }
            for (size_t i = 0; i < ground.segments.size(); ++i)
                if (ground.segments[i].mask != kNoString)
                    mesh.groundSegments[i].groundMask = MaskOf(PoolString(pool, ground.segments[i].mask, path), loaders);
        }
        // Lights stay undecoded: each record is copied out as raw bytes, because the span ends
        // with the file's data.
        mesh.lights.resize(lightCount);
        for (size_t i = 0; i < lightCount; ++i)
            std::copy_n(lights.begin() + ptrdiff_t(i * kTileLightSize), kTileLightSize, mesh.lights[i].begin());
    }

    // Fills in the draw counts first, so they are set even when no buffer is made.
    void MakeBuffers(const Part& part, ComPtr<IDirect3DVertexBuffer9>& vertexBuffer,
                     ComPtr<IDirect3DIndexBuffer9>& indexBuffer, Renderer::VertexBufferParameter& vertices,
                     Renderer::IndexBufferParameter& indices)
    {
        const BufferSource source{TileMeshSource, path};
        indices.indexCount = part.triangles * 3;
        indices.primitiveCount = part.triangles;
        indices.startIndex = 0;
        indices.primitiveType = D3DPT_TRIANGLELIST;
        vertices.vertexCount = part.vertexCount;
        // Without vertices the indices are skipped as well. The early returns leave the buffer
        // pointers as they were, so a mesh that held another file needs Release first.
        if (part.vertexCount == 0) return;
        vertexBuffer = MakeFilledVertexBuffer(device, part.vertices, D3DUSAGE_WRITEONLY, D3DPOOL_MANAGED, source);
        vertices.vertexBuffer = vertexBuffer.Get();
        if (part.triangles == 0) return;
        indexBuffer = MakeFilledIndexBuffer(device, part.indices, part.indexSize == 4 ? D3DFMT_INDEX32 : D3DFMT_INDEX16,
                                            D3DUSAGE_WRITEONLY, D3DPOOL_MANAGED, source);
        indices.indexBuffer = indexBuffer.Get();
    }

    std::vector<TileMeshSegment> Segments(const Part& part, const Renderer::IndexBufferParameter& whole)
    {
        std::vector<TileMeshSegment> segments(part.segments.size());
        for (size_t i = 0; i < segments.size(); ++i) {
            const SegmentRecord& record = part.segments[i];
            // A segment drawn past its part's indices would read outside the buffer.
            if (uint64_t(record.start) + record.count > whole.indexCount)
                FailFile(path, L"Segment ", i, L" uses indices ", record.start, L" to ",
                     uint64_t(record.start) + record.count, L" of ", whole.indexCount);
            TileMeshSegment& segment = segments[i];
            // Segments share the part's one index buffer and differ in their range: start 120 and
            // count 180 draw 60 triangles from the 41st on.
            segment.indexBuffer = whole.indexBuffer;
            segment.startIndex = record.start;
            segment.indexCount = record.count;
            segment.primitiveCount = record.count / 3;
            segment.primitiveType = D3DPT_TRIANGLELIST;
            segment.box = record.box;
        }
        return segments;
    }
};

// Drops the parameters and segments that point at the buffers before the buffers themselves. The
// box, the lights and the ground format are not touched.
void TileMesh::Release()
{
    groundVertices = {};
    groundIndices = {};
    groundDeclaration = {};
    groundSegments.clear();
    normalVertices = {};
    normalIndices = {};
    normalSegments.clear();
    groundVertexBuffer_.Reset();
    groundIndexBuffer_.Reset();
    normalVertexBuffer_.Reset();
    normalIndexBuffer_.Reset();
}

void ReadTileMeshBinary(TileMesh& mesh, Device& device, std::span<const uint8_t> bytes, const std::wstring& path,
                        const TileMeshLoaders& loaders)
{
    // Any first byte other than 2, or an empty file, goes to D1, whose Read then reports the empty
    // file or the bad version.
    const bool two = !bytes.empty() && bytes[0] == 2;
    TileMeshBuilder{mesh, device, path, loaders}.Read(bytes, two ? TileMeshVariant::D2 : TileMeshVariant::D1);
}

void ReadTileMeshBinaryA(TileMesh& mesh, Device& device, const std::wstring& path, const TileMeshLoaders& loaders)
{
    std::unique_ptr<File::FileStream> stream;
    try {
        stream = File::OpenFileStream(path);
    } catch (const File::FileNotFound&) {
        FailFile(path, L"Failed to load tile mesh \"", path, L"\"");
    }
    // Errors in the content carry the binary's own path, even when a description led here. The
    // stream must live until Read has copied what it needs.
    TileMeshBuilder{mesh, device, path, loaders}.Read(stream->StoredBytes(), TileMeshVariant::R);
}

void ReadTileMeshDescription(TileMesh& mesh, Device& device, std::wistream& in, const std::wstring& path,
                             const TileMeshLoaders& loaders)
{
    std::wstring word;
    if (!(in >> word) || word != L"version") FailFile(path, L"Expected \"version\"");
    unsigned version = 0;
    if (!(in >> version)) FailFile(path, L"Failed to read version number");
    if (!(in >> word) || word != L"TileMesh") FailFile(path, L"Expected \"TileMesh\"");
    std::wstring binary;
    if (!Utility::ReadQuotedString(in, binary)) FailFile(path, L"Failed to read tile mesh path");
    // The binary comes first because the entries below write into its segments and are checked
    // against their number.
    ReadTileMeshBinaryA(mesh, device, binary, loaders);

    // Entries may come in either order or be missing. A repeated one overwrites the earlier one.
    while (in >> word) {
        if (word == L"GroundMask") {
            std::wstring texture;
            if (!Utility::ReadQuotedString(in, texture)) FailFile(path, L"Failed to read ground mask path");
            // The texture is looked up once and shared by all ground segments, replacing masks set
            // before.
            const Renderer::TextureParameter mask = MaskOf(texture, loaders);
            for (TileMeshSegment& segment : mesh.groundSegments) segment.groundMask = mask;
        } else if (word == L"NormalMaterials") {
            uint32_t count = 0;
            if (!(in >> count)) FailFile(path, L"Failed to read normal material count");
            // Position in the segment list, carried across the groups. With 5 segments, groups of
            // 3 and 2 move it to 3 and then 5; groups of 3 and 3 fail, as 3 is more than the 2
            // left.
            size_t next = 0;
            for (uint32_t i = 0; i < count; ++i) {
                std::wstring material;
                if (!Utility::ReadQuotedString(in, material)) FailFile(path, L"Failed to read material path");
                uint32_t segments = 0;
                if (!(in >> segments))
                    FailFile(path, L"Failed to read the number of segments that use material \"", material, L"\"");
                // next never passes the segment count, so the subtraction cannot wrap.
                if (segments > mesh.normalSegments.size() - next) FailFile(path, L"Too many segments specified");
                Resource::Handle<Materials::MaterialResource> handle;
                if (loaders.material) handle = loaders.material(material);
                for (uint32_t k = 0; k < segments; ++k) {
                    mesh.normalSegments[next].materialPath = material;
                    mesh.normalSegments[next++].material = handle;
                }
            }
            // A list that is present must cover every normal segment, so a count of 0 passes only
            // for a mesh without any.
            if (next < mesh.normalSegments.size()) FailFile(path, L"Too few segments specified");
        } else {
            FailFile(path, L"Expected \"GroundMask\" or \"NormalMaterials\" but found \"", word, L"\"");
        }
    }
}

void LoadTileMesh(TileMesh& mesh, const std::wstring& path, Device& device, const TileMeshLoaders& loaders)
{
    std::unique_ptr<File::FileStream> stream;
    try {
        stream = File::OpenFileStream(path);
    } catch (const File::FileNotFound&) {
        FailFile(path, L"Error: File not found: ", path);
    }
    ReadTileMesh(mesh, device, *stream, path, loaders);
}

void ReadTileMesh(TileMesh& mesh, Device& device, File::FileStream& stream, const std::wstring& path,
                  const TileMeshLoaders& loaders)
{
    // peek leaves the character in place, so the description still reads the whole word "version".
    // Binary files start with a version byte of 1 or 2, which cannot be taken for 'v'.
    if (stream.peek() == L'v')
        ReadTileMeshDescription(mesh, device, stream, path, loaders);
    else
        ReadTileMeshBinary(mesh, device, stream.StoredBytes(), path, loaders);
}

}  // namespace Mesh
