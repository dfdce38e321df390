// Every game data table of the client declared, in an order where each table follows
// the tables it refers to: the list that the tools and the tests walk.
#pragma once

#include "data/BaseItemTypes.h"
#include "data/CharacterTables.h"
#include "data/ExperienceTables.h"
#include "data/ItemComponentTables.h"
#include "data/ItemVisualTables.h"
#include "data/ModTables.h"
#include "data/MonsterVarieties.h"
#include "data/NpcTables.h"
#include "data/QuestTables.h"
#include "data/SkillTables.h"
#include "data/Tables.h"
#include "data/WorldAreas.h"

namespace Data {

template <class... A, class... B> constexpr RowList<A..., B...> JoinRowLists(RowList<A...>, RowList<B...>)
{
    return {};
}

// The tables declared beside the engine's own list, each after its targets.
using GameTables =
    RowList<GrantedEffects_Row, ActiveSkills_Row, GrantedEffectsPerLevel_Row, GemTags_Row, Tags_Row,
            FlavourText_Row, Mods_Row, Words_Row, ItemVisualIdentity_Row, ItemVisualEffect_Row, DropPool_Row,
            BaseItemTypes_Row, Pet_Row, ItemisedVisualEffect_Row, Difficulties_Row, Realms_Row, Characters_Row,
            PassiveSkills_Row, MonsterVarieties_Row, Topologies_Row, Shrines_Row, WorldAreas_Row, Quest_Row,
            MapPins_Row, MapConnections_Row, QuestStates_Row, QuestStaticRewards_Row, VoteType_Row, VoteState_Row,
            NPCs_Row, NPCTextAudio_Row, NPCTalk_Row, ExperienceLevels_Row, ItemExperiencePerLevel_Row,
            ComponentArmour_Row, ComponentAttributeRequirements_Row, ComponentCharges_Row, CurrencyItems_Row,
            WeaponTypes_Row, Flasks_Row, ShieldTypes_Row, SkillGems_Row, Maps_Row>;

// Every table of the client: the engine's list, then the rest.
using AllDeclaredTables = decltype(JoinRowLists(DeclaredTables{}, GameTables{}));

}  // namespace Data
