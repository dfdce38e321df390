// The picture of a UI scene: the content's UI settings, the platform's device (the gl
// backend when DUSKREACH_PLATFORM asks for it) with a back buffer of the size, the scene
// drawn on it and the back buffer saved as a PNG; and the UI's life on such a device.
#pragma once

#include "platform/Device.h"

#include <cstdint>
#include <functional>
#include <string>

namespace UI {
class UIRoot;
}

namespace Tools {

// Reads "Metadata/UI/UISettings.xml" below the current folder first. Throws
// std::runtime_error when the settings, the device or the saving fail.
void DrawUiScreenshot(uint32_t width, uint32_t height, const std::function<void(Platform::Device&)>& draw,
                      const std::string& png);

// Builds controls on a UI root over the device (the device parts of the graphics resources
// and the UI manager made for it, the content's common constants loaded), runs three
// frames when `draw` says so, then takes everything down again.
void OnUiDevice(Platform::Device& device, bool draw, const std::function<void(UI::UIRoot&)>& build);

}  // namespace Tools
