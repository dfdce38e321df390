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

void Info(const std::wstring& text, uint32_t site)
{
    LogMessage(text, site, LogLevel::Info);
}

}  // namespace

SelectCharacterState::SelectCharacterState() : PreGameOverlay(L"SelectCharacterState", false, false, false) {}

SelectCharacterState::~SelectCharacterState() { Subscribe(session_, false); }

void SelectCharacterState::Subscribe(Network::LoginSession* session, bool add)
{
    if (!session) return;
    if (add) {
        session->CharacterListReceived.Add(this, &SelectCharacterState::OnCharacterList);
        session->PlayCharacterResult.Add(this, &SelectCharacterState::OnPlayCharacterResult);
    } else {
        session->CharacterListReceived.Remove(this, &SelectCharacterState::OnCharacterList);
        session->PlayCharacterResult.Remove(this, &SelectCharacterState::OnPlayCharacterResult);
    }
}

void SelectCharacterState::SetLoginSession(Network::LoginSession* session)
{
    Subscribe(session_, false);
    PreGameOverlay::SetLoginSession(session);
    Subscribe(session_, true);
}

void SelectCharacterState::OnCharacterList(std::vector<Network::CharacterEntry> characters, uint32_t selectIndex)
{
    if (playing_) return;
    if (characters.empty()) {
        Info(L"No character to play", 0x200B);
        return;
    }
    const Network::CharacterEntry& chosen = characters[selectIndex < characters.size() ? selectIndex : 0];
    playing_ = true;
    Info(L"Playing " + chosen.name, 0x200C);
    session_->SendPlayCharacter(chosen.name);
}

void SelectCharacterState::OnPlayCharacterResult(uint8_t code)
{
    playing_ = false;
    LogMessage(L"Unable to play the character: " + Data::GetBackendErrorText(code), 0x200D, LogLevel::Warn);
}

void SelectCharacterState::OnEnter()
{
    playing_ = false;
    // The selection is open: the server sends the lists.
    if (session_ && session_->Stream()) {
        Network::SocketStream* stream = session_->Stream();
        Network::IdOnlyMessage(Network::IdOnlyMessage::kCharacterSelectionOpened).Write(*stream);
        stream->Send(false);
    }
    Network::SendTestingStatus(L"AtCharacterSelect");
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
