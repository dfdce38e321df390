// Doodad layer properties files, the shared index buffer and the vertex filling.
#include "renderer/terrain/DoodadLayer.h"

#include "Mesh/FixedMesh.h"
#include "Resource/D3DError.h"
#include "Resource/Exception.h"
#include "app/MathHelpers.h"
#include "app/Strings.h"
#include "file/FileAccess.h"
#include "platform/Bytes.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace Renderer {

using namespace Platform;

namespace {

// Turns a text description of small meshes into one merged 16-bit index buffer, then fills a
// vertex buffer with placed copies of those meshes. ReadDoodadLayer sorts the entries by falling
// copy count, CreateDeviceData loads the meshes and writes the indices, and FillVertices writes
// the matching vertices for a list of placements. Both walk the copies through ForEachCopy, so the
// first n placements always match the first n copies in the index buffer. The entries must
// therefore keep their order between the two calls.
void CheckLock(HRESULT result)
{
    if (result != D3D_OK) throw std::runtime_error("Failed to lock buffer " + Resource::DescribeD3DResult(result));
}

// Walks the copies in index-buffer order: copy k of every entry that still has one.
template <class F> void ForEachCopy(const std::vector<DoodadLayerEntry>& entries, F&& f)
{
    if (entries.empty()) return;
    // Relies on the entries being sorted by falling copies: the first entry gives the number of
    // rounds, and a round ends at the first entry that has run out. Copies of 3 for A and 1 for B
    // give A, B, A, A. When f returns false the whole walk ends.
    for (uint32_t k = 0; k < entries.front().copies; ++k)
        for (size_t e = 0; e < entries.size() && entries[e].copies > k; ++e)
            if (!f(e)) return;
}

D3DXVECTOR3 Vector(const uint8_t* p)
{
    D3DXVECTOR3 v;
    std::memcpy(&v.x, p, 4);
    std::memcpy(&v.y, p + 4, 4);
    std::memcpy(&v.z, p + 8, 4);
    return v;
}

void Put(uint8_t* p, const D3DXVECTOR3& v)
{
    std::memcpy(p, &v.x, 4);
    std::memcpy(p + 4, &v.y, 4);
    std::memcpy(p + 8, &v.z, 4);
}

}  // namespace

// The caller must unlock the buffer. A count of 0 must not get here, because Direct3D takes a lock
// size of 0 as the whole buffer.
std::span<uint8_t> LockVertices60(IDirect3DVertexBuffer9& buffer, uint32_t count)
{
    void* data = nullptr;
    CheckLock(buffer.Lock(0, count * kDoodadVertexSize, &data, 0));
    return {static_cast<uint8_t*>(data), size_t(count) * kDoodadVertexSize};
}

std::span<const uint8_t> LockVertices48ReadOnly(IDirect3DVertexBuffer9& buffer, uint32_t count)
{
    void* data = nullptr;
    CheckLock(buffer.Lock(0, count * kMeshVertexSize, &data, D3DLOCK_READONLY));
    return {static_cast<const uint8_t*>(data), size_t(count) * kMeshVertexSize};
}

void ReadDoodadLayer(DoodadLayer& layer, const std::wstring& path)
{
    const std::unique_ptr<File::FileStream> stream = File::OpenFileStream(path);
    ReadDoodadLayer(layer, *stream, path);
}

