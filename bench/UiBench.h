// What the UI benchmarks share: a seeded sequence of numbers for placing controls and
// choosing points, and the UI manager at 1920 x 1080 and scale 1.
#pragma once

#include "Resource/GraphicsResourceManager.h"
#include "audio/AudioDevice.h"
#include "file/FileAccess.h"
#include "platform/Device.h"
#include "platform/Fonts.h"
#include "ui/Frame.h"
#include "ui/UIManager.h"
#include "ui/UIRoot.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <vector>

namespace Bench {

inline uint32_t Next(uint32_t& seed)
{
    seed = seed * 1664525u + 1013904223u;
    return seed >> 8;
}

inline float Between(uint32_t& seed, float low, float high)
{
    return low + static_cast<float>(Next(seed) % 10000u) / 10000.0f * (high - low);
}

inline void UseFullHdScreen()
{
    UI::UIManager& manager = UI::GetUIManager();
    manager.SetBaseResolution(1920, 1080);
    manager.SetScreenSize(manager.BaseWidth(), manager.BaseHeight());
    manager.UpdateScale();
}

// The fonts the game registers from its content before it reads the UI settings.
inline constexpr const wchar_t* kGameFonts[] = {
    L"Art/2DArt/Fonts/Quillon-Regular.ttf",   L"Art/2DArt/Fonts/Quillon-Bold.ttf",
    L"Art/2DArt/Fonts/Quillon-Italic.ttf",    L"Art/2DArt/Fonts/Quillon-SmallCaps.ttf",
    L"Art/2DArt/Fonts/PraetoriaSemiBold.ttf",
};

// The fonts registered by StartUiScreen, removed by StopUiDevice.
inline std::vector<Platform::FontHandle>& UiFonts()
{
    static std::vector<Platform::FontHandle> fonts;
    return fonts;
}

// Registers the game's fonts from the content of the working folder, once.
inline void RegisterGameFonts()
{
    if (UiFonts().empty())
        for (const wchar_t* path : kGameFonts)
            UiFonts().push_back(Platform::AddFontMemResource(File::OpenFileStream(path)->Bytes()));
}

inline void RemoveGameFonts()
{
    for (const Platform::FontHandle font : UiFonts()) Platform::RemoveFontMemResource(font);
    UiFonts().clear();
}

// The UI as the game starts it, from the sample content of the source tree (the working
// folder moves there): sounds for a closed audio device, the game's fonts (without them
// no label shapes or measures its text), the UI settings, the device reset
// to the size with the graphics resources and the UI manager's device parts made for it,
// and a root that knows the screen. Null when the settings do not load.
inline std::unique_ptr<UI::UIRoot> StartUiScreen(Platform::Device& device, const std::filesystem::path& sourceDir,
                                                 uint32_t width, uint32_t height)
{
    std::filesystem::current_path(sourceDir / "content/files");
    Audio::SetAudioFlags(true, false);
    RegisterGameFonts();
    UI::UIManager& ui = UI::GetUIManager();
    if (ui.LoadUISettings(L"Metadata/UI/UISettings.xml") != 0) return nullptr;
    device.Reset(Platform::SurfaceDescription{width, height, Platform::D3DFMT_A8R8G8B8, 0});
    Resource::GraphicsResourceManager& resources = Resource::GetGraphicsResourceManager();
    resources.OnDeviceCreated(device);
    resources.OnDeviceReset(device);
    ui.OnDeviceCreated(device);
    ui.OnDeviceReset(device, device.BackBuffer());
    auto root = std::make_unique<UI::UIRoot>();
    root->OnScreenResized(&device);
    return root;
}

// The device parts go again, after every control that holds fonts or textures has gone.
inline void StopUiDevice()
{
    UI::GetUIManager().OnDeviceLost();
    UI::GetUIManager().OnDeviceDestroyed();
    Resource::GetGraphicsResourceManager().OnDeviceLost();
    Resource::GetGraphicsResourceManager().OnDeviceDestroyed();
    RemoveGameFonts();
}

// Where frames go: x in [0, maxX), y in [0, maxY), the size between the minimums and maximums.
struct Placement {
    float maxX, maxY, minWidth, maxWidth, minHeight, maxHeight;
};

// Panels under the root frame, each holding buttons; panels pass the mouse through as
// plain frames do, buttons take it. Returns each panel's buttons in drawing order.
inline std::vector<std::vector<UI::Control*>> AddPanelsOfButtons(UI::UIRoot& root, int panels, int buttons,
                                                                 uint32_t& seed, const Placement& panel,
                                                                 const Placement& button)
{
    auto place = [&seed](UI::Frame& frame, const Placement& p) {
        const float x = Between(seed, 0, p.maxX), y = Between(seed, 0, p.maxY);
        frame.SetPosition(x, y);
        const float w = Between(seed, p.minWidth, p.maxWidth), h = Between(seed, p.minHeight, p.maxHeight);
        frame.SetSize(w, h);
    };
    std::vector<std::vector<UI::Control*>> added;
    for (int p = 0; p < panels; ++p) {
        auto* frame = new UI::Frame();
        place(*frame, panel);
        root.GetRootFrame()->Children().Append(frame);
        added.emplace_back();
        for (int b = 0; b < buttons; ++b) {
            auto* child = new UI::Frame();
            child->SetMouseEnabled(true);
            place(*child, button);
            frame->Children().Append(child);
            added.back().push_back(child);
        }
    }
    return added;
}

}  // namespace Bench
