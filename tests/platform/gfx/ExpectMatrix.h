// Matrices compared element by element within a tolerance; a failure names the row and
// column that differ.
#pragma once

#include "platform/gfx/D3DXMath.h"

#include <gtest/gtest.h>

namespace GfxTest {

inline void ExpectMatrixNear(const Platform::D3DXMATRIX& actual, const Platform::D3DXMATRIX& expected,
                             double tolerance)
{
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(actual.m[r][c], expected.m[r][c], tolerance) << "row " << r << " col " << c;
}

}  // namespace GfxTest
