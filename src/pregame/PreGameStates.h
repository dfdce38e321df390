// The game states before play: the pre-game state that owns the login screens, and
// the login, account, character and loading screens. Each has its name, its blocking
// flags, the settings that start-up hands it, and the shared UI root, area and login
// session the pre-game state gives it. The escape menu of play has its own header.
#pragma once

#include "app/GameState.h"
#include "app/LoadingState.h"
#include "audio/StreamedSound.h"
#include "pregame/AreaTips.h"
#include "pregame/AccountStates.h"
#include "pregame/EscapeState.h"
#include "pregame/PreGameState.h"
#include "data/WorldAreas.h"
#include "ingame/AreaLoadingScreen.h"
#include "network/LoginMessages.h"
#include "renderer/Renderer.h"
#include "ui/ImageReference.h"

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace Network {
class LoginSession;
}
namespace Settings {
class GameConfig;
}
namespace Utility {
class HttpDownloadTask;
}
namespace UI {
class AdvancedLabel;
class CheckBox;
class ComboBox;
class Control;
class Label;
class Picture;
class TextBox;
class UIRoot;
struct KeyEvent;
struct MouseEvent;
struct TextChangeEvent;
class Frame;
}

namespace States {

class TermsOfUseWindow;

// The screen shown while an area loads: its own UI root with the area's picture, its
// name and one tip, the next of the shuffled tips at every showing. The tips file is
// read once, at the first entry.
class AreaLoadingState : public App::ScreenState, public AreaLoadingScreen {
public:
    static constexpr const wchar_t* kName = AreaLoadingScreen::kStateName;
    static constexpr const wchar_t* kLayout = L"Metadata/UI/LoadingState/AreaLoadingScreen.ui";
    static constexpr const wchar_t* kTipsFile = L"Metadata/tips.txt";
    AreaLoadingState();

    // Where each shuffle's seed comes from (the tick count unless set).
    void SetSeedSource(TipDeck::SeedSource seed) { seed_ = std::move(seed); }
    // The area's name and loading picture, shown now when the screen is up and at every
    // later entry (the picture until the screen is left).
    void SetArea(const Data::RowRef<Data::WorldAreas_Row>& area) override;
    void OnEnter() override;
    void OnExit() override;
    void Render(Platform::Device& device, double time, double elapsed) override;

    const std::wstring& AreaName() const { return areaName_; }
    const UI::ImageReference& AreaImage() const { return areaImage_; }
    // The screen's picture of the area; null while the screen is not built.
    UI::Picture* AreaPicture() const;
    // The tip shown at the last entry.
    const std::wstring& ShownTip() const { return shownTip_; }
    const TipDeck& Tips() const { return tips_; }
    // How many times the tips file was read.
    int TipReads() const { return tipReads_; }

private:
    void ShowAreaImage();

    TipDeck tips_;
    TipDeck::SeedSource seed_;
    std::wstring areaName_;
    UI::ImageReference areaImage_;
    std::wstring shownTip_;
    int tipReads_ = 0;
};

// A password digest as the settings keep it: 64 lower-case hexadecimal digits. Reading
// one back trims white space and takes exactly 64 digits.
std::wstring DigestToHexString(const Network::PasswordDigest& digest);
bool ParseDigestHex(const std::wstring& text, Network::PasswordDigest& digest);

// The login screen: account name, password, gateway, the remember check box and the
// login, exit, options and new-account buttons, loaded into the pre-game state's first
// sub-state area. It connects to the gateway's login server on its port, logs in with
// the typed password's digest (else the stored one) and switches to the character
// selection; it keeps the account name, the remembered digest and the gateway in the
// LOGIN settings. Its update fetches the message of the day every ten minutes.
class LoginState : public PreGameOverlay {
public:
    static constexpr const wchar_t* kLayout = L"Metadata/UI/PreGameState/LoginScreen.ui";
    static constexpr const wchar_t* kNoGateway = L"You must select a gateway before you can log in.";
    static constexpr const wchar_t* kStoredHint = L"[Stored Password]";
    static constexpr const wchar_t* kPasswordHint = L"[Password]";
    LoginState();
    ~LoginState() override;
    // The settings the screen reads and writes (the program's settings unless set).
    void SetConfig(Settings::GameConfig* config) { config_ = config; }

