// The fixture scenes of animated objects: the sample figure of the content, drawn in the
// lit world by its AnimatedRender (`anim-posed-character`, `anim-trail`).
#pragma once

#include "platform/Device.h"

#include <string>

namespace Scenes {

bool IsAnimScene(const std::string& name);
// Draws the scene `frames` times; the figure's files and the shader content are read
// through the file layer. Errors: the content's exceptions, std::runtime_error for a
// failed device call or a figure that lacks a component the scene needs.
void DrawAnimScene(Platform::Device& device, const std::string& name, int frames);

}  // namespace Scenes
