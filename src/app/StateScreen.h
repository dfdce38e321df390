// The screen of a simple game state: the UI root that the loading and waiting states
// load a layout into, update, draw and offer input to. The UI toolkit lives above
// this library, so it plugs its root in through the factory; until it does, every
// state gets an empty screen whose layouts never load.
#pragma once

#include "platform/Device.h"
#include "platform/Window.h"

#include <memory>
#include <string>
#include <vector>

namespace App {

class StateScreen {
public:
    virtual ~StateScreen() = default;

    // Loads a ".ui" layout in place of the current tree; false when it cannot be read.
    virtual bool LoadLayout(const std::wstring& path) = 0;
    virtual void Reset() = 0;
    // Updates the control tree with the root's clock and the frame's elapsed seconds.
    virtual void Update(float clock, float elapsedSeconds) = 0;
    virtual void Render(Platform::Device& device) = 0;
    virtual Platform::HRESULT OnScreenResized(Platform::Device& device) = 0;
    virtual bool HandleMessage(Platform::Window* window, uint32_t message, Platform::WPARAM wParam,
                               Platform::LPARAM lParam) = 0;
    // Whether the control at `path` (names from the root down) exists.
    virtual bool HasControl(const std::vector<std::wstring>& path) const = 0;
    // Sets the text of the control at `path`; false when there is none.
    virtual bool SetText(const std::vector<std::wstring>& path, const std::wstring& text) = 0;

    float clock = 0.0f;  // seconds, advanced by the state
};

using StateScreenFactory = std::unique_ptr<StateScreen> (*)();
// Installed by the UI toolkit; null returns to empty screens.
void SetStateScreenFactory(StateScreenFactory factory);
std::unique_ptr<StateScreen> CreateStateScreen();

}  // namespace App