    void SetLoginSession(Network::LoginSession* session) override;
    void OnEnter() override;
    void OnExit() override;
    void Update(uint64_t now, uint32_t elapsed) override;

    // The digest text of a password becomes the stored digest.
    void SetStoredPassword(const std::wstring& password);
    void SetStoredDigest(const Network::PasswordDigest& digest);
    // The account name, into its box when the screen is built, else at the next entry.
    void SetAccountName(const std::wstring& name);
    const std::wstring& StoredDigest() const { return storedDigest_; }
    // The login, exit, options and new-account buttons' actions.
    void PressLogin();
    void PressExit();
    // The screen's controls (null while the screen is not built).
    UI::Control* LoginFrame() const { return loginFrame_; }
    UI::ComboBox* GatewayBox() const { return gatewayBox_; }
    UI::TextBox* UsernameBox() const { return usernameBox_; }
    UI::TextBox* PasswordBox() const { return passwordBox_; }
    UI::CheckBox* RememberBox() const { return rememberBox_; }
    UI::Control* QueueFrame() const { return queueFrame_; }
    UI::Label* QueueLabel() const { return queueLabel_; }
    UI::Control* ConnectingFrame() const { return connectingFrame_; }
    UI::TextBox* MotdTextBox() const { return motdText_; }
    UI::Label* VersionLabel() const { return versionLabel_; }
    UI::Control* Countdown() const { return countdown_; }
    // Covers the screen while the terms-of-use window is up.
    UI::Control* TermsBlocker() const { return termsBlocker_; }
    TermsOfUseWindow* TermsWindow() const { return termsWindow_; }
    static constexpr const wchar_t* kVersion = L"beta tags/0.10.0c";

private:
    Settings::GameConfig& Config() const;
    PreGameState* PreGame() const;
    void Message(const std::wstring& text);
    void BuildScreen();
    void LoadSettings();
    void SaveSettings();
    void UpdatePasswordHint();
    void ShowMotd(const std::wstring& text);
    void BuildCountdownAndTerms();
    void HideTerms();
    void SetFormEnabled(bool enabled);
    std::wstring ResolveGatewayHost() const;
    void Subscribe(Network::LoginSession* session, bool add);
    void OnButton(UI::Control* button);
    void OnKeyDown(UI::UIRoot* root, UI::KeyEvent* event);
    void CancelLogin(UI::Control* = nullptr);
    void OnGatewayFocusGained(UI::Control*);
    void OnGatewayFocusLost(UI::Control*);
    void OnRememberToggled();
    void OnSettingChanged(std::wstring category, std::wstring key);
    void OnConnected(std::wstring text, bool connected);
    void OnLoginResult(uint8_t code);
    void ShowQueue(uint32_t ahead);
    void OnSessionClosed(uint8_t code);

    Settings::GameConfig* config_ = nullptr;
    // A connect this screen started is under way.
    bool connecting_ = false;
    std::wstring accountName_;
    std::wstring storedDigest_;
    // The digest text of the typed password from the login message until the result.
    std::wstring typedDigest_;
    UI::Control* loginFrame_ = nullptr;
    UI::ComboBox* gatewayBox_ = nullptr;
    UI::TextBox* usernameBox_ = nullptr;
    UI::TextBox* passwordBox_ = nullptr;
    UI::Control* loginButton_ = nullptr;
    UI::Control* exitButton_ = nullptr;
    UI::Control* optionsButton_ = nullptr;
    UI::Control* newAccountButton_ = nullptr;
    UI::CheckBox* rememberBox_ = nullptr;
    UI::Control* queueFrame_ = nullptr;
    UI::Label* queueLabel_ = nullptr;
    UI::Control* cancelButton_ = nullptr;
    UI::Control* connectingFrame_ = nullptr;
    UI::Control* motdFrame_ = nullptr;
    UI::TextBox* motdText_ = nullptr;
    UI::Label* versionLabel_ = nullptr;
    UI::Control* countdown_ = nullptr;
    UI::Control* termsBlocker_ = nullptr;
    TermsOfUseWindow* termsWindow_ = nullptr;
    std::unique_ptr<Utility::HttpDownloadTask> motdTask_;
    uint64_t nextMotdMs_ = 0;
    bool motdStarted_ = false;
    std::wstring motdShown_;
    bool listeningToSettings_ = false;
};

class CharacterSelectList;

// The character selection: the account's characters in a CharacterSelectList, asked
// for on entry (message 15); Play (or Enter) sends the chosen name behind the waiting
// overlay, Create, Delete and Password push their screens, Logout (or Escape) returns to
// the login screen. Entering it takes the pre-game state's ambience down into the hold,
// leaving brings it back up to the deck. The session's lists and results are only kept
// by its handlers and applied in the next update.
class SelectCharacterState : public PreGameOverlay {
public:
    static constexpr const wchar_t* kName = L"SelectCharacterState";
    static constexpr const wchar_t* kLayout = L"Metadata/UI/PreGameState/CharacterSelectionScreen.ui";
    SelectCharacterState();
    ~SelectCharacterState() override;
    void SetLoginSession(Network::LoginSession* session) override;
    void OnEnter() override;
    void OnExit() override;
    void OnCovered() override;
    void OnUncovered() override;
    void Update(uint64_t now, uint32_t elapsed) override;

