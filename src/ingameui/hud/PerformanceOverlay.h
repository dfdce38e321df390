// PerformanceOverlay: four small line graphs over the game view (network latency, the
// server's frame time, the client's frame time and frames per second), each over the
// last 80 samples. The in-game state feeds it every frame and draws it after the HUD
// while its performance switch is on.
#pragma once

#include "platform/gfx/D3DXFont.h"
#include "platform/gfx/D3DXLine.h"
#include "renderer/DebugGraph.h"

#include <array>
#include <cstdint>

namespace Platform {
class Device;
}

namespace UI {

class PerformanceOverlay {
public:
    static constexpr uint32_t kSamples = Renderer::DebugGraph::kSamples;
    using History = std::array<float, kSamples>;
    enum Graph : uint32_t { kLatency, kServerFrameTime, kFrameTime, kFramesPerSecond, kGraphCount };

    PerformanceOverlay();
    PerformanceOverlay(const PerformanceOverlay&) = delete;
    PerformanceOverlay& operator=(const PerformanceOverlay&) = delete;

    // The whole part of 1000 / ms + 0.5; a frame time of 0 (or one that gives no finite
    // rate) counts as 0 frames per second.
    static float FramesPerSecond(float frameMs);

    void AddLatency(uint32_t milliseconds);
    // Pushes the frame time and its frames per second.
    void AddFrameSample(float frameMs);
    void AddServerFrameTime(uint16_t milliseconds);

    // A line drawer and a "Tahoma" font for the device, replacing the earlier ones;
    // throws std::runtime_error ("Unable to create line" / "Unable to create font").
    void CreateDeviceResources(Platform::Device& device);
    void ReleaseDeviceResources();
    // Rescales the four graphs and draws them; nothing before the resources exist.
    void Render();

    const History& Samples(Graph graph) const { return histories_[graph]; }
    const Renderer::DebugGraph& GraphOf(Graph graph) const { return graphs_[graph]; }
    // The line drawer (null before the device resources exist).
    const Platform::ID3DXLine* Line() const { return line_.Get(); }

private:
    static void Push(History& history, float sample);

    std::array<History, kGraphCount> histories_{};
    std::array<Renderer::DebugGraph, kGraphCount> graphs_;
    Platform::ComPtr<Platform::ID3DXLine> line_;
    Platform::ComPtr<Platform::ID3DXFont> font_;
};

}  // namespace UI
