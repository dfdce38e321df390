// The display-settings record that the settings object, the renderer and the options
// panel pass between them, and the names of the shadow types.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace Settings {

// Multisampling as the settings file keeps it: stored n > 0 is enabled with level n - 1.
struct AntialiasMode {
    bool enabled = false;
    int32_t level = 0;
    friend bool operator==(const AntialiasMode&, const AntialiasMode&) = default;
};

// 0 no shadows, 1 shadow mapping, 2 variance shadow mapping.
struct ShadowTypeRow {
    int32_t id;
    const wchar_t* displayName;
    const wchar_t* keyName;
};
inline constexpr std::array<ShadowTypeRow, 3> kShadowTypes{{
    {0, L"No Shadows", L"no_shadows"},
    {1, L"Basic Shadow Mapping", L"basic_mapping"},
    {2, L"Variance Shadow Mapping", L"variance_mapping"},
}};
// The id of the row whose key name is exactly the text; 0 for any other text.
int32_t ShadowTypeFromName(const std::wstring& keyName);

// The values of a fresh record are the renderer's own starting values; the settings
// file's values replace the keyed ones when the settings object reads the record.
struct DisplaySettings {
    uint32_t adapter = 0;   // adapter ordinal, found by the DISPLAY adapter_name
    // Renderer-only values, never kept in the file.
    bool instancing = false;
    bool shaderModel3 = true;
    int32_t programOption = 1;  // non-zero: programs get the lighting fragments; no key sets it
    int32_t lightingDetail = 1;
    int32_t shadowType = 2;
    bool shadowBlur = true;   // blur variance shadow maps
    bool postProcessing = true;
    int32_t width = 800;
    int32_t height = 600;
    int32_t windowMode = 0;   // 0 ordinary window, 1 borderless window
    bool fullscreen = false;  // exclusive full screen
    bool vsync = true;
    AntialiasMode antialias;
    int32_t textureQuality = 0;   // 0 high, 1 medium
    int32_t textureFiltering = 4;

    // Every field but the adapter ordinal: a new adapter alone changes nothing in effect.
    bool Equals(const DisplaySettings& other) const;
    // Every field, the adapter included.
    friend bool operator==(const DisplaySettings&, const DisplaySettings&) = default;
};

// What the renderer must rebuild when it applies `next` over `applied`:
constexpr uint8_t kRebuildDevice = 0x80;          // size, full screen, borderless, antialiasing, vsync
constexpr uint8_t kRebuildPostProcessing = 0x40;  // post processing
constexpr uint8_t kRebuildShadowMaps = 0x20;      // shadow type, shadow blur
constexpr uint8_t kRebuildInstancing = 0x10;      // instancing
constexpr uint8_t kRebuildTextures = 0x04;        // texture quality
constexpr uint8_t kRebuildPrograms = 0x02;        // shader model, instancing, program option, lighting detail,
                                                  // shadow type
// The adapter and the texture filtering set no bit.
uint8_t DisplaySettingsChangeMask(const DisplaySettings& next, const DisplaySettings& applied);

}  // namespace Settings
