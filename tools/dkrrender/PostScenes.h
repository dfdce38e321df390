// The fixture scenes drawn through the post-processing pass: `bloom` and `shimmer`.
#pragma once

#include "platform/Device.h"

#include <string>

namespace Scenes {

bool IsPostScene(const std::string& name);
// Draws the scene `frames` times through the post-processing pass, whose effects come
// from "Shaders/" below the current folder; a failure throws std::runtime_error.
void DrawPostScene(Platform::Device& device, const std::string& name, int frames);

}  // namespace Scenes
