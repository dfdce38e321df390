// The world of one object for fuzz targets that read component states: tables kept
// loaded (empty ones and a single stat), an object type written to a folder of the
// target's own, a small tile map and one object of that type.
#pragma once

#include "OwnFolder.h"
#include "TextFiles.h"
#include "data/TableWriter.h"
#include "data/Tables.h"
#include "objects/GameObject.h"
#include "objects/ObjectTypeRegistry.h"
#include "objects/World.h"
#include "terrain/TileMap.h"

#include <filesystem>
#include <string>
#include <vector>

namespace FuzzObjects {

// Loads an empty table of rows of that size into the default manager, kept by `keep`.
template <class Row> void Empty(std::vector<Resource::ResourceHandle>& keep, uint32_t rowBytes)
{
    keep.emplace_back(Data::GetTableFromBytes<Row>(Resource::GetDefaultResourceManager(),
                                                   Data::TableWriter(rowBytes).Bytes()).Get());
}

// "Data/Stats.dat" with one stat.
inline void LoadOneStat(std::vector<Resource::ResourceHandle>& keep)
{
    Data::TableWriter stats(28);
    stats.String(stats.AddRow(), 0, L"stat");
    keep.emplace_back(Data::GetTableFromBytes<Data::Stats_Row>(Resource::GetDefaultResourceManager(), stats.Bytes()).Get());
}

struct ObjectWorld {
    // Writes "Metadata/<name>.ot" with the type's text into the target's own folder and
    // makes the folder current, so that the target's other files go beside it.
    ObjectWorld(const std::wstring& typeName, const std::wstring& typeText)
        : folder(Fuzzing::OwnFolder()), typePath(L"Metadata/" + typeName)
    {
        WriteText(folder / "Metadata" / (typeName + L".ot"), typeText);
        std::filesystem::current_path(folder);
        reg.SetPrimary(L"ot", &ot);
        world.SetTileMap(&map);
    }
    // A new object of the type; the first one made is `object`.
    Game::GameObject& Create()
    {
        Game::GameObject& made = Game::GameObject::CreateLocal(world, Game::GetGameObjectType(typePath, resources, reg));
        if (object == nullptr) object = &made;
        return made;
    }

    std::filesystem::path folder;
    std::wstring typePath;
    Resource::ResourceManager resources;
    Game::ObjectTypeRegistry ot;
    Game::TypeRegister reg;
    Terrain::TileMap map{4, 4};
    Game::World world;
    Game::GameObject* object = nullptr;
};

}  // namespace FuzzObjects
