// Cell draw records: what one cell of the client tile map draws: the tile mesh placed
// by the cell's orientation, mirroring and height, the ground layout blending the
// corners' materials, and the runs of normal segments that share a material.
#pragma once

#include "Mesh/TileMesh.h"
#include "renderer/GroundLayout.h"
#include "renderer/ShaderParameter.h"

#include <array>
#include <cstdint>
#include <vector>

namespace Renderer {

// A run of normal segments with one material, drawn as one range.
struct CellBatch : IndexBufferParameter {
    size_t firstSegment = 0;
    BoundingBox box;
};

// Segments in order; a run continues while the material stays the same and the next
// segment follows on in the index buffer.
std::vector<CellBatch> BuildCellBatches(const std::vector<Mesh::TileMeshSegment>& segments);

// Each of the box's corners transformed, re-sorted per axis.
BoundingBox TransformBox(const BoundingBox& box, const Platform::D3DXMATRIX& m);

class CellDrawRecord {
public:
    CellDrawRecord();

    // Orientation 0-7 (4-7 mirrored), the cell in tiles and its height in storeys.
    void SetTransform(uint32_t orientation, int32_t x, int32_t y, int32_t height);
    // Chooses and keeps the ground layout of the cell's corners (nothing without a tile
    // mesh with ground vertices). MaterialLayoutUnsupported leaves the record as it was.
    void SetGroundBlend(const std::array<Resource::ResourceHandle, 4>& corners, const Resource::ResourceHandle& centre,
                        int32_t x, int32_t y, const std::array<uint8_t, 4>& groundIndices,
                        const std::array<uint8_t, 4>& cornerData, float fx, float fy);

    Resource::Handle<Mesh::TileMeshResource> tileMesh;
    int32_t groundLayout = 0;
    std::vector<Resource::ResourceHandle> groundMaterials;
    BoolParameter maskInversion;
    MatrixParameter worldTransform;
    RenderStateParameter cullMode;
    TextureParameter defaultMask;
    FloatParameter tangentSign;
    VectorParameter blend1a;
    VectorParameter blend1b;
    VectorParameter blend2a;
    VectorParameter blend2b;
    std::vector<CellBatch> batches;
};

}  // namespace Renderer
