// The login screen.
#include "pregame/PreGameStates.h"

#include "Resource/ResourceManager.h"
#include "app/HttpDownloadTask.h"
#include "app/Log.h"
#include "app/WebHost.h"
#include "data/BackendErrors.h"
#include "data/CharacterTables.h"
#include "network/LoginSession.h"
#include "network/TestingMaster.h"
#include "platform/Text.h"
#include "platform/Window.h"
#include "pregame/Motd.h"
#include "pregame/OpenBetaCountdown.h"
#include "pregame/ScreenControls.h"
#include "pregame/TermsOfUse.h"
#include "settings/GameConfig.h"
#include "settings/options/OptionsPanel.h"
#include "ui/UIRoot.h"
#include "ui/controls/CheckBox.h"
#include "ui/controls/ComboBox.h"
#include "ui/controls/Label.h"
#include "ui/controls/Popup.h"
#include "ui/controls/ScrollableFrame.h"
#include "ui/controls/TextBox.h"
#include "ui/UIManager.h"
#include "ui/layout/UiConstants.h"

#include <algorithm>
#include <ctime>
#include <stdexcept>

namespace States {

namespace {

using Utility::LogLevel;
using Utility::LogMessage;

// Ties two limits kept in different headers: if either the message cap or the text box's limit is
// changed alone, the build stops here instead of the text box getting a message longer than it
// takes.
static_assert(kMotdMaxUnits == UI::TextBox::kLongestSetText, "a shown message of the day must fit its text box");

constexpr uint32_t kQueueOutline = 0xFF000000;
constexpr float kMotdOffset = 20.0f;
constexpr uint32_t kVersionColour = 0xFFFFFFFF;
// Serves twice in BuildScreen: as the offset from the right edge and as the distance of the
// label's top from the bottom of the area.
constexpr float kVersionOffset = 50.0f;
constexpr float kCountdownGap = 14.0f;
constexpr uint32_t kTermsBlockerColour = 0xC8000000;

// Blank or empty input gives an empty string. Otherwise the length counts both end positions: "
// ab " has first 2 and last 3, so 3 - 2 + 1 = 2 characters are kept.
std::wstring Trimmed(const std::wstring& text)
{
    const size_t first = text.find_first_not_of(L" \t\r\n");
    if (first == std::wstring::npos) return {};
    return text.substr(first, text.find_last_not_of(L" \t\r\n") - first + 1);
}

}  // namespace

// Writes two lower-case digits per byte, high half first, which is the form storedDigest_,
// typedDigest_ and the settings hold. ParseDigestHex reads it back.
std::wstring DigestToHexString(const Network::PasswordDigest& digest)
{
    static constexpr wchar_t kDigits[] = L"0123456789abcdef";
    std::wstring text(digest.size() * 2, L'0');
    for (size_t i = 0; i < digest.size(); ++i) {
        // A byte of 0x3C gives 3 from the shift and 12 from the mask, so the pair reads "3c".
        text[2 * i] = kDigits[digest[i] >> 4];
        text[2 * i + 1] = kDigits[digest[i] & 0x0F];
    }
    return text;
}

// Upper-case digits are read too; nothing is copied on the way.
bool ParseDigestHex(const std::wstring& text, Network::PasswordDigest& digest)
{
    // The view points into the caller's string, so trimming it makes no second copy of the secret
    // that would need wiping.
    std::wstring_view digits(text);
    const size_t first = digits.find_first_not_of(L" \t\r\n");
    if (first == std::wstring_view::npos) return false;
    digits = digits.substr(first, digits.find_last_not_of(L" \t\r\n") - first + 1);
    // With the length exactly twice the digest size, the indexes 2 * i and 2 * i + 1 below stay in
    // range.
    if (digits.size() != digest.size() * 2) return false;
    // Gives 0 to 15 for a hex digit and -1 for anything else, so the loop can reject a bad pair
    // with a sign test.
    const auto value = [](wchar_t c) -> int {
        if (c >= L'0' && c <= L'9') return c - L'0';
        if (c >= L'a' && c <= L'f') return c - L'a' + 10;
        if (c >= L'A' && c <= L'F') return c - L'A' + 10;
        return -1;
    };
    // Decoding goes into a local first, so a bad digit half way leaves the caller's digest as it
    // was.
    Network::PasswordDigest read{};
    for (size_t i = 0; i < digest.size(); ++i) {
        const int high = value(digits[2 * i]), low = value(digits[2 * i + 1]);
        if (high < 0 || low < 0) {
            WipeSecret(read);
            return false;
        }
        // "c4" gives high 12 and low 4: 12 << 4 is 192, and with the low half 196.
        read[i] = static_cast<uint8_t>(high << 4 | low);
    }
    digest = read;
    WipeSecret(read);
    return true;
}

LoginState::LoginState() : PreGameOverlay(L"LoginState", false, false, false) {}

// The session and the settings hold handlers bound to this object, so they are removed before it
// goes. The flag is already false if OnExit ran, which keeps the settings handler from being
// removed twice.
LoginState::~LoginState()
{
    Subscribe(session_, false);
    if (listeningToSettings_) Config().SettingChanged.Remove(this, &LoginState::OnSettingChanged);
    WipeSecret(storedDigest_);
    WipeSecret(typedDigest_);
}

// A configuration set in config_ takes precedence over the shared instance. Handlers must be added
// to and removed from the same one, so config_ must not change while listeningToSettings_ is true.
Settings::GameConfig& LoginState::Config() const { return config_ ? *config_ : Settings::GameConfig::Instance(); }

// Looked up again on each call instead of being kept. The result is null when no state has that
// name or it has another type, so callers test it and use it at once.
PreGameState* LoginState::PreGame() const
{
    return dynamic_cast<PreGameState*>(App::GameStateManager::Instance()->GetState(PreGameState::kName).get());
}

// The log gets the text even when there is no pre-game state to show it.
void LoginState::Message(const std::wstring& text)
{
    if (PreGameState* preGame = PreGame()) preGame->AddMessage(text);
    LogMessage(text, 0x2007, LogLevel::Info);
}

// Both branches must list the same four events; one added but not removed would leave the session
// calling a destroyed screen. A null session is accepted, so callers need no test.
void LoginState::Subscribe(Network::LoginSession* session, bool add)
{
    if (!session) return;
    if (add) {
        session->ConnectResult.Add(this, &LoginState::OnConnected);
        session->LoginResult.Add(this, &LoginState::OnLoginResult);
        session->QueuePositionChanged.Add(this, &LoginState::ShowQueue);
        session->Disconnected.Add(this, &LoginState::OnSessionClosed);
    } else {
        session->ConnectResult.Remove(this, &LoginState::OnConnected);
        session->LoginResult.Remove(this, &LoginState::OnLoginResult);
        session->QueuePositionChanged.Remove(this, &LoginState::ShowQueue);
        session->Disconnected.Remove(this, &LoginState::OnSessionClosed);
    }
}

// The old session is let go before the base class takes the new one, and the subscription then
// goes to whatever session_ holds. Setting the same session again therefore does not double its
// handlers.
void LoginState::SetLoginSession(Network::LoginSession* session)
{
    Subscribe(session_, false);
    PreGameOverlay::SetLoginSession(session);
    Subscribe(session_, true);
}

// Only the digest is kept, and the local copy is wiped once SetStoredDigest has turned it into
// hex.
void LoginState::SetStoredPassword(const std::wstring& password)
{
    Network::PasswordDigest digest = Network::DigestPassword(password);
    SetStoredDigest(digest);
    WipeSecret(digest);
}

void LoginState::SetStoredDigest(const Network::PasswordDigest& digest)
{
    // Wiped before the assignment, because assigning a string may leave the old characters behind
    // in memory.
    WipeSecret(storedDigest_);
    storedDigest_ = DigestToHexString(digest);
    UpdatePasswordHint();
}

// May be called before the screen exists: the name waits in accountName_ and LoadSettings puts it
// in the box when the screen is built.
void LoginState::SetAccountName(const std::wstring& name)
{
    accountName_ = name;
    if (!usernameBox_) return;
    usernameBox_->SetText(name);
    usernameBox_->MoveCaretToEnd();
}

void LoginState::OnEnter()
{
    BuildScreen();
    Network::SendTestingStatus(L"AtLoginScreen");
}

// Finds the controls, fills them, applies the settings, and only then sets the focus and listens
// for setting changes. Controls are looked up by name and may be missing, so each use tests for
// null. OnExit undoes this work, which lets the screen be built again on the next entry.
void LoginState::BuildScreen()
{
    if (root_) root_->PostFocusHandlers().keyDown.Add(this, &LoginState::OnKeyDown);
    if (area_) {
        // A layout that fails to load is logged and building goes on, so the state is still
        // entered.
        try {
            area_->LoadUiFile(kLayout);
        } catch (const std::exception& error) {
            LogMessage(L"No login screen layout: " + Platform::WideFromUtf8(error.what()), 0x2001, LogLevel::Crit);
        }
    }
    loginFrame_ = area_ ? area_->FindChildByPath(L"LoginFrame") : nullptr;
    gatewayBox_ = FindControl<UI::ComboBox>(loginFrame_, L"gatewayBox");
    usernameBox_ = FindControl<UI::TextBox>(loginFrame_, L"usernameBox");
    passwordBox_ = FindControl<UI::TextBox>(loginFrame_, L"passwordBox");
    loginButton_ = FindControl<UI::Control>(loginFrame_, L"loginButton");
    exitButton_ = FindControl<UI::Control>(loginFrame_, L"exitButton");
    optionsButton_ = FindControl<UI::Control>(loginFrame_, L"optionsButton");
    newAccountButton_ = FindControl<UI::Control>(loginFrame_, L"newAccountButton");
    rememberBox_ = FindControl<UI::CheckBox>(loginFrame_, L"remember_login_checkbox");
    queueFrame_ = FindControl<UI::Control>(area_, L"queueFrame");
    queueLabel_ = FindControl<UI::Label>(queueFrame_, L"messageLabel");
    cancelButton_ = FindControl<UI::Control>(queueFrame_, L"cancelLoginButton");
    connectingFrame_ = FindControl<UI::Control>(area_, L"connectingFrame");

    if (newAccountButton_) {
        auto tip = std::make_unique<UI::Popup>();
        tip->SetText(L"Open the account creation webpage in a browser");
        newAccountButton_->SetTooltipPart(0, tip.release());
    }
    if (rememberBox_) {
        // The initial tick is set before the handler is added, so showing the saved choice cannot
        // run OnRememberToggled and write the settings.
        rememberBox_->SetChecked(Config().GetRememberPassword(), false);
        rememberBox_->CheckedChanged.Add(this, &LoginState::OnRememberToggled);
    }
    if (usernameBox_) usernameBox_->allow_white_space = false;
    if (queueLabel_) queueLabel_->SetOutlineColour(kQueueOutline);
    if (connectingFrame_) {
        connectingFrame_->SetVisible(false);
        if (auto* notice = FindControl<UI::Label>(connectingFrame_, L"notice")) notice->SetText(L"Contacting Server...");
    }
    if (auto* cancel = dynamic_cast<UI::ClickableFrame*>(cancelButton_)) cancel->Clicked.Add(this, &LoginState::CancelLogin);

    motdFrame_ = FindControl<UI::Control>(loginFrame_, L"MotdFrame");
    motdText_ = FindControl<UI::TextBox>(motdFrame_, L"messageTextBox");
    if (auto* scrolling = dynamic_cast<UI::ScrollableFrame*>(motdFrame_)) {
        scrolling->horizontal_policy = UI::kScrollbarOff;
        scrolling->vertical_policy = UI::kScrollbarAsNeeded;
        scrolling->SetAutoSize(false, false);
    }
    // A rebuilt screen shows the last message until the next download.
    if (motdText_) motdText_->SetText(motdShown_.empty() ? std::wstring(kMotdDownloading) : motdShown_);
    if (motdFrame_ && motdFrame_->GetParent()) motdFrame_->GetParent()->Children().MoveToFront(motdFrame_);

    if (gatewayBox_) {
        try {
            const auto realms = Data::GetTable<Data::Realms_Row>(Resource::GetDefaultResourceManager());
            // Counts table rows, not added items, so it advances for a repeated name too. Rows A,
            // A, B give A the value 0 and B the value 2.
            uint32_t index = 0;
            for (const Data::Realms_Row& row : realms->Rows()) {
                if (gatewayBox_->FindItem(std::wstring(row.Name)) == -1)
                    gatewayBox_->AddItem(std::wstring(row.Name), static_cast<int32_t>(index));
                ++index;
            }
        } catch (const std::exception& error) {
            LogMessage(L"No gateways: " + Platform::WideFromUtf8(error.what()), 0x2004, LogLevel::Crit);
        }
        if (UI::TextBox* field = gatewayBox_->TextField()) {
            // The prompt is real text in the field, not a placeholder. That is why the focus
            // handlers take it out and put it back, and why PressLogin compares the host with it.
            field->SetText(std::wstring(Data::GatewayPrompt));
            field->FocusGained.Add(this, &LoginState::OnGatewayFocusGained);
            field->FocusLost.Add(this, &LoginState::OnGatewayFocusLost);
        }
    }
    // The four buttons share one handler, which tells them apart by comparing pointers.
    for (UI::Control* button : {loginButton_, exitButton_, optionsButton_, newAccountButton_})
        if (auto* clickable = dynamic_cast<UI::ClickableFrame*>(button)) clickable->Clicked.Add(this, &LoginState::OnButton);

    // Must come after the gateway prompt is set, since a saved gateway replaces it, and before the
    // focus is chosen, since that depends on storedDigest_.
    LoadSettings();
    if (loginFrame_) {
        loginFrame_->SetHorizontalAnchor(UI::kAnchorCentre, loginFrame_->GetAnchorOffset());
        loginFrame_->SetVisible(true);
    }
    if (root_) {
        // Without a stored digest the password has to be typed, so the caret starts there;
        // otherwise it starts in the user name.
        UI::Control* focus = storedDigest_.empty() ? static_cast<UI::Control*>(passwordBox_) : usernameBox_;
        if (focus) root_->SetFocus(focus);
    }
    if (motdFrame_) motdFrame_->SetHorizontalAnchor(UI::kAnchorInsideRight, kMotdOffset);
    if (area_) {
        auto label = std::make_unique<UI::Label>();
        // The size constant is signed, and a negative one is raised to 0 before the cast: -1 would
        // otherwise become 65535.
        label->SetFont(UI::FontDescription(
            UI::GetConstantText(L"$fontName").second, false, false,
            static_cast<uint16_t>(std::max<int16_t>(UI::GetConstantInt16(L"$globalFontSizeNormal").second, 0)), 1.0f,
            false));
        label->SetForegroundColour(kVersionColour);
        label->SetText(kVersion);
        // The child list takes the label over through release(); this pointer only refers to it
        // and is cleared in OnExit.
        versionLabel_ = label.get();
        area_->Children().Append(label.release());
        versionLabel_->SetHorizontalAnchor(UI::kAnchorInsideRight, kVersionOffset);
        // In an area 768 high, the label's top is at 768 - 50 = 718.
        versionLabel_->SetPosition(versionLabel_->GetPosition().x, area_->GetHeight() - kVersionOffset);
    }
    if (queueFrame_) queueFrame_->SetVisible(false);
    SetFormEnabled(true);
    if (area_) BuildCountdownAndTerms();

    Config().SettingChanged.Add(this, &LoginState::OnSettingChanged);
    // Tells OnExit and the destructor that there is a handler to remove.
    listeningToSettings_ = true;
}

// Needs area_, which the caller tests. The countdown and the terms window have separate try
// blocks, so a failure in one does not keep the other off the screen.
void LoginState::BuildCountdownAndTerms()
{
    try {
        auto timer = std::make_unique<OpenBetaTimer>();
        timer->SetName(L"ob_timer");
        countdown_ = timer.get();
        area_->Children().Append(timer.release());
        countdown_->SetHorizontalAnchor(UI::kAnchorCentre, countdown_->GetAnchorOffset());
        // Placed under the logo when there is one: a logo at y 100 with height 80 puts the
        // countdown at 100 + 80 + 14 = 194.
        if (const UI::Control* logo = area_->FindChildByPath(L"DKRLogo"))
            countdown_->SetPosition(countdown_->GetPosition().x,
                                    logo->GetPosition().y + logo->GetHeight() + kCountdownGap);
        countdown_->SetVisible(std::time(nullptr) >= OpenBetaCountdownStart);
    } catch (const std::exception& error) {
        LogMessage(L"No open beta countdown: " + Platform::WideFromUtf8(error.what()), 0x2001, LogLevel::Crit);
    }

    // A full-screen frame that holds the terms window as its child, so hiding the frame hides
    // both. It is created even if the window then fails, and starts hidden.
    auto blocker = std::make_unique<UI::Frame>();
    blocker->SetBackgroundColour(kTermsBlockerColour);
    blocker->SetScaleMode(UI::kScaleBoth);
    const UI::UIManager& screen = UI::GetUIManager();
    // Sized to the whole screen, not to area_.
    blocker->SetSize(static_cast<float>(screen.ScreenWidth()), static_cast<float>(screen.ScreenHeight()));
    blocker->SetMouseEnabled(true);
    blocker->SetVisible(false);
    termsBlocker_ = blocker.get();
    area_->Children().Append(blocker.release());
    try {
        auto window = std::make_unique<TermsOfUseWindow>();
        termsWindow_ = window.get();
        termsBlocker_->Children().Append(window.release());
        termsWindow_->SetHorizontalAnchor(UI::kAnchorCentre, termsWindow_->GetAnchorOffset());
        termsWindow_->CentreVertically();
        termsWindow_->Agreed.Add(this, &LoginState::HideTerms);
        termsWindow_->Disagreed.Add(this, &LoginState::HideTerms);
    } catch (const std::exception& error) {
        LogMessage(L"No terms of use window: " + Platform::WideFromUtf8(error.what()), 0x2001, LogLevel::Crit);
    }
}

// Agreeing, disagreeing and Escape all end here, and the choice itself is not recorded.
void LoginState::HideTerms()
{
    if (termsBlocker_) termsBlocker_->SetVisible(false);
}

// Removes the outside handlers, deletes the controls, then clears every pointer into the deleted
// tree. The session stays subscribed, so its events can still arrive, and their null tests depend
// on this clearing. The account name, the stored digest and the last message are kept for the next
// build.
void LoginState::OnExit()
{
    if (listeningToSettings_) Config().SettingChanged.Remove(this, &LoginState::OnSettingChanged);
    listeningToSettings_ = false;
    if (root_) root_->PostFocusHandlers().keyDown.Remove(this, &LoginState::OnKeyDown);
    // Takes the front child anew each time, so no iterator is held across a deletion that changes
    // the list.
    if (area_)
        while (!area_->Children().List().empty()) area_->Children().Delete(area_->Children().List().front());
    loginFrame_ = nullptr;
    gatewayBox_ = nullptr;
    usernameBox_ = passwordBox_ = nullptr;
    loginButton_ = exitButton_ = optionsButton_ = newAccountButton_ = nullptr;
    rememberBox_ = nullptr;
    queueFrame_ = nullptr;
    queueLabel_ = nullptr;
    cancelButton_ = nullptr;
    connectingFrame_ = nullptr;
    motdFrame_ = nullptr;
    motdText_ = nullptr;
    versionLabel_ = nullptr;
    countdown_ = nullptr;
    termsBlocker_ = nullptr;
    termsWindow_ = nullptr;
}

// Runs at most one message download at a time. The first starts on the first call, whatever the
// clock says; later ones are due kMotdIntervalMs after the previous start, and one still running
// delays the next. Completion is polled, so the frame does not wait for the network.
void LoginState::Update(uint64_t now, uint32_t)
{
    if (!motdTask_ && (!motdStarted_ || now >= nextMotdMs_)) {
        motdStarted_ = true;
        // Set before the host is tested, so a reserved host is also looked at once per interval
        // and not on every frame.
        nextMotdMs_ = now + kMotdIntervalMs;
        if (IsReservedHost(Utility::GameWebHost())) {
            // A name that never resolves: nothing to fetch.
            ShowMotd(kMotdUnavailable);
        } else {
            Utility::HttpLimits limits;
            limits.connectTimeoutMs = kMotdConnectTimeoutMs;
            limits.transferTimeoutMs = kMotdTransferTimeoutMs;
            limits.maxBodyBytes = kMotdMaxBytes;
            motdTask_ = std::make_unique<Utility::HttpDownloadTask>(MotdUrl(), L"", limits);
        }
    }
    if (motdTask_ && motdTask_->IsFinished()) {
        // Joined before the result is read. A failed task passes an empty view, so its bytes are
        // not looked at.
        motdTask_->Join();
        const bool failed = motdTask_->Failed();
        ShowMotd(MotdText(failed, failed ? std::string_view() : motdTask_->ResultBytes()));
        // Released after its bytes have been turned into text; the empty pointer is also what
        // allows the next download to start.
        motdTask_.reset();
    }
}

void LoginState::ShowMotd(const std::wstring& text)
{
    // Stored even while there is no text box, so BuildScreen can show it later.
    motdShown_ = text;
    if (motdText_) motdText_->SetText(text);
}

// Values already held win over the saved ones: a name given through SetAccountName before the
// screen was built is not replaced. The password box is left empty, and a stored digest shows only
// through the hint.
void LoginState::LoadSettings()
{
    const Settings::GameConfig& config = Config();
    if (accountName_.empty()) accountName_ = config.GetUsername();
    if (storedDigest_.empty()) storedDigest_ = config.GetHashedPassword();
    if (usernameBox_ && !accountName_.empty()) usernameBox_->SetText(accountName_);
    if (passwordBox_) passwordBox_->ClearText();
    UpdatePasswordHint();
    const std::wstring gateway = config.GetGateway();
    if (gatewayBox_ && gatewayBox_->TextField() && !gateway.empty()) gatewayBox_->TextField()->SetText(gateway);
    for (UI::TextBox* box : {usernameBox_, passwordBox_, gatewayBox_ ? gatewayBox_->TextField() : nullptr})
        if (box) box->MoveCaretToEnd();
}

// No hint means no digest is stored. With one, the text depends on whether the password is to be
// remembered, so this must run after either of the two changes.
void LoginState::UpdatePasswordHint()
{
    if (!passwordBox_) return;
    passwordBox_->placeholder_text =
        storedDigest_.empty() ? L"" : (Config().GetRememberPassword() ? kStoredHint : kPasswordHint);
}

// The frame's enabled state also serves as the busy flag that PressLogin, PressExit and OnButton
// test. The queue frame is left out, so its cancel button stays usable while the form is locked.
void LoginState::SetFormEnabled(bool enabled)
{
    for (UI::Control* control : {loginFrame_, static_cast<UI::Control*>(gatewayBox_), static_cast<UI::Control*>(usernameBox_),
                                 static_cast<UI::Control*>(passwordBox_), loginButton_, exitButton_, optionsButton_,
                                 newAccountButton_})
        if (control) control->SetEnabled(enabled);
}

// Turns the text in the gateway field, or the saved gateway when there is no field, into a host.
// If the table cannot be read, the text itself is used as the host, so a typed address can still
// work.
std::wstring LoginState::ResolveGatewayHost() const
{
    const std::wstring text =
        gatewayBox_ && gatewayBox_->TextField() ? gatewayBox_->TextField()->GetText() : Config().GetGateway();
    try {
        const auto realms = Data::GetTable<Data::Realms_Row>(Resource::GetDefaultResourceManager());
        return Data::ChooseGatewayServer(*realms, text);
    } catch (const std::exception& error) {
        LogMessage(L"The gateways cannot be read: " + Platform::WideFromUtf8(error.what()), 0x2004, LogLevel::Crit);
        return text;
    }
}

// Starts a login: it checks that the form is free and the session idle, finds the host, locks the
// form and connects. The rest follows from the session's events: OnConnected sends the
// credentials, ShowQueue may report a wait, and OnLoginResult finishes.
void LoginState::PressLogin()
{
    if (loginFrame_ && !loginFrame_->IsEnabled()) return;
    if (!session_ || session_->State() != Network::LoginSession::kNotConnected) return;
    const std::wstring host = ResolveGatewayHost();
    if (host.empty() || host == Data::GatewayPrompt) {
        Message(kNoGateway);
        return;
    }
    if (usernameBox_) accountName_ = usernameBox_->GetText();
    if (PreGameState* preGame = PreGame()) preGame->CloseOptionsPanel();
    Message(L"Connecting to login server...");
    if (connectingFrame_) connectingFrame_->SetVisible(true);
    SetFormEnabled(false);
    // Set before the connection starts, so that OnConnected finds it whenever the result arrives.
    connecting_ = true;
    session_->ConnectAsync(host, loginPort_);
}

// Does nothing while a login is under way. The close request is posted, not carried out here, so
// this handler returns before the window acts on it.
void LoginState::PressExit()
{
    if (loginFrame_ && !loginFrame_->IsEnabled()) return;
    if (!Config().GetRememberPassword()) Config().ForgetStoredPassword();
    if (Platform::Window* window = Platform::MainWindow()) Platform::PostMessage(window, Platform::WM_CLOSE, 0, 0);
}

void LoginState::OnButton(UI::Control* button)
{
    if (!button) return;
    // Login and exit go first because they test the busy form themselves; the check in between
    // covers the other two buttons.
    if (button == loginButton_) PressLogin();
    else if (button == exitButton_) PressExit();
    else if (loginFrame_ && !loginFrame_->IsEnabled()) return;
    else if (button == optionsButton_) {
        if (PreGameState* preGame = PreGame()) preGame->ToggleOptionsPanel();
    }
    else if (button == newAccountButton_)
        Utility::OpenWebPage(AccountCreationUrl());
}

void LoginState::OnKeyDown(UI::UIRoot*, UI::KeyEvent* event)
{
    if (!event) return;
    // A screen stacked above this one (account creation shares the root) has the keys.
    if (App::GameStateManager::Instance()->Top().get() != this) return;
    // Enter and Escape come as characters (their key-down messages stop at the root).
    const int32_t key = event->character != 0 ? event->character : event->key;
    PreGameState* preGame = PreGame();
    const bool optionsShown = preGame && preGame->Options() && preGame->Options()->IsVisible();
    const bool termsShown = termsBlocker_ && termsBlocker_->IsVisible();
    if (key == 13) {
        // Enter is ignored while the options or the terms are shown, so it cannot start a login
        // behind them.
        if (!optionsShown && !termsShown) PressLogin();
    } else if (key == 27) {
        // Each Escape undoes one thing, in this order: options panel, terms, queue, and only with
        // none of these showing does it leave the game.
        if (optionsShown) preGame->ToggleOptionsPanel();
        else if (termsShown) HideTerms();
        else if (queueFrame_ && queueFrame_->IsVisible()) CancelLogin();
        else PressExit();
    }
}

void LoginState::CancelLogin(UI::Control*)
{
    // Cleared before the session is closed, so a connection result that still arrives is not taken
    // as this screen's and sends no login.
    connecting_ = false;
    if (session_ && session_->State() != Network::LoginSession::kNotConnected) session_->HalfClose();
    if (connectingFrame_) connectingFrame_->SetVisible(false);
    if (queueFrame_) queueFrame_->SetVisible(false);
    SetFormEnabled(true);
}

void LoginState::OnGatewayFocusGained(UI::Control*)
{
    UI::TextBox* field = gatewayBox_ ? gatewayBox_->TextField() : nullptr;
    if (field && field->GetText() == Data::GatewayPrompt) field->ClearText();
}

// The counterpart of OnGatewayFocusGained: blank text brings the prompt back, and other text is
// trimmed, so "  abc " becomes "abc".
void LoginState::OnGatewayFocusLost(UI::Control*)
{
    UI::TextBox* field = gatewayBox_ ? gatewayBox_->TextField() : nullptr;
    if (!field) return;
    const std::wstring text = Trimmed(field->GetText());
    field->SetText(text.empty() ? std::wstring(Data::GatewayPrompt) : text);
}

void LoginState::OnRememberToggled()
{
    // A missing check box counts as unticked, so the digest is then cleared from the settings.
    const bool remember = rememberBox_ && rememberBox_->IsChecked();
    Settings::GameConfig& config = Config();
    config.SetRememberPassword(remember);
    config.SetUsername(accountName_);
    // Unticking forgets the digest (the settings never keep it unless asked to).
    config.SetHashedPassword(remember ? storedDigest_ : L"");
    config.Save();
}

// Keeps the box in step when the option is changed elsewhere, such as in the options panel. The
// box is set first and the event raised by hand, so OnRememberToggled saves the matching state.
// Box and setting then agree, so a further change event from that save does not enter the branch
// again.
void LoginState::OnSettingChanged(std::wstring category, std::wstring key)
{
    if (category != L"LOGIN" || key != L"remember_password") return;
    if (rememberBox_ && Config().GetRememberPassword() != rememberBox_->IsChecked()) {
        rememberBox_->SetChecked(Config().GetRememberPassword(), false);
        rememberBox_->CheckedChanged.Invoke();
    }
    UpdatePasswordHint();
}

void LoginState::OnConnected(std::wstring text, bool connected)
{
    // Copied and cleared at once, so one press of the login button sends at most one login.
    const bool mine = connecting_;
    connecting_ = false;
    if (!connected) {
        if (connectingFrame_) connectingFrame_->SetVisible(false);
        SetFormEnabled(true);
        Message(text);
    } else if (mine && session_ && session_->State() == Network::LoginSession::kEncrypted) {
        // Only a connection this screen opened logs in (account creation opens its own).
        Message(text);
        Message(L"Authenticating user...");
        Network::PasswordDigest digest{};
        // The digest comes from the first source that has one: the typed password, then
        // storedDigest_, then the settings. A typed password thus overrides a remembered one.
        std::wstring typed = TextOf(passwordBox_);
        if (!typed.empty()) {
            digest = Network::DigestPassword(typed);
            // Kept for the settings after a successful login; the box is emptied below.
            WipeSecret(typedDigest_);
            typedDigest_ = DigestToHexString(digest);
        } else if (!storedDigest_.empty()) {
            ParseDigestHex(storedDigest_, digest);
        } else if (!ParseDigestHex(Config().GetHashedPassword(), digest) && passwordBox_) {
            passwordBox_->ClearText();
        }
        WipeSecret(typed);
        session_->SendLogin(usernameBox_ ? usernameBox_->GetText() : accountName_, digest);
        WipeSecret(digest);
        // The connecting notice stays up after this; OnLoginResult, OnSessionClosed or CancelLogin
        // takes it down.
        if (passwordBox_) passwordBox_->ClearText();
    }
    if (queueFrame_) queueFrame_->SetVisible(false);
    SetFormEnabled(true);
}

// Zero means success, and other codes are looked up as error text. After a failure the form is
// free again and the screen stays, so the user can retry.
void LoginState::OnLoginResult(uint8_t code)
{
    if (connectingFrame_) connectingFrame_->SetVisible(false);
    SetFormEnabled(true);
    if (code != 0) {
        // A rejected password must not reach storedDigest_ or the settings, which SaveSettings
        // would otherwise do after a later success.
        WipeSecret(typedDigest_);
        const std::wstring text = Data::GetBackendErrorText(code);
        if (PreGameState* preGame = PreGame()) preGame->AddMessage(text);
        LogMessage(L"Login failed: " + text, 0x2009, LogLevel::Warn);
        Network::SendTestingStatus(L"FailedAuthentication");
        return;
    }
    Message(L"Authenticated.");
    // Saved before the switch, because leaving this state deletes the boxes SaveSettings reads.
    SaveSettings();
    App::GameStateManager& manager = *App::GameStateManager::Instance();
    if (App::GameStatePtr select = manager.GetState(L"SelectCharacterState")) App::SwitchState(select, manager);
}

// Called only after a successful login, so a typed digest that reaches the settings is one the
// server has accepted.
void LoginState::SaveSettings()
{
    if (usernameBox_) accountName_ = usernameBox_->GetText();
    if (!typedDigest_.empty()) {
        // The typed digest becomes the stored one and its own copy is wiped, leaving typedDigest_
        // empty for the next attempt.
        WipeSecret(storedDigest_);
        storedDigest_ = typedDigest_;
        WipeSecret(typedDigest_);
    }
    Settings::GameConfig& config = Config();
    // The gateway is saved whether or not the password is remembered; the name and the digest
    // depend on that choice.
    if (gatewayBox_ && gatewayBox_->TextField()) config.SetGateway(gatewayBox_->TextField()->GetText());
    if (config.GetRememberPassword()) {
        config.SetUsername(accountName_);
        // An empty digest is not written, so it cannot erase one already saved.
        if (!storedDigest_.empty()) config.SetHashedPassword(storedDigest_);
    } else {
        // Clears the saved digest only; storedDigest_ still holds it for another login in this
        // run.
        config.SetHashedPassword(L"");
    }
    config.Save();
    if (passwordBox_) passwordBox_->ClearText();
    UpdatePasswordHint();
}

// Runs on each change of position and rebuilds the whole text. The form is locked even if the
// label is missing. The opening sentence depends on whether any time is left before the open beta.
void LoginState::ShowQueue(uint32_t ahead)
{
    if (queueFrame_) queueFrame_->SetVisible(true);
    SetFormEnabled(false);
    if (!queueLabel_) return;
    const std::wstring opening =
        OpenBetaSecondsLeft(static_cast<int64_t>(std::time(nullptr))) > 0
            ? L"The Open Beta servers are not yet online. You have been placed in a queue to log in when they come up. "
            : L"The servers are currently full while we work on adding capacity.\n";
    // With 12 ahead, the number is written as {12}; the braces mark the part the colour tag
    // applies to.
    queueLabel_->SetText(opening + L"There are <colour:rgb(255,0,0)>{" + std::to_wstring(ahead) +
                         L"} people ahead of you in the queue.");
}

void LoginState::OnSessionClosed(uint8_t code)
{
    LogMessage(L"Disconnected from login server: " + Data::GetBackendErrorText(code), 0x200E, LogLevel::Warn);
    // The attempt is over, so a digest still waiting for its login result is dropped, and the form
    // is freed for another try.
    WipeSecret(typedDigest_);
    if (queueFrame_) queueFrame_->SetVisible(false);
    if (connectingFrame_) connectingFrame_->SetVisible(false);
    SetFormEnabled(true);
}

}  // namespace States
