// The NPC tables (NPCs, their lines and their numbered talks), the search for a line's
// class variant, and which talks an NPC offers.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "data/BaseItemTypes.h"
#include "data/CharacterTables.h"
#include "data/QuestTables.h"
#include "data/Tables.h"

namespace Data {

#define DKR_NPCS_COLUMNS(C)                                                                          \
    C(0, String, Id)                                                                                \
    C(4, String, Name)                                                                              \
    C(8, String, AnimatedObjectFile)                                                                \
    C(12, String, Text12)                                                                           \
    C(16, Bytes<8>, Bytes16)                                                                        \
    C(24, String, Text24)                                                                           \
    C(28, List<Col::Ref<Tags_Row>>, Tags)                                                           \
    C(36, Bytes<4>, Bytes36)                                                                        \
    C(40, List<Col::Ref<DropPool_Row>>, DropPools)                                                  \
    C(48, Bytes<4>, Bytes48)                                                                        \
    C(52, String, Text52)                                                                           \
    C(56, List<Col::Ref<BaseItemTypes_Row>>, BaseItemTypes)                                         \
    C(64, List<Col::String>, Greetings)
DKR_DECLARE_ROW(NPCs, 72, DKR_NPCS_COLUMNS);
DKR_TABLE_KEYS(NPCs, IdKey<&NPCs_Row::Id>)

#define DKR_NPC_TEXT_AUDIO_COLUMNS(C)                                                                \
    C(0, String, Id)                                                                                \
    C(4, Ref<Characters_Row>, Character)                                                            \
    C(12, String, Text)                                                                             \
    C(16, String, Audio)
DKR_DECLARE_ROW(NPCTextAudio, 20, DKR_NPC_TEXT_AUDIO_COLUMNS);
DKR_TABLE_KEYS(NPCTextAudio, IdKey<&NPCTextAudio_Row::Id>, FurtherKey<&NPCTextAudio_Row::Id>)

#define DKR_NPC_TALK_COLUMNS(C)                                                                      \
    C(0, Ref<NPCs_Row>, NPC)                                                                        \
    C(8, U32, TalkNumber)                                                                           \
    C(12, String, OptionText)                                                                       \
    C(16, List<Col::U32>, RequiredQuestFlags)                                                       \
    C(24, List<Col::U32>, ForbiddenQuestFlags)                                                      \
    C(32, Bytes<4>, Bytes32)                                                                        \
    C(36, String, Text36)                                                                           \
    C(40, String, Text40)                                                                           \
    C(44, U32, QuestFlag)                                                                           \
    C(48, U32, OptionGroup)                                                                         \
    C(52, Ref<Quest_Row>, Quest)                                                                    \
    C(60, U32, OptionFlag)                                                                          \
    C(64, List<Col::Ref<Difficulties_Row>>, Difficulties)                                           \
    C(72, List<Col::Ref<NPCTextAudio_Row>>, NPCTextAudio)
DKR_DECLARE_ROW(NPCTalk, 80, DKR_NPC_TALK_COLUMNS);
DKR_TABLE_KEYS(NPCTalk, RowRefAndNumberKey<&NPCTalk_Row::NPC, &NPCTalk_Row::TalkNumber>)

// Every NPC object type derives from this one.
inline constexpr std::wstring_view NpcBaseObjectType = L"Metadata/NPC/NPC";

// The outcome of the search for the variant of a line that the player's class hears.
struct NpcLineChoice {
    RowRef<NPCTextAudio_Row> line;  // null: nothing is said
    bool missing = false;           // the name itself has no row ("No such NPCTextAudio found: ")
};

// Finds the line named `id` for class number `classIndex`: a row without a Character
// or of that class is taken; otherwise the variants id2 (when id ends in "1", in place
// of the 1) or id1, then ...3, ...4 are tried while each row is of another class. The
// search ends without a line at a name with no row or a row without a Character. It
// visits each row at most once, so variants that wrap around cannot make it loop.
NpcLineChoice ChooseNpcLine(const DataTable<NPCTextAudio_Row>& table, std::wstring_view id, int32_t classIndex);
inline constexpr std::wstring_view MissingNpcLineMessage = L"No such NPCTextAudio found: ";

// The NPC's talks in number order: {npc, 0}, {npc, 1}, ... up to the first missing number.
std::vector<RowRef<NPCTalk_Row>> TalksOf(const DataTable<NPCTalk_Row>& talks, const RowRef<NPCs_Row>& npc);

// Whether the talk is offered: every required flag set, no forbidden flag set, and its
// difficulty list empty or holding the current area's difficulty. A flag id outside 1
// to 512 throws std::out_of_range.
bool IsTalkOffered(const NPCTalk_Row& talk, QuestFlagSet flags, const Difficulties_Row* areaDifficulty);

// The first offered talk, in number order, whose QuestFlag is not 485 and not set for
// the player; null when there is none.
RowRef<NPCTalk_Row> FirstTalkNotYetHad(const DataTable<NPCTalk_Row>& talks, const RowRef<NPCs_Row>& npc,
                                       QuestFlagSet flags, const Difficulties_Row* areaDifficulty);

// The dialogue window lists groups 0 to 5; a talk of another group is not listed.
inline constexpr uint32_t LastOptionGroup = 5;
bool IsListedOptionGroup(const NPCTalk_Row& talk);
// A talk without a Quest whose OptionFlag the player has is shown with the flag set. An
// OptionFlag outside 1 to 512 is a fault of the data that counts as unset (one WARN per
// id), so that it never stops the dialogue.
bool ShowsOptionFlag(const NPCTalk_Row& talk, QuestFlagSet flags);
bool ShowsOptionFlag(bool hasQuest, uint32_t optionFlag, QuestFlagSet flags);

// The voice line of a talk for the player's class: the first of its lines whose
// Character has that class index; null when none has.
RowRef<NPCTextAudio_Row> TalkVoiceFor(const NPCTalk_Row& talk, int32_t classIndex);

}  // namespace Data
