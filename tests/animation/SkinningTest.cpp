// Skinned positions blended over the palette by the vertex weights.
#include "animation/Skinning.h"

#include "platform/Bytes.h"

#include <gtest/gtest.h>

#include <array>

using namespace Animation;
using Platform::D3DXMATRIX;

namespace {

// Packs one vertex: 12 bytes of position, 36 zero bytes, four bone indices, then the stored
// weights. That is 52 bytes plus 4 per weight. The cases below pass one weight fewer than the
// format's number, because the last bone takes what is left of 1.
std::vector<uint8_t> Vertex(float x, float y, float z, std::array<uint8_t, 4> bones, std::vector<float> weights)
{
    Platform::ByteWriter w;
    w.F32(x), w.F32(y), w.F32(z);
    w.Zeros(36);
    for (uint8_t b : bones) w.U8(b);
    for (float f : weights) w.F32(f);
    return w.Take();
}

}  // namespace

TEST(Skinning, PositionsFollowTheWeightedBones)
{
    D3DXMATRIX up, right, scale;
    Platform::D3DXMatrixTranslation(&up, 0, 4, 0);
    Platform::D3DXMatrixTranslation(&right, 8, 0, 0);
    Platform::D3DXMatrixScaling(&scale, 2, 2, 2);
    const std::vector<D3DXMATRIX> palette{up, right, scale};
    struct Case {
        uint8_t format;
        std::vector<uint8_t> bytes;
        float x, y, z;
    };
    // In the first case "up" gives (1, 5, 1) and "right" gives (9, 1, 1), so x is 0.25 * 1 + 0.75
    // * 9 = 7 and y is 0.25 * 5 + 0.75 * 1 = 2.
    const std::vector<Case> cases = {
        // 0.25 on "up", 0.75 (the rest) on "right".
        {2, Vertex(1, 1, 1, {0, 1, 0, 0}, {0.25f}), 1 + 6, 1 + 1, 1},
        // One bone, no weights.
        {1, Vertex(1, 2, 3, {2, 0, 0, 0}, {}), 2, 4, 6},
        // Four bones: 0.5 scaled, 0.25 up, 0.25 right, the rest (0) on an index past the palette.
        {4, Vertex(1, 1, 1, {2, 0, 1, 9}, {0.5f, 0.25f, 0.25f}), 1 + 0.25f + 2.25f, 1 + 1.25f + 0.25f, 1 + 0.5f},
        // Past the palette: untransformed.
        {1, Vertex(5, 6, 7, {9, 0, 0, 0}, {}), 5, 6, 7},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        const auto positions = SkinPositions(cases[i].bytes, cases[i].format, palette);
        ASSERT_EQ(positions.size(), 1u) << i;
        EXPECT_FLOAT_EQ(positions[0].x, cases[i].x) << i;
        EXPECT_FLOAT_EQ(positions[0].y, cases[i].y) << i;
        EXPECT_FLOAT_EQ(positions[0].z, cases[i].z) << i;
    }
    std::vector<uint8_t> two = Vertex(0, 0, 0, {0, 0, 0, 0}, {});
    const std::vector<uint8_t> again = Vertex(1, 0, 0, {1, 0, 0, 0}, {});
    two.insert(two.end(), again.begin(), again.end());
    // One stray byte makes 105, which is two whole vertices of 52 and a remainder that must not
    // become a third.
    two.push_back(0);
    const auto positions = SkinPositions(two, 1, palette);
    ASSERT_EQ(positions.size(), 2u);
    EXPECT_FLOAT_EQ(positions[1].x, 9);
    // Format 5 is not accepted and gives an empty result.
    EXPECT_TRUE(SkinPositions(two, 5, palette).empty());
}
