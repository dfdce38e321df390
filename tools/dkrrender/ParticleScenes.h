// The particle fixture scenes over the lit world: one per emitter shape
// (particles-point, -line, -sphere, -circle, -box, -cylinder) and one per blend type
// (particles-alphatest, -alphablend, -additive, -multiplicative, -subtractive).
#pragma once

#include "platform/Device.h"

#include <string>
#include <vector>

namespace Scenes {

const std::vector<std::string>& ParticleSceneNames();
bool IsParticleScene(const std::string& name);
// Runs the scene's effect for a second and a half from a fixed generator state, then
// draws it `frames` times over the lit world. The shader content and the particle
// texture "Art/Textures/Particles/spark.dds" come from the file layer (the process's
// pack, else the working folder); failures throw.
void DrawParticleScene(Platform::Device& device, const std::string& name, int frames);

}  // namespace Scenes
