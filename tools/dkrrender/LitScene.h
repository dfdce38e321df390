// The lit fixture world of `dkrrender scene`: a box standing on a ground quad, drawn
// by the renderer's frame with the content's shader programs, lit by the sun and one
// point light and seen by a perspective camera. Other scenes and tools build on it
// (shadows, fog, outlines, post-processing).
#pragma once

#include "FrameRenderer.h"

#include "platform/Device.h"
#include "renderer/DrawCalls.h"
#include "renderer/Light.h"
#include "renderer/Renderer.h"
#include "shaders/EffectFeatureClasses.h"

#include <chrono>
#include <memory>
#include <vector>

namespace Scenes {

// A managed texture of 0xAARRGGBB pixels, rows top to bottom; std::runtime_error when
// the device refuses it.
Platform::ComPtr<Platform::IDirect3DTexture9> MakeTexture(Platform::Device& device, uint32_t width, uint32_t height,
                                                          const std::vector<uint32_t>& pixels);

struct LitSceneOptions {
    Renderer::ShadowType shadowType = Renderer::kNoShadows;
    bool postProcessing = false;
    // Fog from this distance to the camera (render units) on, full at `fogFull`; none when 0.
    float fogStart = 0;
    float fogFull = 0;
    uint32_t fogColour = 0xFF8090A0u;
    // Draws the box with an outline of this colour (0xAARRGGBB) around it; none when 0.
    uint32_t outlineColour = 0;
    // Without the box the ground is left for what the caller puts into the scene.
    bool box = true;
};

class LitScene {
public:
    // Loads the shader fragments (and the shader cache) from the content the file layer
    // reads (the process's pack, else the working folder), makes the renderer's device
    // data for a back buffer of the device's size and sets the world up. Errors: the
    // content's exceptions, std::runtime_error for a failed device call.
    LitScene(Platform::Device& device, const LitSceneOptions& options);
    ~LitScene();
    LitScene(const LitScene&) = delete;
    LitScene& operator=(const LitScene&) = delete;

    // Runs frames until every program the world needs has compiled; std::runtime_error
    // naming what is missing when the limit passes first.
    void WaitForPrograms(std::chrono::seconds limit = std::chrono::seconds(120));
    // One frame: the renderer's frame, Present.
    void DrawFrame(float elapsedSeconds);

    Renderer::RenderSystem& Renderer() { return frame_->Renderer(); }
    Renderer::Scene& GetScene() { return frame_->Renderer().GetScene(); }
    Renderer::PerspectiveCamera& Camera() { return camera_; }
    Renderer::DirectionalLight& Sun() { return *sun_; }
    Renderer::PointLight& Lamp() { return lamp_; }
    // The eye offset from the box's foot and the point looked at.
    void LookAt(const Platform::D3DXVECTOR3& target, const Platform::D3DXVECTOR3& eyeOffset);

    // Where the box stands (the centre of its foot) and its edge.
    static constexpr float kCentreX = 500, kCentreY = 500, kBoxEdge = 160, kGroundEdge = 900;

    struct Mesh;
    class World;

private:
    LitSceneOptions options_;
    std::unique_ptr<FrameRenderer> frame_;
    Renderer::PerspectiveCamera camera_;
    std::unique_ptr<Renderer::DirectionalLight> sun_;
    Renderer::PointLight lamp_;
    std::unique_ptr<World> world_;
};

}  // namespace Scenes
