// The registration rows of the weapon attacks: strikes, swings, leaps and charges.
#pragma once

#include <vector>

namespace Actions {

struct ActionRegistration;

// Appends the weapon attack names to the registration table in one block, side 1 for
// the names that a bow or a wand shoots instead.
void AppendWeaponAttackRegistrations(std::vector<ActionRegistration>& rows);

}  // namespace Actions
