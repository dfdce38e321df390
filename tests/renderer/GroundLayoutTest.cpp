#include "renderer/GroundLayout.h"

#include "Resource/TextureResource.h"

#include <gtest/gtest.h>

using namespace Renderer::DrawCalls::Terrain;
using Resource::ResourceHandle;

namespace {

// Stand-in materials: any shared resource serves, the layouts compare handles.
struct StandInMaterials {
    // Declared before the handles because members are initialised in this order and Make adds to
    // the manager; destruction runs the other way, so the handles go first.
    Resource::ResourceManager manager;
    ResourceHandle A = Make(L"A"), B = Make(L"B"), C = Make(L"C"), D = Make(L"D"), centre = Make(L"centre");
    ResourceHandle Make(const wchar_t* name)
    {
        return ResourceHandle(manager.Add(std::make_unique<Resource::TextureResource>(name, &manager)));
    }
    // Joins the names of as many materials as the layout uses, so array entries past that count
    // don't affect the comparison.
    std::wstring Names(const GroundLayoutDescription& d) const
    {
        std::wstring out;
        for (int i = 0; i < GroundLayoutMaterials(d.layout); ++i) out += d.materials[size_t(i)].Get()->Name();
        return out;
    }
};

// Runs f and returns the text of a refused layout, or an empty string when nothing is thrown; an
// exception of another type passes through and fails the test.
std::string ErrorOf(auto&& f)
{
    try {
        f();
    } catch (const MaterialLayoutUnsupported& error) {
        return error.what();
    }
    return "";
}

}  // namespace

TEST(GroundLayouts, Classification)
{
    StandInMaterials m;
    const ResourceHandle none;
    struct Case {
        std::array<ResourceHandle, 4> corners;
        ResourceHandle centre;
        bool mask;
        std::array<uint8_t, 4> indices;
        int layout;
        std::wstring materials;
        uint8_t invert;
    } cases[] = {
        {{m.A, m.A, m.A, m.A}, none, false, {0, 0, 0, 0}, 0, L"A", 0},
        {{m.A, m.A, m.A, m.A}, m.centre, true, {0, 0, 0, 0}, 4, L"Acentre", 0},
        {{m.A, m.A, m.B, m.B}, none, false, {0, 0, 0, 0}, 1, L"AB", 0},
        {{m.A, m.A, m.B, m.B}, m.centre, true, {0, 0, 0, 0}, 5, L"ABcentre", 0},
        {{m.A, m.B, m.C, m.C}, none, false, {0, 0, 0, 0}, 2, L"ABC", 0},
        {{m.A, m.B, m.C, m.D}, none, false, {0, 0, 0, 0}, 3, L"ABDC", 0},
        {{m.A, m.A, m.B, m.B}, none, true, {0, 0, 1, 1}, 4, L"AB", 0},
        {{m.A, m.A, m.B, m.B}, none, true, {1, 1, 0, 0}, 4, L"BA", 0},
        {{m.A, m.B, m.C, m.C}, none, true, {0, 0, 1, 1}, 5, L"ABC", 0},
        {{m.A, m.B, m.A, m.B}, none, true, {0, 1, 0, 1}, 4, L"AB", 0},
        {{m.A, m.B, m.A, m.C}, none, true, {0, 1, 0, 1}, 5, L"BCA", 1},
        {{m.A, m.B, m.C, m.D}, none, true, {0, 1, 0, 1}, 6, L"DBAC", 0},
        {{m.A, m.A, m.B, m.C}, none, true, {0, 0, 1, 2}, 8, L"ABC", 0},
        {{m.A, m.B, m.C, m.D}, none, true, {0, 0, 0, 1}, 7, L"ABCD", 0},
        {{m.A, m.A, m.A, m.B}, none, true, {0, 0, 0, 2}, 9, L"AB", 0},
    };
    // With a mask, corners are grouped by their index. For A, B, A, C with indices 0, 1, 0, 1,
    // group 0 holds just A while group 1 holds B and C; the pair comes first, giving BCA, and
    // invert becomes 1. For A, A, B, B with 1, 1, 0, 0, group 0 holds B, so the order is BA with
    // no inversion.
    for (const Case& c : cases) {
        const GroundLayoutDescription d = ChooseGroundLayout(c.corners, c.centre, c.mask, c.indices, {0, 0, 0, 0}, 2, 3, 2, 3);
        EXPECT_EQ(d.layout, c.layout) << GroundLayoutName(c.layout);
        EXPECT_EQ(m.Names(d), c.materials) << GroundLayoutName(c.layout);
        EXPECT_EQ(d.invert, c.invert) << GroundLayoutName(c.layout);
    }
}

