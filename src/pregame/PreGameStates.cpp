// The pre-game states.
#include "pregame/PreGameStates.h"

#include "Resource/ResourceManager.h"
#include "app/Log.h"
#include "data/BackendErrors.h"
#include "data/CharacterTables.h"
#include "ingame/InGameState.h"
#include "network/LoginSession.h"
#include "network/MessageShapes.h"
#include "network/TestingMaster.h"
#include "platform/Text.h"
#include "settings/GameConfig.h"

#include <stdexcept>

namespace States {

namespace {

using Utility::LogLevel;
using Utility::LogMessage;

constexpr size_t kDigestDigits = 64;

void Info(const std::wstring& text, uint32_t site)
{
    LogMessage(text, site, LogLevel::Info);
}

// The stored digest back as bytes: exactly 64 hexadecimal digits, either case.
bool DigestFromSetting(const std::wstring& text, Network::PasswordDigest& digest)
{
    if (text.size() != kDigestDigits) return false;
    std::vector<uint8_t> bytes;
    if (!Platform::BytesFromHex(Platform::Utf8FromWide(text), bytes) || bytes.size() != digest.size()) return false;
    std::copy(bytes.begin(), bytes.end(), digest.begin());
    return true;
}

}  // namespace

PreGameState::PreGameState(Renderer::RenderSystem& renderer)
    : GameState(L"PreGameState", true, true, true), renderer_(renderer), port_(Network::LoginSession::kDefaultPort)
{
}

PreGameState::~PreGameState()
{
    ReleaseLogin();
}

void PreGameState::SetAutoLogin(const Settings::GameConfig* config, std::wstring port)
{
    config_ = config;
    port_ = std::move(port);
}

void PreGameState::OnEnter()
{
    Info(L"Entered PreGameState", 0x2001);
    // The login screen stands in this state's place until it is built.
    Network::SendTestingStatus(L"AtLoginScreen");
    if (loginTried_) return;
    loginTried_ = true;
    StartAutoLogin();
}

void PreGameState::StartAutoLogin()
{
    if (!config_) return;
    const std::wstring username = config_->GetUsername();
    const std::wstring hashedPassword = config_->GetHashedPassword();
    const std::wstring gateway = config_->GetGateway();
    std::wstring missing;
    size_t missingCount = 0;
    for (const auto& [name, value] : {std::pair<const wchar_t*, const std::wstring*>{L"username", &username},
                                      {L"hashed_password", &hashedPassword}, {L"gateway", &gateway}}) {
        if (!value->empty()) continue;
        missing += (missing.empty() ? L"" : L", ") + std::wstring(name);
        ++missingCount;
    }
    if (missingCount == 1) {
        Info(L"No automatic login: the LOGIN setting " + missing + L" is missing", 0x2002);
        return;
    }
    if (missingCount > 1) {
        Info(L"No automatic login: the LOGIN settings " + missing + L" are missing", 0x2002);
        return;
    }
    if (!DigestFromSetting(hashedPassword, passwordDigest_)) {
        Info(L"No automatic login: the LOGIN setting hashed_password is not 64 hexadecimal digits", 0x2003);
        return;
    }

    std::wstring host;
    try {
        const auto realms = Data::GetTable<Data::Realms_Row>(Resource::GetDefaultResourceManager());
        host = Data::ChooseGatewayServer(*realms, gateway);
    } catch (const std::exception& error) {
        LogMessage(L"No automatic login: the gateways cannot be read: " + Platform::WideFromUtf8(error.what()), 0x2004,
                   LogLevel::Crit);
        return;
    }
    accountName_ = username;
    login_ = std::make_unique<Network::LoginSession>();
    login_->ConnectResult.Add(this, &PreGameState::OnConnectResult);
    login_->LoginResult.Add(this, &PreGameState::OnLoginResult);
    login_->CharacterListReceived.Add(this, &PreGameState::OnCharacterList);
    login_->PlayCharacterResult.Add(this, &PreGameState::OnPlayCharacterResult);
    login_->InstanceTicketReceived.Add(this, &PreGameState::OnInstanceTicket);
    login_->Disconnected.Add(this, &PreGameState::OnDisconnected);
    Info(L"Connecting to login server... (gateway " + gateway + L", " + host + L" port " + port_ + L")", 0x2005);
    login_->ConnectAsync(host, port_);
}

void PreGameState::Update(uint64_t now, uint32_t elapsed)
{
    ++frames_;
    if (!login_) return;
    try {
        login_->Tick(now, elapsed);
    } catch (const std::exception& error) {
        LogMessage(L"Login failed: " + Platform::WideFromUtf8(error.what()), 0x2006, LogLevel::Crit);
        ReleaseLogin();
        return;
    }
    if (ticket_) {
        Ticket ticket = std::move(*ticket_);
        ticket_.reset();
        EnterGame(std::move(ticket));
    } else if (loginEnded_) {
        ReleaseLogin();
    }
}

void PreGameState::OnConnectResult(std::wstring text, bool connected)
{
    Info(text, 0x2007);
    if (!connected) {
        loginEnded_ = true;
        return;
    }
    Info(L"Authenticating user...", 0x2008);
    login_->SendLogin(accountName_, passwordDigest_);
    passwordDigest_.fill(0);
}

void PreGameState::OnLoginResult(uint8_t code)
{
    if (code != 0) {
        LogMessage(L"Login failed: " + Data::GetBackendErrorText(code), 0x2009, LogLevel::Warn);
        Network::SendTestingStatus(L"FailedAuthentication");
        return;
    }
    // The character selection opens: it tells the server, which sends the lists.
    Network::SocketStream* stream = login_->Stream();
    Network::IdOnlyMessage(Network::IdOnlyMessage::kCharacterSelectionOpened).Write(*stream);
    stream->Send(false);
    Info(L"Logged in as " + accountName_, 0x200A);
    Network::SendTestingStatus(L"AtCharacterSelect");
}

void PreGameState::OnCharacterList(std::vector<Network::CharacterEntry> characters, uint32_t selectIndex)
{
    if (characterPlayed_) return;
    if (characters.empty()) {
        Info(L"No character to play", 0x200B);
        return;
    }
    const Network::CharacterEntry& chosen = characters[selectIndex < characters.size() ? selectIndex : 0];
    characterPlayed_ = true;
    Info(L"Playing " + chosen.name, 0x200C);
    login_->SendPlayCharacter(chosen.name);
}

void PreGameState::OnPlayCharacterResult(uint8_t code)
{
    LogMessage(L"Unable to play the character: " + Data::GetBackendErrorText(code), 0x200D, LogLevel::Warn);
}

void PreGameState::OnInstanceTicket(Network::InstanceTicket ticket, std::wstring characterName,
                                    Data::RowRef<Data::WorldAreas_Row>)
{
    // The switch waits until the session's frame has ended.
    ticket_ = Ticket{std::move(ticket), std::move(characterName)};
}

void PreGameState::OnDisconnected(uint8_t code)
{
    LogMessage(L"Disconnected from login server: " + Data::GetBackendErrorText(code), 0x200E, LogLevel::Warn);
    loginEnded_ = true;
}

std::unique_ptr<Network::LoginSession> PreGameState::ReleaseLogin()
{
    if (!login_) return nullptr;
    login_->ConnectResult.Remove(this, &PreGameState::OnConnectResult);
    login_->LoginResult.Remove(this, &PreGameState::OnLoginResult);
    login_->CharacterListReceived.Remove(this, &PreGameState::OnCharacterList);
    login_->PlayCharacterResult.Remove(this, &PreGameState::OnPlayCharacterResult);
    login_->InstanceTicketReceived.Remove(this, &PreGameState::OnInstanceTicket);
    login_->Disconnected.Remove(this, &PreGameState::OnDisconnected);
    passwordDigest_.fill(0);
    return std::move(login_);
}

void PreGameState::EnterGame(Ticket ticket)
{
    App::GameStateManager& manager = *App::GameStateManager::Instance();
    const App::GameStatePtr state = manager.GetState(kInGameStateName);
    auto* inGame = dynamic_cast<InGameState*>(state.get());
    if (!inGame) {
        LogMessage(L"No in-game state to play in", 0x200F, LogLevel::Crit);
        ReleaseLogin();
        return;
    }
    inGame->ConnectToInstance(ticket.ticket, ticket.characterName, ReleaseLogin());
    App::PopStates(manager.StackSize(), manager);
    App::PushState(manager, state);
}

EscapeState::EscapeState() : GameState(L"EscapeState", false, false, true) {}
AreaLoadingState::AreaLoadingState() : GameState(L"AreaLoadingState", false, true, true) {}
LoginState::LoginState() : GameState(L"LoginState", false, false, false) {}
CreateAccountState::CreateAccountState() : GameState(L"CreateAccountState", false, false, true) {}
SelectCharacterState::SelectCharacterState() : GameState(L"SelectCharacterState", false, false, false) {}
CreateCharacterState::CreateCharacterState() : GameState(L"CreateCharacterState", false, false, false) {}
DeleteCharacterState::DeleteCharacterState() : GameState(L"DeleteCharacterState", false, false, false) {}
ChangePasswordState::ChangePasswordState() : GameState(L"ChangePasswordState", false, false, false) {}

}  // namespace States
