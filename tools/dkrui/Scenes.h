// The UI fixture scenes of `dkrui scene`: drawn through the sprite batch and the drawing
// functions from the sample content.
#pragma once

#include "platform/Device.h"
#include "platform/Fonts.h"

#include <functional>
#include <string>
#include <vector>

namespace UiScenes {

// The five font files of the content, registered while the object lives.
class ContentFonts {
public:
    ContentFonts();
    ~ContentFonts();
    ContentFonts(const ContentFonts&) = delete;
    ContentFonts& operator=(const ContentFonts&) = delete;

private:
    std::vector<Platform::FontHandle> handles_;
};

// While it lives: the content's fonts, the graphics resources and the UI manager's device
// parts for the device (`beforeReset` runs between the UI manager's creation and reset).
// Throws std::runtime_error when the UI manager refuses the device.
class DeviceScope {
public:
    explicit DeviceScope(Platform::Device& device, const std::function<void()>& beforeReset = {});
    ~DeviceScope();
    DeviceScope(const DeviceScope&) = delete;
    DeviceScope& operator=(const DeviceScope&) = delete;

private:
    ContentFonts fonts_;
};

const std::vector<std::string>& Names();
// Draws the scene `frames` times (each a scene and a Present) on a device whose back
// buffer has its size; the UI settings must be loaded. Throws std::runtime_error when
// a device call or the content fails.
void Draw(Platform::Device& device, const std::string& name, int frames);

}  // namespace UiScenes
