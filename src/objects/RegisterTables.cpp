// The object data tables whose rows the game object register files.
#include "objects/GameObjectRegister.h"

#include "data/BaseItemTypes.h"
#include "data/CharacterTables.h"
#include "data/MonsterVarieties.h"
#include "data/NpcTables.h"
#include "data/Tables.h"

namespace Game {

namespace {

// Each row's path with the parent that `parentOf` gives it.
template <class Row, class Parent>
RegisterRows RowsOf(const Data::TableHandle<Row>& table, Parent&& parentOf)
{
    RegisterRows rows;
    rows.table = table;
    for (const Row& row : table->Rows()) rows.entries.emplace_back(std::wstring(row.Id), parentOf(row));
    return rows;
}

template <class Row> auto Fixed(const wchar_t* parent)
{
    return [parent](const Row&) { return std::wstring(parent); };
}

}  // namespace

std::vector<RegisterRows> ObjectTableRows(Resource::ResourceManager& manager)
{
    // Taken in this order, so that a missing table is reported as it always was.
    const auto monsterVarieties = Data::GetMonsterVarietiesTable(manager);
    const auto chests = Data::GetChestsTable(manager);
    const auto npcs = Data::GetNPCsTable(manager);
    const auto projectiles = Data::GetProjectilesTable(manager);
    const auto characters = Data::GetCharactersTable(manager);
    const auto pets = Data::GetPetTable(manager);

    std::vector<RegisterRows> rows;
    rows.push_back(RowsOf(chests, Fixed<Data::Chests_Row>(L"Metadata/Chests/Chest")));
    rows.push_back(RowsOf(npcs, Fixed<Data::NPCs_Row>(L"Metadata/NPC/NPC")));
    rows.push_back(RowsOf(projectiles, Fixed<Data::Projectiles_Row>(L"Metadata/Projectiles/Projectile")));
    rows.push_back(RowsOf(characters, Fixed<Data::Characters_Row>(L"Metadata/Characters/Character")));
    rows.push_back(RowsOf(monsterVarieties,
                          [](const Data::MonsterVarieties_Row& row) { return std::wstring(row.BaseObjectType); }));
    rows.push_back(RowsOf(pets, Fixed<Data::Pet_Row>(L"")));
    return rows;
}

DerivedTypeBase DerivedTypeBaseOf(const Data::RowRef<Data::MonsterVarieties_Row>& row)
{
    return {row.Table(), row.Get(), std::wstring(row->Id)};
}

}  // namespace Game
