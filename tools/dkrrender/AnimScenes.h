// The fixture scenes of animated objects: the sample figure of the content, drawn in the
// lit world by its AnimatedRender (`anim-posed-character`, `anim-trail`), and any animated
// objects of the content side by side, each posed by one of its clips (`anim-models`).
#pragma once

#include "platform/Device.h"

#include <string>
#include <vector>

namespace Scenes {

// One model of `anim-models`: its animated object, the clip that poses it (none: the
// object's default), how far into the clip and its scale.
struct PosedModel {
    std::string path;
    std::string animation;
    float seconds = 0.0f;
    float scale = 1.0f;
    // Drawn with the hostile rim a pointed-at monster gets.
    bool outlined = false;
};

bool IsAnimScene(const std::string& name);
// Draws the scene `frames` times; the figure's files and the shader content are read
// through the file layer. Errors: the content's exceptions, std::runtime_error for a
// failed device call or a figure that lacks a component the scene needs.
// A clip a model lacks is an error (std::runtime_error).
void DrawAnimScene(Platform::Device& device, const std::string& name, int frames,
                   const std::vector<PosedModel>& models = {});

}  // namespace Scenes
