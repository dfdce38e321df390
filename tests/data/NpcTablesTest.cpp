// NPC lines and talks written at their offsets: the class variant search, talk
// enumeration and gating by quest flags and difficulty.
#include "data/NpcTables.h"

#include <gtest/gtest.h>

#include <array>
#include <stdexcept>

#include "TableFixtures.h"

namespace Data {
namespace {

using Testing::FlagsWith;
using Testing::Tables;

// Classes: row 0 class 0, row 1 class 1, row 2 class 2.
void LoadClasses(Tables& tables)
{
    tables.Put<Characters_Row>(Testing::ClassRows({L"Metadata/Characters/C0", L"Metadata/Characters/C1", L"Metadata/Characters/C2"}));
}

// The number beside each id is a Characters row index, or NoRowIndex for a line of no class. The
// classes are put first because the lines refer to them.
TableHandle<NPCTextAudio_Row> LoadLines(Tables& tables, std::vector<std::pair<const wchar_t*, uint32_t>> lines)
{
    LoadClasses(tables);
    TableWriter w(20);
    for (const auto& [id, character] : lines) {
        const uint32_t r = w.AddRow();
        w.String(r, 0, id);
        w.Ref(r, 4, character);
        w.String(r, 12, std::wstring(L"text ") + id);
        w.String(r, 16, std::wstring(L"audio ") + id);
    }
    return tables.Put<NPCTextAudio_Row>(w);
}

// The search starts from the id asked for and moves on to numbered variants until one belongs to
// the player's class: Hello1 for class 1 gives Hello2. A classless line such as Any suits whoever
// asks for it by id, but Bye2, also classless, is not chosen as a variant of Bye for class 2.
TEST(NpcLines, ClassVariantSearch)
{
    Tables tables;
    const auto lines = LoadLines(tables, {{L"Hello1", 0}, {L"Hello2", 1}, {L"Hello3", 2}, {L"Any", NoRowIndex},
                                          {L"Bye", 0}, {L"Bye1", 1}, {L"Bye2", NoRowIndex}, {L"Gap1", 0},
                                          {L"Gap2", 1}, {L"Wrap1", 0}});
    const struct {
        const wchar_t* id;
        int32_t classIndex;
        const wchar_t* chosen;  // null: nothing is said
        // True when the id itself has no row. An id that exists but has no variant for the class
        // gives no line and is not reported as missing.
        bool missing;
    } cases[] = {
        {L"Hello1", 0, L"Hello1", false}, {L"Hello1", 1, L"Hello2", false}, {L"Hello1", 2, L"Hello3", false},
        {L"Hello1", 5, nullptr, false},   {L"Any", 4, L"Any", false},       {L"Bye", 1, L"Bye1", false},
        {L"Bye", 2, nullptr, false},      {L"Gap1", 2, nullptr, false},     {L"Nope", 0, nullptr, true},
        {L"Wrap1", 3, nullptr, false},
    };
    for (const auto& c : cases) {
        // Narrows the id one character at a time, which works because these ids are plain ASCII.
        SCOPED_TRACE(testing::Message() << std::string(c.id, c.id + wcslen(c.id)) << " class " << c.classIndex);
        const NpcLineChoice choice = ChooseNpcLine(*lines, c.id, c.classIndex);
        EXPECT_EQ(choice.missing, c.missing);
        if (c.chosen) {
            ASSERT_TRUE(choice.line);
            EXPECT_EQ(choice.line->Id, c.chosen);
        } else {
            EXPECT_FALSE(choice.line);
        }
    }
    EXPECT_EQ(lines->AllInIndex<0>(std::wstring_view(L"Hello2")).size(), 1u);
}

// The defaults describe a talk without conditions, and tests fill the members by position, so the
// order of the fields matters to each initialiser below.
struct TalkRow {
    uint32_t npc;
    // Position of the talk within its NPC, counted from 0.
    uint32_t number;
    std::vector<uint32_t> required = {};
    std::vector<uint32_t> forbidden = {};
    // The flag that marks this talk as had once it is set; NoQuestFlag means having it is not
    // recorded.
    uint32_t questFlag = NoQuestFlag;
    std::vector<uint32_t> difficulties = {};
    uint32_t quest = NoRowIndex;
    uint32_t optionFlag = 1;
    uint32_t group = 0;
};

struct TalkFixture {
    // Declared before the handles, so it is constructed before them and destroyed after them.
    Tables tables;
    TableHandle<NPCs_Row> npcs;
    TableHandle<Difficulties_Row> difficulties;
    TableHandle<NPCTalk_Row> talks;

