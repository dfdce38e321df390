// The pre-game state: the bottom state of everything before play. It owns what the
// login, account and character screens share (one UI root with two sub-state areas, the
// login session, the message log, the options panel, the menu music and the two ambient
// loops, the 3D backdrop), polls the login session every frame, returns to the login
// screen when the session closes and switches to play on an instance ticket.
#pragma once

#include "app/GameState.h"
#include "data/WorldAreas.h"
#include "network/LoginMessages.h"
#include "renderer/Renderer.h"
#include "settings/options/GraphicsSource.h"
#include "ui/UIRoot.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Audio {
class StreamedSound;
}
namespace Network {
class LoginSession;
}
namespace Settings {
class OptionsPanel;
}
namespace UI {
class Frame;
class Label;
class MessageList;
}

namespace States {

class InGameState;

// The menu ambient loops: the deck the login screen stands on, and the hold the
// character selection descends into.
extern const std::wstring MenuAmbientAboveDeck;
extern const std::wstring MenuAmbientBelowDeck;
// The folder whose files the options panel offers as vocal test sounds.
extern const std::wstring MenuVocalTestSounds;

// What stands behind the pre-game screens in 3D: the program's is the login scene; tests
// put a recorder in its place, and a state made without one has nothing behind it.
class PreGameBackdrop {
public:
    virtual ~PreGameBackdrop() = default;
    // The state is entered: the scene and its camera for a viewport of that size.
    virtual void Create(uint32_t screenWidth, uint32_t screenHeight) = 0;
    virtual void Update(float seconds) = 0;
    virtual void Resize(uint32_t screenWidth, uint32_t screenHeight) = 0;
    // The character selection goes down into the hold and comes back up.
    virtual void Descend() = 0;
    virtual void Ascend() = 0;
    // The state is left: the scene goes.
    virtual void Destroy() = 0;
    // The character creation points at the class models: the one under the mouse is
    // highlighted, the chosen one selected; kNoClass for none.
    static constexpr uint32_t kNoClass = 7;
    virtual void HighlightClass(uint32_t characterClass) { highlighted_ = characterClass; }
    virtual void SetSelectedClass(uint32_t characterClass) { selected_ = characterClass; }
    uint32_t HighlightedClass() const { return highlighted_; }
    uint32_t SelectedClass() const { return selected_; }
    bool HasHighlightedClass() const { return highlighted_ != kNoClass; }

private:
    uint32_t highlighted_ = kNoClass;
    uint32_t selected_ = kNoClass;
};

// A screen that stands above the pre-game state and draws into one of its areas.
class PreGameOverlay : public App::GameState {
public:
    using App::GameState::GameState;
    // The shared UI root and the sub-state area the screen loads its layout into.
    virtual void SetScreen(UI::UIRoot* root, UI::Frame* area)
    {
        root_ = root;
        area_ = area;
    }
    // Every new login session; the screen moves its handlers from the old one.
    virtual void SetLoginSession(Network::LoginSession* session) { session_ = session; }
    UI::UIRoot* ScreenRoot() const { return root_; }
    UI::Frame* ScreenArea() const { return area_; }
    Network::LoginSession* LoginSessionHeld() const { return session_; }
    // The login server's port for the screens that connect ("--login-port" sets it).
    void SetLoginPort(const std::wstring& port) { loginPort_ = port; }
    const std::wstring& LoginPort() const { return loginPort_; }
    static constexpr const wchar_t* kDefaultLoginPort = L"20481";

protected:
    UI::UIRoot* root_ = nullptr;
    UI::Frame* area_ = nullptr;
    Network::LoginSession* session_ = nullptr;
    std::wstring loginPort_ = kDefaultLoginPort;
};

class PreGameState : public App::GameState {
public:
    static constexpr const wchar_t* kName = L"PreGameState";
    static constexpr const wchar_t* kInGameStateName = L"InGameState";
    static constexpr const wchar_t* kLoginStateName = L"LoginState";
    static constexpr const wchar_t* kLayout = L"Metadata/UI/PreGameState/PreGameState.ui";
    // Entry of the ACTION_KEYS table that takes a screenshot.
    static constexpr int32_t kScreenshotAction = 27;
    static constexpr float kLogWidth = 502.0f;
    static constexpr float kLogX = 10.0f;
    static constexpr float kLogY = 1590.0f;
    // The log's lowest line ends this far above the bottom of a shorter layout.
    static constexpr float kLogBottomMargin = 10.0f;
    static constexpr uint32_t kBlockerColour = 0xC8000000;
    static constexpr uint32_t kWarningColour = 0xFFFF0000;
    static constexpr float kAmbientFadeSeconds = 3.0f;
    static constexpr float kMotdOffset = 18.0f;
    static constexpr const wchar_t* kOceanWarning =
        L"Ocean water can not be rendered on your graphics card. This will be fixed in a later version.";

    explicit PreGameState(Renderer::RenderSystem& renderer);
    ~PreGameState() override;

