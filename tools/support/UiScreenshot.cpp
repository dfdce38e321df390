#include "support/UiScreenshot.h"

#include "platform/Text.h"
#include "platform/gfx/gl/GlExecutor.h"
#include "renderer/Screenshot.h"
#include "ui/UIManager.h"

#include <stdexcept>

namespace Tools {

void DrawUiScreenshot(uint32_t width, uint32_t height, const std::function<void(Platform::Device&)>& draw,
                      const std::string& png)
{
    const int result = UI::GetUIManager().LoadUISettings(L"Metadata/UI/UISettings.xml");
    if (result != 0) throw std::runtime_error("settings result " + std::to_string(result));
    Platform::Gl::UsePlatformFromEnvironmentOrExit();
    Platform::Device device;
    if (Platform::Failed(device.Reset(Platform::SurfaceDescription{width, height, Platform::D3DFMT_A8R8G8B8, 0})))
        throw std::runtime_error("device reset failed");
    draw(device);
    if (Platform::Failed(Renderer::SaveBackBuffer(device, Platform::WideFromUtf8(png))))
        throw std::runtime_error("cannot save " + png);
}

}  // namespace Tools
