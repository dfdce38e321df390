// The textured quads one draw put through the UI's sprite batch, read back from the
// recorded stream: their rectangles (pixels), colour, whether their texture runs right
// to left, and the least texture coordinates they take (which part of which sheet).
#pragma once

#include "platform/Device.h"
#include "ui/SpriteBatch.h"
#include "ui/UIManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace ItemTest {

struct BatchQuad {
    float left, top, right, bottom;
    uint32_t colour;
    bool mirrored;
    float u0 = 0.0f, v0 = 0.0f;
};

// Runs `draw` with the batch between a scene's begin and end.
template <class Draw> std::vector<BatchQuad> BatchQuadsOf(Platform::Device& device, Draw draw)
{
    UI::SpriteBatch& batch = UI::GetUIManager().GetSpriteBatch();
    device.ClearStream();
    EXPECT_EQ(device.BeginScene(), Platform::S_OK);
    EXPECT_EQ(batch.Begin(), Platform::S_OK);
    draw(batch);
    batch.End();
    EXPECT_EQ(device.EndScene(), Platform::S_OK);
    std::vector<BatchQuad> quads;
    uint32_t stride = 0;
    const auto& bytes = batch.GetVertexBuffer()->Bytes();
    for (const Platform::Record& r : device.Stream()) {
        if (r.command == Platform::Command::SetStreamSource) stride = r.c;
        if (r.command != Platform::Command::DrawPrimitive || stride != sizeof(UI::BatchVertex)) continue;
        std::vector<UI::BatchVertex> v(size_t(r.c) * 3);
        std::memcpy(v.data(), bytes.data() + size_t(r.b) * sizeof(UI::BatchVertex), v.size() * sizeof(UI::BatchVertex));
        for (size_t i = 0; i + 6 <= v.size(); i += 6) {
            const auto [lo, hi] = std::minmax_element(v.begin() + long(i), v.begin() + long(i + 6),
                                                      [](const auto& a, const auto& b) { return a.x < b.x; });
            const auto [top, bottom] = std::minmax_element(v.begin() + long(i), v.begin() + long(i + 6),
                                                           [](const auto& a, const auto& b) { return a.y < b.y; });
            // The batch puts pixel centres on texel centres: half a pixel up and left.
            const auto u0 = std::min_element(v.begin() + long(i), v.begin() + long(i + 6),
                                             [](const auto& a, const auto& b) { return a.u < b.u; });
            const auto v0 = std::min_element(v.begin() + long(i), v.begin() + long(i + 6),
                                             [](const auto& a, const auto& b) { return a.v < b.v; });
            quads.push_back({lo->x + 0.5f, top->y + 0.5f, hi->x + 0.5f, bottom->y + 0.5f, v[i].colour, lo->u > hi->u,
                             u0->u, v0->v});
        }
    }
    return quads;
}

}  // namespace ItemTest
