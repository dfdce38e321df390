/*
 * Keeps one history of samples per graph and plots them as line graphs. Each graph is built on the
 * address of its history, so a pushed sample needs no further hand-over; Render rescales the
 * graphs before drawing. Sampling works without a device, while drawing waits until the device
 * resources have been created.
 */
#include "ingameui/hud/PerformanceOverlay.h"

#include "app/MathHelpers.h"
#include "renderer/Wrappers.h"

#include <algorithm>
#include <cmath>

namespace UI {

namespace {

// The rows are indexed by Graph, as the histories and graphs are, so a new graph needs its entry
// at the matching position.
struct GraphPlace {
    const wchar_t* name;
    float baseMaximum, ceiling;
    int32_t x, y;
};
// In Graph's order.
constexpr std::array<GraphPlace, PerformanceOverlay::kGraphCount> kPlaces{{
    {L"Latency (ms)", 100.0f, 15000.0f, 730, 70},
    {L"Server Frame Time (ms)", 0.0f, 10000.0f, 50, 250},
    {L"Frame Time (ms)", 0.0f, 10000.0f, 50, 70},
    {L"FPS", 0.0f, 10000.0f, 390, 70},
}};

}  // namespace

PerformanceOverlay::PerformanceOverlay()
    : graphs_{Renderer::DebugGraph(kPlaces[0].name, histories_[0].data(), kPlaces[0].baseMaximum, kPlaces[0].ceiling),
              Renderer::DebugGraph(kPlaces[1].name, histories_[1].data(), kPlaces[1].baseMaximum, kPlaces[1].ceiling),
              Renderer::DebugGraph(kPlaces[2].name, histories_[2].data(), kPlaces[2].baseMaximum, kPlaces[2].ceiling),
              Renderer::DebugGraph(kPlaces[3].name, histories_[3].data(), kPlaces[3].baseMaximum, kPlaces[3].ceiling)}
{
    for (size_t i = 0; i < graphs_.size(); ++i) {
        graphs_[i].x = kPlaces[i].x;
        graphs_[i].y = kPlaces[i].y;
        graphs_[i].width = 250;
        graphs_[i].height = 150;
    }
}

float PerformanceOverlay::FramesPerSecond(float frameMs)
{
    if (frameMs == 0.0f) return 0.0f;
    // Adding a half before the cut rounds to nearest: 16 ms gives 62.5 + 0.5 = 63.
    const double rate = 1000.0 / double(frameMs) + 0.5;
    // A NaN frame time passes the zero test and is stopped here, ahead of the integer conversion.
    if (!std::isfinite(rate)) return 0.0f;
    return static_cast<float>(Utility::CheckedFloatToInt<int32_t>(rate));
}

void PerformanceOverlay::Push(History& history, float sample)
{
    // Shifts every sample one place forward, dropping the oldest at the front; the newest is last.
    std::copy(history.begin() + 1, history.end(), history.begin());
    history.back() = sample;
}

void PerformanceOverlay::AddLatency(uint32_t milliseconds)
{
    Push(histories_[kLatency], static_cast<float>(milliseconds));
}

void PerformanceOverlay::AddFrameSample(float frameMs)
{
    Push(histories_[kFrameTime], frameMs);
    Push(histories_[kFramesPerSecond], FramesPerSecond(frameMs));
}

void PerformanceOverlay::AddServerFrameTime(uint16_t milliseconds)
{
    Push(histories_[kServerFrameTime], static_cast<float>(milliseconds));
}

void PerformanceOverlay::CreateDeviceResources(Platform::Device& device)
{
    ReleaseDeviceResources();
    line_ = Renderer::MakeLine(device);
    font_ = Renderer::MakeDebugFont(device, L"Tahoma");
}

void PerformanceOverlay::ReleaseDeviceResources()
{
    line_ = {};
    font_ = {};
}

void PerformanceOverlay::Render()
{
    // Scales follow the samples even while there is nothing to draw with.
    for (Renderer::DebugGraph& graph : graphs_) graph.Rescale();
    if (!line_ || !font_) return;
    for (const Renderer::DebugGraph& graph : graphs_) graph.Draw(*line_, *font_);
}

}  // namespace UI
