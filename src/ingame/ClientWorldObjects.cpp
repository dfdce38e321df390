// The client world's objects in its scene: an awake object's Render component is in the
// attached scene, with the world's tree and the tile map's decal grid.
#include "ingame/ClientWorld.h"

#include "objects/GameObject.h"
#include "objects/WorldObjectManager.h"
#include "scripting/Render.h"

namespace InGame {

ClientWorld::ObjectScene::ObjectScene(ClientWorld& world) : world_(world)
{
    world_.GetObjectManager().AddListener(this);
}

ClientWorld::ObjectScene::~ObjectScene()
{
    world_.GetObjectManager().RemoveListener(this);
}

void ClientWorld::ObjectScene::OnObjectWake(Game::GameObject& object)
{
    if (world_.scene_ == nullptr || world_.worldTree_ == nullptr) return;
    if (Game::Render* render = Game::GetRenderComponent(object))
        render->AddToScene(*world_.worldTree_, *world_.scene_, world_.tileMap_ ? &world_.tileMap_->Decals() : nullptr);
}

void ClientWorld::ObjectScene::OnObjectSleep(Game::GameObject& object)
{
    if (world_.scene_ == nullptr) return;
    if (Game::Render* render = Game::GetRenderComponent(object)) render->RemoveFromScene();
}

void ClientWorld::WakeObjectsInScene()
{
    GetObjectManager().ForEachAwake([&](Game::GameObject& object) { objectScene_.OnObjectWake(object); });
}

void ClientWorld::SleepObjectsInScene()
{
    GetObjectManager().ForEachAwake([&](Game::GameObject& object) { objectScene_.OnObjectSleep(object); });
}

}  // namespace InGame