    // Sends the name behind the waiting overlay; nothing for an empty name.
    void Play(const std::wstring& name);
    // The selected row's name while it is shown, else empty.
    std::wstring GetSelectedCharacterName() const;
    // Null while the screen is not built.
    CharacterSelectList* Panel() const { return panel_; }

private:
    void Subscribe(Network::LoginSession* session, bool add);
    void OnCharacterList(std::vector<Network::CharacterEntry> characters, uint32_t selectIndex);
    void OnLeagueList(std::vector<Network::LeagueEntry> leagues);
    void OnSelectResult(uint8_t code);
    void OnKeyDown(UI::UIRoot* root, UI::KeyEvent* event);
    void OnPlay(std::wstring name) { Play(name); }
    void OnCreate();
    void OnDelete();
    void OnLogout() { returnToLogin_ = true; }
    void OnOptions();
    void OnChangePassword();
    PreGameState* PreGame() const;
    void PushNamed(const wchar_t* name);

    CharacterSelectList* panel_ = nullptr;
    std::vector<Network::CharacterEntry> pendingCharacters_;
    int32_t pendingLastPlayed_ = -1;
    std::vector<Network::LeagueEntry> pendingLeagues_;
    bool charactersArrived_ = false;
    bool leaguesArrived_ = false;
    bool returnToLogin_ = false;
};

// The character creation: a name of at most 23 characters, a league (with its password
// when the league asks for one) and a class chosen by pointing at the class models
// through six transparent overlays. Create sends the request behind the waiting overlay
// and, once the server agrees, plays the new character at once. While the screen is up
// a guard speaks his lines in turn, 30 s apart, until a class is shown; a shown class
// speaks its introduction after 2 s (the music ducks under it) and once more 20 s after.
class CreateCharacterState : public PreGameOverlay, public Audio::StreamedSoundListener {
public:
    static constexpr const wchar_t* kName = L"CreateCharacterState";
    static constexpr const wchar_t* kLayout = L"Metadata/UI/PreGameState/CreateCharacterScreen.ui";
    static constexpr const wchar_t* kNoClassSelected = L"No Class Selected";
    static constexpr const wchar_t* kAwaiting = L"Awaiting Response...";
    static constexpr const wchar_t* kPasswordHint = L"[Enter league password here]";
    static constexpr const wchar_t* kHardcoreHeading = L"Hardcore League\n\n";
    static constexpr const wchar_t* kMainFrameHeight = L"$ccMainFrameHeight";
    static constexpr int32_t kLongestName = 23;
    static constexpr uint32_t kNoClass = PreGameBackdrop::kNoClass;
    static constexpr float kGuardFirstDelay = 0.5f;
    static constexpr float kGuardGap = 30.0f;
    static constexpr float kGuardScale = 0.3f;
    static constexpr float kClassLineDelay = 2.0f;
    static constexpr float kClassLineRepeatDelay = 20.0f;
    static constexpr float kDuckedMusic = 0.7f;
    static constexpr std::array<const wchar_t*, 6> kGuardLines = {
        L"Audio/Dialogue/Guard_1.ogg", L"Audio/Dialogue/GuardPersonal_1.ogg", L"Audio/Dialogue/Guard_2.ogg",
        L"Audio/Dialogue/Guard_3.ogg", L"Audio/Dialogue/GuardPersonal_2.ogg", L"Audio/Dialogue/Guard_4.ogg"};
    // By class index 0 to 6 (the first two share the line).
    static constexpr std::array<const wchar_t*, 7> kClassIntroLines = {
        L"Audio/Dialogue/Character/Str/Intro/PCMa01.ogg",       L"Audio/Dialogue/Character/Str/Intro/PCMa01.ogg",
        L"Audio/Dialogue/Character/Dex/Intro/Ranger_01.ogg",    L"Audio/Dialogue/Character/Int/Intro/Witch_01.ogg",
        L"Audio/Dialogue/Character/StrDex/Intro/Duelist_01.ogg", L"Audio/Dialogue/Character/StrInt/Intro/T01.ogg",
        L"Audio/Dialogue/Character/DexInt/Intro/Shadow_01.ogg"};