    explicit TalkFixture(const std::vector<TalkRow>& rows)
    {
        // Difficulties, quests and NPCs have to be in place before the talks, whose rows refer to
        // them by index.
        difficulties = tables.Put<Difficulties_Row>(Testing::IdRows(12, {L"Normal", L"Cruel", L"Merciless"}));
        tables.Put<Quest_Row>(Testing::IdRows(20, {L"q"}));
        npcs = tables.Put<NPCs_Row>(Testing::IdRows(72, {L"Metadata/NPC/A", L"Metadata/NPC/B"}));
        TableWriter w(80);
        for (const TalkRow& t : rows) {
            const uint32_t r = w.AddRow();
            w.Ref(r, 0, t.npc);
            w.U32(r, 8, t.number);
            w.String(r, 12, L"option " + std::to_wstring(r));
            // Required and forbidden flags are plain flag ids, not row indices, and so are written
            // as numbers; the difficulties further down are row references.
            w.U32List(r, 16, t.required);
            w.U32List(r, 24, t.forbidden);
            w.String(r, 36, L"");
            w.String(r, 40, L"");
            w.U32(r, 44, t.questFlag);
            w.U32(r, 48, t.group);
            w.Ref(r, 52, t.quest);
            w.U32(r, 60, t.optionFlag);
            w.RefList(r, 64, t.difficulties);
            w.RefList(r, 72, {});
        }
        talks = tables.Put<NPCTalk_Row>(w);
    }
};

// Talks are collected by asking for number 0, 1, 2 and so on until one is not found. The first NPC
// has 0, 1 and 3, so 3 is never reached. The last row repeats number 1 and must not replace the
// earlier one.
TEST(NpcTalks, EnumerationStopsAtTheFirstGapAndTheFirstDuplicateIsFound)
{
    TalkFixture f({{0, 0}, {0, 1}, {0, 3}, {1, 0}, {0, 1, {}, {}, 7}});
    const auto talks = TalksOf(*f.talks, f.npcs->RowAt(0));
    ASSERT_EQ(talks.size(), 2u);
    EXPECT_EQ(talks[0].Index(), 0u);
    EXPECT_EQ(talks[1].Index(), 1u);
    EXPECT_EQ(f.talks->FindByRowAndNumber(f.npcs->RowAt(0), 1).Index(), 1u);
    EXPECT_EQ(TalksOf(*f.talks, f.npcs->RowAt(1)).size(), 1u);
}

// A talk is offered when its required flags are all set, no forbidden one is, and the difficulty
// is in its list; an empty list allows any difficulty. Flag ids run from 1 to 512, and an id
// outside that range throws instead of counting as unset.
TEST(NpcTalks, OfferedByFlagsAndDifficulty)
{
    TalkFixture f({
        {0, 0},                              // offered everywhere
        {0, 1, {3, 4}},                      // needs both 3 and 4
        {0, 2, {}, {9}},                     // not with 9
        {0, 3, {}, {}, NoQuestFlag, {1, 2}}, // cruel or merciless only
        {0, 4, {0}},                         // a flag id of 0 is a data error
        {0, 5, {513}},                       // so is one past 512
        {0, 6, {512}},                       // the last flag is fine
    });
    const auto rows = f.talks->Rows();
    const Difficulties_Row* normal = f.difficulties->RowPointer(0);
    const Difficulties_Row* cruel = f.difficulties->RowPointer(1);
    const auto none = FlagsWith({});
    // Holds both required flags, the forbidden 9 and the last valid id, so one set serves several
    // rows.
    const auto some = FlagsWith({3, 4, 9, 512});
    // The difficulty may be null as long as the talk does not restrict it; a talk with a
    // difficulty list is refused for null, as checked below.
    EXPECT_TRUE(IsTalkOffered(rows[0], none, nullptr));
    EXPECT_FALSE(IsTalkOffered(rows[1], FlagsWith({3}), normal));
    EXPECT_TRUE(IsTalkOffered(rows[1], some, normal));
    EXPECT_TRUE(IsTalkOffered(rows[2], none, normal));
    EXPECT_FALSE(IsTalkOffered(rows[2], some, normal));
    EXPECT_FALSE(IsTalkOffered(rows[3], none, normal));
    EXPECT_TRUE(IsTalkOffered(rows[3], none, cruel));
    EXPECT_FALSE(IsTalkOffered(rows[3], none, nullptr));
    EXPECT_THROW(IsTalkOffered(rows[4], none, normal), std::out_of_range);
    EXPECT_THROW(IsTalkOffered(rows[5], none, normal), std::out_of_range);
    EXPECT_TRUE(IsTalkOffered(rows[6], some, normal));
}

// Talks are tried in number order, and the first one that is offered, has a flag and does not have
// that flag set is returned. With flag 20 set, talk 1 has been had and talk 2 still needs flag 30,
// so talk 3 is the answer; setting 30 as well brings it back to talk 2.
TEST(NpcTalks, FirstTalkNotYetHadSkipsNoFlagHadAndUnofferedTalks)
{
    TalkFixture f({
        {0, 0, {}, {}, NoQuestFlag},  // offered, but never a talk not yet had
        {0, 1, {}, {}, 20},           // had once flag 20 is set
        {0, 2, {30}, {}, 21},         // offered only with flag 30
        {0, 3, {}, {}, 22},
    });
    const RowRef<NPCs_Row> npc = f.npcs->RowAt(0);
    const Difficulties_Row* normal = f.difficulties->RowPointer(0);
    EXPECT_EQ(FirstTalkNotYetHad(*f.talks, npc, FlagsWith({}), normal)->TalkNumber, 1u);
    EXPECT_EQ(FirstTalkNotYetHad(*f.talks, npc, FlagsWith({20}), normal)->TalkNumber, 3u);
    EXPECT_EQ(FirstTalkNotYetHad(*f.talks, npc, FlagsWith({20, 30}), normal)->TalkNumber, 2u);
    EXPECT_FALSE(FirstTalkNotYetHad(*f.talks, npc, FlagsWith({20, 21, 22, 30}), normal));
    // An NPC without talks gives a null reference, the same as one whose talks have all been had.
    EXPECT_FALSE(FirstTalkNotYetHad(*f.talks, f.npcs->RowAt(1), FlagsWith({}), normal));
}

// An option flag shows when it is set, lies within 1 to 512 and the talk belongs to no quest.
// Unlike the required flags of a talk, an id outside the range counts as unset and does not throw.
TEST(NpcTalks, OptionGroupsAndOptionFlags)
{
    // The last three values are the quest, the option flag and the group. Rows 0 and 1 have the
    // same option flag, so the quest reference is what makes their answers differ when flag 5 is
    // set.
    TalkFixture f({{0, 0, {}, {}, NoQuestFlag, {}, NoRowIndex, 5, 5},
                   {0, 1, {}, {}, NoQuestFlag, {}, 0, 5, 6},
                   {0, 2, {}, {}, NoQuestFlag, {}, NoRowIndex, 600, 0},
                   {0, 3, {}, {}, NoQuestFlag, {}, NoRowIndex, 0, 0}});
    const auto rows = f.talks->Rows();
    EXPECT_TRUE(IsListedOptionGroup(rows[0]));
    EXPECT_FALSE(IsListedOptionGroup(rows[1]));
    EXPECT_TRUE(ShowsOptionFlag(rows[0], FlagsWith({5})));
    EXPECT_FALSE(ShowsOptionFlag(rows[0], FlagsWith({})));
    EXPECT_FALSE(ShowsOptionFlag(rows[1], FlagsWith({5})));  // a talk of a quest never does
    // A flag past 512, or 0, is a fault of the data: unset, never a thrown error that
    // would stop the dialogue. Every bit set shows that nothing outside the set is read.
    std::array<uint8_t, QuestFlagSetBytes> all{};
    all.fill(0xFF);
    EXPECT_FALSE(ShowsOptionFlag(rows[2], all));
    EXPECT_FALSE(ShowsOptionFlag(rows[3], all));
}

// The voice is picked by the class of each listed line, not by its position in the list.
TEST(NpcTalks, VoiceLineOfThePlayersClass)
{
    Tables tables;
    // Also loads the three classes, so class 2 exists here but has no line of its own.
    const auto lines = LoadLines(tables, {{L"v0", 0}, {L"v1", 1}, {L"vNone", NoRowIndex}});
    tables.Put<Difficulties_Row>(Testing::IdRows(12, {L"Normal"}));
    tables.Put<Quest_Row>(Testing::IdRows(20, {L"q"}));
    tables.Put<NPCs_Row>(Testing::IdRows(72, {L"npc"}));
    TableWriter w(80);
    w.AddRow();
    w.Ref(0, 0, 0);
    w.Ref(0, 52, NoRowIndex);
    // Listed against class order: taking entry 0 for class 0 would give vNone instead of v0.
    const std::vector<uint32_t> voices = {2, 1, 0};
    w.RefList(0, 72, voices);
    const auto talks = tables.Put<NPCTalk_Row>(w);
    EXPECT_EQ(TalkVoiceFor(talks->Rows()[0], 0)->Id, L"v0");
    EXPECT_EQ(TalkVoiceFor(talks->Rows()[0], 1)->Id, L"v1");
    // The classless line is in the list but is not used as a fallback, so class 2 gets no voice.
    EXPECT_FALSE(TalkVoiceFor(talks->Rows()[0], 2));
}

}  // namespace
}  // namespace Data