void ReadDoodadLayer(DoodadLayer& layer, std::wistream& in, const std::wstring& path)
{
    int wind = 0;
    // Wind is read as a number so that values other than 0 and 1 can be refused.
    if (!(in >> layer.minimumScale >> layer.maximumScale >> wind) || (wind != 0 && wind != 1))
        Resource::FailFile(path, L"Couldn't read doodad layer properties header");
    layer.wind = wind != 0;
    while (in.peek() == L' ' || in.peek() == L'\t') in.get();
    // Only blanks and tabs were skipped, so a line end here means the optional rotation is absent
    // and the layer keeps the value it had. Skipping line ends too would run into the first quoted
    // mesh path.
    const auto next = in.peek();
    if (next != L'\r' && next != L'\n' && next != std::char_traits<wchar_t>::eof()) {
        if (!(in >> layer.maximumRotation)) Resource::FailFile(path, L"Failed to read DLP max rotation");
    }
    layer.total = 0;
    // The list ends at the first thing that is not a quote, the end of the file included.
    while ((in >> std::ws).peek() == L'"') {
        DoodadLayerEntry entry;
        Utility::ReadQuotedString(in, entry.meshPath);
        float density = 0.0f;
        if (!(in >> density)) Resource::FailFile(path, L"Couldn't read number of doodads for mesh " + entry.meshPath);
        // A NaN or negative density places nothing; more copies than 16-bit indices reach
        // can never be drawn, and would only make the copy walks long.
        entry.copies = std::min<uint32_t>(Utility::CheckedFloatToInt<uint32_t>(double(density * 9.0f)), 0xFFFF);
        // A density of 2 gives 18 copies.
        layer.total += entry.copies;
        layer.entries.push_back(std::move(entry));
    }
    if (layer.entries.empty())
        Resource::FailFile(path, L"There needs to be at least one doodad in the doodad layer properties");
    // ForEachCopy depends on this falling order.
    std::sort(layer.entries.begin(), layer.entries.end(),
              [](const DoodadLayerEntry& a, const DoodadLayerEntry& b) { return a.copies > b.copies; });
}

void DoodadLayer::CreateDeviceData(Device& device, const Materials::MaterialGetter& getMaterial)
{
    ReleaseDeviceData();
    // Infinities let the first mesh set both bounds; without entries they stay as they are.
    lowestZ = std::numeric_limits<float>::infinity();
    highestZ = -std::numeric_limits<float>::infinity();
    total = 0;
    if (entries.empty()) return;
    std::vector<std::unique_ptr<Mesh::FixedMeshData>> meshes;
    for (const DoodadLayerEntry& entry : entries) {
        meshes.push_back(std::make_unique<Mesh::FixedMeshData>(entry.meshPath, nullptr, true));
        meshes.back()->Load(device, getMaterial);
    }
    // Checked ahead of the loop, because the first mesh's material is the one the others are
    // compared with.
    if (meshes.front()->segments.empty())
        Resource::FailFile(entries.front().meshPath, L" doesn't have exactly 1 material.");
    material = meshes.front()->segments.front().material;
    materialPath = meshes.front()->segments.front().materialPath;

    // 64 bits, since 65535 copies of a mesh with 70000 vertices already exceed 32 bits.
    uint64_t vertices = 0;
    uint64_t indices = 0;
    for (size_t i = 0; i < entries.size(); ++i) {
        const Mesh::FixedMeshData& mesh = *meshes[i];
        if (mesh.segments.size() != 1) Resource::FailFile(entries[i].meshPath, L" doesn't have exactly 1 material.");
        if (mesh.segments.front().materialPath != materialPath)
            Resource::FailFile(entries[i].meshPath, L" has a different material than the other meshes.");
        vertices += uint64_t(entries[i].copies) * mesh.vertexCount;
        indices += uint64_t(entries[i].copies) * mesh.segments.front().indexCount;
        // One slice per entry, in the same order. The loaded meshes go away when this method ends,
        // while FillVertices still needs their vertex buffers and counts.
        slices.push_back({mesh.vertexBuffer, mesh.vertexCount, mesh.segments.front().indexCount});
        // Entries with no copies widen the bounds too.
        lowestZ = std::min(lowestZ, mesh.box[4]);
        highestZ = std::max(highestZ, mesh.box[5]);
    }
    // Every copy shares one vertex range, so 16-bit indices limit the sum over all copies, not
    // each mesh.
    if (vertices > 0xFFFF) {
        ReleaseDeviceData();
        Resource::FailFile(Name(), L"Too many vertices for one doodad layer group");
    }
    // From here the total counts vertices; after reading the file it counted copies.
    total = static_cast<uint32_t>(vertices);
    indexTotal = static_cast<uint32_t>(indices);
    if (indexTotal == 0) return;

    const HRESULT created =
        device.CreateIndexBuffer(indexTotal * 2, D3DUSAGE_WRITEONLY, D3DFMT_INDEX16, D3DPOOL_MANAGED, indexBuffer.Receive());
    if (created != D3D_OK) throw Resource::MakeD3DError(created, L"Renderer\\DoodadLayer", __LINE__, Name());
    void* locked = nullptr;
    CheckLock(indexBuffer->Lock(0, indexTotal * 2, &locked, 0));
    auto* out = static_cast<uint8_t*>(locked);
    uint32_t base = 0;
    ForEachCopy(entries, [&](size_t e) {
        const Mesh::FixedMeshData& mesh = *meshes[e];
        const Mesh::FixedMeshSegment& segment = mesh.segments.front();
        // Moved on even for a copy without indices, because FillVertices still writes that copy's
        // vertices.
        base += mesh.vertexCount;
        if (segment.indexCount == 0) return true;
        void* source = nullptr;
        CheckLock(mesh.indexBuffer->Lock(0, mesh.indexCount * mesh.indexSize, &source, D3DLOCK_READONLY));
        const auto* in = static_cast<const uint8_t*>(source) + size_t(segment.startIndex) * mesh.indexSize;
        for (uint32_t i = 0; i < segment.indexCount; ++i) {
            const uint32_t index = mesh.indexSize == 4 ? DecodeBytes<uint32_t>(in + i * 4, ByteOrder::Little)
                                                       : DecodeBytes<uint16_t>(in + i * 2, ByteOrder::Little);
            // The base already points past this copy, so its vertex count is taken off again. With
            // A of 4 vertices followed by B of 3, the base is 7 at B, and B's index 2 becomes 2 +
            // 7 - 3 = 6.
            const auto value = static_cast<uint16_t>(index + base - mesh.vertexCount);
            std::memcpy(out, &value, 2);
            out += 2;
        }
        mesh.indexBuffer->Unlock();
        return true;
    });
    indexBuffer->Unlock();
}

