// The D3DX matrix and vector helpers against numbers worked by hand.
#include "platform/gfx/D3DXMath.h"

#include "ExpectMatrix.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

using namespace Platform;

namespace {

// Feeds the matrix, vector, ray and vertex-declaration helpers small inputs and compares the
// results with numbers that can be worked on paper. Rows fills a matrix row after row from a flat
// list, so the fifth value lands in m[1][0]; a list may hold at most sixteen values, since a
// seventeenth would fall in a fifth row. The tests use it for both inputs and expected results.
// Matrices that went through rounding are compared with ExpectMatrixNear, while outputs that must
// stay untouched are compared exactly.
D3DXMATRIX Rows(std::initializer_list<float> values)
{
    D3DXMATRIX m;
    int i = 0;
    for (float v : values) m.m[i / 4][i % 4] = v, ++i;
    return m;
}

}  // namespace

TEST(D3DXMath, MatricesMatchHandWorkedValues)
{
    D3DXMATRIX m;
    // cot(pi / 8) = 1 + sqrt(2); depth maps 1 -> 0 and 100 -> 1.
    const float cot = 1.0f + std::sqrt(2.0f);
    // The x scale is the y scale divided by the aspect ratio, cot / (4 / 3) = cot * 0.75. The 1 in
    // the third row copies z into w for the later divide.
    D3DXMatrixPerspectiveFovLH(&m, std::numbers::pi_v<float> / 4, 4.0f / 3.0f, 1.0f, 100.0f);
    GfxTest::ExpectMatrixNear(m, Rows({cot * 0.75f, 0, 0, 0, 0, cot, 0, 0, 0, 0, 100.0f / 99, 1, 0, 0, -100.0f / 99, 0}), 1e-6);

    // Depth is scaled by 1 / (11 - 1) = 0.1 and shifted by -0.1, so z = 1 gives 0 and z = 11 gives
    // 1.
    D3DXMatrixOrthoLH(&m, 800, 600, 1, 11);
    GfxTest::ExpectMatrixNear(m, Rows({2.0f / 800, 0, 0, 0, 0, 2.0f / 600, 0, 0, 0, 0, 0.1f, 0, 0, 0, -0.1f, 1}), 1e-6);

    // Looking from +x towards the origin: right is +z, forward is -x.
    const D3DXVECTOR3 eye{5, 0, 0}, at{0, 0, 0}, up{0, 1, 0};
    // The last row moves the eye to the origin: x = 5 contributes 5 * -1 to z, and the 5 there
    // cancels it.
    D3DXMatrixLookAtLH(&m, &eye, &at, &up);
    GfxTest::ExpectMatrixNear(m, Rows({0, 0, -1, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 5, 1}), 1e-6);

    // The axis has length 2, so the result is a pure rotation only if the function normalises it.
    const D3DXVECTOR3 axis{0, 0, 2};
    D3DXMatrixRotationAxis(&m, &axis, std::numbers::pi_v<float> / 2);
    GfxTest::ExpectMatrixNear(m, Rows({0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}), 1e-6);
}

TEST(D3DXMath, InverseUndoesScaleThenTranslation)
{
    const D3DXMATRIX m = Rows({2, 0, 0, 0, 0, 4, 0, 0, 0, 0, 8, 0, 1, 2, 3, 1});
    D3DXMATRIX inverse;
    float determinant = 0;
    ASSERT_NE(D3DXMatrixInverse(&inverse, &determinant, &m), nullptr);
    EXPECT_FLOAT_EQ(determinant, 64.0f);
    // The inverse translation is divided by the scale as well: -1 / 2, -2 / 4 and -3 / 8.
    GfxTest::ExpectMatrixNear(inverse, Rows({0.5f, 0, 0, 0, 0, 0.25f, 0, 0, 0, 0, 0.125f, 0, -0.5f, -0.5f, -0.375f, 1}), 1e-6);
    D3DXMATRIX product;
    D3DXMatrixMultiply(&product, &m, &inverse);
    D3DXMATRIX identity;
    GfxTest::ExpectMatrixNear(product, *D3DXMatrixIdentity(&identity), 1e-6);

    // The second row is twice the first, so the determinant is 0 and there is no inverse. The
    // output starts as a copy of m so that any partial write would show.
    const D3DXMATRIX singular = Rows({1, 2, 3, 4, 2, 4, 6, 8, 0, 0, 1, 0, 0, 0, 0, 1});
    D3DXMATRIX untouched = m;
    EXPECT_EQ(D3DXMatrixInverse(&untouched, nullptr, &singular), nullptr);
    EXPECT_EQ(untouched, m);
}

