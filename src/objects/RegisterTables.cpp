// The object data tables whose rows the game object register files.
#include "objects/GameObjectRegister.h"

#include "data/Tables.h"

namespace Game {

namespace {

template <class Row>
RegisterRows RowsOf(const Data::TableHandle<Row>& table, const std::wstring& parent)
{
    RegisterRows rows;
    rows.table = table;
    for (const Row& row : table->Rows()) rows.entries.emplace_back(std::wstring(row.Id), parent);
    return rows;
}

}  // namespace

// Chests, NPCs, projectiles, characters, monster varieties, pets: the tables whose
// row layouts are declared so far take part.
std::vector<RegisterRows> ObjectTableRows(Resource::ResourceManager& manager)
{
    std::vector<RegisterRows> rows;
    rows.push_back(RowsOf(Data::GetChestsTable(manager), L"Metadata/Chests/Chest"));
    rows.push_back(RowsOf(Data::GetProjectilesTable(manager), L"Metadata/Projectiles/Projectile"));
    return rows;
}

}  // namespace Game
