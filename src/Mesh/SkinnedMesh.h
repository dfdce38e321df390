// Skinned meshes: a wide-text header naming the binary mesh and the material of each
// segment, and the binary mesh itself (vertices, indices and named segments), read
// when the device is created.
#pragma once

#include "Resource/ResourceManager.h"
#include "platform/Device.h"
#include "platform/Unknown.h"
#include "renderer/Material.h"
#include "renderer/ShaderParameter.h"

#include <array>
#include <cstdint>
#include <functional>
#include <istream>
#include <span>
#include <string>
#include <vector>

namespace Mesh {

struct SkinnedSegment {
    // In indices, a multiple of 3.
    uint32_t firstIndex = 0;
    uint32_t indexCount = 0;
    std::wstring name;
};

// Vertex formats 1 to 4: position, normal, tangent, uv and four bone indices (48 bytes),
// then one weight per format step.
constexpr uint32_t SkinnedVertexSize(uint8_t format) { return 48 + 4 * uint32_t(format); }
// Header bytes before the segment table.
constexpr uint32_t kSkinnedRawHeaderSize = 40;

class AnimatedMeshRawData : public Resource::LoadedResource {
public:
    AnimatedMeshRawData(std::wstring path, Resource::ResourceManager* manager)
        : LoadedResource(std::move(path), manager)
    {
    }

    // Reads the file at the resource's path ("Failed to load file" when missing).
    void Load(Platform::Device& device);
    // Reads the file's bytes into managed-pool buffers. Resource::Exception named by the
    // path for a bad file, Resource::D3DError for a failing device call; nothing is kept
    // after a failure.
    void Read(Platform::Device& device, std::span<const uint8_t> bytes);
    // Lets go of both buffers (the segments stay: they describe the file).
    void Release();
    bool Loaded() const { return loaded_; }

    uint8_t vertexFormat = 4;
    std::vector<SkinnedSegment> segments;
    Platform::ComPtr<Platform::IDirect3DVertexBuffer9> vertexBufferObject;
    Platform::ComPtr<Platform::IDirect3DIndexBuffer9> indexBufferObject;
    Renderer::VertexBufferParameter vertexBuffer;
    Renderer::IndexBufferParameter indexBuffer;
    // 2 or 4 bytes.
    uint32_t indexSize = 2;
    // Minimum x, maximum x, minimum y, maximum y, minimum z, maximum z, as stored.
    std::array<float, 6> box{};

private:
    bool loaded_ = false;
};

// The first segment named exactly `name`; the segment count when none is.
size_t FindSegmentByName(const std::vector<SkinnedSegment>& segments, const std::wstring& name);

using RawDataGetter = std::function<Resource::Handle<AnimatedMeshRawData>(const std::wstring& path)>;

// At most this many materials in a version 4 header, and segments per entry.
constexpr uint32_t kMaxSkinnedMaterials = 2048;
constexpr uint32_t kMaxSkinnedSegments = 65535;

class SkinnedMeshData : public Resource::LoadedResource {
public:
    SkinnedMeshData(std::wstring path, Resource::ResourceManager* manager) : LoadedResource(std::move(path), manager) {}

    // Opens the resource's path ("Error: File not found: " when missing) and reads it.
    void Load(const RawDataGetter& getRawData, const Materials::MaterialGetter& getMaterial);
    // Reads a version 2, 3 or 4 header: Resource::Exception named by the path for a bad
    // one. When the raw data is already read, fewer materials than segments are refused.
    void Read(std::wistream& in, const RawDataGetter& getRawData, const Materials::MaterialGetter& getMaterial);

    uint32_t version = 4;
    std::wstring rawDataPath;
    Resource::Handle<AnimatedMeshRawData> rawData;
    // One per segment, null where the path is empty.
    std::vector<Resource::Handle<Materials::MaterialResource>> materials;
    std::vector<std::wstring> materialPaths;
};

// Whether the header gives a material entry (possibly null) for every segment of the
// raw data; a Resource::Exception named by the header's path when it does not.
void CheckMaterialCount(const SkinnedMeshData& mesh);

}  // namespace Mesh
