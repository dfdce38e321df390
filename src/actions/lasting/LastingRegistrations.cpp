// The registration rows of the lasting actions.
#include "actions/lasting/LastingRegistrations.h"

#include "actions/ActionRegistration.h"
#include "actions/lasting/Arc.h"
#include "actions/lasting/Charges.h"
#include "actions/lasting/FrostWall.h"
#include "actions/lasting/LastingSpells.h"
#include "actions/lasting/LightningWarp.h"
#include "actions/spells/Bursts.h"

namespace Actions {

// Gathers the rows by passing the caller's one vector through each group's append function in
// turn; a further group of lasting actions adds its rows here only once its own call stands in
// this list.
void AppendLastingActionRegistrations(std::vector<ActionRegistration>& rows)
{
    AppendLastingSpellRegistrations(rows);
    AppendBurstRegistrations(rows);
    AppendChargeRegistrations(rows);
    AppendArcRegistrations(rows);
    AppendFrostWallRegistrations(rows);
    AppendLightningWarpRegistrations(rows);
}

}  // namespace Actions