    CreateCharacterState();
    ~CreateCharacterState() override;
    // The league to preselect and the leagues to offer; the box is refilled at the next
    // update.
    void SetLeagues(const std::wstring& league, const std::vector<Network::LeagueEntry>& leagues)
    {
        league_ = league;
        leagues_ = leagues;
        leaguesChanged_ = true;
    }
    // The league the new character will play in.
    const std::wstring& League() const { return league_; }
    const std::vector<Network::LeagueEntry>& Leagues() const { return leagues_; }

    void SetLoginSession(Network::LoginSession* session) override;
    // Throws std::runtime_error when the layout lacks the overlay of a class.
    void OnEnter() override;
    void OnExit() override;
    void Update(uint64_t now, uint32_t elapsed) override;
    void OnStreamFinished(Audio::StreamedSound& sound) override;
    void OnStreamStarted(Audio::StreamedSound& sound) override;

    // The create and cancel buttons' action (Enter and Escape press them).
    void Create(UI::Control* button);

    // The class of the chosen overlay, kNoClass when none is chosen.
    uint32_t SelectedClass() const;
    UI::Control* Overlay(uint32_t characterClass) const;
    UI::Control* MainFrame() const { return mainFrame_; }
    UI::TextBox* NameBox() const { return nameBox_; }
    UI::Control* PasswordFrame() const { return passwordFrame_; }
    UI::TextBox* PasswordBox() const { return passwordBox_; }
    UI::Control* CreateButton() const { return createButton_; }
    UI::Control* CancelButton() const { return cancelButton_; }
    UI::Label* MessageLabel() const { return message_; }
    UI::Control* LeagueFrame() const { return leagueFrame_; }
    UI::ComboBox* LeagueBox() const { return leagueBox_; }
    UI::Label* LeagueDescription() const { return leagueDescription_; }
    UI::AdvancedLabel* ClassNameLabel() const { return classNameLabel_; }
    UI::AdvancedLabel* ClassDescriptionLabel() const { return classDescriptionLabel_; }
    float TextAlpha() const { return alpha_; }
    // The guard's line and the class's introduction now (null when none), and the
    // class lines still fading out.
    Audio::StreamedSound* GuardLine() const { return guardLine_.get(); }
    Audio::StreamedSound* ClassLine() const { return classLine_.get(); }
    size_t FadingClassLines() const { return fading_.size(); }

private:
    PreGameState* PreGame() const;
    PreGameBackdrop* Backdrop() const;
    void Subscribe(Network::LoginSession* session, bool add);
    void FindControls();
    void BindControls();
    void BindOverlays();
    void FillLeagueBox();
    void UpdatePasswordFrame();
    void UpdateClassText(uint32_t elapsed);
    void ShowClass(uint32_t characterClass);
    void DeselectClass();
    void PlayGuardLine(float startDelay);
    // The class line goes: at once while it still waits to start, else faded out.
    void LetClassLineGo();
    void SetMusicFactor(float factor);
    std::wstring HoveredDescription(size_t league) const;
    void OnCreateCharacterResult(uint8_t code);
    void OnKeyDown(UI::UIRoot* root, UI::KeyEvent* event);
    void OnRootMouseDown(UI::UIRoot* root, UI::MouseEvent* event);
    void OnRootMouseMove(UI::UIRoot* root, UI::MouseEvent* event);
    void OnOverlayMouseDown(UI::Control* overlay, UI::MouseEvent* event);
    void OnOverlayMouseMove(UI::Control* overlay, UI::MouseEvent* event);
    void OnMainFrameMouseDown(UI::Control*, UI::MouseEvent* event);
    void PlaceLeagueFrame(UI::Control* = nullptr);
    void OnDescriptionResized(UI::Control*);
    void OnNameInserted(UI::Control*, UI::TextChangeEvent* change);
    void OnLeagueChosen();
    void OnLeagueHovered(UI::ComboBox* box);
    void OnLeagueFocusLost(UI::Control*);
    void OnLeagueMouseEnter(UI::Control*, UI::MouseEvent*);
    void OnLeagueMouseLeave(UI::Control*, UI::MouseEvent*);

