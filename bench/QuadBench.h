// What the drawing benchmarks share: one recorded frame on the headless device, its
// quads read back from the batch's buffer, and the baseline that writes the same quads
// into an array (six vertices each, snapped corners, premultiplied colours: what the
// batch must do at the least).
#pragma once

#include "BenchRatio.h"
#include "platform/Device.h"
#include "ui/SpriteBatch.h"
#include "ui/UIManager.h"
#include "ui/UIRoot.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

namespace Bench {

// One quad as the frame drew it: two corners, their texture coordinates and a colour.
struct Quad {
    float x0, y0, x1, y1;
    float u0, v0, u1, v1;
    uint32_t colour;
};

inline void RecordFrame(Platform::Device& device, UI::UIRoot& root)
{
    device.BeginScene();
    device.Clear(Platform::D3DCLEAR_TARGET, 0xFF101010u, 1.0f, 0);
    root.Render();
    device.EndScene();
    device.Present();
}

// The quads of the batch's draws in the last recorded frame (a frame that fits the
// buffer starts at its beginning); adds the triangles drawn to `triangles`.
inline void CollectBatchQuads(Platform::Device& device, std::vector<Quad>& quads, uint32_t& triangles)
{
    const auto& bytes = UI::GetUIManager().GetSpriteBatch().GetVertexBuffer()->Bytes();
    for (const Platform::Record& r : device.LastFrame()) {
        if (r.command != Platform::Command::DrawPrimitive) continue;
        triangles += r.c;
        for (uint32_t q = 0; q < r.c / 2; ++q) {
            UI::BatchVertex v[6];
            const size_t at = (size_t(r.b) + size_t(q) * 6) * sizeof(UI::BatchVertex);
            if (at + sizeof v > bytes.size()) continue;
            std::memcpy(v, bytes.data() + at, sizeof v);
            quads.push_back({v[0].x, v[0].y, v[4].x, v[4].y, v[0].u, v[0].v, v[4].u, v[4].v, v[0].colour});
        }
    }
}

inline float Snap(float p)
{
    return std::trunc(p + 0.5f) - 0.5f;
}

inline uint32_t Premultiply(uint32_t c)
{
    const uint32_t a = c >> 24;
    const uint32_t r = ((c >> 16) & 255) * a / 255, g = ((c >> 8) & 255) * a / 255, b = (c & 255) * a / 255;
    return a << 24 | r << 16 | g << 8 | b;
}

// The baseline's loop body: the quads written into `out` (six vertices each).
inline void WriteQuads(benchmark::State& state, const std::vector<Quad>& quads)
{
    std::vector<UI::BatchVertex> out(quads.size() * 6);
    for (auto _ : state) {
        UI::BatchVertex* v = out.data();
        for (const Quad& q : quads) {
            const float x0 = Snap(q.x0), y0 = Snap(q.y0), x1 = Snap(q.x1), y1 = Snap(q.y1);
            const uint32_t colour = Premultiply(q.colour);
            const UI::BatchVertex c0{x0, y0, 0, q.u0, q.v0, colour, 1}, c1{x0, y1, 0, q.u0, q.v1, colour, 1},
                c2{x1, y0, 0, q.u1, q.v0, colour, 1}, c3{x1, y1, 0, q.u1, q.v1, colour, 1};
            *v++ = c0;
            *v++ = c1;
            *v++ = c2;
            *v++ = c1;
            *v++ = c3;
            *v++ = c2;
        }
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(quads.size()));
}

// A drawing benchmark's main: the quads must carry (nearly) every triangle of the frame
// before the times mean anything (only a draw of an odd number of triangles leaves one
// out); then the recorded frame is compared with writing its quads against `goal`.
// `tearDown` runs before the exit status is given back.
template <class TearDown>
int CompareFrameWithQuads(int argc, char** argv, const std::vector<Quad>& quads, uint32_t triangles,
                          const char* what, double goal, TearDown&& tearDown)
{
    if (quads.empty() || double(quads.size()) * 2 < double(triangles) * 0.99) {
        std::printf("the frame's %u triangles are not %zu quads\n", triangles, quads.size());
        tearDown();
        return 1;
    }
    TimeReporter reporter;
    if (!RunKeepingTimes(argc, argv, reporter)) {
        tearDown();
        return 1;
    }
    char text[128];
    std::snprintf(text, sizeof text, "a frame of %s (%zu quads) recorded", what, quads.size());
    const bool met = CompareRuns(reporter, "RecordFrame", "WriteQuads", text, goal);
    tearDown();
    return met ? 0 : 1;
}

}  // namespace Bench
