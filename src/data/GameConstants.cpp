// Filling the game constants record.
#include "data/GameConstants.h"

namespace Data {

namespace {

// Copies eight named constants from a table into one record kept for the whole program.
// ReadGameConstantValues fetches each through Required, which throws when the name has no row, and
// scales the two drop chances with Percent. GetGameConstantValues runs that read on first use and
// afterwards returns the same record.
int32_t Required(const DataTable<GameConstants_Row>& table, std::wstring_view name)
{
    const RowRef<GameConstants_Row> row = table.FindById(name);
    if (!row) {
        Resource::Exception error{std::wstring(GameConstants_Row::FilePath)};
        error << L"The game constant " << name << L" is missing; is the file out of date?";
        throw error;
    }
    return row->Value;
}

// The content's percentages become chances through the single-precision 0.01.
float Percent(int32_t value)
{
    // A table value of 25 becomes about 0.25.
    return static_cast<float>(value) * 0.01f;
}

GameConstantValues programValues;

}  // namespace

GameConstantValues ReadGameConstantValues(const DataTable<GameConstants_Row>& table)
{
    GameConstantValues values;
    values.chanceToDropItemPerSlotMonster = Percent(Required(table, L"ChanceToDropItemPerSlotMonster"));
    values.chanceToDropItemPerSlotChest = Percent(Required(table, L"ChanceToDropItemPerSlotChest"));
    values.stunDurationMinimum = Required(table, L"StunDurationMinimum");
    values.stunDurationDefault = Required(table, L"StunDurationDefault");
    values.monsterLevelImprovement = Required(table, L"MonsterLevelImprovement");
    values.energyShieldRatioOfLife = Required(table, L"EnergyShieldRatioOfLife");
    values.itemArmourBase = Required(table, L"ItemArmourBase");
    values.itemArmourIncremental = Required(table, L"ItemArmourIncremental");
    // Set last, so a record marked as filled has had all its lookups succeed.
    values.filled = true;
    return values;
}

const GameConstantValues& GetGameConstantValues()
{
    if (!programValues.filled) {
        // The handle is needed only during the read: the record holds plain numbers and nothing
        // that points into the table.
        const TableHandle<GameConstants_Row> table = GetGameConstantsTable(Resource::GetDefaultResourceManager());
        programValues = ReadGameConstantValues(*table);
    }
    return programValues;
}

}  // namespace Data