    std::wstring league_ = L"Default";
    std::vector<Network::LeagueEntry> leagues_;
    bool close_ = false;
    bool active_ = false;
    bool leaguesChanged_ = false;
    size_t guardCounter_ = 0;
    std::unique_ptr<Audio::StreamedSound> guardLine_;
    std::unique_ptr<Audio::StreamedSound> classLine_;
    std::vector<std::unique_ptr<Audio::StreamedSound>> fading_;
    UI::Control* mainFrame_ = nullptr;
    UI::TextBox* nameBox_ = nullptr;
    UI::Control* passwordFrame_ = nullptr;
    UI::TextBox* passwordBox_ = nullptr;
    UI::Control* cancelButton_ = nullptr;
    UI::Control* createButton_ = nullptr;
    UI::Label* message_ = nullptr;
    UI::Control* leagueFrame_ = nullptr;
    UI::ComboBox* leagueBox_ = nullptr;
    UI::Label* leagueDescription_ = nullptr;
    std::unordered_map<UI::Control*, uint32_t> overlays_;
    UI::Control* selectedOverlay_ = nullptr;
    UI::AdvancedLabel* classNameLabel_ = nullptr;
    UI::AdvancedLabel* classDescriptionLabel_ = nullptr;
    std::wstring className_;
    std::wstring classDescription_;
    uint64_t fadeStart_ = 0;
    uint64_t now_ = 0;
    uint32_t baseColour_ = 0;
    float alpha_ = 0.0f;
};

// The confirmation of a deletion: names the character selected beneath, sends its name
// (message 6) on Delete or Enter and waits with the dialog disabled; agreement (7 with 0)
// closes it, a refusal shows the server's text and enables it again; Cancel or Escape
// closes it at once.
class DeleteCharacterState : public PreGameOverlay {
public:
    static constexpr const wchar_t* kName = L"DeleteCharacterState";
    static constexpr const wchar_t* kLayout = L"Metadata/UI/PreGameState/DeleteCharacterScreen.ui";
    static constexpr const wchar_t* kAwaiting = L"Awaiting Response...";
    DeleteCharacterState();
    ~DeleteCharacterState() override;
    void SetLoginSession(Network::LoginSession* session) override;
    void OnEnter() override;
    void OnExit() override;
    void Update(uint64_t now, uint32_t elapsed) override;
    // The handler of both buttons.
    void Confirm(UI::Control* button);

    UI::Control* MainFrame() const { return mainFrame_; }
    UI::Control* DeleteButton() const { return deleteButton_; }
    UI::Control* CancelButton() const { return cancelButton_; }
    UI::Label* WarningLabel() const { return warning_; }
    UI::Label* MessageLabel() const { return message_; }

private:
    void OnKeyDown(UI::UIRoot* root, UI::KeyEvent* event);
    void OnResult(uint8_t code);
    std::wstring SelectedName() const;

    bool done_ = false;
    UI::Control* mainFrame_ = nullptr;
    UI::Control* deleteButton_ = nullptr;
    UI::Control* cancelButton_ = nullptr;
    UI::Label* warning_ = nullptr;
    UI::Label* message_ = nullptr;
};

}  // namespace States
