// The loaders of the base tables, compiled once here.
#include "data/Tables.h"

namespace Data {

// Expands the instantiation macro once for each row type in the DeclaredTables list of Tables.h,
// in the same order, so a table added to that list gets a line here too.
DKR_INSTANTIATE_TABLE(Stats)
DKR_INSTANTIATE_TABLE(MiscObjects)
DKR_INSTANTIATE_TABLE(MiscAnimated)
DKR_INSTANTIATE_TABLE(Chests)
DKR_INSTANTIATE_TABLE(Projectiles)
DKR_INSTANTIATE_TABLE(BuffDefinitions)
DKR_INSTANTIATE_TABLE(GameConstants)
DKR_INSTANTIATE_TABLE(Music)
DKR_INSTANTIATE_TABLE(SoundEffects)
DKR_INSTANTIATE_TABLE(CharacterAudioEvents)
DKR_INSTANTIATE_TABLE(Environments)
DKR_INSTANTIATE_TABLE(BackendErrors)
DKR_INSTANTIATE_TABLE(MonsterTypes)
DKR_INSTANTIATE_TABLE(DefaultMonsterStats)
DKR_INSTANTIATE_TABLE(BloodTypes)

}  // namespace Data
