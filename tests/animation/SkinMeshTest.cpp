// Segment runs: visible segments sharing a material become one run.
#include "animation/SkinMesh.h"

#include "Mesh/MeshWriters.h"
#include "platform/Text.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <tuple>

using namespace Animation;
using Handle = Resource::Handle<Materials::MaterialResource>;

namespace {

// The two materials, the raw mesh with its three segments and the device are built once per test;
// State then wraps them in a fresh mesh, so cases cannot affect one another through it.
class SegmentRuns : public testing::Test {
protected:
    SegmentRuns()
    {
        // FF FE is the UTF-16 little-endian byte order mark and has to come before the text.
        std::vector<uint8_t> text{0xFF, 0xFE};
        Platform::AppendUtf16Le(text, L"Version 3\r\n");
        TestSupport::WriteFileBytes(dir_ / "plain.mat", text);
        // The materials are named by a relative path, so the working directory is the temporary
        // one while they are built. It is put back straight after, since the setting belongs to
        // the whole process.
        std::filesystem::current_path(dir_.Path());
        m1_ = Handle(new Materials::MaterialResource(L"plain.mat", nullptr));
        // Same file, second object: runs are compared by material pointer, so m1_ and m2_ count as
        // different materials although their contents match.
        m2_ = Handle(new Materials::MaterialResource(L"plain.mat", nullptr));
        std::filesystem::current_path(previous_);
        MeshTest::SkinnedRawFile file;
        file.triangles = 6;
        // The number is the segment's first triangle. With six triangles the segments hold 1, 2
        // and 3 of them, which is 3, 6 and 9 indices starting at 0, 3 and 9.
        file.segments = {{L"a", 0}, {L"b", 1}, {L"c", 3}};
        raw_->Read(device_, file.Write());
    }

    // A mesh over the three segments (triangles 0, 1-2, 3-5) with these materials.
    SkinMesh::MeshState State(const std::vector<Handle>& materials)
    {
        Resource::Handle<Mesh::SkinnedMeshData> mesh(new Mesh::SkinnedMeshData(L"a.smd", nullptr));
        mesh->rawData = raw_;
        mesh->materials = materials;
        return SkinMesh::MeshState(mesh);
    }

    // (first index, index count, material) per run.
    std::vector<std::tuple<uint32_t, uint32_t, Materials::MaterialResource*>> Runs(const SkinMesh::MeshState& s) const
    {
        std::vector<std::tuple<uint32_t, uint32_t, Materials::MaterialResource*>> runs;
        for (const SkinMesh::SegmentRun& run : s.runs) {
            EXPECT_EQ(run.indices.primitiveCount * 3, run.indices.indexCount);
            EXPECT_EQ(run.indices.indexBuffer, raw_->indexBuffer.indexBuffer);
            runs.emplace_back(run.indices.startIndex, run.indices.indexCount, run.material.Get());
        }
        return runs;
    }

    const std::filesystem::path previous_ = std::filesystem::current_path();
    TestSupport::TempDir dir_;
    Platform::Device device_;
    Resource::Handle<Mesh::AnimatedMeshRawData> raw_{new Mesh::AnimatedMeshRawData(L"a.raw", nullptr)};
    Handle m1_, m2_;
};

}  // namespace

TEST_F(SegmentRuns, MergeBySharedMaterialAndSplitAtHiddenSegments)
{
    auto* m1 = m1_.Get();
    auto* m2 = m2_.Get();
    using Runs = std::vector<std::tuple<uint32_t, uint32_t, Materials::MaterialResource*>>;
    struct Case {
        std::vector<Handle> materials;
        std::vector<bool> visible;
        Runs runs;
    };
    const std::vector<Case> cases = {
        {{m1_, m1_, m1_}, {true, true, true}, {{0, 18, m1}}},
        {{m1_, m1_, m1_}, {true, false, true}, {{0, 3, m1}, {9, 9, m1}}},
        {{m1_, m1_, m2_}, {true, true, true}, {{0, 9, m1}, {9, 9, m2}}},
        {{m1_, m2_, m1_}, {true, true, true}, {{0, 3, m1}, {3, 6, m2}, {9, 9, m1}}},
        // A short vector grows visible.
        {{m1_, m1_, m1_}, {false}, {{3, 15, m1}}},
        // A segment without a material is drawn in no run.
        {{m1_, Handle(), m1_}, {true, true, true}, {{0, 3, m1}, {9, 9, m1}}},
        {{m1_, m1_}, {true, true, true}, {{0, 9, m1}}},
        {{m1_, m1_, m1_}, {false, false, false}, {}},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        SkinMesh::MeshState state = State(cases[i].materials);
        state.visibleSegments = cases[i].visible;
        // Four stale runs go in first, so a rebuild that appended instead of replacing would fail,
        // most plainly where no run is expected.
        state.runs.resize(4);
        SkinMesh::RebuildSegmentRuns(state);
        // The this-> is needed because the local alias Runs hides the fixture's method of the same
        // name.
        EXPECT_EQ(this->Runs(state), cases[i].runs) << i;
        EXPECT_EQ(state.visibleSegments.size(), 3u) << i;
    }
}
