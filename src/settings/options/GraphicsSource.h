// What the Graphics page of the options panel offers: the display settings in effect,
// the capability record of the current device and the adapter list, read from the
// renderer in the game and from a made-up record in tests and tools.
#pragma once

#include "renderer/RenderTargets.h"
#include "settings/DisplaySettings.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace Settings {

struct AdapterChoice {
    int32_t ordinal = 0;
    std::wstring displayText;   // the adapter's description
    std::wstring adapterName;   // what the settings store as "adapter_name"
};

struct GraphicsSource {
    // The settings in effect; meaningful only while there are capabilities.
    std::function<DisplaySettings()> applied;
    // Null before the device exists.
    std::function<const Renderer::DeviceCapabilities*()> capabilities;
    std::function<std::vector<AdapterChoice>()> adapters;

    // The renderer's settings in effect, its capability record and the device
    // framework's adapter list.
    static GraphicsSource FromRenderer();
};

}  // namespace Settings
