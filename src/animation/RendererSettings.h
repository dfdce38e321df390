// Constant data and comparisons the renderer and the settings share: the shadow type
// table and the change mask of display settings.
#pragma once

#include "settings/GameConfig.h"

#include <array>
#include <cstdint>
#include <string_view>

namespace Animation {

struct ShadowTypeRow {
    int32_t id;
    std::wstring_view displayName;
    std::wstring_view keyName;
};
constexpr std::array<ShadowTypeRow, 3> kShadowTypes{{
    {0, L"No Shadows", L"no_shadows"},
    {1, L"Basic Shadow Mapping", L"basic_mapping"},
    {2, L"Variance Shadow Mapping", L"variance_mapping"},
}};

// The id of the row whose key name is exactly the text; 0 (no shadows) for none.
int32_t ShadowTypeFromName(std::wstring_view keyName);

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
