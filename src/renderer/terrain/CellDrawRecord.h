// Cell draw records: what one cell of the client tile map draws: the tile mesh placed
// by the cell's orientation, mirroring and height, the ground layout blending the
// corners' materials, and the runs of normal segments that share a material; attached
// to a scene, their draw calls and the tile mesh's lights.
#pragma once

#include "Mesh/TileMesh.h"
#include "renderer/DrawCall.h"
#include "renderer/GroundLayout.h"
#include "renderer/Light.h"
#include "renderer/ShaderParameter.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <utility>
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

class Scene;
class CullingQuadtree;

// "Art/Textures/masks/mask.dds", the procedural layouts' user blend texture.
inline constexpr const wchar_t* kDefaultGroundMaskPath = L"Art/Textures/masks/mask.dds";

class CellDrawRecord {
public:
    CellDrawRecord();
    // Detaches first.
    ~CellDrawRecord();
    // Takes the placement, tile mesh, ground blend and default mask; the target keeps
    // its own batches, draw calls and lights and forgets its scene.
    CellDrawRecord& operator=(const CellDrawRecord& other);
    CellDrawRecord(const CellDrawRecord&) = delete;

    // Orientation 0-7 (4-7 mirrored), the cell in tiles and its height in storeys.
    void SetTransform(uint32_t orientation, int32_t x, int32_t y, int32_t height);
    // Chooses and keeps the ground layout of the cell's corners (nothing without a tile
    // mesh with ground vertices). MaterialLayoutUnsupported leaves the record as it was.
    void SetGroundBlend(const std::array<Resource::ResourceHandle, 4>& corners, const Resource::ResourceHandle& centre,
                        int32_t x, int32_t y, const std::array<uint8_t, 4>& groundIndices,
                        const std::array<uint8_t, 4>& cornerData, float fx, float fy);

    // Builds the tile mesh's lights (into the scene) and the draw calls (into the tree):
    // the ground layout's draw call when there are ground indices and materials (else
    // entry 0 stays null), then one per batch of normal segments that is not a map
    // marker: "Ocean" and "Deep_Ocean" water, any other shader type a tile-mesh draw
    // call. The procedural layouts load the default mask through `getTexture` when it is
    // not loaded yet. Attaching again detaches first. The draw calls and lights of the
    // last detach are taken again when the drawing is still the same (tile mesh, its
    // buffers and materials, ground layout and materials): they go back into the tree,
    // placed anew when the transform moved.
    void Attach(CullingQuadtree& tree, Scene& scene, const Materials::TextureGetter& getTexture);
    // Takes the draw calls out of the tree and the lights out of the scene, clears the
    // batches and forgets the scene; the draw calls and lights are kept aside for the next
    // attach of the same drawing (see Release to drop them).
    void Detach();
    // Detaches and destroys what was kept aside.
    void Release();
    // Draw calls kept aside by the last detach.
    size_t SpareDrawCalls() const { return spare_.drawCalls.size(); }

    // Starts loading, without waiting for it, what Attach and Detach touch: the record
    // (kRecord), the contents of its lists (kLists, read through the record) and its draw
    // calls' culling nodes and material slots (kDrawCalls, read through the lists). An
    // area's draw calls lie far apart in memory: loaded one at a time, a walk over the
    // area's records waits on memory for most of its time (see WalkCellRecords).
    enum PrefetchStage { kRecord, kLists, kDrawCalls };
    void Prefetch(PrefetchStage stage) const;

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
    std::vector<std::unique_ptr<DrawCall>> drawCalls;
    std::vector<std::unique_ptr<Light>> lights;
    Scene* scene = nullptr;

private:
    // What the draw calls were built from; equal signatures build the same draw calls.
    struct Signature {
        const void* mesh = nullptr;
        int32_t layout = 0;
        std::vector<const void*> groundMaterials;
        // Per normal segment: its material resource and index buffer.
        std::vector<std::pair<const void*, const void*>> segments;
        const void* groundIndices = nullptr;
        const void* defaultMask = nullptr;
    };
    struct Spare {
        Signature signature;
        Platform::D3DXMATRIX transform;
        std::vector<std::unique_ptr<DrawCall>> drawCalls;
        std::vector<std::unique_ptr<Light>> lights;
        std::vector<CellBatch> batches;
    };

    bool SameDrawing(const Signature& signature) const;
    void Build(CullingQuadtree& tree, Scene& target, const Materials::TextureGetter& getTexture);
    void Reuse(CullingQuadtree& tree, Scene& target);

    Spare spare_;
    // The material slots of the draw calls (attached or aside) that hold a material: a
    // draw call set aside lets go of its materials and takes them again when reused.
    std::vector<std::pair<Materials::MaterialSlot*, Materials::Material*>> materialSlots_;
    // Where the lights joined: assignment forgets `scene`, yet the lights must still
    // leave it (the scene would keep a pointer to each destroyed light).
    Scene* lightScene_ = nullptr;
};

inline CellDrawRecord* RecordOf(CellDrawRecord& record) { return &record; }
inline CellDrawRecord* RecordOf(const std::unique_ptr<CellDrawRecord>& record) { return record.get(); }

// Calls `each` on every record of `records` (records, or owners of them; empty ones are
// skipped) in order, each prefetch stage a few records ahead of the call, so that the
// loads of the records coming next overlap the work on this one.
template <class Records, class Each> void WalkCellRecords(Records& records, Each each)
{
    constexpr size_t kAhead = 4;
    const size_t count = std::size(records);
    const auto prefetch = [&](size_t i, CellDrawRecord::PrefetchStage stage) {
        if (i < count)
            if (const CellDrawRecord* record = RecordOf(records[i])) record->Prefetch(stage);
    };
    for (size_t i = 0; i < count; ++i) {
        prefetch(i + 3 * kAhead, CellDrawRecord::kRecord);
        prefetch(i + 2 * kAhead, CellDrawRecord::kLists);
        prefetch(i + kAhead, CellDrawRecord::kDrawCalls);
        if (CellDrawRecord* record = RecordOf(records[i])) each(*record);
    }
}

}  // namespace Renderer
