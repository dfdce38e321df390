// The fixture scenes of `dkrrender scene`.
#pragma once

#include "platform/Device.h"

#include <string>
#include <vector>

namespace Scenes {

// Every scene name the tool knows.
const std::vector<std::string>& Names();
// Whether the scene can be drawn yet (the others need the lit scene and shader content).
bool Built(const std::string& name);
// Whether the scene draws the content's shader programs (read through the file layer).
bool NeedsContent(const std::string& name);
// Draws the scene `frames` times (each a scene and a Present) on the device; a failed
// device call throws std::runtime_error.
void Draw(Platform::Device& device, const std::string& name, int frames);

// Throws std::runtime_error naming `what` when a device call failed.
void Check(Platform::HRESULT result, const char* what);

}  // namespace Scenes
