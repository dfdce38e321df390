// A draw call that stands for a mesh of 20 x 20 render units around a point, for the
// tests that place meshes in a world and see which are drawn.
#pragma once

#include "renderer/DrawCall.h"

namespace RendererTest {

struct BoxDrawCall : Renderer::DrawCall {
    BoxDrawCall(const Renderer::FragmentSet& layout, float x, float y) : DrawCall(layout)
    {
        box.values = {x - 10, y - 10, -20, x + 10, y + 10, 0};
    }
};

}  // namespace RendererTest
