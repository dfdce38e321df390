// The register through which world object types are found and loaded: filled from the
// object data tables, from the register file and from derived types ("@" + number).
#pragma once

#include "Resource/ResourceManager.h"
#include "app/CallbackList.h"
#include "objects/GameObject.h"
#include "objects/types/ObjectType.h"

#include <istream>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace Data {
struct MonsterVarieties_Row;
template <class Row> class RowRef;
}

namespace Game {

// The rows of one table as register entries: each row's metadata path and the parent
// its type derives from, with a handle that keeps the table loaded.
struct RegisterRows {
    Resource::ResourceHandle table;
    std::vector<std::pair<std::wstring, std::wstring>> entries;
};

// The row a derived type is based on: its table (kept loaded), the row and its path.
struct DerivedTypeBase {
    Resource::ResourceHandle table;
    const void* row;
    std::wstring path;
};

class GameObjectRegister : public Resource::LoadedResource, public TypeRegister {
public:
    static constexpr wchar_t DefaultPath[] = L"Metadata/GameObjectRegister";
    // Words of the register file longer than this are read as several words.
    static constexpr size_t MaxWordLength = 254;

    // Builds from the tables of the default resource manager and the register file at
    // the path (no extension).
    GameObjectRegister(const std::wstring& path, Resource::ResourceManager* manager);
    // Builds from given rows, in order, then the words of a register file.
    GameObjectRegister(const std::wstring& path, Resource::ResourceManager* manager,
                       std::vector<RegisterRows> rows, std::wistream& registerFile);
    ~GameObjectRegister() override;

    // Registers base path + "@" + number once (firing derivedTypeAdded the first time)
    // and returns its type, loaded through this register.
    GameObjectTypeHandle AddDerivedType(const DerivedTypeBase& base, uint32_t number);
    // The type of the entry with that key, or null when no entry has it.
    GameObjectTypeHandle FindByHash(uint32_t key);

    Utility::CallbackList<const DerivedTypeBase*> derivedTypeAdded;

private:
    void Fill(std::vector<RegisterRows> rows, std::wistream& registerFile);

    std::vector<Resource::ResourceHandle> tables_;
    // Ordered by the base row's address, then the number.
    std::set<std::pair<const void*, uint32_t>> derivedTypes_;
    std::vector<Resource::ResourceHandle> derivedBases_;
};

using GameObjectRegisterHandle = Resource::Handle<GameObjectRegister>;

// The register of the default resource manager, built on first use; a failure is
// reported through the error callback and raised again.
GameObjectRegisterHandle GetGameObjectRegister();

// The rows of the object data tables of the manager, in registration order (chests,
// NPCs, projectiles, characters, monster varieties under their base types, pets): a
// later entry of the same key replaces an earlier one, so this order decides which
// parent wins.
std::vector<RegisterRows> ObjectTableRows(Resource::ResourceManager& manager);

// A monster variety row as the base of derived types ("@" + level).
DerivedTypeBase DerivedTypeBaseOf(const Data::RowRef<Data::MonsterVarieties_Row>& row);

// Reads the next word of at most `limit` units; false at the end of the input.
bool ReadRegisterWord(std::wistream& stream, std::wstring& word, size_t limit);

}  // namespace Game
