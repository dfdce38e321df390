// The two simple states of the application frame: the loading screen shown while the
// program starts and preloads, and the waiting screen shown while a server is asked.
#pragma once

#include "app/GameState.h"
#include "app/StateScreen.h"

#include <memory>

namespace App {

// A state that is one screen: its UI root's clock advances with the frames, a reset
// device resizes it, and it is offered the messages.
class ScreenState : public GameState {
public:
    using GameState::GameState;

    void Update(uint64_t now, uint32_t elapsed) override;
    HRESULT OnDeviceReset(Platform::Device& device, const Platform::SurfaceDescription& backBuffer) override;
    bool HandleMessage(Platform::Window* window, uint32_t message, Platform::WPARAM wParam,
                       Platform::LPARAM lParam) override;

    StateScreen& Screen() { return *screen_; }

protected:
    std::unique_ptr<StateScreen> screen_ = CreateStateScreen();
};

// "LoadingState": blocks rendering only, so the states below it are still updated.
class LoadingState : public ScreenState {
public:
    static constexpr const wchar_t* kLayout = L"Metadata/UI/LoadingState/LoadingScreen.ui";

    LoadingState();

    void Render(Platform::Device& device, double time, double elapsed) override;
    void OnEnter() override;
    void OnExit() override;

    bool LayoutLoaded() const { return layoutLoaded_; }

private:
    bool layoutLoaded_ = false;
};

// "WaitingState": blocks input only; says "Contacting Server...".
class WaitingState : public ScreenState {
public:
    static constexpr const wchar_t* kLayout = L"Metadata/UI/LoadingState/WaitingState.ui";
    static constexpr const wchar_t* kNotice = L"Contacting Server...";

    WaitingState();

    void Render(Platform::Device& device, double time, double elapsed) override;
    void OnEnter() override;
    void OnExit() override;

    bool HasBackground() const { return !background_.empty(); }
    bool HasNotice() const { return !notice_.empty(); }

private:
    // Paths of the background frame and the notice label; empty while not found.
    std::vector<std::wstring> background_;
    std::vector<std::wstring> notice_;
};

}  // namespace App
