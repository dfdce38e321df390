// A line graph of the last 80 samples of one quantity, drawn with a line object and a
// font (the network graph's latency, frame times and frame rate).
#pragma once

#include "platform/gfx/D3DXFont.h"
#include "platform/gfx/D3DXLine.h"
#include "platform/gfx/D3DXMath.h"

#include <array>
#include <string>

namespace Renderer {

class DebugGraph {
public:
    static constexpr uint32_t kSamples = 80;

    // `samples` (80 floats) stays the caller's.
    DebugGraph(std::wstring name, const float* samples, float baseMaximum, float ceiling);

    // Maximum: the larger of the base maximum and every sample (every sample's size
    // when symmetric); minimum: minus the maximum when symmetric, else 0.
    void Rescale();
    std::array<Platform::D3DXVECTOR2, kSamples> ComputePoints() const;
    void Draw(Platform::ID3DXLine& line, Platform::ID3DXFont& font) const;

    std::wstring name;
    const float* samples;
    float ceiling;
    float baseMaximum;
    bool symmetric = false;
    bool compact = true;
    float reference = 0.0f;
    float minimum = 0.0f, maximum = 0.0f, halfRange = 0.0f;
    int32_t x = 0, y = 0, width = 100, height = 100;
    const float* currentValue = nullptr;

private:
    struct Frame {
        float left, right, top, bottom, plotHeight;
    };
    Frame Geometry() const;
};

}  // namespace Renderer
