// The skinned meshes of an animated object: per mesh a visibility bit per segment, and
// the runs of visible segments sharing one material that become one draw call each.
#pragma once

#include "Mesh/SkinnedMesh.h"
#include "renderer/ShaderParameter.h"

#include <vector>

namespace Animation {

class SkinMesh {
public:
    // Part of the mesh's index buffer drawn with one material.
    struct SegmentRun {
        Renderer::IndexBufferParameter indices;
        Resource::Handle<Materials::MaterialResource> material;
    };

    struct MeshState {
        explicit MeshState(Resource::Handle<Mesh::SkinnedMeshData> mesh) : mesh(std::move(mesh)) {}

        Resource::Handle<Mesh::SkinnedMeshData> mesh;
        // One bit per segment, 1 visible; grown (visible) to the segment count on rebuild.
        std::vector<bool> visibleSegments;
        std::vector<SegmentRun> runs;
    };

    // Rebuilds the runs of one mesh from its visible segments: consecutive visible
    // segments with the same material handle share a run, a hidden segment ends one.
    // Segments without a material (an empty path, or none given) are drawn in no run.
    // A mesh whose raw data is not read has no runs.
    static void RebuildSegmentRuns(MeshState& state);
};

}  // namespace Animation
