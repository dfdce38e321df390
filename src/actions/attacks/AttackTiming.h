// The timing of attacks that swing both weapons at once: both hands' attack times and
// attack speeds averaged.
#pragma once

#include <cstdint>

namespace Actions {

// Seconds of a strike with both hands: the mean of the two attack times in milliseconds.
inline float BothHandsSeconds(int32_t mainMs, int32_t offMs)
{
    const int32_t sum = static_cast<int32_t>(static_cast<uint32_t>(mainMs) + static_cast<uint32_t>(offMs));
    return static_cast<float>(sum) * 0.0005f;
}

// The duration factor of a strike with one hand: its attack speed increase in percent.
inline float HandDurationFactor(int32_t increase) { return 1.0f / (1.0f + static_cast<float>(increase) * 0.01f); }

// The duration factor of a strike with both hands: the two speed increases in percent
// averaged with integer division (truncating towards zero).
inline float BothHandsDurationFactor(int32_t mainIncrease, int32_t offIncrease)
{
    const int32_t sum = static_cast<int32_t>(static_cast<uint32_t>(mainIncrease) + static_cast<uint32_t>(offIncrease));
    return 1.0f / (1.0f + 0.01f * static_cast<float>(sum / 2));
}

}  // namespace Actions
