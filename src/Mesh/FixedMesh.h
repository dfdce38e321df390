// Fixed meshes: unskinned meshes drawn at their object's transform, with per-segment
// materials, named groups of points and light records, read from version 1 or 2 files
// when the device is created.
#pragma once

#include "Mesh/TileMesh.h"
#include "Resource/ResourceManager.h"
#include "platform/gfx/D3DXMath.h"
#include "renderer/Material.h"
#include "renderer/ShaderParameter.h"

#include <array>
#include <span>
#include <string>
#include <vector>

namespace Mesh {

struct FixedMeshSegment : Renderer::IndexBufferParameter {
    Resource::Handle<Materials::MaterialResource> material;
    std::wstring materialPath;
    std::wstring name;
};

struct PointGroup {
    std::string name;
    std::vector<Platform::D3DXVECTOR3> points;
};

class FixedMeshData : public Resource::LoadedResource {
public:
    // `readable` buffers live in system memory and can be locked for reading.
    FixedMeshData(std::wstring path, Resource::ResourceManager* manager, bool readable = false)
        : LoadedResource(std::move(path), manager), readable(readable)
    {
    }

    // Reads the file at the resource's path ("Error: File not found: " when missing).
    void Load(Platform::Device& device, const Materials::MaterialGetter& getMaterial);
    // Reads the file's bytes. Resource::Exception named by the path for a bad file,
    // Resource::D3DError for a failing device call; nothing is kept after a failure.
    void Read(Platform::Device& device, std::span<const uint8_t> bytes, const Materials::MaterialGetter& getMaterial);
    // Lets go of the segments (and their materials) and both buffers.
    void Release();

    bool readable;
    uint8_t version = 2;
    // Runs of one material, merged at load.
    std::vector<FixedMeshSegment> segments;
    Platform::ComPtr<Platform::IDirect3DVertexBuffer9> vertexBuffer;
    uint32_t vertexCount = 0;
    // The vertex buffer as the mesh's draw calls take it.
    Renderer::VertexBufferParameter vertexParameter;
    Platform::ComPtr<Platform::IDirect3DIndexBuffer9> indexBuffer;
    uint32_t indexCount = 0;
    uint32_t primitiveCount = 0;
    uint32_t indexSize = 2;
    // Minimum x, maximum x, minimum y, maximum y, minimum z, maximum z, as stored.
    std::array<float, 6> box{};
    std::vector<PointGroup> pointGroups;
    std::vector<TileLightRecord> lights;
};

constexpr uint32_t kFixedVertexSize = 48;

}  // namespace Mesh
