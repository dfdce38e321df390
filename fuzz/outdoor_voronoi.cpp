// The Voronoi sweep over arbitrary sites. The first byte picks the reading: odd reads
// raw floats (NaN, infinities, huge values), even reads sites on a coarse grid of the
// square (byte / 16), where duplicates, collinear and cocircular sites abound. Every
// edge must name two real input sites; on the grid every output point is a finite
// point of the square.
#include "terrain/outdoor/VoronoiSweep.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1) return 0;
    const bool raw = data[0] & 1;
    ++data;
    --size;
    std::vector<float> xs, ys;
    if (raw) {
        for (size_t at = 0; at + 8 <= size && xs.size() < 1024; at += 8) {
            float x, y;
            std::memcpy(&x, data + at, 4);
            std::memcpy(&y, data + at + 4, 4);
            xs.push_back(x);
            ys.push_back(y);
        }
    } else {
        for (size_t at = 0; at + 2 <= size && xs.size() < 1024; at += 2) {
            xs.push_back(static_cast<float>(data[at]) / 16.0f - 4.0f);
            ys.push_back(static_cast<float>(data[at + 1]) / 16.0f - 4.0f);
        }
    }
    Terrain::Generation::Outdoor::VoronoiSweep sweep;
    sweep.GenerateVoronoi(xs.data(), ys.data(), static_cast<int32_t>(xs.size()));
    const auto count = static_cast<int32_t>(xs.size());
    const auto inSquare = [](float v) { return std::isfinite(v) && v >= -1e-3f && v <= 1.001f; };
    for (const auto& e : sweep.Edges()) {
        if (e.site0 < 0 || e.site0 >= count || e.site1 < 0 || e.site1 >= count || e.site0 == e.site1) __builtin_trap();
        if (!raw && !(inSquare(e.x1) && inSquare(e.y1) && inSquare(e.x2) && inSquare(e.y2))) __builtin_trap();
    }
    if (!raw)
        for (const auto& p : sweep.VertexPoints())
            if (!inSquare(p.x) || !inSquare(p.y)) __builtin_trap();
    return 0;
}
