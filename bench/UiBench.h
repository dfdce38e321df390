// What the UI benchmarks share: a seeded sequence of numbers for placing controls and
// choosing points, and the UI manager at 1920 x 1080 and scale 1.
#pragma once

#include "ui/UIManager.h"

#include <cstdint>

namespace Bench {

inline uint32_t Next(uint32_t& seed)
{
    seed = seed * 1664525u + 1013904223u;
    return seed >> 8;
}

inline float Between(uint32_t& seed, float low, float high)
{
    return low + static_cast<float>(Next(seed) % 10000u) / 10000.0f * (high - low);
}

inline void UseFullHdScreen()
{
    UI::UIManager& manager = UI::GetUIManager();
    manager.SetBaseResolution(1920, 1080);
    manager.SetScreenSize(manager.BaseWidth(), manager.BaseHeight());
    manager.UpdateScale();
}

}  // namespace Bench
