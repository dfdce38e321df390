// The latency history.
#include "ingame/NetworkSamples.h"

#include <algorithm>

namespace InGame {

bool NetworkSamples::Sample(uint64_t now, uint32_t roundTripMs)
{
    // Written as a difference so that a clock near the top of its range cannot wrap.
    if (now < last_ || now - last_ < kIntervalMs) return false;
    last_ = now;
    std::rotate(samples_.begin(), samples_.begin() + 1, samples_.end());
    samples_.back() = static_cast<float>(roundTripMs);
    return true;
}

}  // namespace InGame
