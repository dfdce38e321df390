// The graphics device that the frame callbacks drive. This headless device keeps no
// pixels: it counts the calls it receives and returns results that tests can set, so
// device loss and failed scenes can be played through the same paths as a real device.
#pragma once

#include "platform/D3D9Types.h"
#include "platform/Window.h"

#include <array>
#include <cstdint>
#include <map>

namespace Platform {

constexpr uint32_t D3DRS_SRGBWRITEENABLE = 194;
constexpr uint32_t D3DCLEAR_TARGET = 1, D3DCLEAR_ZBUFFER = 2, D3DCLEAR_STENCIL = 4;

struct SurfaceDescription {
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t format = 0;
};

class Device {
public:
    enum class Call { Clear, BeginScene, EndScene, Reset, TestCooperativeLevel, Present, Count };

    HRESULT Clear(uint32_t flags, uint32_t colour, float depth, uint32_t stencil);
    HRESULT BeginScene();
    HRESULT EndScene();
    HRESULT Present();
    HRESULT Reset(const SurfaceDescription& backBuffer);
    HRESULT TestCooperativeLevel();
    HRESULT SetRenderState(uint32_t state, uint32_t value);

    const SurfaceDescription& BackBuffer() const { return backBuffer_; }
    uint32_t RenderState(uint32_t state) const;

    // What the next calls of one kind return (S_OK unless set).
    void SetResult(Call call, HRESULT result) { results_[static_cast<size_t>(call)] = result; }
    uint64_t CallCount(Call call) const { return counts_[static_cast<size_t>(call)]; }
    bool InScene() const { return inScene_; }

private:
    HRESULT Record(Call call);

    static constexpr size_t kCalls = static_cast<size_t>(Call::Count);
    std::array<HRESULT, kCalls> results_{};
    std::array<uint64_t, kCalls> counts_{};
    SurfaceDescription backBuffer_;
    std::map<uint32_t, uint32_t> renderStates_;
    bool inScene_ = false;
};

}  // namespace Platform
