// Skinned mesh headers (versions 2 to 4) and their binary raw data (version 1).
#include "Mesh/SkinnedMesh.h"

#include "Mesh/MeshFiles.h"
#include "Resource/Exception.h"
#include "app/Strings.h"
#include "file/Exceptions.h"
#include "file/FileAccess.h"
#include "platform/Bytes.h"

namespace Mesh {

using namespace Platform;

namespace {

// Loads a skinned mesh in two halves: a text header that names a binary file and its materials,
// and the binary file with the vertices, indices and segments. The header's Read obtains the
// binary half through getRawData, which may hand back data that is not loaded yet. The two halves
// meet in CheckMaterialCount, where position in the material list is matched to position in the
// segment list. Both Read methods parse and check their input before they store the results in
// members.
const wchar_t* const RawDataSource = L"Mesh\\AnimatedMeshRawData";

}  // namespace

void AnimatedMeshRawData::Load(Device& device)
{
    std::unique_ptr<File::FileStream> stream;
    try {
        stream = File::OpenFileStream(Name());
    } catch (const File::FileNotFound&) {
        FailFile(Name(), L"Failed to load file");
    }
    // The stream has to stay open here, because Read works on a view of its bytes.
    Read(device, stream->StoredBytes());
}

void AnimatedMeshRawData::Read(Device& device, std::span<const uint8_t> bytes)
{
    // The old mesh goes first, so a failure further down leaves no buffers and Loaded() false.
    Release();
    segments.clear();
    loaded_ = false;
    const std::wstring& path = Name();
    ByteReader in(bytes, path, ByteOrder::Little, &ThrowTruncated);
    const uint8_t version = in.U8();
    if (version != 1) FailFile(path, L"Expected version 1 but found ", unsigned(version));
    const uint32_t triangles = in.U32();
    const uint32_t vertices = in.U32();
    const uint8_t format = in.U8();
    if (format < 1 || format > 4) FailFile(path, L"Vertex format ", unsigned(format), L" is not 1 to 4");
    const uint16_t segmentCount = in.U16();
    const uint32_t nameBlock = in.U32();
    std::array<float, 6> bounds{};
    for (float& f : bounds) f = in.F32();

    // Each table entry is 8 bytes, a name length and a first triangle. The check comes before the
    // vectors are sized from the count.
    in.Require(uint64_t(segmentCount) * 8);
    std::vector<uint32_t> nameLengths(segmentCount);
    std::vector<SkinnedSegment> read(segmentCount);
    std::vector<uint32_t> firstTriangles(segmentCount);
    for (size_t i = 0; i < segmentCount; ++i) {
        nameLengths[i] = in.U32();
        firstTriangles[i] = in.U32();
    }
    // The name block gets its own reader: a name cannot run on into the indices, and the main
    // reader continues after the block however much of it the names use.
    ByteReader names(in.Bytes(nameBlock), path, ByteOrder::Little, &ThrowTruncated);
    for (size_t i = 0; i < segmentCount; ++i) {
        if (nameLengths[i] % 2 != 0) FailFile(path, L"A name of ", nameLengths[i], L" bytes is not UTF-16 text");
        read[i].name = names.Utf16(nameLengths[i] / 2);
    }
    // Each segment runs up to the next one's first triangle, the last up to the end.
    for (size_t i = segmentCount; i-- > 0;) {
        // With 100 triangles and segments starting at 0 and 40, the second gets firstIndex 120 and
        // indexCount 180, the first 0 and 120. Equal starts give an empty segment.
        const uint32_t end = i + 1 < segmentCount ? firstTriangles[i + 1] : triangles;
        if (firstTriangles[i] > end || end > triangles)
            FailFile(path, L"Segment ", i, L" starts at triangle ", firstTriangles[i], L" past its end ", end);
        read[i].firstIndex = firstTriangles[i] * 3;
        read[i].indexCount = (end - firstTriangles[i]) * 3;
    }

    // 65535 vertices still use 2-byte indices, 65536 use 4. The size also fixes where the vertex
    // block begins, so it must match how the file was written.
    const uint32_t size = vertices > 0xFFFF ? 4 : 2;
    // The 64-bit product cannot wrap, so an absurd triangle count asks for its true size instead
    // of a small one.
    const std::span<const uint8_t> indices = in.Bytes(uint64_t(triangles) * 3 * size);
    const std::span<const uint8_t> vertexBytes = in.Bytes(uint64_t(vertices) * SkinnedVertexSize(format));

    const BufferSource source{RawDataSource, path};
    try {
        if (triangles != 0)
            indexBufferObject = MakeFilledIndexBuffer(device, indices, size == 4 ? D3DFMT_INDEX32 : D3DFMT_INDEX16,
                                                      D3DUSAGE_WRITEONLY, D3DPOOL_MANAGED, source);
        if (vertices != 0)
            vertexBufferObject = MakeFilledVertexBuffer(device, vertexBytes, D3DUSAGE_WRITEONLY, D3DPOOL_MANAGED, source);
    } catch (...) {
        // The index buffer may already exist when the vertex buffer fails.
        Release();
        throw;
    }
    vertexFormat = format;
    indexSize = size;
    box = bounds;
    segments = std::move(read);
    vertexBuffer.vertexBuffer = vertexBufferObject.Get();
    vertexBuffer.vertexCount = vertices;
    indexBuffer.indexBuffer = indexBufferObject.Get();
    indexBuffer.startIndex = 0;
    indexBuffer.indexCount = triangles * 3;
    indexBuffer.primitiveCount = triangles;
    indexBuffer.primitiveType = D3DPT_TRIANGLELIST;
    // Set last, so CheckMaterialCount does not compare against a half-read mesh.
    loaded_ = true;
}

// Clears the draw parameters together with the buffers they point to. loaded_ is left alone, so
// the material check still works on the segments afterwards.
void AnimatedMeshRawData::Release()
{
    vertexBufferObject.Reset();
    indexBufferObject.Reset();
    vertexBuffer.vertexBuffer = nullptr;
    vertexBuffer.vertexCount = 0;
    indexBuffer.indexBuffer = nullptr;
    indexBuffer.indexCount = indexBuffer.primitiveCount = 0;
}

size_t FindSegmentByName(const std::vector<SkinnedSegment>& segments, const std::wstring& name)
{
    for (size_t i = 0; i < segments.size(); ++i)
        if (segments[i].name == name) return i;
    return segments.size();
}

void SkinnedMeshData::Load(const RawDataGetter& getRawData, const Materials::MaterialGetter& getMaterial)
{
    std::unique_ptr<File::FileStream> stream;
    try {
        stream = File::OpenFileStream(Name());
    } catch (const File::FileNotFound&) {
        FailFile(Name(), L"Error: File not found: ", Name());
    }
    Read(*stream, getRawData, getMaterial);
}

void SkinnedMeshData::Read(std::wistream& in, const RawDataGetter& getRawData,
                           const Materials::MaterialGetter& getMaterial)
{
    const std::wstring& path = Name();
    if (!Utility::ExpectWordChecked(in, L"version")) FailFile(path, L"Expected version");
    uint32_t number = 0;
    // Text that is not a number leaves 0 here, and the message then reports 0.
    if (!(in >> number) || number < 2 || number > 4)
        FailFile(path, L"Wrong version. Expected 2, 3 or 4 but got ", number);
    if (!Utility::ExpectWordChecked(in, L"SkinnedMeshData")) FailFile(path, L"Expected SkinnedMeshData");
    std::wstring raw;
    if (!Utility::ReadQuotedString(in, raw) || raw.empty()) FailFile(path, L"Failed to read mesh data file path");

    // Version 2 has no count and names a single material; version 3 adds the count; version 4 also
    // gives each material the number of segments it covers.
    uint32_t count = 1;
    if (number != 2) {
        if (!Utility::ExpectWordChecked(in, L"Materials")) FailFile(path, L"Expected Materials");
        if (!(in >> count)) FailFile(path, L"Failed to read material count");
        if (number == 4 && count > kMaxSkinnedMaterials) FailFile(path, L"Material count too high");
    }
    // Paths first, then the loads: a bad header loads nothing.
    std::vector<std::wstring> paths;
    for (uint32_t m = 0; m < count; ++m) {
        if (number != 4 && !Utility::ExpectWordChecked(in, L"MaterialFile")) FailFile(path, L"Expected MaterialFile");
        std::wstring material;
        if (!Utility::ReadQuotedString(in, material)) FailFile(path, L"Failed to read material file path");
        uint32_t covered = 1;
        if (number == 4) {
            if (!(in >> covered))
                FailFile(path, L"Failed to read number of meshes that use material \"", material, L"\"");
            if (covered > kMaxSkinnedSegments)
                FailFile(path, L"Number of meshes covered by material \"", material, L"\" is too large");
        }
        // A mesh has at most 65535 segments: entries past that cover nothing that exists.
        if (paths.size() + covered > kMaxSkinnedSegments)
            FailFile(path, L"The materials cover more than ", kMaxSkinnedSegments, L" segments");
        // Expands the entries to one path per segment: "a" covering 2 and "b" covering 1 become a,
        // a, b. A material covering 0 segments adds nothing.
        paths.insert(paths.end(), covered, material);
    }

    Resource::Handle<AnimatedMeshRawData> data = getRawData ? getRawData(raw) : Resource::Handle<AnimatedMeshRawData>();
    std::vector<Resource::Handle<Materials::MaterialResource>> loaded;
    loaded.reserve(paths.size());
    // A run of equal paths shares one handle. The comparison reaches back one entry, so a, a, b, a
    // asks the getter three times.
    for (size_t i = 0; i < paths.size(); ++i) {
        if (paths[i].empty() || !getMaterial)
            loaded.emplace_back();
        else if (i > 0 && paths[i] == paths[i - 1])
            loaded.push_back(loaded.back());
        else
            loaded.push_back(getMaterial(paths[i]));
    }
    // Nothing is assigned until both getters have returned, so an exception from either keeps the
    // previous header intact.
    version = number;
    rawDataPath = std::move(raw);
    rawData = std::move(data);
    materials = std::move(loaded);
    materialPaths = std::move(paths);
    CheckMaterialCount(*this);
}

// Surplus materials are accepted: 5 for 3 segments pass, 2 for 3 do not. Raw data that is null or
// not loaded passes too, so a pass before loading says nothing about the counts.
void CheckMaterialCount(const SkinnedMeshData& mesh)
{
    const AnimatedMeshRawData* raw = mesh.rawData.Get();
    if (raw && raw->Loaded() && mesh.materials.size() < raw->segments.size())
        FailFile(mesh.Name(), L"The file names ", mesh.materials.size(), L" materials for ", raw->segments.size(),
                 L" segments");
}

}  // namespace Mesh
