// The renderer object.
#include "renderer/Renderer.h"

namespace Renderer {

bool Renderer::EnumerateDevices()
{
    return true;   // the headless device has one adapter
}

HRESULT Renderer::OnDeviceCreated(Platform::Device& device)
{
    device_ = &device;
    lost_ = false;
    Platform::D3DCAPS9 capabilities;
    device.GetDeviceCaps(&capabilities);
    return programLibrary.BuildAll(device, capabilities);
}

HRESULT Renderer::OnDeviceReset(Platform::Device& device, const Platform::SurfaceDescription& backBuffer)
{
    device_ = &device;
    backBuffer_ = backBuffer;
    lost_ = false;
    return Platform::S_OK;
}

void Renderer::OnDeviceLost()
{
    ReleaseSharedDrawingResources();
    lost_ = true;
}

void Renderer::OnDeviceDestroyed()
{
    programLibrary.ReleaseAll();
    ShaderProgramStore().OnDeviceDestroyed();
    device_ = nullptr;
}

void Renderer::DrawFrame(Platform::Device&, float)
{
    ++frames_;
}

void Renderer::ChangeDeviceMode(uint32_t width, uint32_t height, bool)
{
    backBuffer_.width = width;
    backBuffer_.height = height;
}

void Renderer::ReleaseSharedDrawingResources()
{
}

Renderer& GetRenderer()
{
    static Renderer renderer;
    return renderer;
}

}  // namespace Renderer
