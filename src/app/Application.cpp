// The frame clock and the listener fan-out.
#include "app/Application.h"

#include "platform/Process.h"
#include "platform/System.h"

#include <algorithm>
#include <cmath>
#include <sstream>

namespace App {

// Times frames and passes frame, window and device callbacks to the listeners in the order they
// were added. Tick files the duration, reports when due and calls the virtual Update, which
// Application overrides to reach its listeners. New listeners gather in a pending list that Active
// swaps in at the next fan-out. The pointers are not owned, so each listener must live until
// ClearListeners or the last callback.
uint64_t GetTimeMs()
{
    return Platform::MonotonicMilliseconds();
}

FrameClock::FrameClock(Clock clock) : clock_(std::move(clock)), memoryProbe_(Platform::ProcessPrivateBytes)
{
}

double FrameClock::MeanFrameTime() const
{
    const size_t n = SampleCount();
    return n == 0 ? 0.0 : sum_ / static_cast<double>(n);
}

double FrameClock::FrameTimeDeviation() const
{
    const size_t n = SampleCount();
    if (n < 2) return 0.0;
    const double mean = sum_ / static_cast<double>(n);
    double squares = 0.0;
    for (size_t i = 0; i < n; ++i) squares += (ring_[i] - mean) * (ring_[i] - mean);
    // Divides by n - 1: durations 10 and 20 have mean 15 and squares summing to 50, which gives
    // about 7.07.
    return std::sqrt(squares / static_cast<double>(n - 1));
}

void FrameClock::Tick()
{
    const uint64_t now = clock_();
    const bool first = !ticked_;
    // The signed cast keeps a clock that steps back small: 90 after 100 gives -10, not a value
    // near 2^64. The first frame is filed as 0.
    const double duration = first ? 0.0 : static_cast<double>(static_cast<int64_t>(now - previous_));
    // Once the ring is full, position_ points at the oldest duration, which must leave the sum
    // before it is overwritten.
    if (full_) sum_ -= ring_[position_];
    ring_[position_] = duration;
    if (++position_ == kRingSize) {
        position_ = 0;
        full_ = true;
    }
    sum_ += duration;

    if (first) lastReport_ = now;
    // Strictly greater, so a report comes at 1001 ms but not at 1000. A long stall yields one
    // report, with no catching up.
    if (now > lastReport_ + kReportIntervalMs) {
        lastReport_ = now;
        std::wostringstream report;
        report << MeanFrameTime() << L' ' << FrameTimeDeviation() << L' ' << (memoryProbe_ ? memoryProbe_() : 0);
        if (reportSink_) reportSink_(report.str());
    }

    const auto elapsed = first ? 0u : static_cast<uint32_t>(now - previous_);
    ticked_ = true;
    Update(now, elapsed);
    previous_ = now;
}

void FrameClock::Update(uint64_t, uint32_t)
{
}

Application& Application::Instance()
{
    static Application application;
    return application;
}

void Application::AddListener(ApplicationListener* listener)
{
    // Only the first addition since the last fan-out copies the active list; later ones append to
    // that copy, which keeps the order.
    if (!hasPending_) {
        pending_ = active_;
        hasPending_ = true;
    }
    pending_.push_back(listener);
}

size_t Application::ListenerCount()
{
    // Counting also takes in the pending listeners, so this is not a pure read.
    return Active().size();
}

const std::vector<ApplicationListener*>& Application::Active()
{
    if (hasPending_) {
        // pending_ already holds the old listeners plus the new ones, so the swap replaces the
        // whole list and the old one is dropped.
        active_.swap(pending_);
        pending_.clear();
        hasPending_ = false;
    }
    return active_;
}

// Every fan-out walks a copy: a listener added during the walk lands in the pending
// list, and the copy stays valid even when that list is taken in by a nested fan-out.
void Application::Update(uint64_t now, uint32_t elapsed)
{
    const auto listeners = Active();
    for (ApplicationListener* listener : listeners) listener->Update(now, elapsed);
}

void Application::Render(Platform::Device& device, double time, double elapsed)
{
    const auto listeners = Active();
    for (ApplicationListener* listener : listeners) listener->Render(device, time, elapsed);
}

// The first negative result of the listener operation stops the walk.
HRESULT Application::UntilFailure(DeviceCall call, Platform::Device& device,
                                  const Platform::SurfaceDescription& backBuffer)
{
    const auto listeners = Active();
    for (ApplicationListener* listener : listeners) {
        const HRESULT result = (listener->*call)(device, backBuffer);
        // If the second of three listeners fails, the third is not called and the first gets no
        // notice from here.
        if (Platform::Failed(result)) return result;
    }
    return Platform::S_OK;
}

HRESULT Application::OnDeviceCreated(Platform::Device& device, const Platform::SurfaceDescription& backBuffer)
{
    return UntilFailure(&ApplicationListener::OnDeviceCreated, device, backBuffer);
}

HRESULT Application::OnDeviceReset(Platform::Device& device, const Platform::SurfaceDescription& backBuffer)
{
    return UntilFailure(&ApplicationListener::OnDeviceReset, device, backBuffer);
}

void Application::OnDeviceLost()
{
    const auto listeners = Active();
    for (ApplicationListener* listener : listeners) listener->OnDeviceLost();
}

void Application::OnDeviceDestroyed()
{
    const auto listeners = Active();
    for (ApplicationListener* listener : listeners) listener->OnDeviceDestroyed();
}

bool Application::HandleMessage(Platform::Window* window, uint32_t message, Platform::WPARAM wParam,
                                Platform::LPARAM lParam)
{
    const auto listeners = Active();
    for (ApplicationListener* listener : listeners)
        if (listener->HandleMessage(window, message, wParam, lParam)) return true;
    return false;
}

void Application::ClearListeners()
{
    active_.clear();
    // Pending additions must go too, or the next fan-out would bring the listeners back.
    pending_.clear();
    hasPending_ = false;
}

void ClampClientSize(uint32_t& height, uint32_t& width)
{
    height = std::min(height, width * 3u / 4u);
    height = std::max(height, 600u);
    // Width comes last because raising the height can demand more of it: 400 wide by 300 high
    // becomes 600 high, then 800 wide.
    width = std::max(width, height * 4u / 3u);
}

}  // namespace App
