// The separable Gaussian blur of variance shadow maps and bloom: its sample weights and
// texel offsets. Not built yet: the effect file, the intermediate target and the two
// passes that apply it.
#pragma once

#include <cstdint>
#include <vector>

namespace Renderer {

struct BlurSample {
    float weight;
    float offsetX;   // texels / width
    float offsetY;   // texels / height
};

class GaussianBlur {
public:
    GaussianBlur(float multiplier, float mean, float deviation, uint32_t sampleCount, bool uniform)
        : multiplier(multiplier), mean(mean), deviation(deviation), sampleCount(sampleCount), uniform(uniform)
    {
    }

    // Sample i sits j = i - n / 2 texels from the centre; its weight is 1 / n when uniform,
    // else multiplier x the normal density of x = j / (n / 2) (x = 0 for a single sample).
    std::vector<BlurSample> Samples(uint32_t width, uint32_t height) const;

    float multiplier, mean, deviation;
    uint32_t sampleCount;
    bool uniform;
};

}  // namespace Renderer
