// Doodad layers: the small meshes (grass tufts, pebbles, flowers) scattered over one
// ground type, read from a properties file; on device creation one shared 16-bit index
// buffer holds as many copies of every mesh as one tile may place, and the placement
// fills a vertex buffer with transformed copies that a prefix of it draws.
#pragma once

#include "Resource/ResourceManager.h"
#include "platform/Device.h"
#include "platform/gfx/D3DXMath.h"
#include "renderer/Material.h"

#include <cstdint>
#include <istream>
#include <limits>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace Renderer {

struct DoodadLayerEntry {
    std::wstring meshPath;
    // How many copies of the mesh one tile may hold.
    uint32_t copies = 0;
};

struct DoodadMeshSlice {
    Platform::ComPtr<Platform::IDirect3DVertexBuffer9> vertexBuffer;
    uint32_t vertexCount = 0;
    uint32_t indexCount = 0;
};

constexpr uint32_t kDoodadVertexSize = 60;
constexpr uint32_t kMeshVertexSize = 48;

class DoodadLayer : public Resource::LoadedResource {
public:
    DoodadLayer(std::wstring path, Resource::ResourceManager* manager) : LoadedResource(std::move(path), manager) {}

    // Loads the meshes (readable fixed meshes), checks that each has the one material of
    // the first, and builds the slices and the shared index buffer.
    void CreateDeviceData(Platform::Device& device, const Materials::MaterialGetter& getMaterial);
    void ReleaseDeviceData();
    // One transformed copy per placement (its last row the translation), in the order of
    // the index buffer; returns (vertices written, indices to draw from index 0).
    std::pair<uint32_t, uint32_t> FillVertices(std::span<const Platform::D3DXMATRIX> placements,
                                               Platform::IDirect3DVertexBuffer9& destination) const;

    // Sorted by copies, largest first.
    std::vector<DoodadLayerEntry> entries;
    // After reading the sum of the copies; after device creation the vertices of all copies.
    uint32_t total = 0;
    float minimumScale = 0.0f;
    float maximumScale = 0.0f;
    uint32_t maximumRotation = 180;
    bool wind = false;
    float lowestZ = std::numeric_limits<float>::infinity();
    float highestZ = -std::numeric_limits<float>::infinity();
    Resource::Handle<Materials::MaterialResource> material;
    std::wstring materialPath;
    std::vector<DoodadMeshSlice> slices;
    Platform::ComPtr<Platform::IDirect3DIndexBuffer9> indexBuffer;
    uint32_t indexTotal = 0;
};

// Reads the properties file (pack, else disk) into the layer; Resource::Exception named
// by the path.
void ReadDoodadLayer(DoodadLayer& layer, const std::wstring& path);
void ReadDoodadLayer(DoodadLayer& layer, std::wistream& in, const std::wstring& path);

// Locks count 60-byte vertices for writing / count 48-byte vertices for reading;
// std::runtime_error "Failed to lock buffer " and the result's text on failure. The
// caller unlocks.
std::span<uint8_t> LockVertices60(Platform::IDirect3DVertexBuffer9& buffer, uint32_t count);
std::span<const uint8_t> LockVertices48ReadOnly(Platform::IDirect3DVertexBuffer9& buffer, uint32_t count);

}  // namespace Renderer
