#include "animation/SkinMesh.h"

#include <optional>

namespace Animation {

void SkinMesh::RebuildSegmentRuns(MeshState& state)
{
    state.runs.clear();
    const Mesh::SkinnedMeshData* mesh = state.mesh.Get();
    const Mesh::AnimatedMeshRawData* raw = mesh ? mesh->rawData.Get() : nullptr;
    if (!raw || !raw->Loaded()) return;
    const std::vector<Mesh::SkinnedSegment>& segments = raw->segments;
    if (state.visibleSegments.size() < segments.size()) state.visibleSegments.resize(segments.size(), true);

    std::optional<SegmentRun> open;
    const auto close = [&] {
        if (open) state.runs.push_back(std::move(*open));
        open.reset();
    };
    for (size_t i = 0; i < segments.size(); ++i) {
        const bool hasMaterial = i < mesh->materials.size() && mesh->materials[i].Get();
        if (!state.visibleSegments[i] || !hasMaterial) {
            close();
            continue;
        }
        if (open && open->material == mesh->materials[i]) {
            open->indices.indexCount += segments[i].indexCount;
            open->indices.primitiveCount = open->indices.indexCount / 3;
            continue;
        }
        close();
        open.emplace();
        open->indices.indexBuffer = raw->indexBuffer.indexBuffer;
        open->indices.startIndex = segments[i].firstIndex;
        open->indices.indexCount = segments[i].indexCount;
        open->indices.primitiveCount = segments[i].indexCount / 3;
        open->indices.primitiveType = Platform::D3DPT_TRIANGLELIST;
        open->material = mesh->materials[i];
    }
    close();
}

}  // namespace Animation
