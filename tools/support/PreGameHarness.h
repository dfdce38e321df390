// The pre-game screens as a person meets them, for the tests and for dkrpregame: the
// real pre-game state and overlays on the headless window and device at 1280 x 720,
// window messages posted into the real queue and pumped to the states, a loopback audio
// device, a settings file in a temporary documents folder, and an in-game state that
// records the tickets it is handed instead of playing them. Runs in the content folder
// (the current folder must hold the sample content's files).
#pragma once

#include "audio/AudioDevice.h"
#include "ingame/InGameState.h"
#include "network/LoginSession.h"
#include "platform/Device.h"
#include "platform/Fonts.h"
#include "platform/Window.h"
#include "pregame/PreGameStates.h"
#include "renderer/RenderTargets.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Tools {

// An in-game state that only records: what it was handed, and its entries and exits.
class RecordingInGameState : public States::InGameState {
public:
    struct Received {
        uint32_t ticket = 0;
        uint32_t areaHash = 0;
        std::wstring characterName;
        std::array<uint8_t, 64> keyBlock{};
        bool withLogin = false;
    };

    using States::InGameState::InGameState;
    void ConnectToInstance(const Network::InstanceTicket& ticket, const std::wstring& characterName,
                           std::unique_ptr<Network::LoginSession> login) override;
    void OnEnter() override { ++entered; }
    void OnExit() override { ++exited; }
    void Update(uint64_t, uint32_t) override {}

    std::vector<Received> received;
    std::unique_ptr<Network::LoginSession> login;
    int entered = 0;
    int exited = 0;
};

// The backdrop of a test: what the pre-game state asked of the 3D scene, one word a call.
class RecordingBackdrop : public States::PreGameBackdrop {
public:
    void Create(uint32_t width, uint32_t height) override;
    void Update(float seconds) override { updated += seconds; }
    void Resize(uint32_t width, uint32_t height) override;
    void Descend() override { calls.push_back("descend"); }
    void Ascend() override { calls.push_back("ascend"); }
    void Destroy() override { calls.push_back("destroy"); }
    void HighlightClass(uint32_t characterClass) override
    {
        calls.push_back("highlight " + std::to_string(characterClass));
        PreGameBackdrop::HighlightClass(characterClass);
    }
    void SetSelectedClass(uint32_t characterClass) override
    {
        calls.push_back("select " + std::to_string(characterClass));
        PreGameBackdrop::SetSelectedClass(characterClass);
    }

    std::vector<std::string> calls;
    float updated = 0.0f;
};

class PreGameHarness {
public:
    static constexpr uint32_t kWidth = 1280;
    static constexpr uint32_t kHeight = 720;
    static constexpr uint32_t kFrameMs = 16;

    // Throws std::runtime_error when the content's UI settings, fonts or the device fail.
    // The settings live in `documents` when given (kept afterwards), else in a fresh
    // temporary folder that goes with the harness.
    explicit PreGameHarness(const std::filesystem::path& documents = {});
    ~PreGameHarness();
    PreGameHarness(const PreGameHarness&) = delete;
    PreGameHarness& operator=(const PreGameHarness&) = delete;

    // The state manager switches to the pre-game state, which pushes the login screen.
    void Enter();
    // Pumps the posted window messages to the states, then one update of `ms`.
    void Frame(uint32_t ms = kFrameMs);
    // Frames until `ms` have passed.
    void Run(uint32_t ms);
    void Key(Platform::WPARAM key, bool down);
    // A character as the window sends it after its key went down, then one frame.
    void Char(Platform::WPARAM character);
    // Frames (a millisecond's sleep after each) until `done` holds; false after 10 s.
    bool RunUntil(const std::function<bool()>& done);
    // A left click at the control's centre.
    void Click(const UI::Control& control);
    // The frame drawn on the device (the back buffer holds it afterwards).
    void Draw();

    // The harness's clock in milliseconds: the message log's tick count.
    uint32_t Now() const { return static_cast<uint32_t>(now_); }
    const std::filesystem::path& Documents() const { return documents_; }
    App::GameStateManager& Manager() { return *manager_; }
    States::PreGameState& PreGame() { return *preGame_; }
    States::LoginState& Login() { return *login_; }
    States::SelectCharacterState& SelectCharacter() { return *select_; }
    States::CreateCharacterState& CreateCharacter() { return *create_; }
    const std::shared_ptr<States::CreateAccountState>& CreateAccount() { return createAccount_; }
    const std::shared_ptr<States::ChangePasswordState>& ChangePassword() { return changePassword_; }
    RecordingInGameState& InGame() { return *inGame_; }
    RecordingBackdrop& Backdrop() { return *backdrop_; }
    Audio::AudioDevice& Audio() { return audio_; }
    Platform::Device& Device() { return device_; }
    Platform::Window& Window() { return window_; }
    // Screenshots the key took.
    int Screenshots() const { return screenshots_; }

private:
    void TieLogClock();

    std::filesystem::path documents_;
    bool ownDocuments_ = true;
    std::string previousDocuments_;
    bool hadDocuments_ = false;
    std::vector<Platform::FontHandle> fonts_;
    Audio::AudioDevice audio_{Audio::AudioDeviceOptions{.loopback = true}};
    Audio::ScopedAudioDevice useAudio_{audio_};
    Platform::Window window_{L"Duskreach", int(kWidth), int(kHeight)};
    Platform::Device device_;
    Renderer::DeviceCapabilities caps_;
    std::shared_ptr<App::GameStateManager> manager_;
    std::shared_ptr<States::PreGameState> preGame_;
    std::shared_ptr<States::LoginState> login_;
    std::shared_ptr<States::SelectCharacterState> select_;
    std::shared_ptr<States::CreateCharacterState> create_;
    std::shared_ptr<States::CreateAccountState> createAccount_;
    std::shared_ptr<States::ChangePasswordState> changePassword_;
    std::shared_ptr<RecordingInGameState> inGame_;
    std::shared_ptr<RecordingBackdrop> backdrop_;
    uint64_t now_ = 1000;
    int screenshots_ = 0;
};

}  // namespace Tools
