// A world with a tile map and the game's "ot" registry for the placement, animation
// and life tests: object types are written as files in the test's folder.
#pragma once

#include "TestComponents.h"
#include "objects/GameObject.h"
#include "objects/GameObjectRegister.h"
#include "objects/ObjectTypeRegistry.h"
#include "objects/World.h"
#include "terrain/TileMap.h"

#include <sstream>
#include <string>

namespace TestObjects {

// The game object register of the default resource manager, made without rows when no
// test has made it yet: types named by paths load through it.
inline Resource::Handle<Game::GameObjectRegister> DefaultGameObjectRegister()
{
    std::wistringstream none;
    return Resource::GetOrLoad<Game::GameObjectRegister>(
        Resource::GetDefaultResourceManager(), Game::GameObjectRegister::DefaultPath, [&] {
            return std::make_unique<Game::GameObjectRegister>(Game::GameObjectRegister::DefaultPath,
                                                              &Resource::GetDefaultResourceManager(),
                                                              std::vector<Game::RegisterRows>{}, none);
        });
}

class WorldFixture : public ObjectFilesFixture {
public:
    // A map of 4 x 4 tiles by default: world units 0 to 91 on both axes.
    explicit WorldFixture(int32_t tiles = 4) : map_(tiles, tiles)
    {
        reg_.SetPrimary(L"ot", &ot_);
        world_.SetTileMap(&map_);
    }
    ~WorldFixture() { world_.GetObjectManager().Clear(); }

    // Writes "<path>.ot" with the given component blocks and loads it.
    Game::GameObjectTypeHandle Type(const std::string& path, const std::wstring& blocks)
    {
        Write(path + ".ot", L"version 2\r\nextends \"nothing\"\r\n" + blocks);
        return Game::GetGameObjectType(std::wstring(path.begin(), path.end()), resources_, reg_);
    }
    Game::GameObject& Make(const Game::GameObjectTypeHandle& type)
    {
        return Game::GameObject::CreateLocal(world_, type);
    }

    Game::ObjectTypeRegistry ot_;
    Game::TypeRegister reg_;
    Resource::ResourceManager resources_;
    Terrain::TileMap map_;
    Game::World world_;
};

}  // namespace TestObjects