TEST(GroundLayouts, BlendTransformsComeFromTheMaskAtlas)
{
    StandInMaterials m;
    // A, A, B, B: edges 1 and 3 change; the key is (1, 3, variant of edge 1, variant of edge 3).
    for (int x = 0; x < 6; ++x) {
        const GroundLayoutDescription d =
            ChooseGroundLayout({m.A, m.A, m.B, m.B}, {}, false, {0, 0, 0, 0}, {0, 0, 0, 0}, x, 7, 5.5f, 7.5f);
        ASSERT_EQ(d.layout, 1);
        const uint32_t v1 = EdgeVariant(x, 7, 1), v3 = EdgeVariant(x, 7, 3);
        // Only (1, 3, 0, 0) and (1, 3, 0, 1) are in the atlas for these edges.
        const float v = v1 == 0 && v3 == 0 ? 0.6875f : v1 == 0 && v3 == 1 ? 0.6875f : 0.0f;
        // For a pair of variants that the atlas lacks, both offsets are expected to stay 0.
        const float u = v1 == 0 && v3 == 0 ? 0.0625f : v1 == 0 && v3 == 1 ? 0.3125f : 0.0f;
        EXPECT_EQ(d.blend1.a.z, u) << x;
        EXPECT_EQ(d.blend1.b.z, v) << x;
        EXPECT_EQ(d.blend1.a.x, 1.0f);
        EXPECT_EQ(d.blend1.b.y, 1.0f);
        EXPECT_EQ(d.blend1.a.w, 5.5f);
        EXPECT_EQ(d.blend1.b.w, 7.5f);
    }
    // Neighbours agree on their shared edges.
    EXPECT_EQ(EdgeVariant(5, 7, 1) + EdgeVariant(6, 7, 3), 2u);
    // Edge 2 of a tile meets edge 0 of the tile one higher in y, and their variants add up to 2: a
    // 0 on one side is a 2 on the other, and a 1 meets a 1.
    EXPECT_EQ(EdgeVariant(5, 7, 2) + EdgeVariant(5, 8, 0), 2u);
    EXPECT_EQ(EdgeVariant(0, 0, 3), (3u * 4259u) % 3u);
}

TEST(GroundLayouts, UnsupportedCases)
{
    StandInMaterials m;
    const auto choose = [&](std::array<ResourceHandle, 4> corners, ResourceHandle centre, bool mask,
                            std::array<uint8_t, 4> indices) {
        // 12 and 34 are the tile coordinates that the unsupported-case message repeats.
        return ErrorOf([&] { ChooseGroundLayout(corners, centre, mask, indices, {0, 0, 0, 0}, 12, 34, 0, 0); });
    };
    // Without a user mask only two distributions pass: group 0 alone, or none in groups 0 and 1.
    EXPECT_EQ(choose({m.A, m.A, m.A, m.A}, {}, false, {2, 2, 2, 2}), "");
    EXPECT_EQ(choose({m.A, m.B, m.A, m.A}, {}, false, {2, 2, 2, 2}), "");
    EXPECT_EQ(choose({m.A, m.A, m.A, m.A}, {}, false, {0, 0, 1, 1}),
              "Material layout unsupported: With no user mask you can't have ground indices other than 0");
    EXPECT_EQ(choose({m.A, m.A, m.A, m.A}, m.centre, false, {0, 0, 0, 0}),
              "Material layout unsupported: If you have a center material you need a user mask");
    EXPECT_EQ(choose({m.A, m.B, m.C, m.C}, m.centre, true, {0, 0, 1, 1}),
              "Material layout unsupported: Unsupported ground case at 12,34");
    EXPECT_EQ(choose({m.A, m.A, m.B, m.B}, m.centre, true, {0, 0, 1, 1}),
              "Material layout unsupported: Center material set with tile that does not equal g1 or g2 material.");
    // The four materials are equal here, so it is the index 3 on one corner that makes the tile
    // unsupported.
    EXPECT_EQ(choose({m.A, m.A, m.A, m.A}, {}, true, {0, 3, 0, 0}),
              "Material layout unsupported: Unsupported ground case at 12,34");
}

TEST(GroundLayouts, VertexFormats)
{
    EXPECT_EQ(GroundVertexElements(L"VertexGround")->size(), 4u);
    const auto two = GroundVertexElements(L"VertexGround2mask");
    ASSERT_EQ(two->size(), 6u);
    EXPECT_EQ((*two)[4].Offset, 48);
    EXPECT_EQ((*two)[4].UsageIndex, 1);
    EXPECT_EQ((*GroundVertexElements(L"VertexGround1mask"))[3].Offset, 40);
    EXPECT_FALSE(GroundVertexElements(L""));
    // Names match by exact case, and an unknown one gives an empty result that must be tested
    // before it is dereferenced.
    EXPECT_FALSE(GroundVertexElements(L"vertexground"));
}
