/*
 * Puts UI controls on a device and saves what was drawn as a PNG. One function makes the device,
 * hands it to a callback and then saves the back buffer; the other takes a device, starts the
 * graphics resources and the UI on it, lets a callback build controls under a fresh root, and
 * takes everything down again. The second can serve inside the first one's callback. Failed device
 * calls become std::runtime_error.
 */
#include "support/UiScreenshot.h"

#include "Resource/GraphicsResourceManager.h"
#include "platform/Text.h"
#include "platform/gfx/gl/GlExecutor.h"
#include "renderer/Screenshot.h"
#include "ui/ControlTypes.h"
#include "ui/Frame.h"
#include "ui/UIManager.h"
#include "ui/UIRoot.h"
#include "ui/layout/UiConstants.h"

#include <stdexcept>
#include <string>

namespace Tools {

namespace {

void Check(Platform::HRESULT result, const char* what)
{
    if (Platform::Failed(result)) throw std::runtime_error(std::string(what) + " failed");
}

}  // namespace

void DrawUiScreenshot(uint32_t width, uint32_t height, const std::function<void(Platform::Device&)>& draw,
                      const std::string& png)
{
    const int result = UI::GetUIManager().LoadUISettings(L"Metadata/UI/UISettings.xml");
    if (result != 0) throw std::runtime_error("settings result " + std::to_string(result));
    Platform::Gl::UsePlatformFromEnvironmentOrExit();
    // Lives only for this call, so `draw` must not keep the reference.
    Platform::Device device;
    if (Platform::Failed(device.Reset(Platform::SurfaceDescription{width, height, Platform::D3DFMT_A8R8G8B8, 0})))
        throw std::runtime_error("device reset failed");
    draw(device);
    // Reads the back buffer as `draw` left it, so the last thing drawn is what gets saved.
    if (Platform::Failed(Renderer::SaveBackBuffer(device, Platform::WideFromUtf8(png))))
        throw std::runtime_error("cannot save " + png);
}

void OnUiDevice(Platform::Device& device, bool draw, const std::function<void(UI::UIRoot&)>& build)
{
    UI::UIManager& ui = UI::GetUIManager();
    Resource::GraphicsResourceManager& resources = Resource::GetGraphicsResourceManager();
    resources.OnDeviceCreated(device);
    resources.OnDeviceReset(device);
    Check(ui.OnDeviceCreated(device), "sprite batch creation");
    Check(ui.OnDeviceReset(device, device.BackBuffer()), "sprite batch reset");
    {
        UI::Frame constants;
        constants.LoadUiFile(L"Metadata/UI/Common/Constants.ui");
        UI::UIRoot root;
        Check(root.OnScreenResized(&device), "screen resize");
        root.GetRootFrame()->SetBackgroundColour(0xFF303848u);
        build(root);
        // Three updates of 16 ms let the controls advance 48 ms before the last picture; without
        // `draw` the controls are built but never updated or rendered.
        for (int frame = 0; draw && frame < 3; ++frame) {
            root.Update(16);
            Check(device.BeginScene(), "BeginScene");
            Check(device.Clear(Platform::D3DCLEAR_TARGET | Platform::D3DCLEAR_ZBUFFER, 0xFF101010u, 1.0f, 0), "Clear");
            root.Render();
            Check(device.EndScene(), "EndScene");
            Check(device.Present(), "Present");
        }
        // The controls go while their root still exists, and the root and the constants' frame go
        // at the end of this block, before the device is withdrawn below.
        root.GetRootFrame()->Children().DeleteAllOfType(UI::kAnyControlType, true);
    }
    UI::ClearUiConstants();
    // The reverse of the setup: the UI lets go of the device before the graphics resources do,
    // each through lost and then destroyed.
    ui.OnDeviceLost();
    ui.OnDeviceDestroyed();
    resources.OnDeviceLost();
    resources.OnDeviceDestroyed();
}

}  // namespace Tools
