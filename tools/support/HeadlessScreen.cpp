// The headless screen of the tools.
#include "support/HeadlessScreen.h"

#include "Resource/GraphicsResourceManager.h"
#include "audio/AudioDevice.h"
#include "ui/UIManager.h"

#include <stdexcept>

namespace Tools {

HeadlessScreen::HeadlessScreen(uint32_t width, uint32_t height, uint32_t baseWidth, uint32_t baseHeight)
{
    // The UI's sounds need no device here.
    Audio::SetAudioFlags(true, false);
    // The settings must load before the device is touched: a failed load throws here, with nothing
    // handed to the managers yet.
    UI::UIManager& manager = UI::GetUIManager();
    if (manager.LoadUISettings(L"Metadata/UI/UISettings.xml") != UI::kSettingsLoaded)
        throw std::runtime_error("the UI settings Metadata/UI/UISettings.xml do not load");
    if (Platform::Failed(device_.Reset(Platform::SurfaceDescription{width, height, Platform::D3DFMT_A8R8G8B8, 0})))
        throw std::runtime_error("device reset failed");
    Resource::GraphicsResourceManager& resources = Resource::GetGraphicsResourceManager();
    resources.OnDeviceCreated(device_);
    resources.OnDeviceReset(device_);
    manager.OnDeviceCreated(device_);
    manager.OnDeviceReset(device_, device_.BackBuffer());
    // Both sizes must be set before UpdateScale, which works from them. The root is told last, so
    // that it lays itself out for the final scale.
    manager.SetBaseResolution(baseWidth, baseHeight);
    manager.SetScreenSize(width, height);
    manager.UpdateScale();
    root.OnScreenResized(&device_);
}

HeadlessScreen::~HeadlessScreen()
{
    // Emptied by hand, because members die in reverse order: device_ would go before root. The
    // rest undoes the constructor, the UI letting go of the device before the graphics resources
    // do, and each is told of the loss before the destruction.
    root.Reset();
    UI::UIManager& manager = UI::GetUIManager();
    manager.OnDeviceLost();
    manager.OnDeviceDestroyed();
    Resource::GraphicsResourceManager& resources = Resource::GetGraphicsResourceManager();
    resources.OnDeviceLost();
    resources.OnDeviceDestroyed();
    manager.Reset();
}

}  // namespace Tools
