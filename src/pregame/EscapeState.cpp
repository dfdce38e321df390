// The escape menu of play.
#include "pregame/EscapeState.h"

#include "app/Log.h"
#include "ingame/InGameState.h"
#include "ingameui/hud/InGameUI.h"
#include "ingameui/windows/InGamePanel.h"
#include "network/TestingMaster.h"
#include "network/instance/InstanceSession.h"
#include "platform/Text.h"
#include "platform/Window.h"
#include "pregame/ScreenControls.h"
#include "ui/Frame.h"
#include "ui/InputEvents.h"
#include "ui/controls/ClickableFrame.h"

#include <stdexcept>

namespace States {

EscapeState::EscapeState() : GameState(kName, false, false, true)
{
    // Bound once for the life of the state, unlike the buttons, which are bound anew at each
    // OnEnter. Pre-focus handlers get the key before the focused control does.
    root_.PreFocusHandlers().keyDown.Add(this, &EscapeState::OnKeyDown);
}

EscapeState::~EscapeState()
{
    root_.PreFocusHandlers().keyDown.Remove(this, &EscapeState::OnKeyDown);
}

void EscapeState::OnEnter()
{
    Network::SendTestingStatus(kShownStatus);
    closing_ = false;
    try {
        // After a failed load the buttons may be null, but Escape and Space still close the menu,
        // as they need no control.
        root_.LoadLayout(kLayout);
    } catch (const std::exception& error) {
        Utility::LogMessage(L"No escape menu layout: " + Platform::WideFromUtf8(error.what()), 0x2012,
                            Utility::LogLevel::Crit);
    }
    menu_ = FindControl<UI::Control>(root_.GetRootFrame(), L"escape_menu");
    UI::Control* inner = FindControl<UI::Control>(menu_, L"escape_menu_inner");
    exitToLogIn_ = FindControl<UI::Control>(inner, L"exit_to_log_in");
    exitGame_ = FindControl<UI::Control>(inner, L"exit_game");
    options_ = FindControl<UI::Control>(inner, L"options");
    resume_ = FindControl<UI::Control>(inner, L"resume_game");
    // The cast passes over null pointers and controls that cannot be clicked.
    for (UI::Control* button : {exitToLogIn_, exitGame_, options_, resume_})
        if (auto* clickable = dynamic_cast<UI::ClickableFrame*>(button))
            clickable->Clicked.Add(this, &EscapeState::OnButton);
    if (menu_) menu_->SetVisible(true);
}

void EscapeState::OnExit()
{
    // The buttons go with the tree: their click events go with them.
    root_.Reset();
    menu_ = exitToLogIn_ = exitGame_ = options_ = resume_ = nullptr;
}

void EscapeState::Update(uint64_t, uint32_t elapsed)
{
    // Milliseconds to seconds: 16 becomes 0.016.
    runningTime_ += static_cast<float>(elapsed) * 0.001f;
    if (UI::Frame* frame = root_.GetRootFrame())
        UI::UpdateControlTree(*frame, runningTime_, static_cast<float>(elapsed) * 0.001f);
    // The handlers only set the flag. Popping there would lead to OnExit, which resets the tree
    // while one of its controls is still handling the event.
    if (!closing_) return;
    Network::SendTestingStatus(kClosedStatus);
    App::GameStateManager& manager = *App::GameStateManager::Instance();
    // The menu pops itself; should it no longer be on top, what stands above it stays.
    closing_ = false;
    if (manager.Top().get() == this) App::PopStates(1, manager);
}

void EscapeState::Render(Platform::Device&, double, double)
{
    root_.Render();
}

App::HRESULT EscapeState::OnDeviceReset(Platform::Device& device, const Platform::SurfaceDescription&)
{
    const App::HRESULT result = root_.OnScreenResized(&device);
    // Failures are passed on, and every success code becomes plain 0.
    return result < 0 ? result : 0;
}

bool EscapeState::HandleMessage(Platform::Window* window, uint32_t message, Platform::WPARAM wParam,
                                Platform::LPARAM lParam)
{
    return root_.HandleMessage(window, message, wParam, lParam);
}

// Null when there is no in-game state or it is of another type, so OnButton tests it before use.
UI::InGameUI* EscapeState::InGameUi() const
{
    auto* inGame = dynamic_cast<InGameState*>(App::GameStateManager::Instance()->GetState(kInGameStateName).get());
    return inGame ? inGame->Ui() : nullptr;
}

void EscapeState::Close()
{
    // Hidden at once, though the state stays on the stack until the next Update.
    if (menu_) menu_->SetVisible(false);
    closing_ = true;
}

void EscapeState::OnButton(UI::Control* button)
{
    if (button == nullptr) return;
    UI::InGameUI* ui = InGameUi();
    if (button == exitToLogIn_) {
        if (ui) {
            // Set before Leave, so that leaving the session is already marked as a return to the
            // login and not to the desktop.
            ui->quitToDesktop = false;
            if (Network::InstanceSession* session = ui->Session()) session->Leave();
        }
        Close();
    } else if (button == exitGame_) {
        Close();
        // From now on the menu lets input through, so the in-game state below answers the
        // close while the menu is still on the stack.
        SetBlocksInput(false);
        if (Platform::Window* window = Platform::MainWindow()) window->Send(Platform::WM_CLOSE, 0, 0);
    } else if (button == options_) {
        if (ui) ui->OpenPanel(ui->Panel(UI::HudPanel::Options), false);
        // Unlike Close this does not hide the menu itself; the next Update takes it away. The
        // panel was opened on the in-game interface, so it is not part of this tree.
        closing_ = true;
    } else if (button == resume_) {
        Close();
    }
}

void EscapeState::OnKeyDown(UI::UIRoot*, UI::KeyEvent* event)
{
    if (event == nullptr) return;
    const int32_t key = KeyOf(*event);
    // Escape or Space. Other keys pass on unhandled to the controls.
    if (key != 27 && key != 32) return;
    closing_ = true;
    // Marks the key as used, so the press that closes the menu does not act a second time
    // elsewhere.
    event->handled = true;
}

}  // namespace States
