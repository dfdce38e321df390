// dkrrender overlay: the performance overlay's frames through the game's own drawer.
#include "Overlay.h"

#include "ingameui/hud/PerformanceOverlay.h"
#include "platform/Device.h"
#include "platform/Text.h"
#include "platform/gfx/gl/GlExecutor.h"
#include "renderer/Screenshot.h"

#include <charconv>
#include <cstdio>

namespace DkrRender {

namespace {

// Upper limit for --frames. It also keeps the sample arithmetic in Overlay small: frame * 13
// reaches at most 13,000,000, well inside uint32_t.
constexpr uint32_t kMostFrames = 1000000;

// The whole text must be one decimal number from 1 to kMostFrames. std::from_chars stops at the
// first character it cannot use, so "12x" gives 12 with end short of the text's end and is
// refused. Refusing 0 lets Overlay use 0 for "not given yet".
uint32_t ParseFrames(const std::string& text)
{
    uint32_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value == 0 || value > kMostFrames)
        throw OverlayUsage{};
    return value;
}

}  // namespace

int Overlay(const std::vector<std::string>& args)
{
    uint32_t frames = 0;
    std::string screenshot;
    // Options come in pairs after the command name. A repeated option finds its variable already
    // set, falls through to the last branch and counts as bad usage.
    for (size_t i = 1; i < args.size(); i += 2) {
        if (i + 1 >= args.size()) throw OverlayUsage{};
        if (args[i] == "--frames" && frames == 0)
            frames = ParseFrames(args[i + 1]);
        else if (args[i] == "--screenshot" && screenshot.empty() && !args[i + 1].empty())
            screenshot = args[i + 1];
        else
            throw OverlayUsage{};
    }
    if (frames == 0) throw OverlayUsage{};

    using namespace Platform;
    // The platform is chosen before the Device below is constructed.
    Gl::UsePlatformFromEnvironmentOrExit();
    Device device;
    if (Failed(device.Reset(SurfaceDescription{1024, 448, D3DFMT_A8R8G8B8, 0}))) {
        std::printf("error the device cannot be made\n");
        return 1;
    }
    UI::PerformanceOverlay overlay;
    overlay.CreateDeviceResources(device);
    for (uint32_t frame = 1; frame <= frames; ++frame) {
        // Samples that rise and fall over a few dozen frames, the same on every run.
        overlay.AddLatency(40 + frame * 13 % 37);
        overlay.AddServerFrameTime(static_cast<uint16_t>(30 + frame * 5 % 17));
        overlay.AddFrameSample(12.0f + static_cast<float>(frame * 7 % 23));
        if (Failed(device.BeginScene())) {
            std::printf("error the frame cannot begin\n");
            return 1;
        }
        device.Clear(D3DCLEAR_TARGET, 0xFF202830u, 1.0f, 0);
        overlay.Render();
        device.EndScene();
        // The last frame is not presented, because the screenshot is read from the back buffer
        // after the loop and Present need not preserve it.
        if (frame < frames) device.Present();
    }
    if (!screenshot.empty() && Failed(Renderer::SaveBackBuffer(device, WideFromUtf8(screenshot)))) {
        std::printf("error the screenshot cannot be saved\n");
        return 1;
    }
    std::printf("strips %zu\n", overlay.Line()->Strips().size());
    return 0;
}

}  // namespace DkrRender
