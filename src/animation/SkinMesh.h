// The skinned meshes of an animated object: the type's list of meshes and, per object,
// a visibility bit per segment of each mesh and the runs of visible segments sharing
// one material that become one draw call each.
#pragma once

#include "Mesh/SkinnedMesh.h"
#include "animation/MeshListType.h"
#include "renderer/ShaderParameter.h"

#include <functional>
#include <list>
#include <vector>

namespace Animation {

class AnimatedRender;

// "skin" (may repeat); the block is written even without meshes.
class SkinMeshType : public MeshListType<Mesh::SkinnedMeshData> {
public:
    static constexpr const char* ComponentName = ComponentNames::SkinMesh;

    explicit SkinMeshType(Game::ObjectType& owner);
    std::unique_ptr<Game::Component> CreateInstance(Game::ObjectInstance& owner) override;
    void GetRequiredComponents(std::vector<std::string>& names) const override;
    const std::vector<Resource::Handle<Mesh::SkinnedMeshData>>& Skins() const { return Meshes(); }
};

class SkinMesh : public Game::AnimatedComponent {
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

    // A state per mesh of the type.
    SkinMesh(Game::ObjectInstance& owner, SkinMeshType& type);

    // Indices [firstIndex, firstIndex + indexCount) drawn with the material of segment
    // `firstSegment`.
    struct RunSpan {
        uint32_t firstIndex;
        uint32_t indexCount;
        size_t firstSegment;
    };
    // The runs of visible segments: `materialOf(i)` names segment i's material by a key
    // that is equal for the same material, null for none (such segments are drawn in no
    // run). The visibility vector must cover every segment.
    static std::vector<RunSpan> FindRuns(const std::vector<Mesh::SkinnedSegment>& segments,
                                         const std::vector<bool>& visible,
                                         const std::function<const void*(size_t)>& materialOf);

    // Rebuilds the runs of one mesh from its visible segments: consecutive visible
    // segments with the same material handle share a run, a hidden segment ends one.
    // Segments without a material (an empty path, or none given) are drawn in no run.
    // A mesh whose raw data is not read has no runs.
    static void RebuildSegmentRuns(MeshState& state);
    // Every mesh's.
    void RebuildSegmentRuns();

    // These three run through the object's change wrapper, so a shown object is drawn
    // anew, and keep the bounds up to date.
    void AddMesh(Resource::Handle<Mesh::SkinnedMeshData> mesh);
    // A state of this component; another is ignored.
    void RemoveMesh(const MeshState& state);
    // The bits of the first state of that mesh; ignored for a mesh it does not show.
    void SetVisibleSegments(const Resource::Handle<Mesh::SkinnedMeshData>& mesh, const std::vector<bool>& bits);
    // The bits of the first state of that mesh, null when it shows no such mesh.
    const std::vector<bool>* FindMeshState(const Resource::Handle<Mesh::SkinnedMeshData>& mesh) const;

    const std::list<MeshState>& States() const { return states_; }

private:
    // Runs the change through the AnimatedRender, or directly without one.
    void Change(const std::function<void()>& change);

    SkinMeshType* type_;
    std::list<MeshState> states_;
};

}  // namespace Animation