// Clearing the slices makes FillVertices return zeros until device data is created again; the
// entries stay.
void DoodadLayer::ReleaseDeviceData()
{
    slices.clear();
    indexBuffer.Reset();
    material = {};
}

std::pair<uint32_t, uint32_t> DoodadLayer::FillVertices(std::span<const D3DXMATRIX> placements,
                                                        IDirect3DVertexBuffer9& destination) const
{
    // Without device data there is nothing to copy.
    if (slices.size() != entries.size()) return {0, 0};
    // The first walk only counts, so that the lock covers exactly what the second writes.
    // Placements beyond the number of copies are ignored; with fewer, only the first copies are
    // filled. The destination must have room for the counted vertices.
    uint32_t vertices = 0;
    uint32_t indices = 0;
    size_t used = 0;
    ForEachCopy(entries, [&](size_t e) {
        if (used == placements.size()) return false;
        ++used;
        vertices += slices[e].vertexCount;
        indices += slices[e].indexCount;
        return true;
    });
    if (vertices == 0) return {0, 0};
    uint8_t* out = LockVertices60(destination, vertices).data();
    size_t next = 0;
    ForEachCopy(entries, [&](size_t e) {
        if (next == used) return false;
        // Taken before the check for an empty mesh, so later copies keep their own placements.
        const D3DXMATRIX& m = placements[next++];
        const DoodadMeshSlice& slice = slices[e];
        if (slice.vertexCount == 0) return true;
        const uint8_t* in = LockVertices48ReadOnly(*slice.vertexBuffer.Get(), slice.vertexCount).data();
        const D3DXVECTOR3 translation{m.m[3][0], m.m[3][1], m.m[3][2]};
        for (uint32_t v = 0; v < slice.vertexCount; ++v, in += kMeshVertexSize, out += kDoodadVertexSize) {
            D3DXVECTOR3 position = Vector(in);
            D3DXVECTOR3 normal = Vector(in + 12);
            D3DXVECTOR3 tangent = Vector(in + 24);
            // The position takes the translation, while the normal and tangent do not. Neither is
            // normalised again, so any scale in the matrix stays in them.
            D3DXVec3TransformCoord(&position, &position, &m);
            D3DXVec3TransformNormal(&normal, &normal, &m);
            D3DXVec3TransformNormal(&tangent, &tangent, &m);
            Put(out, position);
            Put(out + 12, normal);
            Put(out + 24, tangent);
            // These 12 bytes pass through unchanged; the placement's translation follows them, the
            // same for each vertex of a copy.
            std::memcpy(out + 36, in + 36, 12);
            Put(out + 48, translation);
        }
        slice.vertexBuffer->Unlock();
        return true;
    });
    destination.Unlock();
    // The index count covers the start of the shared index buffer that refers to the vertices just
    // written.
    return {vertices, indices};
}

}  // namespace Renderer
