// The escape menu of play: a state of its own above the in-game state, with a UI root of
// its own holding four buttons (back to the character selection, quit, options, resume).
// Escape or Space resumes. A button or key only sets the closing flag; the next update
// pops the menu.
#pragma once

#include "app/GameState.h"
#include "ui/UIRoot.h"

#include <cstdint>

namespace UI {
class Control;
class InGameUI;
struct KeyEvent;
}

namespace States {

class EscapeState : public App::GameState {
public:
    static constexpr const wchar_t* kName = L"EscapeState";
    static constexpr const wchar_t* kLayout = L"Metadata/UI/InGameState/EscapeMenu.ui";
    static constexpr const wchar_t* kInGameStateName = L"InGameState";
    static constexpr const wchar_t* kShownStatus = L"EscapeScreenShown";
    static constexpr const wchar_t* kClosedStatus = L"EscapeScreenClosed";

    EscapeState();
    ~EscapeState() override;

    void Update(uint64_t now, uint32_t elapsed) override;
    void Render(Platform::Device& device, double time, double elapsed) override;
    App::HRESULT OnDeviceReset(Platform::Device& device, const Platform::SurfaceDescription& backBuffer) override;
    bool HandleMessage(Platform::Window* window, uint32_t message, Platform::WPARAM wParam,
                       Platform::LPARAM lParam) override;
    void OnEnter() override;
    void OnExit() override;

    // The handler of the four buttons.
    void OnButton(UI::Control* button);

    UI::UIRoot& Root() { return root_; }
    bool Closing() const { return closing_; }
    float RunningTime() const { return runningTime_; }
    // Null while the menu is not built.
    UI::Control* Menu() const { return menu_; }
    UI::Control* ExitToLogInButton() const { return exitToLogIn_; }
    UI::Control* ExitGameButton() const { return exitGame_; }
    UI::Control* OptionsButton() const { return options_; }
    UI::Control* ResumeButton() const { return resume_; }

private:
    void OnKeyDown(UI::UIRoot* root, UI::KeyEvent* event);
    // The in-game state's UI, found by the state's name; null without one.
    UI::InGameUI* InGameUi() const;
    void Close();

    UI::UIRoot root_;
    UI::Control* menu_ = nullptr;
    UI::Control* exitToLogIn_ = nullptr;
    UI::Control* exitGame_ = nullptr;
    UI::Control* options_ = nullptr;
    UI::Control* resume_ = nullptr;
    bool closing_ = false;
    float runningTime_ = 0.0f;
};

}  // namespace States
