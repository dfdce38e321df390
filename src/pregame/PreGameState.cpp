// The pre-game state.
#include "pregame/PreGameState.h"

#include "Resource/ResourceManager.h"
#include "app/Log.h"
#include "audio/MusicPlayer.h"
#include "audio/SoundResources.h"
#include "audio/StreamedSound.h"
#include "data/BackendErrors.h"
#include "ingame/InGameState.h"
#include "ingameui/hud/MessageList.h"
#include "network/LoginSession.h"
#include "platform/Text.h"
#include "renderer/Screenshot.h"
#include "settings/GameConfig.h"
#include "settings/options/OptionsPanel.h"
#include "settings/options/OptionsUi.h"
#include "settings/options/SoundOptionsTab.h"
#include "ui/Frame.h"
#include "ui/UIManager.h"
#include "ui/controls/Label.h"
#include "ui/layout/UiConstants.h"

#include <algorithm>

namespace States {

// Runs the shared ground under the login, account and character screens. Entering builds the UI
// areas and a fresh login session, hands both to the screens and then puts the login screen on
// top; leaving takes the UI back from them before it is torn down. Update ticks the session, whose
// events either store a ticket, which the next update turns into the switch to play, or queue a
// log line and go back to the login screen. The UI root owns the controls, and the pointers to
// them here are borrowed until DestroyUi clears them.
const std::wstring MenuAmbientAboveDeck = L"Audio/Sound Effects/Ambient/login_above_deck_longer.ogg";
const std::wstring MenuAmbientBelowDeck = L"Audio/Sound Effects/Ambient/login_below_deck_longer.ogg";
const std::wstring MenuVocalTestSounds = L"Audio/Sound Effects/CharacterSounds/Vocal/Dex";

namespace {

using Utility::LogLevel;
using Utility::LogMessage;

// Until the login scene exists nothing stands behind the screens.
class EmptyBackdrop final : public PreGameBackdrop {
public:
    void Create(uint32_t, uint32_t) override {}
    void Update(float) override {}
    void Resize(uint32_t, uint32_t) override {}
    void Descend() override {}
    void Ascend() override {}
    void Destroy() override {}
};

void Report(const std::wstring& what, const std::exception& error)
{
    LogMessage(what + L": " + Platform::WideFromUtf8(error.what()), 0x2010, LogLevel::Crit);
}

// The root takes ownership; the returned pointer is valid only until the root's controls are
// dropped, which is why DestroyUi nulls the members that hold one.
UI::Frame* AddArea(UI::Frame& root, const std::wstring& name, float width, float height)
{
    auto area = std::make_unique<UI::Frame>();
    area->SetName(name);
    area->SetSize(width, height);
    area->SetScaleMode(UI::kScaleBoth);
    UI::Frame* added = area.get();
    root.Children().Append(area.release());
    return added;
}

// Searches depth first: a child is tested before its own children, and those before its next
// sibling. Of two controls with the same name the first in that order wins; the parent itself is
// not tested.
UI::Control* FindByName(const UI::Control& parent, const std::wstring& name)
{
    for (UI::Control* child : parent.Children().List()) {
        if (child->GetName() == name) return child;
        if (UI::Control* found = FindByName(*child, name)) return found;
    }
    return nullptr;
}

}  // namespace

PreGameState::PreGameState(Renderer::RenderSystem& renderer)
    : GameState(kName, true, true, true),
      renderer_(renderer),
      backdrop_(std::make_shared<EmptyBackdrop>()),
      graphics_(Settings::GraphicsSource::FromRenderer()),
      screenshot_([] { Renderer::TakeScreenshot(); })
{
}

// Handlers bound to this object come off whatever outlives it, and the screens let go of the
// session while login_ still holds it, because the members are destroyed only after this body.
PreGameState::~PreGameState()
{
    if (listeningToSettings_) Settings::GameConfig::Instance().SettingChanged.Remove(this, &PreGameState::OnSettingChanged);
    StopListeningToLoginSession();
    ReleaseLoginSessionFromScreens();
    if (const auto inGame = inGame_.lock()) inGame->ReturnedWithError.Remove(this, &PreGameState::AddMessage);
}

void PreGameState::SetBackdrop(std::shared_ptr<PreGameBackdrop> backdrop)
{
    // Null brings the empty backdrop back, so backdrop_ can be used everywhere without a check.
    backdrop_ = backdrop ? std::move(backdrop) : std::make_shared<EmptyBackdrop>();
}

void PreGameState::OnEnter()
{
    LogMessage(L"Entered PreGameState", 0x2001, LogLevel::Info);
    // The screenshot key follows the settings while the state is entered.
    if (!listeningToSettings_) {
        Settings::GameConfig::Instance().SettingChanged.Add(this, &PreGameState::OnSettingChanged);
        listeningToSettings_ = true;
    }
    // The in-game state hands the player back with its error as a log line.
    if (inGame_.expired())
        if (const auto inGame = std::dynamic_pointer_cast<InGameState>(
                App::GameStateManager::Instance()->GetState(kInGameStateName))) {
            // This handler stays on after OnExit, so an error reported during play is queued by
            // AddMessage and shown once the state is entered again and has a log.
            inGame->ReturnedWithError.Add(this, &PreGameState::AddMessage);
            inGame_ = inGame;
        }
    // The size is that of the last device reset, or 1 by 1 before the first one.
    backdrop_->Create(screenWidth_, screenHeight_);
    LoadLayout();
    StartMenuAudio();
    // Needs the areas that LoadLayout made. The login screen is pushed after this, so that it
    // already has its root, area and session when it is entered.
    WireOverlays();
    if (loginScreen_) App::PushState(*App::GameStateManager::Instance(), loginScreen_);
}

void PreGameState::LoadLayout()
{
    // The pre-game layout's constants are the first definitions.
    UI::ClearUiConstants();
    try {
        root_.LoadLayout(kLayout);
    } catch (const std::exception& error) {
        // The state builds its areas in code; without the layout they stand unstyled.
        Report(L"Cannot load " + std::wstring(kLayout), error);
    }
    BindScreenshotKey();
    // Fetched before CreateAreas, whose LayoutAreas call looks at the login screen.
    loginScreen_ = App::GameStateManager::Instance()->GetState(kLoginStateName);
    CreateLoginSession();
    CreateAreas();
}

void PreGameState::CreateAreas()
{
    UI::Frame& root = *root_.GetRootFrame();
    try {
        // Only the constructor and the set-up are guarded: on failure options_ is null, and the
        // later uses of the panel test for that.
        auto panel = std::make_unique<Settings::OptionsPanel>(graphics_);
        options_ = panel.get();
        root.Children().Append(panel.release());
        options_->SetVisible(false);
        options_->CloseListeners.Add(this, &PreGameState::CloseOptionsPanel);
    } catch (const std::exception& error) {
        // Without its art the panel cannot be built: the screens go on without options.
        Report(L"Cannot build the options panel", error);
        options_ = nullptr;
    }
    if (options_) {
        std::vector<Audio::SoundHandle>& samples = options_->Sound()->SampleSounds();
        samples.clear();
        try {
            Audio::LoadDirectorySounds(MenuVocalTestSounds, samples);
        } catch (const std::exception& error) {
            // Sounds that cannot be made (no audio device) leave the panel without samples.
            Report(L"No vocal test sounds", error);
        }
    }

    UI::UIManager& manager = UI::GetUIManager();
    const float width = static_cast<float>(manager.ScreenWidth());
    const float height = static_cast<float>(manager.ScreenHeight());
    visibleArea_ = AddArea(root, L"visible_area", width, height);
    firstArea_ = AddArea(root, L"sub_state_area", width, height);
    secondArea_ = AddArea(root, L"sub_state_area", width, height);
    inputBlocker_ = AddArea(root, L"block_input", width, height);
    // The sub-state areas are siblings of visible_area, not its children, so LayoutAreas has to
    // copy its anchor and size to them.
    visibleArea_->SetPropagateProperties(false);
    firstArea_->SetPropagateProperties(false);
    inputBlocker_->SetMouseEnabled(true);
    inputBlocker_->SetBackgroundColour(kBlockerColour);
    // Shown only while the options panel is open; ToggleOptionsPanel and CloseOptionsPanel switch
    // it.
    inputBlocker_->SetVisible(false);

    savedFocus_ = nullptr;
    root.ScreenResized.Add(this, &PreGameState::LayoutAreas);
    // The screen's pixels are not the root's units: the areas take the root's size at once
    // rather than at the next resize.
    LayoutAreas();

    auto log = std::make_unique<UI::MessageList>();
    log_ = log.get();
    visibleArea_->Children().Append(log.release());
    log_->SetSize(kLogWidth, 0.0f);
    // The lines stack upwards from just above the bottom of the screen: the layouts'
    // height decides where that is.
    const float logY = std::min(kLogY, visibleArea_->GetHeight() - kLogBottomMargin);
    // Only an unanchored log gets the fixed x; otherwise the position its anchor gave it is kept.
    log_->SetPosition(log_->GetAnchorMode() == UI::kAnchorNone ? kLogX : log_->GetX(), logY);
    log_->SetFont(Settings::ConstantFont(L"$fontName", L"$globalFontSizeSmall"));

    auto label = std::make_unique<UI::Label>();
    oceanLabel_ = label.get();
    visibleArea_->Children().Append(label.release());
    oceanLabel_->SetFont(Settings::ConstantFont(L"$fontName", L"$globalFontSizeNormal"));
    oceanLabel_->SetForegroundColour(kWarningColour);
    oceanLabel_->SetPosition(10.0f, 10.0f);
    // The renderer has no water support object yet, so there is nothing to warn about.
}

// Rebuilds the root's key table from the settings. Clearing first makes the former key stop
// working, also when the action now has no key (0) and nothing is bound. It drops all bindings in
// this table, so another key added to it would have to be bound again here.
void PreGameState::BindScreenshotKey()
{
    UI::KeyBindingTable& table = root_.KeyBindings();
    table.Clear();
    int32_t key = 0;
    if (!Settings::GameConfig::Instance().GetActionKey(kScreenshotAction, key) || key == 0) return;
    auto binding = std::make_shared<UI::KeyBinding>();
    binding->SetAction(UI::KeyBinding::kPress, [this] {
        // Reads screenshot_ at the key press, so an action set later works without a new binding;
        // an empty one is skipped, as calling it would throw.
        if (screenshot_) screenshot_();
    });
    table.Bind(key, std::move(binding));
}

void PreGameState::OnSettingChanged(std::wstring category, std::wstring)
{
    if (category == L"ACTION_KEYS") BindScreenshotKey();
}

// Replaces the session in a fixed order: this state's handlers come off the old one, the new one
// is made, the screens are moved over, and only then does the old one die at the end of the
// function. Destroying it earlier would leave the screens with a dangling pointer while they
// remove their handlers.
void PreGameState::CreateLoginSession()
{
    StopListeningToLoginSession();
    // The old session lives until every screen has moved its handlers off it.
    std::unique_ptr<Network::LoginSession> old = std::move(login_);
    login_ = std::make_unique<Network::LoginSession>();
    App::GameStateManager& manager = *App::GameStateManager::Instance();
    sessionHolders_.clear();
    for (const wchar_t* name : {kLoginStateName, L"CreateAccountState", L"SelectCharacterState", L"CreateCharacterState",
                                L"DeleteCharacterState", L"ChangePasswordState"}) {
        const App::GameStatePtr state = manager.GetState(name);
        // A state that is not registered or is not an overlay gives null here and is passed over.
        if (auto* overlay = dynamic_cast<PreGameOverlay*>(state.get())) {
            overlay->SetLoginSession(login_.get());
            // Kept weakly, so the list does not prolong a screen's life;
            // ReleaseLoginSessionFromScreens skips those that have gone.
            sessionHolders_.push_back(std::static_pointer_cast<PreGameOverlay>(state));
        }
    }
    // Last, so that the screens' handlers of the same events run first.
    ListenToLoginSession();
}

void PreGameState::ReleaseLoginSessionFromScreens()
{
    for (const std::weak_ptr<PreGameOverlay>& holder : sessionHolders_)
        if (const std::shared_ptr<PreGameOverlay> overlay = holder.lock())
            if (overlay->LoginSessionHeld() == login_.get()) overlay->SetLoginSession(nullptr);
    sessionHolders_.clear();
}

void PreGameState::ListenToLoginSession()
{
    login_->InstanceTicketReceived.Add(this, &PreGameState::OnInstanceTicket);
    login_->Disconnected.Add(this, &PreGameState::OnLoginSessionClosed);
}

void PreGameState::StopListeningToLoginSession()
{
    // Without a session there is nothing to remove; this is the case on the first entry and after
    // the session has gone to the in-game state.
    if (!login_) return;
    login_->InstanceTicketReceived.Remove(this, &PreGameState::OnInstanceTicket);
    login_->Disconnected.Remove(this, &PreGameState::OnLoginSessionClosed);
}

void PreGameState::StartMenuAudio()
{
    // Music and ambience are guarded separately, so a failure of one does not silence the other.
    try {
        const auto music = Data::GetMusicTable(Resource::GetDefaultResourceManager());
        if (const auto row = music->FindById(L"MainMenu")) {
            Audio::MusicPlayer& player = Audio::GetMusicPlayer();
            player.SetTrack(std::wstring(row->Path));
            player.Start();
        }
    } catch (const std::exception& error) {
        Report(L"No menu music", error);
    }
    aboveDeck_.reset();
    belowDeck_.reset();
    try {
        // Both loops are made up front but only the upper one plays. If the second cannot be made,
        // the first stays without being played, and either pointer may be null afterwards.
        belowDeck_ = std::make_unique<Audio::StreamedSound>(Audio::StreamedSoundKind::Effects, MenuAmbientBelowDeck, true);
        aboveDeck_ = std::make_unique<Audio::StreamedSound>(Audio::StreamedSoundKind::Effects, MenuAmbientAboveDeck, true);
        aboveDeck_->Play(1.0f);
    } catch (const std::exception& error) {
        Report(L"No menu ambience", error);
    }
}

namespace {

// One loop fades out while the other fades in and plays.
void CrossFade(Audio::StreamedSound* from, Audio::StreamedSound* to, float seconds)
{
    // Either loop may be missing when its sound could not be made; the other still fades.
    if (from) from->FadeOut(seconds);
    if (to) {
        to->FadeIn(seconds);
        to->Play(1.0f);
    }
}

}  // namespace

void PreGameState::DescendToHold()
{
    backdrop_->Descend();
    CrossFade(aboveDeck_.get(), belowDeck_.get(), kAmbientFadeSeconds);
}

void PreGameState::AscendToDeck()
{
    backdrop_->Ascend();
    CrossFade(belowDeck_.get(), aboveDeck_.get(), kAmbientFadeSeconds);
}

void PreGameState::WireOverlays()
{
    App::GameStateManager& manager = *App::GameStateManager::Instance();
    // Hands a screen the shared root and its area; a name without an overlay behind it is ignored.
    const auto give = [&](const wchar_t* name, UI::Frame* area) {
        if (auto* overlay = dynamic_cast<PreGameOverlay*>(manager.GetState(name).get())) overlay->SetScreen(&root_, area);
    };
    give(kLoginStateName, firstArea_);
    for (const wchar_t* name : {L"CreateAccountState", L"SelectCharacterState", L"DeleteCharacterState"})
        give(name, firstArea_);
    for (const wchar_t* name : {L"ChangePasswordState", L"CreateCharacterState"}) give(name, secondArea_);
    // The later assignment is the one that holds.
    give(L"DeleteCharacterState", secondArea_);
}

// Queued rather than written straight to the log, because a message may come while no log exists.
// "Server full" is shown as "> Server full".
void PreGameState::AddMessage(const std::wstring& text)
{
    messageQueue_.push_back(L"> " + text);
}

void PreGameState::Update(uint64_t now, uint32_t elapsed)
{
    ++frames_;
    // Runs before the session's tick, so a line queued by a session event appears on the following
    // update. Without a log the queue is kept.
    if (!messageQueue_.empty() && log_) {
        for (const std::wstring& line : messageQueue_) log_->AddMessage(line);
        messageQueue_.clear();
    }
    if (pendingTicket_) {
        EnterGame();
        // The session and the UI have been given up by now, so the rest of the frame is skipped.
        return;
    }
    if (login_) {
        Network::LoginSession* session = login_.get();
        try {
            session->Tick(now, elapsed);
        } catch (const std::exception& error) {
            // A message the session cannot take ends the connection: nothing after it is
            // read, so it is neither acted on nor reported again.
            LogMessage(L"Login failed: " + Platform::WideFromUtf8(error.what()), 0x2006, LogLevel::Crit);
            session->Drop();
        }
    }
    // Milliseconds to seconds: 16 becomes 0.016. The UI root takes the milliseconds as they are.
    const float seconds = static_cast<float>(elapsed) / 1000.0f;
    root_.Update(elapsed);
    backdrop_->Update(seconds);
}

// Hands play over in a strict order: the stack is emptied, this state and the screens let go of
// the session, and only then does the session move to the in-game state. Releasing must come
// before the move, because the screens are matched against login_, which is null afterwards.
void PreGameState::EnterGame()
{
    // Taken out of the member first, so the ticket is used once and no longer counts as pending.
    std::unique_ptr<PendingTicket> ticket = std::move(pendingTicket_);
    App::GameStateManager& manager = *App::GameStateManager::Instance();
    App::PopStates(manager.StackSize(), manager);
    const App::GameStatePtr state = manager.GetState(kInGameStateName);
    StopListeningToLoginSession();
    ReleaseLoginSessionFromScreens();
    auto* inGame = dynamic_cast<InGameState*>(state.get());
    if (!inGame) {
        LogMessage(L"No in-game state to play in", 0x200F, LogLevel::Crit);
        // With nobody to take it over, the session ends here; the screens have already dropped
        // their pointers to it.
        login_.reset();
        return;
    }
    // The in-game state keeps the login connection during play.
    std::unique_ptr<Network::LoginSession> login = std::move(login_);
    App::SwitchState(state, manager);
    inGame->ConnectToInstance(ticket->ticket, ticket->characterName, std::move(login));
}

void PreGameState::OnInstanceTicket(Network::InstanceTicket ticket, std::wstring characterName,
                                    Data::RowRef<Data::WorldAreas_Row> area)
{
    // The switch waits until the session's frame has ended; a newer ticket replaces an
    // older one, whose key block is wiped as it goes.
    pendingTicket_ = std::make_unique<PendingTicket>(PendingTicket{std::move(ticket), std::move(characterName),
                                                                   std::move(area)});
}

// The reason is only queued here, so it survives the change of screens and shows in the log on the
// next update.
void PreGameState::OnLoginSessionClosed(uint8_t code)
{
    AddMessage(Data::GetBackendErrorText(code));
    ReturnToLogin();
}

void PreGameState::ReturnToLogin()
{
    if (login_ && login_->State() != Network::LoginSession::kNotConnected) login_->HalfClose();
    App::GameStateManager& manager = *App::GameStateManager::Instance();
    // Nothing to do when the login screen is already on top. The test for an empty stack also
    // keeps StackSize() - 1 below from wrapping around.
    if (!loginScreen_ || manager.Top() == loginScreen_ || manager.StackSize() == 0) return;
    // With three states on the stack, two are popped: the bottom one stays and the login screen
    // goes on top of it.
    App::PopStates(manager.StackSize() - 1, manager);
    App::PushState(manager, loginScreen_);
}

void PreGameState::ToggleOptionsPanel()
{
    if (!options_) return;
    if (options_->IsShownOnScreen()) {
        CloseOptionsPanel();
        return;
    }
    inputBlocker_->SetVisible(true);
    // Remembered before it is cleared, so that closing the panel can give the focus back.
    savedFocus_ = root_.GetFocus();
    if (savedFocus_) root_.ClearFocus();
    options_->SetVisible(true);
    options_->GetParent()->Children().MoveToBack(options_);
    LayoutAreas();
}

void PreGameState::CloseOptionsPanel(UI::Control*)
{
    // Closing twice must do nothing: a second pass would set the focus to the null that the first
    // one left in savedFocus_. The unused parameter lets the panel's close event call this
    // directly.
    if (!options_ || !options_->IsShownOnScreen()) return;
    inputBlocker_->SetVisible(false);
    root_.SetFocus(savedFocus_);
    savedFocus_ = nullptr;
    options_->SetVisible(false);
    LayoutAreas();
}

UI::Control* PreGameState::FindMotdFrame() const
{
    auto* overlay = dynamic_cast<PreGameOverlay*>(loginScreen_.get());
    // The login screen may not be an overlay, or may have no area before WireOverlays and after
    // DestroyUi.
    if (!overlay || !overlay->ScreenArea()) return nullptr;
    return FindByName(*overlay->ScreenArea(), L"MotdFrame");
}

// Fits the areas to the root, or to what the open options panel leaves of it. It runs when the
// root is resized and whenever the panel opens or closes; the control passed by the resize event
// is not used.
void PreGameState::LayoutAreas(UI::Control*)
{
    // No areas exist before CreateAreas and after DestroyUi.
    if (!visibleArea_) return;
    UI::Frame& root = *root_.GetRootFrame();
    const bool panelShown = options_ && options_->IsShownOnScreen();
    if (!panelShown) {
        visibleArea_->SetHorizontalAnchor(UI::kAnchorInsideLeft, visibleArea_->GetAnchorOffset());
        visibleArea_->SetSize(root.GetSize());
    } else {
        // Widths are compared after scaling and then divided back into the area's own units. A
        // root of 1600 and a panel of 600, both at scale 0.5, leave 800 - 300 = 500, which is 1000
        // units for an area at the same scale.
        const float screen = root.GetWidth() * root.GetScale().x;
        const float panel = options_->GetWidth() * options_->GetScale().x;
        visibleArea_->SetHorizontalAnchor(UI::kAnchorInsideRight, visibleArea_->GetAnchorOffset());
        visibleArea_->SetSize((screen - panel) / visibleArea_->GetScale().x, visibleArea_->GetHeight());
    }
    inputBlocker_->SetSize(root.GetSize());
    for (UI::Frame* area : {firstArea_, secondArea_}) {
        area->SetHorizontalAnchor(visibleArea_->GetAnchorMode(), area->GetAnchorOffset());
        area->SetSize(visibleArea_->GetSize());
    }
    // The news frame belongs to the login screen, so it is touched only while that screen is on
    // top; it makes way for the open panel.
    if (loginScreen_ && App::GameStateManager::Instance()->Top() == loginScreen_) {
        if (UI::Control* motd = FindMotdFrame()) {
            motd->SetVisible(!panelShown);
            motd->SetHorizontalAnchor(UI::kAnchorInsideRight, kMotdOffset);
        }
    }
}

void PreGameState::Render(Platform::Device&, double, double)
{
    root_.Render();
}

App::HRESULT PreGameState::OnDeviceReset(Platform::Device& device, const Platform::SurfaceDescription& backBuffer)
{
    // Stored for the next OnEnter as well, since a reset may come while the state is not entered.
    screenWidth_ = backBuffer.width;
    screenHeight_ = backBuffer.height;
    backdrop_->Resize(screenWidth_, screenHeight_);
    const App::HRESULT result = root_.OnScreenResized(&device);
    // Only failures, which are negative, are passed on; other success codes become 0.
    return result < 0 ? result : 0;
}

bool PreGameState::HandleMessage(Platform::Window* window, uint32_t message, Platform::WPARAM wParam,
                                 Platform::LPARAM lParam)
{
    return root_.HandleMessage(window, message, wParam, lParam);
}

// Detaches everything that points into the UI, then drops it: the resize handler and the screens'
// root and area go first, because after the reset their pointers would dangle. The members are
// nulled last, which makes Update, LayoutAreas and a second call skip the missing controls.
void PreGameState::DestroyUi()
{
    if (visibleArea_) root_.GetRootFrame()->ScreenResized.Remove(this, &PreGameState::LayoutAreas);
    App::GameStateManager& manager = *App::GameStateManager::Instance();
    for (const wchar_t* name : {kLoginStateName, L"CreateAccountState", L"SelectCharacterState", L"CreateCharacterState",
                                L"DeleteCharacterState", L"ChangePasswordState"})
        if (auto* overlay = dynamic_cast<PreGameOverlay*>(manager.GetState(name).get()))
            if (overlay->ScreenRoot() == &root_) overlay->SetScreen(nullptr, nullptr);
    root_.Reset();
    savedFocus_ = nullptr;
    inputBlocker_ = visibleArea_ = firstArea_ = secondArea_ = nullptr;
    log_ = nullptr;
    options_ = nullptr;
    oceanLabel_ = nullptr;
}

void PreGameState::OnExit()
{
    backdrop_->Destroy();
    DestroyUi();
    if (aboveDeck_) aboveDeck_->Stop();
    if (belowDeck_) belowDeck_->Stop();
    aboveDeck_.reset();
    belowDeck_.reset();
    // The flag pairs each Add with one Remove: the destructor tests it too, and OnEnter adds the
    // handler again only once it is false.
    if (listeningToSettings_) {
        Settings::GameConfig::Instance().SettingChanged.Remove(this, &PreGameState::OnSettingChanged);
        listeningToSettings_ = false;
    }
}

}  // namespace States
