// The class variant search of NPC lines and the gating of NPC talks.
#include "data/NpcTables.h"

#include <algorithm>
#include <string>

namespace Data {

namespace {

// Chooses which line an NPC speaks to a player's class and which talks the NPC offers. Lines are
// matched through this test, which fails for a row without a Character, so callers that accept
// such rows must check for them separately. Talks are first collected by number, then filtered by
// quest flags and difficulty.
bool OfClass(const NPCTextAudio_Row& row, int32_t classIndex)
{
    return row.Character && row.Character->ClassIndex == classIndex;
}

}  // namespace

NpcLineChoice ChooseNpcLine(const DataTable<NPCTextAudio_Row>& table, std::wstring_view id, int32_t classIndex)
{
    NpcLineChoice choice;
    RowRef<NPCTextAudio_Row> row = table.FindById(id);
    if (!row) {
        choice.missing = true;
        return choice;
    }
    if (!row->Character || OfClass(*row, classIndex)) {
        choice.line = std::move(row);
        return choice;
    }
    // "Hello" goes on to "Hello1", while "Hello1" goes on to "Hello2". Either way the name ends up
    // non-empty, which back() below relies on.
    std::wstring name(id);
    if (!name.empty() && name.back() == L'1') name.back() = L'2';
    else name += L'1';
    // Each step needs a row of its own; more steps than rows means the names wrapped round.
    for (uint32_t steps = 0; steps <= table.RowCount(); ++steps) {
        row = table.FindById(name);
        if (!row || !row->Character) return choice;
        if (OfClass(*row, classIndex)) {
            choice.line = std::move(row);
            return choice;
        }
        // Only the last character advances, with no carry: after "9" comes ":", not "10".
        name.back() = static_cast<wchar_t>((static_cast<uint32_t>(name.back()) + 1) & 0xFFFF);
    }
    return choice;
}

std::vector<RowRef<NPCTalk_Row>> TalksOf(const DataTable<NPCTalk_Row>& talks, const RowRef<NPCs_Row>& npc)
{
    std::vector<RowRef<NPCTalk_Row>> out;
    for (uint32_t n = 0; n < talks.RowCount(); ++n) {
        RowRef<NPCTalk_Row> talk = talks.FindByRowAndNumber(npc, n);
        // A gap ends the list: with talks 0, 1 and 3, number 3 is not reached.
        if (!talk) break;
        out.push_back(std::move(talk));
    }
    return out;
}

bool IsTalkOffered(const NPCTalk_Row& talk, QuestFlagSet flags, const Difficulties_Row* areaDifficulty)
{
    if (!QuestFlagsAllow(flags, talk.RequiredQuestFlags, talk.ForbiddenQuestFlags)) return false;
    if (talk.Difficulties.empty()) return true;
    // Rows are compared by address, so areaDifficulty must come from the same loaded table. A null
    // one fails every restricted talk.
    return areaDifficulty && std::any_of(talk.Difficulties.begin(), talk.Difficulties.end(),
                                         [&](const RowRef<Difficulties_Row>& d) { return d.Get() == areaDifficulty; });
}

RowRef<NPCTalk_Row> FirstTalkNotYetHad(const DataTable<NPCTalk_Row>& talks, const RowRef<NPCs_Row>& npc,
                                       QuestFlagSet flags, const Difficulties_Row* areaDifficulty)
{
    for (RowRef<NPCTalk_Row>& talk : TalksOf(talks, npc)) {
        if (!IsTalkOffered(*talk, flags, areaDifficulty)) continue;
        // Such a talk has no flag to record that it was had, so it is passed over.
        if (talk->QuestFlag == NoQuestFlag) continue;
        if (!HasQuestFlag(flags, talk->QuestFlag)) return std::move(talk);
    }
    return {};
}

bool IsListedOptionGroup(const NPCTalk_Row& talk)
{
    return talk.OptionGroup <= LastOptionGroup;
}

bool ShowsOptionFlag(const NPCTalk_Row& talk, QuestFlagSet flags)
{
    return ShowsOptionFlag(static_cast<bool>(talk.Quest), talk.OptionFlag, flags);
}

bool ShowsOptionFlag(bool hasQuest, uint32_t optionFlag, QuestFlagSet flags)
{
    // A talk with a quest stops here, before its flag id is looked up.
    return !hasQuest && QuestFlagOrUnset(flags, optionFlag);
}

RowRef<NPCTextAudio_Row> TalkVoiceFor(const NPCTalk_Row& talk, int32_t classIndex)
{
    // Unlike ChooseNpcLine, this does not accept a line without a Character.
    for (const RowRef<NPCTextAudio_Row>& line : talk.NPCTextAudio)
        if (line && OfClass(*line, classIndex)) return line;
    return {};
}

// The loaders of the tables declared in NpcTables.h.
DKR_INSTANTIATE_TABLE(NPCs)
DKR_INSTANTIATE_TABLE(NPCTextAudio)
DKR_INSTANTIATE_TABLE(NPCTalk)

}  // namespace Data
