// The UI fixture scenes of `dkrui scene`: drawn through the sprite batch and the drawing
// functions from the sample content.
#pragma once

#include "platform/Device.h"

#include <string>
#include <vector>

namespace UiScenes {

const std::vector<std::string>& Names();
// Draws the scene `frames` times (each a scene and a Present) on a device whose back
// buffer has its size; the UI settings must be loaded. Throws std::runtime_error when
// a device call or the content fails.
void Draw(Platform::Device& device, const std::string& name, int frames);

}  // namespace UiScenes
