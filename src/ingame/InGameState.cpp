// The in-game state.
#include "ingame/InGameState.h"

#include "Resource/ResourceManager.h"
#include "app/Log.h"
#include "ingame/ClientWorld.h"
#include "network/LoginSession.h"
#include "network/TestingMaster.h"
#include "network/instance/InstanceSession.h"
#include "platform/Text.h"

namespace States {

namespace {

using Utility::LogLevel;
using Utility::LogMessage;

}  // namespace

InGameState::InGameState(Renderer::RenderSystem& renderer) : GameState(L"InGameState", true, true, true), renderer_(renderer)
{
}

InGameState::~InGameState()
{
    EndSession();
}

void InGameState::ConnectToInstance(const Network::InstanceTicket& ticket, const std::wstring& characterName,
                                    std::unique_ptr<Network::LoginSession> login)
{
    EndSession();
    // What the last area used and this one does not is collected once the player stands
    // in this one.
    Resource::StartResourceGeneration();
    login_ = std::move(login);
    world_ = std::make_unique<InGame::ClientWorld>();
    world_->SetFader([this](float seconds, bool towardsVisible) { renderer_.StartFade(seconds, towardsVisible); });
    session_ = std::make_unique<Network::InstanceSession>(*world_, ticket.addresses, ticket.ticket, characterName,
                                                          ticket.keyBlock);
    session_->EnteredInstance.AddFixed([this] {
        LogMessage(L"Entered the instance", 0x2101, LogLevel::Info);
        Resource::CollectGarbage(garbageGenerations_);
        Network::SendTestingStatus(L"EnteredInstance");
    });
}

void InGameState::Update(uint64_t now, uint32_t elapsed)
{
    if (!session_) return;
    try {
        session_->Tick(now, elapsed);
    } catch (const std::exception& error) {
        ReturnToPreGame(Platform::WideFromUtf8(error.what()));
        return;
    }
    if (session_->GetState() == Network::InstanceSession::Failed) ReturnToPreGame(session_->ErrorText());
}

void InGameState::EndSession()
{
    session_.reset();
    world_.reset();
    login_.reset();
}

void InGameState::ReturnToPreGame(const std::wstring& error)
{
    LogMessage(L"Left the instance: " + error, 0x2102, LogLevel::Warn);
    EndSession();
    App::GameStateManager& manager = *App::GameStateManager::Instance();
    const App::GameStatePtr preGame = manager.GetState(kPreGameStateName);
    if (!preGame) return;
    App::PopStates(manager.StackSize(), manager);
    App::PushState(manager, preGame);
}

}  // namespace States
