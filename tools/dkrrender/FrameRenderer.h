// The renderer's frame set up outside the program's start-up, for the tools and
// benchmarks that draw with the content's shader programs: the shader system over the
// fragments and the cache table of the content the file layer reads, a render system
// with its device data for the device's back buffer, and the graphics resources
// (meshes, materials, textures) brought to the device. One a process: the program store
// and the graphics resources are the process's.
#pragma once

#include "platform/Device.h"
#include "renderer/Renderer.h"
#include "settings/DisplaySettings.h"
#include "shaders/ShaderSystem.h"

#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace Scenes {

class FrameRenderer {
public:
    // Errors: the content's exceptions, std::runtime_error for a failed device call.
    FrameRenderer(Platform::Device& device, const Settings::DisplaySettings& settings, uint32_t clearColour);
    ~FrameRenderer();
    FrameRenderer(const FrameRenderer&) = delete;
    FrameRenderer& operator=(const FrameRenderer&) = delete;

    // One frame: the renderer's frame between BeginScene and EndScene, then Present.
    void DrawFrame(float elapsedSeconds);
    // Draws frames (0 s each) until no shader request is on its way any more (at least
    // one); std::runtime_error when the limit passes first.
    void SettlePrograms(std::chrono::seconds limit = std::chrono::seconds(120));

    // The distinct programs of every description: made, and with both shaders. After
    // SettlePrograms a program still without them has failed.
    struct ProgramCounts {
        size_t composed = 0;
        size_t compiled = 0;
    };
    ProgramCounts CountPrograms() const;

    Renderer::RenderSystem& Renderer() { return *renderer_; }
    Renderer::ShaderSystem& Shaders() { return *shaders_; }

private:
    Platform::Device& device_;
    std::unique_ptr<Renderer::ShaderSystem> shaders_;
    std::unique_ptr<Renderer::RenderSystem> renderer_;
};

}  // namespace Scenes
