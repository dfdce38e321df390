// The change mask of display settings: what the renderer rebuilds when they change.
// The shadow type table is the settings' own (settings/DisplaySettings.h).
#pragma once

#include "settings/GameConfig.h"

#include <cstdint>

namespace Animation {

// What the renderer must rebuild when it applies `next` over `applied`:
constexpr uint8_t kRebuildDevice = 0x80;          // size, full screen, borderless, antialiasing, vsync
constexpr uint8_t kRebuildPostProcessing = 0x40;  // post processing
constexpr uint8_t kRebuildShadowMaps = 0x20;      // shadow type, shadow blur
constexpr uint8_t kRebuildInstancing = 0x10;      // instancing
constexpr uint8_t kRebuildTextures = 0x04;        // texture quality
constexpr uint8_t kRebuildPrograms = 0x02;        // shader model, instancing, lighting detail, shadow type
// The adapter and the texture filtering set no bit.
uint8_t DisplaySettingsChangeMask(const Settings::DisplaySettings& next, const Settings::DisplaySettings& applied);

}  // namespace Animation
