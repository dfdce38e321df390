// The client world and its tile map.
#include "ingame/ClientWorld.h"

#include "ingame/ClientTerrain.h"
#include "objects/types/ComponentLookup.h"
#include "objects/GameObject.h"
#include "objects/Player.h"
#include "objects/components/Portal.h"
#include "objects/Positioned.h"

namespace InGame {

ClientTileMap::ClientTileMap(int32_t widthTiles, int32_t heightTiles, Game::WorldObjectManager& objects)
    : TileMap(widthTiles, heightTiles), window_(*this, objects)
{
    isClientMap = true;
}

void ClientTileMap::AddObject(Terrain::TileObject& object)
{
    TileMap::AddObject(object);
    window_.OnAdded(object);
}

void ClientTileMap::RemoveObject(Terrain::TileObject& object)
{
    const bool wasInside = window_.FiledInside(object);
    TileMap::RemoveObject(object);
    window_.OnRemoved(object, wasInside);
}

void ClientTileMap::MoveObject(Terrain::TileObject& object)
{
    const bool wasInside = window_.FiledInside(object);
    TileMap::MoveObject(object);
    window_.OnMoved(object, wasInside);
}

void ClientTileMap::AddSoundEmitter(Utility::Point at, const Terrain::TileExtra& extra)
{
    soundEmitters_.push_back({at, extra});
    if (objectFactory == nullptr) return;
    Terrain::MapObjectPose pose;
    pose.x = (static_cast<float>(at.x) + 0.5f) * 250.0f / 23.0f;
    pose.y = (static_cast<float>(at.y) + 0.5f) * 250.0f / 23.0f;
    objectFactory->CreateObject(SoundEmitterTypePath, Resource::ResourceHandle(), std::wstring(), pose, true);
}

namespace {

TerrainGenerator installedGenerator = &GenerateAreaTerrain;
uint32_t critterVariant = Terrain::UnfilteredCritterVariant;

}  // namespace

uint32_t CritterVariant()
{
    return critterVariant;
}

const Terrain::CritterChoice& ChooseAreaCritter(const Terrain::CritterSet& set,
                                                const Terrain::GroundTypeHandle& ground)
{
    return Terrain::ChooseCritter(set, ground, critterVariant);
}

void SetTerrainGenerator(TerrainGenerator generator)
{
    installedGenerator = generator;
}

TerrainGenerator GetTerrainGenerator()
{
    return installedGenerator;
}

ClientWorld::~ClientWorld()
{
    if (handlers_ != nullptr && objectMessages_) handlers_->RemoveHandler(*objectMessages_);
    // The objects go while their tile map still exists.
    GetObjectManager().Clear();
}

ClientTileMap& ClientWorld::CreateTileMap(int32_t widthTiles, int32_t heightTiles)
{
    tileMap_ = std::make_unique<ClientTileMap>(widthTiles, heightTiles, GetObjectManager());
    SetTileMap(tileMap_.get());
    return *tileMap_;
}

const Game::PortalDestination* ClientWorld::FindPortalDestination(uint32_t objectId) const
{
    for (const auto& destination : portalDestinations_)
        if (destination.objectId == objectId) return &destination;
    return nullptr;
}

void ClientWorld::AddPortalDestination(Game::PortalDestination destination)
{
    portalDestinations_.push_back(destination);
    Game::GameObject* object = GetObjectManager().Find(destination.objectId);
    if (object == nullptr) return;
    if (auto* portal = Game::FindComponentAs<Game::Portal>(*object, Game::PortalType::ComponentName))
        portal->SetDestination(destination.areaIndex, destination.areaName);
}

void ClientWorld::LoadArea(Data::RowRef<Data::WorldAreas_Row> area, uint32_t seed, const Stats::SortedStatList& areaStats)
{
    SetAreaRow(area);
    seed_ = seed;
    areaStats_ = areaStats;
    hashes_ = installedGenerator != nullptr ? installedGenerator(*this, area, seed) : TerrainHashes{};
}

void ClientWorld::SetLocalPlayer(Game::GameObject* player, uint32_t environmentIndex)
{
    localPlayer_ = player;
    environmentIndex_ = environmentIndex;
    if (player == nullptr) return;
    const auto* component = Game::FindComponentAs<Game::Player>(*player, Game::PlayerComponentType::ComponentName);
    if (component == nullptr) return;
    const uint32_t value = component->StateByte();
    critterVariant = value < Terrain::CritterVariantCount ? value : Terrain::UnfilteredCritterVariant;
}

void ClientWorld::AddTimedEffect(uint32_t kind, float duration, const std::pair<int32_t, int32_t>& position,
                                 float radius, uint32_t index, uint8_t flag)
{
    timedEffects_.push_back({kind, duration, position, radius, index, flag});
}

void ClientWorld::UpdateAfterObjects(float)
{
    if (localPlayer_ == nullptr || tileMap_ == nullptr) return;
    const auto* positioned = dynamic_cast<const Game::Positioned*>(&localPlayer_->GetPositioned());
    if (positioned == nullptr) return;
    const Utility::Point at = positioned->Position();
    tileMap_->UpdateActiveWindow(at.x, at.y);
}

void ClientWorld::ListenForObjectMessages(Network::MessageDispatcher& handlers, Game::GameObjectRegisterHandle reg)
{
    if (handlers_ != nullptr && objectMessages_) handlers_->RemoveHandler(*objectMessages_);
    objectMessages_ = std::make_unique<ObjectMessages>(*this, std::move(reg));
    handlers_ = &handlers;
    handlers.AddHandler(*objectMessages_);
}

}  // namespace InGame

namespace InGame {

void ClientWorld::StopListeningForObjectMessages(Network::MessageDispatcher& handlers)
{
    if (handlers_ != &handlers) return;
    if (objectMessages_) handlers.RemoveHandler(*objectMessages_);
    handlers_ = nullptr;
}

}  // namespace InGame
