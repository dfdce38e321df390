// The pre-game states.
#include "pregame/PreGameStates.h"

#include "Resource/ResourceManager.h"
#include "app/Log.h"
#include "data/BackendErrors.h"
#include "data/CharacterTables.h"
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

LoginState::LoginState() : PreGameOverlay(L"LoginState", false, false, false) {}

LoginState::~LoginState()
{
    Subscribe(session_, false);
    passwordDigest_.fill(0);
}

void LoginState::Subscribe(Network::LoginSession* session, bool add)
{
    if (!session) return;
    if (add) {
        session->ConnectResult.Add(this, &LoginState::OnConnectResult);
        session->LoginResult.Add(this, &LoginState::OnLoginResult);
        session->CharacterListReceived.Add(this, &LoginState::OnCharacterList);
        session->PlayCharacterResult.Add(this, &LoginState::OnPlayCharacterResult);
        session->Disconnected.Add(this, &LoginState::OnDisconnected);
    } else {
        session->ConnectResult.Remove(this, &LoginState::OnConnectResult);
        session->LoginResult.Remove(this, &LoginState::OnLoginResult);
        session->CharacterListReceived.Remove(this, &LoginState::OnCharacterList);
        session->PlayCharacterResult.Remove(this, &LoginState::OnPlayCharacterResult);
        session->Disconnected.Remove(this, &LoginState::OnDisconnected);
    }
}

void LoginState::SetLoginSession(Network::LoginSession* session)
{
    Subscribe(session_, false);
    PreGameOverlay::SetLoginSession(session);
    Subscribe(session_, true);
}

void LoginState::SetAccountName(const std::wstring& name)
{
    accountName_ = name;
}

void LoginState::SetStoredDigest(const Network::PasswordDigest& digest)
{
    storedDigest_ = Platform::WideFromUtf8(Platform::HexFromBytes(digest));
}

void LoginState::OnEnter()
{
    Network::SendTestingStatus(L"AtLoginScreen");
    if (loginTried_) return;
    loginTried_ = true;
    StartAutoLogin();
}

void LoginState::StartAutoLogin()
{
    if (!config_ || !session_) return;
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
    Info(L"Connecting to login server... (gateway " + gateway + L", " + host + L" port " + port_ + L")", 0x2005);
    session_->ConnectAsync(host, port_);
}

void LoginState::OnConnectResult(std::wstring text, bool connected)
{
    Info(text, 0x2007);
    if (!connected) {
        passwordDigest_.fill(0);
        return;
    }
    Info(L"Authenticating user...", 0x2008);
    session_->SendLogin(accountName_, passwordDigest_);
    passwordDigest_.fill(0);
}

void LoginState::OnLoginResult(uint8_t code)
{
    if (code != 0) {
        LogMessage(L"Login failed: " + Data::GetBackendErrorText(code), 0x2009, LogLevel::Warn);
        Network::SendTestingStatus(L"FailedAuthentication");
        return;
    }
    // The character selection opens: it tells the server, which sends the lists.
    Network::SocketStream* stream = session_->Stream();
    Network::IdOnlyMessage(Network::IdOnlyMessage::kCharacterSelectionOpened).Write(*stream);
    stream->Send(false);
    Info(L"Logged in as " + accountName_, 0x200A);
    Network::SendTestingStatus(L"AtCharacterSelect");
}

void LoginState::OnCharacterList(std::vector<Network::CharacterEntry> characters, uint32_t selectIndex)
{
    if (characterPlayed_) return;
    if (characters.empty()) {
        Info(L"No character to play", 0x200B);
        return;
    }
    const Network::CharacterEntry& chosen = characters[selectIndex < characters.size() ? selectIndex : 0];
    characterPlayed_ = true;
    Info(L"Playing " + chosen.name, 0x200C);
    session_->SendPlayCharacter(chosen.name);
}

void LoginState::OnPlayCharacterResult(uint8_t code)
{
    LogMessage(L"Unable to play the character: " + Data::GetBackendErrorText(code), 0x200D, LogLevel::Warn);
}

void LoginState::OnDisconnected(uint8_t code)
{
    LogMessage(L"Disconnected from login server: " + Data::GetBackendErrorText(code), 0x200E, LogLevel::Warn);
}

SelectCharacterState::SelectCharacterState() : PreGameOverlay(L"SelectCharacterState", false, false, false) {}

void SelectCharacterState::OnEnter()
{
    if (auto* preGame = dynamic_cast<PreGameState*>(
            App::GameStateManager::Instance()->GetState(PreGameState::kName).get()))
        preGame->DescendToHold();
}

void SelectCharacterState::OnExit()
{
    if (auto* preGame = dynamic_cast<PreGameState*>(
            App::GameStateManager::Instance()->GetState(PreGameState::kName).get()))
        preGame->AscendToDeck();
}

EscapeState::EscapeState() : GameState(L"EscapeState", false, false, true) {}
AreaLoadingState::AreaLoadingState() : GameState(L"AreaLoadingState", false, true, true) {}
CreateCharacterState::CreateCharacterState() : PreGameOverlay(L"CreateCharacterState", false, false, false) {}
DeleteCharacterState::DeleteCharacterState() : PreGameOverlay(L"DeleteCharacterState", false, false, false) {}

}  // namespace States