    // What the options panel's Graphics page offers (the renderer's unless set).
    void SetGraphicsSource(Settings::GraphicsSource source) { graphics_ = std::move(source); }
    // The 3D backdrop (an empty one unless set).
    void SetBackdrop(std::shared_ptr<PreGameBackdrop> backdrop);
    // What the screenshot key does (the renderer's screenshot unless set).
    void SetScreenshotAction(std::function<void()> action) { screenshot_ = std::move(action); }

    void OnEnter() override;
    void OnExit() override;
    void Update(uint64_t now, uint32_t elapsed) override;
    void Render(Platform::Device& device, double time, double elapsed) override;
    App::HRESULT OnDeviceReset(Platform::Device& device, const Platform::SurfaceDescription& backBuffer) override;
    bool HandleMessage(Platform::Window* window, uint32_t message, Platform::WPARAM wParam,
                       Platform::LPARAM lParam) override;

    // "> " + text reaches the message log on the next update.
    void AddMessage(const std::wstring& text);
    void ToggleOptionsPanel();
    void CloseOptionsPanel(UI::Control* = nullptr);
    // Half-closes a connected session and, unless the login screen is on top, leaves
    // only this state and the login screen on the stack.
    void ReturnToLogin();
    // A new login session, handed to every overlay and then listened to by this state.
    void CreateLoginSession();
    // The character selection's visit to the hold: the loops cross-fade over 3 seconds.
    void DescendToHold();
    void AscendToDeck();

    Network::LoginSession* Login() const { return login_.get(); }
    PreGameBackdrop& Backdrop() const { return *backdrop_; }
    UI::UIRoot& Root() { return root_; }
    UI::Frame* VisibleArea() const { return visibleArea_; }
    UI::Frame* FirstSubStateArea() const { return firstArea_; }
    UI::Frame* SecondSubStateArea() const { return secondArea_; }
    UI::Frame* InputBlocker() const { return inputBlocker_; }
    UI::MessageList* MessageLog() const { return log_; }
    UI::Label* OceanLabel() const { return oceanLabel_; }
    Settings::OptionsPanel* Options() const { return options_; }
    Audio::StreamedSound* AboveDeck() const { return aboveDeck_.get(); }
    Audio::StreamedSound* BelowDeck() const { return belowDeck_.get(); }
    const std::vector<std::wstring>& MessageQueue() const { return messageQueue_; }
    bool TicketPending() const { return static_cast<bool>(pendingTicket_); }
    uint64_t Frames() const { return frames_; }

private:
    // A ticket waits here from the session's event until the next update.
    struct PendingTicket {
        Network::InstanceTicket ticket;   // its key block wipes itself when the ticket goes
        std::wstring characterName;
        Data::RowRef<Data::WorldAreas_Row> area;
    };

    void LoadLayout();
    void CreateAreas();
    void BindScreenshotKey();
    void StartMenuAudio();
    void WireOverlays();
    void LayoutAreas(UI::Control* = nullptr);
    void ListenToLoginSession();
    void StopListeningToLoginSession();
    // The screens that hold the session let it go (it is handed on or destroyed).
    void ReleaseLoginSessionFromScreens();
    void OnInstanceTicket(Network::InstanceTicket ticket, std::wstring characterName,
                          Data::RowRef<Data::WorldAreas_Row> area);
    void OnLoginSessionClosed(uint8_t code);
    void OnSettingChanged(std::wstring category, std::wstring key);
    void EnterGame();
    void DestroyUi();
    UI::Control* FindMotdFrame() const;

    Renderer::RenderSystem& renderer_;
    std::unique_ptr<Network::LoginSession> login_;
    std::unique_ptr<PendingTicket> pendingTicket_;
    // The screens the session was handed to.
    std::vector<std::weak_ptr<PreGameOverlay>> sessionHolders_;
    // The in-game state whose errors come back as log lines.
    std::weak_ptr<InGameState> inGame_;
    std::shared_ptr<PreGameBackdrop> backdrop_;
    UI::UIRoot root_;
    App::GameStatePtr loginScreen_;
    UI::Control* savedFocus_ = nullptr;
    UI::Frame* inputBlocker_ = nullptr;
    UI::Frame* visibleArea_ = nullptr;
    UI::Frame* firstArea_ = nullptr;
    UI::Frame* secondArea_ = nullptr;
    UI::MessageList* log_ = nullptr;
    Settings::OptionsPanel* options_ = nullptr;
    UI::Label* oceanLabel_ = nullptr;
    std::vector<std::wstring> messageQueue_;
    std::unique_ptr<Audio::StreamedSound> aboveDeck_;
    std::unique_ptr<Audio::StreamedSound> belowDeck_;
    uint32_t screenWidth_ = 1;
    uint32_t screenHeight_ = 1;
    Settings::GraphicsSource graphics_;
    std::function<void()> screenshot_;
    bool listeningToSettings_ = false;
    uint64_t frames_ = 0;
};

}  // namespace States
