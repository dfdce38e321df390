// Tile meshes: the geometry of one terrain tile: a normal part whose segments carry
// their own materials, a ground part drawn with the corners' ground materials and a
// blend mask, and the tile's light records. Read from a binary file (two versions) or
// from a text description that names a binary file and its materials.
#pragma once

#include "Resource/VertexDeclarationResource.h"
#include "renderer/Light.h"
#include "renderer/Material.h"
#include "renderer/ShaderParameter.h"

#include <array>
#include <cstdint>
#include <functional>
#include <istream>
#include <span>
#include <string>
#include <vector>

namespace File {
class FileStream;
}

namespace Mesh {

// How a tile mesh reaches the shared resources it names. Each throws when it cannot.
struct TileMeshLoaders {
    Materials::MaterialGetter material;
    Materials::TextureGetter texture;
    // The named ground vertex declaration; the empty name of format 0 is refused.
    std::function<Resource::Handle<Resource::VertexDeclarationResource>(const std::wstring& name)> declaration;
};

struct TileMeshSegment : Renderer::IndexBufferParameter {
    Resource::Handle<Materials::MaterialResource> material;
    std::wstring materialPath;
    Renderer::TextureParameter groundMask;
    Renderer::BoundingBox box;
};

// Which of the three binary forms a mesh came from: version 1 named by a description
// (R), version 1 opened directly (D1), version 2 (D2).
enum class TileMeshVariant : uint8_t { R, D1, D2 };

constexpr uint32_t kTileLightSize = 45;
using TileLightRecord = std::array<uint8_t, kTileLightSize>;

// The ground vertex formats: vertex size and declaration name, by format number 0-3.
struct GroundVertexFormat {
    uint32_t vertexSize;
    const wchar_t* declaration;
};
constexpr GroundVertexFormat kGroundVertexFormats[] = {
    {48, L""}, {40, L"VertexGround"}, {48, L"VertexGround1mask"}, {56, L"VertexGround2mask"}};

class TileMesh {
public:
    Renderer::VertexBufferParameter groundVertices;
    Renderer::IndexBufferParameter groundIndices;
    Resource::Handle<Resource::VertexDeclarationResource> groundDeclaration;
    int32_t groundVertexFormat = 0;
    std::vector<TileMeshSegment> groundSegments;
    Renderer::VertexBufferParameter normalVertices;
    Renderer::IndexBufferParameter normalIndices;
    std::vector<TileMeshSegment> normalSegments;
    Renderer::BoundingBox box;
    std::vector<TileLightRecord> lights;

    TileMeshVariant variant = TileMeshVariant::D1;
    // Index widths in bytes (2 or 4) of the two parts.
    uint32_t normalIndexSize = 2;
    uint32_t groundIndexSize = 2;

    // Lets go of the buffers, the declaration, the materials and the masks.
    void Release();

private:
    friend struct TileMeshBuilder;
    Platform::ComPtr<Platform::IDirect3DVertexBuffer9> groundVertexBuffer_;
    Platform::ComPtr<Platform::IDirect3DIndexBuffer9> groundIndexBuffer_;
    Platform::ComPtr<Platform::IDirect3DVertexBuffer9> normalVertexBuffer_;
    Platform::ComPtr<Platform::IDirect3DIndexBuffer9> normalIndexBuffer_;
};

// The shared resource of a tile mesh path; the mesh is loaded while the device exists.
class TileMeshResource : public Resource::LoadedResource {
public:
    using LoadedResource::LoadedResource;
    TileMesh mesh;
};

// Opens the path ("Error: File not found: " when it cannot): a first character 'v'
// is a description, anything else a binary file. Errors are Resource::Exception named
// by the path; device failures Resource::D3DError.
void LoadTileMesh(TileMesh& mesh, const std::wstring& path, Platform::Device& device, const TileMeshLoaders& loaders);
// The same over a stream opened already (a file a person named), named `path`.
void ReadTileMesh(TileMesh& mesh, Platform::Device& device, File::FileStream& stream, const std::wstring& path,
                  const TileMeshLoaders& loaders);
// The description text (its first character already known to be 'v').
void ReadTileMeshDescription(TileMesh& mesh, Platform::Device& device, std::wistream& in, const std::wstring& path,
                             const TileMeshLoaders& loaders);
// A version 1 binary named by a description: its materials and masks come from there.
void ReadTileMeshBinaryA(TileMesh& mesh, Platform::Device& device, const std::wstring& path,
                         const TileMeshLoaders& loaders);
// A binary file opened directly: version 1 or 2.
void ReadTileMeshBinary(TileMesh& mesh, Platform::Device& device, std::span<const uint8_t> bytes,
                        const std::wstring& path, const TileMeshLoaders& loaders);

}  // namespace Mesh
