// The in-game state.
#include "ingame/InGameState.h"

#include "Resource/ResourceManager.h"
#include "app/Log.h"
#include "ingame/ClientWorld.h"
#include "network/LoginSession.h"
#include "network/TestingMaster.h"
#include "network/instance/InstanceSession.h"
#include "objects/Positioned.h"
#include "platform/Text.h"

#include <algorithm>

namespace States {

namespace {

using Utility::LogLevel;
using Utility::LogMessage;

}  // namespace

InGameState::InGameState(Renderer::RenderSystem& renderer)
    : GameState(L"InGameState", true, true, true), renderer_(renderer), camera_(InGame::kDefaultCameraOffset)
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
    world_->SetDevice(renderer_.GetDevice());
    world_->SetFader([this](float seconds, bool towardsVisible) { renderer_.StartFade(seconds, towardsVisible); });
    session_ = std::make_unique<Network::InstanceSession>(*world_, ticket.addresses, ticket.ticket, characterName,
                                                          ticket.keyBlock);
    session_->EnteredInstance.AddFixed([this] {
        LogMessage(L"Entered the instance", 0x2101, LogLevel::Info);
        ShowWorld();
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

void InGameState::ShowWorld()
{
    Renderer::Scene& scene = renderer_.GetScene();
    HideWorld();
    const Renderer::CameraSettings& planes = world_->Environment().camera;
    camera_.nearPlane = planes.nearClip;
    camera_.farPlane = planes.farClip;
    const Settings::DisplaySettings& display = renderer_.GetDisplaySettings();
    const Platform::SurfaceDescription size =
        renderer_.GetDevice() != nullptr ? renderer_.GetDevice()->BackBuffer()
                                         : Platform::SurfaceDescription{uint32_t(std::max(display.width, 1)),
                                                                        uint32_t(std::max(display.height, 1)),
                                                                        Platform::D3DFMT_A8R8G8B8, 0};
    camera_.SetViewport(size.width, size.height);
    scene.SetCamera(&camera_);
    scene.SetWorld(world_.get());
    const Game::GameObject* player = world_->LocalPlayer();
    const auto* positioned = player != nullptr ? dynamic_cast<const Game::Positioned*>(&player->GetPositioned()) : nullptr;
    if (positioned == nullptr || world_->GetClientTileMap() == nullptr) return;
    const Utility::PointF at = positioned->Drawn();
    const float height = -world_->GetClientTileMap()->GetHeightAt(at.x, at.y);
    camera_.Update({at.x, at.y, height}, InGame::kDefaultCameraOffset, 0.0f);
}

void InGameState::HideWorld()
{
    Renderer::Scene& scene = renderer_.GetScene();
    if (world_ && scene.GetWorld() == world_.get()) scene.SetWorld(nullptr);
    if (scene.GetCamera() == &camera_) scene.SetCamera(nullptr);
}

void InGameState::EndSession()
{
    HideWorld();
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
