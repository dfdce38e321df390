// The renderer's frame with the content's shader programs, outside the start-up.
#include "FrameRenderer.h"
#include "Scenes.h"

#include "Resource/GraphicsResourceManager.h"
#include "shaders/ShaderFragments.h"

#include <set>
#include <stdexcept>
#include <thread>

namespace Scenes {

using namespace Platform;

// Makes the shader system before the renderer, because the renderer takes plain pointers into it
// (the queue and the system itself), then brings the device up. The display settings and the clear
// colour are applied before the renderer's device data is made. The back buffer's width and height
// set the size the renderer is reset to.
FrameRenderer::FrameRenderer(Device& device, const Settings::DisplaySettings& settings, uint32_t clearColour)
    : device_(device)
{
    shaders_ = std::make_unique<Renderer::ShaderSystem>();
    Renderer::LoadShaderFragmentFiles(*shaders_);
    renderer_ = std::make_unique<Renderer::RenderSystem>();
    renderer_->compileQueue = &shaders_->queue;
    renderer_->programLibrary.shaderSystem = shaders_.get();
    renderer_->ApplyDisplaySettings(settings);
    renderer_->clearColour = clearColour;
    // The device events in the start-up's order: the graphics resources (meshes,
    // materials, textures of the content) first, then the renderer; going, the reverse.
    const SurfaceDescription back = device.BackBuffer();
    Resource::GraphicsResourceManager& resources = Resource::GetGraphicsResourceManager();
    resources.OnDeviceCreated(device);
    Check(renderer_->OnDeviceCreated(device), "renderer device creation");
    resources.OnDeviceReset(device);
    Check(renderer_->OnDeviceReset(device, {back.width, back.height, D3DFMT_A8R8G8B8, 0}), "renderer device reset");
}

// Lost comes before destroyed, and at both steps the renderer lets go before the graphics
// resources. The two borrowed pointers are cleared before the shader system they point into is
// freed.
FrameRenderer::~FrameRenderer()
{
    Resource::GraphicsResourceManager& resources = Resource::GetGraphicsResourceManager();
    renderer_->OnDeviceLost();
    resources.OnDeviceLost();
    renderer_->OnDeviceDestroyed();
    resources.OnDeviceDestroyed();
    renderer_->compileQueue = nullptr;
    renderer_->programLibrary.shaderSystem = nullptr;
    renderer_.reset();
    shaders_.reset();
}

void FrameRenderer::DrawFrame(float elapsedSeconds)
{
    Check(device_.BeginScene(), "BeginScene");
    renderer_->RenderFrame(elapsedSeconds);
    Check(device_.EndScene(), "EndScene");
    Check(device_.Present(), "Present");
}

void FrameRenderer::SettlePrograms(std::chrono::seconds limit)
{
    const auto until = std::chrono::steady_clock::now() + limit;
    for (;;) {
        // Drawn before the first test, because it is the frame that puts requests in the queue.
        // The limit is looked at only after a frame, so even a limit of 0 draws one.
        DrawFrame(0);
        // A frame composes the programs of what it shows and asks for their shaders.
        if (shaders_->queue.PendingJobs() == 0) return;
        if (std::chrono::steady_clock::now() > until)
            throw std::runtime_error("the shader programs did not settle within " + std::to_string(limit.count()) +
                                     " s");
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

FrameRenderer::ProgramCounts FrameRenderer::CountPrograms() const
{
    // Descriptions can share a program, so they are counted by address: handles {A, B} and {A,
    // null} give composed 2, and compiled 1 when only A is ready.
    std::set<const Renderer::ShaderProgram*> programs;
    for (const auto& [key, description] : renderer_->programLibrary.Descriptions())
        for (const auto& handle : description.programs)
            if (handle) programs.insert(handle.Get());
    ProgramCounts counts;
    counts.composed = programs.size();
    for (const Renderer::ShaderProgram* program : programs)
        if (program->Ready()) ++counts.compiled;
    return counts;
}

}  // namespace Scenes