TEST(D3DXMath, VectorsTransformAsRows)
{
    // Translation in the fourth row, w = 2 divides the result.
    const D3DXMATRIX m = Rows({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 10, 20, 30, 2});
    const D3DXVECTOR3 v{1, 2, 3};
    D3DXVECTOR3 out;
    // Worked through: (1 + 10) / 2 = 5.5, (2 + 20) / 2 = 11 and (3 + 30) / 2 = 16.5.
    D3DXVec3TransformCoord(&out, &v, &m);
    EXPECT_EQ(out, (D3DXVECTOR3{5.5f, 11, 16.5f}));
    // A normal is a direction: neither the translation nor the divide by w may touch it.
    D3DXVec3TransformNormal(&out, &v, &m);
    EXPECT_EQ(out, v);
    // A column-vector reading would pick up m[0][3]: only a row reading gives 1.
    const D3DXMATRIX skew = Rows({1, 0, 0, 7, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
    D3DXVECTOR4 four;
    // Here w is 1 * 7 from the first row plus 1 from the fourth, which makes 8.
    D3DXVec3Transform(&four, &v, &skew);
    EXPECT_FLOAT_EQ(four.w, 8.0f);
}

TEST(D3DXMath, RayMeetsTriangle)
{
    const D3DXVECTOR3 p0{0, 0, 0}, p1{1, 0, 0}, p2{0, 1, 0};
    struct Case {
        D3DXVECTOR3 pos, dir;
        bool hit;
        float u = 0, v = 0, dist = 0;
    };
    const Case cases[] = {
        {{0.25f, 0.5f, -2}, {0, 0, 1}, true, 0.25f, 0.5f, 2},
        {{0.25f, 0.5f, -2}, {0, 0, 0.5f}, true, 0.25f, 0.5f, 4},  // dist counts lengths of dir
        {{0.25f, 0.5f, 2}, {0, 0, 1}, false},                      // triangle behind
        {{0.75f, 0.5f, -1}, {0, 0, 1}, false},                     // outside the edge
        {{0, 0, -1}, {1, 0, 0}, false},                            // parallel
        {{0.5f, 0.25f, 1}, {0, 0, -1}, true, 0.5f, 0.25f, 1},       // back face
    };
    for (const Case& c : cases) {
        float u = -1, v = -1, dist = -1;
        // u weighs p1 and v weighs p2, so with these corners the hit point is simply (u, v, 0). A
        // point with u + v above 1, such as 0.75 + 0.5, lies outside.
        ASSERT_EQ(D3DXIntersectTri(&p0, &p1, &p2, &c.pos, &c.dir, &u, &v, &dist), c.hit);
        if (!c.hit) continue;
        EXPECT_FLOAT_EQ(u, c.u);
        EXPECT_FLOAT_EQ(v, c.v);
        EXPECT_FLOAT_EQ(dist, c.dist);
    }
}

TEST(D3DXMath, DeclVertexSizeIsTheEndOfTheFurthestElement)
{
    const D3DVERTEXELEMENT9 elements[] = {
        {0, 12, D3DDECLTYPE_FLOAT2, 0, D3DDECLUSAGE_TEXCOORD, 0},
        {0, 0, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_POSITION, 0},
        {0, 20, D3DDECLTYPE_D3DCOLOR, 0, D3DDECLUSAGE_COLOR, 0},
        {1, 0, D3DDECLTYPE_FLOAT4, 0, D3DDECLUSAGE_TEXCOORD, 1},
        D3DDECL_END(),
    };
    // The array is not sorted by offset, so the size is the largest offset plus size in the
    // stream: 20 + 4 = 24 here, 0 + 16 for stream 1, and 0 for a stream with no elements.
    EXPECT_EQ(D3DXGetDeclVertexSize(elements, 0), 24u);
    EXPECT_EQ(D3DXGetDeclVertexSize(elements, 1), 16u);
    EXPECT_EQ(D3DXGetDeclVertexSize(elements, 2), 0u);
}
