// The two simple states of the application frame: the loading screen shown while the
// program starts and preloads, and the waiting screen shown while a server is asked.
#pragma once

#include "app/GameState.h"
#include "app/StateScreen.h"

#include <memory>

namespace App {

// "LoadingState": blocks rendering only, so the states below it are still updated.
class LoadingState : public GameState {
public:
    static constexpr const wchar_t* kLayout = L"Metadata/UI/LoadingState/LoadingScreen.ui";

    LoadingState();

    void Update(uint64_t now, uint32_t elapsed) override;
    void Render(Platform::Device& device, double time, double elapsed) override;
    HRESULT OnDeviceReset(Platform::Device& device, const Platform::SurfaceDescription& backBuffer) override;
    bool HandleMessage(Platform::Window* window, uint32_t message, Platform::WPARAM wParam,
                       Platform::LPARAM lParam) override;
    void OnEnter() override;
    void OnExit() override;

    StateScreen& Screen() { return *screen_; }
    bool LayoutLoaded() const { return layoutLoaded_; }

private:
    std::unique_ptr<StateScreen> screen_;
    bool layoutLoaded_ = false;
};

// "WaitingState": blocks input only; says "Contacting Server...".
class WaitingState : public GameState {
public:
    static constexpr const wchar_t* kLayout = L"Metadata/UI/LoadingState/WaitingState.ui";
    static constexpr const wchar_t* kNotice = L"Contacting Server...";

    WaitingState();

    void Update(uint64_t now, uint32_t elapsed) override;
    void Render(Platform::Device& device, double time, double elapsed) override;
    HRESULT OnDeviceReset(Platform::Device& device, const Platform::SurfaceDescription& backBuffer) override;
    bool HandleMessage(Platform::Window* window, uint32_t message, Platform::WPARAM wParam,
                       Platform::LPARAM lParam) override;
    void OnEnter() override;
    void OnExit() override;

    StateScreen& Screen() { return *screen_; }
    bool HasBackground() const { return !background_.empty(); }
    bool HasNotice() const { return !notice_.empty(); }

private:
    std::unique_ptr<StateScreen> screen_;
    // Paths of the background frame and the notice label; empty while not found.
    std::vector<std::wstring> background_;
    std::vector<std::wstring> notice_;
};

}  // namespace App
