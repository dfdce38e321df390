// The picture of a UI scene: the content's UI settings, the platform's device (the gl
// backend when DUSKREACH_PLATFORM asks for it) with a back buffer of the size, the scene
// drawn on it and the back buffer saved as a PNG.
#pragma once

#include "platform/Device.h"

#include <cstdint>
#include <functional>
#include <string>

namespace UI {
class UIRoot;
}

namespace Tools {

// A UI root on the device: the sprite batch and graphics resources made, the common UI
// constants read, `build` filling the root, then (with `draw`) three frames drawn and
// presented; everything taken down again after. Throws std::runtime_error on a failed
// device call.
void RunUiRootOnDevice(Platform::Device& device, bool draw, const std::function<void(UI::UIRoot&)>& build);

// Reads "Metadata/UI/UISettings.xml" below the current folder first. Throws
// std::runtime_error when the settings, the device or the saving fail.
void DrawUiScreenshot(uint32_t width, uint32_t height, const std::function<void(Platform::Device&)>& draw,
                      const std::string& png);

}  // namespace Tools
