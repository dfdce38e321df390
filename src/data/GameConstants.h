// The game-rule constants that the content defines, read by name into one
// program-wide record the first time a reader needs them.
#pragma once

#include <cstdint>
#include <string_view>

#include "data/Tables.h"

namespace Data {

struct GameConstantValues {
    float chanceToDropItemPerSlotMonster = 0;
    float chanceToDropItemPerSlotChest = 0;
    int32_t stunDurationMinimum = 0;
    int32_t stunDurationDefault = 0;
    int32_t monsterLevelImprovement = 0;  // percent
    int32_t energyShieldRatioOfLife = 0;  // percent
    int32_t itemArmourBase = 0;
    int32_t itemArmourIncremental = 0;
    bool filled = false;
};

// The eight constants of the table, looked up by name in this order. A name that the
// table lacks is a table out of date: Resource::Exception named by the table's path
// that names the constant (a missing row is never read).
GameConstantValues ReadGameConstantValues(const DataTable<GameConstants_Row>& table);

// The program-wide record, filled from the default manager's table on first use. A
// failed fill throws and leaves the record unfilled, so the next reader tries again.
const GameConstantValues& GetGameConstantValues();

}  // namespace Data
