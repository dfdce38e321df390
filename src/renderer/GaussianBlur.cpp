// The blur's sample weights and offsets.
#include "renderer/GaussianBlur.h"

#include <cmath>
#include <numbers>

namespace Renderer {

std::vector<BlurSample> GaussianBlur::Samples(uint32_t width, uint32_t height) const
{
    std::vector<BlurSample> samples;
    const auto half = int32_t(sampleCount / 2);
    const float variance = deviation * deviation;
    for (uint32_t i = 0; i < sampleCount; ++i) {
        const int32_t j = int32_t(i) - half;
        BlurSample s{};
        s.offsetX = float(j) / float(width);
        s.offsetY = float(j) / float(height);
        if (uniform) {
            s.weight = 1.0f / float(sampleCount);
        } else {
            // One sample has no spread to scale by: it sits at the centre.
            const float x = half == 0 ? 0.0f : float(j) / float(half);
            s.weight = multiplier * std::exp(-(x - mean) * (x - mean) / (2 * variance)) /
                       std::sqrt(2 * std::numbers::pi_v<float> * variance);
        }
        samples.push_back(s);
    }
    return samples;
}

}  // namespace Renderer
