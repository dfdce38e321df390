// Ground decals: textured squares projected straight down onto the area's ground
// meshes. Every ground triangle a decal's square touches is cut to the square and
// written, with the decal's texture coordinates, into a batch's dynamic buffer; a batch
// takes 200 ground triangles.
#pragma once

#include "Resource/ResourceManager.h"
#include "platform/Device.h"
#include "platform/gfx/D3DXMath.h"
#include "renderer/DrawCalls.h"
#include "renderer/Light.h"
#include "renderer/MaterialAtlas.h"
#include "renderer/ShaderParameter.h"

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace Mesh {

// A decal draws one rectangle of its atlas group.
using DecalRectangle = Materials::AtlasRectangle;

struct Decal {
    Resource::ResourceHandle material;
    const std::vector<DecalRectangle>* rects = nullptr;
    // What `rects` points into (an atlas), held as long as the decal is.
    Resource::ResourceHandle rectsOwner;
    float x = 0.0f;
    float y = 0.0f;
    float size = 0.0f;  // half the square's side
    float angle = 0.0f;
    float fadeInTime = 0.0f;
    uint8_t flip = 0;
    uint16_t id = 0;
};

// A piece of ground mesh: readable buffers, the vertex stride, where it stands.
struct GroundPiece {
    Platform::D3DXMATRIX world;
    Platform::IDirect3DVertexBuffer9* vertices = nullptr;
    Platform::IDirect3DIndexBuffer9* indices = nullptr;
    uint32_t stride = 0;
};

// The ground meshes by cells of 250 units (the map's tiles).
class GroundGeometryProvider {
public:
    virtual ~GroundGeometryProvider() = default;
    // The map's size in cells: only cells inside it are asked for.
    virtual int32_t CellsWide() const = 0;
    virtual int32_t CellsHigh() const = 0;
    // Empty for a cell without ground.
    virtual std::span<const GroundPiece> Pieces(int32_t cellX, int32_t cellY) const = 0;
};

constexpr uint32_t kDecalVertexSize = 60;
// Ground triangles a batch takes; later decals add nothing.
constexpr uint32_t kDecalTriangleCapacity = 200;
// A triangle cut to a square keeps at most seven corners: five triangles of a fan.
constexpr uint32_t kDecalPiecesPerTriangle = 5;
// Vertices of a batch's buffer and of the grid's shared index buffer.
constexpr uint32_t kDecalCapacity = kDecalTriangleCapacity * kDecalPiecesPerTriangle * 3;

class DecalBatch {
public:
    // A write-only dynamic buffer of kDecalCapacity vertices in the default pool; Resource::D3DError
    // when the device refuses it.
    DecalBatch(Platform::Device& device, const GroundGeometryProvider& ground,
               Platform::IDirect3DIndexBuffer9* sharedIndices);
    // The draw call goes first, while what it points at is still there.
    ~DecalBatch();
    DecalBatch(const DecalBatch&) = delete;
    DecalBatch& operator=(const DecalBatch&) = delete;

    // Appends the parts inside the decal's square of the triangles it touches, all of
    // them or, when they would pass the batch's triangles, none; the batch is full from
    // then on and takes no more decals. The rectangle is drawn with RandomBelow; the
    // build time comes from the time source, 0 without one.
    void AddDecal(const Decal& decal);
    // Back to empty: no draw call, no vertices, no time source, no tree, no material,
    // bounds empty, not full.
    void Reset();
    // The decal draw call over the range and vertices with the material, boxed by the
    // bounds, blended by the material's effective mode, in the tree when there is one.
    void CreateDrawCall();

    uint32_t VertexCount() const { return vertexCount_; }
    // Ground triangles taken, whose parts the vertices are.
    uint32_t Triangles() const { return triangles_; }
    bool Full() const { return full_ || triangles_ == kDecalTriangleCapacity; }
    // The box of the vertices written.
    const Renderer::BoundingBox& Bounds() const { return bounds_; }
    Platform::IDirect3DVertexBuffer9* Buffer() const { return vertexBuffer_.Get(); }

    Renderer::IndexBufferParameter range;
    Renderer::VertexBufferParameter vertexParameter;
    Resource::ResourceHandle material;
    const float* timeSource = nullptr;
    // Where the draw call goes; null while the grid is not attached to a scene.
    Renderer::CullingQuadtree* tree = nullptr;
    std::unique_ptr<Renderer::DrawCalls::DecalDrawCall> drawCall;

private:
    const GroundGeometryProvider& ground_;
    Platform::ComPtr<Platform::IDirect3DVertexBuffer9> vertexBuffer_;
    uint32_t vertexCount_ = 0;
    uint32_t triangles_ = 0;
    bool full_ = false;
    Renderer::BoundingBox bounds_;
};

// The decals of one material in one grid cell, and their batch while the cell has
// draw data.
class DecalGroup {
public:
    explicit DecalGroup(Resource::ResourceHandle material) : material(std::move(material)) {}

    // Keeps a copy with the id; its geometry goes into the batch at once when there is one.
    void AddDecal(const Decal& decal, uint16_t id);
    // Takes the batch and builds every decal into it (with build time 0: the time source
    // is set afterwards), then hands it the time source, the tree and the material and
    // makes its draw call when anything was built.
    void Rebuild(const float* timeSource, Renderer::CullingQuadtree* tree, std::unique_ptr<DecalBatch> batch);
    // Hands the batch out emptied, or null.
    std::unique_ptr<DecalBatch> TakeBatch();

    Resource::ResourceHandle material;
    std::vector<Decal> decals;
    std::unique_ptr<DecalBatch> batch;
};

// Whether the segment from p to q (in the decal's u, v) meets the square |u|, |v| <= t.
bool SegmentMeetsSquare(float t, Platform::D3DXVECTOR2 p, Platform::D3DXVECTOR2 q);
// Whether the origin lies strictly inside the triangle.
bool OriginInTriangle(const Platform::D3DXVECTOR2& a, const Platform::D3DXVECTOR2& b, const Platform::D3DXVECTOR2& c);

}  // namespace Mesh
