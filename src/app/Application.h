// The frame clock (the last 100 frame durations and the once-a-second performance
// report) and the Application that fans every window/device callback out to its
// listeners.
#pragma once

#include "app/ApplicationListener.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace App {

// Milliseconds of the monotonic clock.
uint64_t GetTimeMs();

class FrameClock {
public:
    using Clock = std::function<uint64_t()>;
    // Receives the "PerformanceStats" text; without one the report is built and dropped.
    using ReportSink = std::function<void(const std::wstring&)>;
    static constexpr size_t kRingSize = 100;
    static constexpr uint64_t kReportIntervalMs = 1000;

    explicit FrameClock(Clock clock = GetTimeMs);
    virtual ~FrameClock() = default;

    // Once per frame: measures the frame, reports when due, then Update(now, elapsed).
    void Tick();
    // Sample standard deviation of the durations in the ring; 0 below two values.
    double FrameTimeDeviation() const;
    // Mean of the durations in the ring; 0 when there are none.
    double MeanFrameTime() const;
    size_t SampleCount() const { return full_ ? kRingSize : position_; }

    void SetClock(Clock clock) { clock_ = std::move(clock); }
    void SetReportSink(ReportSink sink) { reportSink_ = std::move(sink); }
    // Where the private byte count of the report comes from (the process's own by default).
    void SetMemoryProbe(std::function<uint64_t()> probe) { memoryProbe_ = std::move(probe); }

protected:
    virtual void Update(uint64_t now, uint32_t elapsed);

private:
    Clock clock_;
    ReportSink reportSink_;
    std::function<uint64_t()> memoryProbe_;
    std::array<double, kRingSize> ring_{};
    size_t position_ = 0;
    bool full_ = false;
    double sum_ = 0.0;
    bool ticked_ = false;
    uint64_t previous_ = 0;
    uint64_t lastReport_ = 0;
};

class Application : public FrameClock {
public:
    using FrameClock::FrameClock;

    // The process-wide application.
    static Application& Instance();

    // The listener is reached from the next fan-out on; the one in progress walks an
    // unchanged list. There is no removal.
    void AddListener(ApplicationListener* listener);
    size_t ListenerCount();

    void Render(Platform::Device& device, double time, double elapsed);
    HRESULT OnDeviceCreated(Platform::Device& device, const Platform::SurfaceDescription& backBuffer);
    HRESULT OnDeviceReset(Platform::Device& device, const Platform::SurfaceDescription& backBuffer);
    void OnDeviceLost();
    void OnDeviceDestroyed();
    bool HandleMessage(Platform::Window* window, uint32_t message, Platform::WPARAM wParam, Platform::LPARAM lParam);

    // Forgets every listener (the process's end, and tests).
    void ClearListeners();

protected:
    void Update(uint64_t now, uint32_t elapsed) override;

private:
    using DeviceCall = HRESULT (ApplicationListener::*)(Platform::Device&, const Platform::SurfaceDescription&);

    // Takes in listeners added since the last fan-out.
    const std::vector<ApplicationListener*>& Active();
    HRESULT UntilFailure(DeviceCall call, Platform::Device& device, const Platform::SurfaceDescription& backBuffer);

    std::vector<ApplicationListener*> active_;
    std::vector<ApplicationListener*> pending_;
    bool hasPending_ = false;
};

// Keeps a client area at least 600 high and never taller than 3:4 of its width
// (unsigned arithmetic, rounding down).
void ClampClientSize(uint32_t& height, uint32_t& width);

}  // namespace App
