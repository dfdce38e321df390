// The list of every game data table.
#include "data/TableList.h"

#include <algorithm>
#include <iterator>

namespace Data {

namespace {

// Holds a fixed catalogue of the data tables and answers two requests on it: the whole list, or
// the entry for one file name. Both functions read the same constant array, which is built from
// string literals, so the views and pointers they hand out stay valid for the whole run and need
// no loading step first. The entries restate in text what the row declarations say in code:
// GrantedEffects is 29 bytes here and in its DKR_DECLARE_ROW. A change to a declared row's size,
// keys or references therefore has to be repeated in its entry.
constexpr TableListing kTables[] = {
    {L"Data/ActiveSkills.dat", L"ActiveSkills_Row", 70, L"Id", L"", L"GrantedEffects"},
    {L"Data/BackendErrors.dat", L"BackendErrors_Row", 8, L"Id", L"", L""},
    {L"Data/BaseItemTypes.dat", L"BaseItemTypes_Row", 128, L"Id", L"u32 at offset 124", L"DropPool, FlavourText, ItemVisualIdentity, Mods, SoundEffects, Tags"},
    {L"Data/BloodTypes.dat", L"BloodTypes_Row", 44, L"Id", L"", L""},
    {L"Data/BuffDefinitions.dat", L"BuffDefinitions_Row", 75, L"Id", L"", L"MiscAnimated, Stats"},
    {L"Data/CharacterAudioEvents.dat", L"CharacterAudioEvents_Row", 48, L"Id", L"u32 at offset 32", L""},
    {L"Data/Characters.dat", L"Characters_Row", 100, L"Id", L"", L"BaseItemTypes, BloodTypes, GrantedEffectsPerLevel"},
    {L"Data/Chests.dat", L"Chests_Row", 29, L"Id", L"", L""},
    {L"Data/ComponentArmour.dat", L"ComponentArmour_Row", 20, L"Id", L"", L""},
    {L"Data/ComponentAttributeRequirements.dat", L"ComponentAttributeRequirements_Row", 16, L"Id", L"", L""},
    {L"Data/ComponentCharges.dat", L"ComponentCharges_Row", 12, L"Id", L"", L""},
    {L"Data/CurrencyItems.dat", L"CurrencyItems_Row", 36, L"RowRef", L"", L"BaseItemTypes"},
    {L"Data/DefaultMonsterStats.dat", L"DefaultMonsterStats_Row", 32, L"Id", L"", L""},
    {L"Data/Difficulties.dat", L"Difficulties_Row", 12, L"Id", L"", L""},
    {L"Data/DropPool.dat", L"DropPool_Row", 8, L"Id", L"", L""},
    {L"Data/Environments.dat", L"Environments_Row", 36, L"Id", L"", L"Music"},
    {L"Data/ExperienceLevels.dat", L"ExperienceLevels_Row", 12, L"Id", L"", L""},
    {L"Data/Flasks.dat", L"Flasks_Row", 44, L"RowRef", L"", L"BaseItemTypes, BuffDefinitions"},
    {L"Data/FlavourText.dat", L"FlavourText_Row", 12, L"Id", L"u32 at offset 4", L""},
    {L"Data/GameConstants.dat", L"GameConstants_Row", 8, L"Id", L"", L""},
    {L"Data/GemTags.dat", L"GemTags_Row", 8, L"Id", L"", L""},
    {L"Data/GrantedEffects.dat", L"GrantedEffects_Row", 29, L"Id", L"", L""},
    {L"Data/GrantedEffectsPerLevel.dat", L"GrantedEffectsPerLevel_Row", 124, L"RowRef and number", L"", L"ActiveSkills, GrantedEffects, Stats"},
    {L"Data/ItemExperiencePerLevel.dat", L"ItemExperiencePerLevel_Row", 16, L"RowRef and number", L"", L"BaseItemTypes"},
    {L"Data/ItemisedVisualEffect.dat", L"ItemisedVisualEffect_Row", 60, L"RowRef", L"", L"BaseItemTypes, ItemVisualEffect, ItemVisualIdentity, Stats"},
    {L"Data/ItemVisualEffect.dat", L"ItemVisualEffect_Row", 56, L"Id", L"u32 at offset 32", L""},
    {L"Data/ItemVisualIdentity.dat", L"ItemVisualIdentity_Row", 84, L"Id", L"u32 at offset 20", L"SoundEffects"},
    {L"Data/MapConnections.dat", L"MapConnections_Row", 36, L"pair of refs at offsets 0 and 8", L"", L"MapPins"},
    {L"Data/MapPins.dat", L"MapPins_Row", 88, L"Id", L"", L"WorldAreas"},
    {L"Data/Maps.dat", L"Maps_Row", 32, L"RowRef", L"", L"BaseItemTypes, WorldAreas"},
    {L"Data/MiscAnimated.dat", L"MiscAnimated_Row", 8, L"Id", L"", L""},
    {L"Data/MiscObjects.dat", L"MiscObjects_Row", 8, L"Id", L"", L""},
    {L"Data/Mods.dat", L"Mods_Row", 140, L"Id", L"u32 at offset 4", L"BuffDefinitions, GrantedEffectsPerLevel, Stats, Tags"},
    {L"Data/MonsterTypes.dat", L"MonsterTypes_Row", 41, L"Id", L"", L""},
    {L"Data/MonsterVarieties.dat", L"MonsterVarieties_Row", 228, L"Id", L"", L"BloodTypes, GrantedEffects, ItemVisualIdentity, Mods, MonsterTypes, Tags"},
    {L"Data/Music.dat", L"Music_Row", 8, L"Id", L"", L""},
    {L"Data/NPCs.dat", L"NPCs_Row", 72, L"Id", L"", L"BaseItemTypes, DropPool, Tags"},
    {L"Data/NPCTalk.dat", L"NPCTalk_Row", 80, L"RowRef and number", L"", L"Difficulties, NPCs, NPCTextAudio, Quest"},
    {L"Data/NPCTextAudio.dat", L"NPCTextAudio_Row", 20, L"Id", L"the Id again (all rows)", L"Characters"},
    {L"Data/PassiveSkills.dat", L"PassiveSkills_Row", 55, L"Id", L"", L"Characters, Stats"},
    {L"Data/Pet.dat", L"Pet_Row", 16, L"Id", L"ref at offset 4; u32 at offset 12", L"BaseItemTypes"},
    {L"Data/Projectiles.dat", L"Projectiles_Row", 30, L"Id", L"", L""},
    {L"Data/Quest.dat", L"Quest_Row", 20, L"Id", L"the Id again (all rows)", L""},
    {L"Data/QuestStates.dat", L"QuestStates_Row", 49, L"RowRef and number", L"", L"MapPins, Quest"},
    {L"Data/QuestStaticRewards.dat", L"QuestStaticRewards_Row", 28, L"u32 at offset 0 and ref at offset 20", L"", L"Difficulties, Stats"},
    {L"Data/Realms.dat", L"Realms_Row", 13, L"Id", L"", L""},
    {L"Data/ShieldTypes.dat", L"ShieldTypes_Row", 12, L"RowRef", L"", L"BaseItemTypes"},
    {L"Data/Shrines.dat", L"Shrines_Row", 53, L"Id", L"", L"BuffDefinitions"},
    {L"Data/SkillGems.dat", L"SkillGems_Row", 36, L"RowRef", L"", L"BaseItemTypes, GemTags, GrantedEffects"},
    {L"Data/SoundEffects.dat", L"SoundEffects_Row", 8, L"Id", L"", L""},
    {L"Data/Stats.dat", L"Stats_Row", 28, L"Id", L"", L""},
    {L"Data/Tags.dat", L"Tags_Row", 8, L"Id", L"", L""},
    {L"Data/Topologies.dat", L"Topologies_Row", 28, L"Id", L"", L"Environments"},
    {L"Data/VoteState.dat", L"VoteState_Row", 8, L"Id", L"", L""},
    {L"Data/VoteType.dat", L"VoteType_Row", 20, L"Id", L"", L""},
    {L"Data/WeaponTypes.dat", L"WeaponTypes_Row", 36, L"RowRef", L"", L"BaseItemTypes"},
    {L"Data/Words.dat", L"Words_Row", 28, L"u32 at offset 0 and string at offset 4", L"u32 at offset 24", L"Tags"},
    {L"Data/WorldAreas.dat", L"WorldAreas_Row", 128, L"Id", L"u32 at offset 31", L"Difficulties, MonsterVarieties, Shrines, Topologies"},
};

}  // namespace

// Returns a view of the static array, not a copy, so the caller owns nothing and may keep the
// span. The order ignores letter case: ItemisedVisualEffect stands before ItemVisualEffect,
// although a plain character comparison would put the capital V first.
std::span<const TableListing> AllTables()
{
    // The span takes its length from the array type, so a new entry is counted without a number to
    // update here.
    return kTables;
}

// Scans from the start and returns a pointer into the static array, which the caller must not
// free. The name must match in full, with its folder, extension and letter case: "Data/Stats.dat"
// finds the entry with rowBytes 28, while "Stats.dat", "data/stats.dat" and an empty name give
// null.
const TableListing* FindTableListing(std::wstring_view file)
{
    // A linear search needs no particular order of the entries. A binary search with the default
    // string comparison would not do, because that comparison is case-sensitive and the array's
    // order is not. If a file were listed twice, the first entry would win.
    const auto it = std::find_if(std::begin(kTables), std::end(kTables),
                                 [&](const TableListing& t) { return t.file == file; });
    // The end iterator refers to no entry, so it has to be ruled out before the iterator is
    // dereferenced to get the address.
    return it == std::end(kTables) ? nullptr : &*it;
}

}  // namespace Data
