// The character's voice lines: which line an event plays, cooldowns, level and
// quest-flag lines.
#include "ingame/VoiceLines.h"

#include "Resource/ResourceManager.h"
#include "data/DataTable.h"
#include "data/QuestFlags.h"
#include "data/TableWriter.h"

#include <gtest/gtest.h>

namespace {

struct EventRow {
    const wchar_t* id;
    const wchar_t* classTwo;   // the Dex column (class 2)
    const wchar_t* fallback;
    uint32_t questFlag;
    int32_t delayMs;
    int32_t cooldownMs;
};

Data::TableHandle<Data::CharacterAudioEvents_Row> Events(const std::vector<EventRow>& rows)
{
    Data::TableWriter w(48);
    for (const EventRow& r : rows) {
        const uint32_t i = w.AddRow();
        w.String(i, 0, r.id);
        for (uint32_t offset = 4; offset <= 28; offset += 4) w.String(i, offset, offset == 8 ? r.classTwo : L"");
        w.U32(i, 32, r.questFlag);
        w.I32(i, 36, r.delayMs);
        w.I32(i, 40, r.cooldownMs);
        w.String(i, 44, r.fallback);
    }
    const std::vector<uint8_t> bytes = w.Bytes();
    // The manager keeps one table of a kind: the last test's goes first.
    Resource::CollectGarbage(0);
    return Data::GetTableFromBytes<Data::CharacterAudioEvents_Row>(Resource::GetDefaultResourceManager(), bytes);
}

// Voice lines whose streams are only recorded.
struct Recorded {
    explicit Recorded(const Data::DataTable<Data::CharacterAudioEvents_Row>& table, double now = 0)
    {
        lines.SetTable(&table, now);
        lines.SetStreamFactory([this](const std::wstring& file) {
            started.push_back(file);
            return nullptr;
        });
    }
    InGame::VoiceLines lines;
    std::vector<std::wstring> started;
};

InGame::QuestFlagBlock Flags(std::initializer_list<uint32_t> set)
{
    InGame::QuestFlagBlock block{};
    for (const uint32_t q : set) block[(q - 1) / 8] |= static_cast<uint8_t>(1u << ((q - 1) % 8));
    return block;
}

}  // namespace

TEST(VoiceLines, TheClassColumnElseTheDefaultAfterTheCooldown)
{
    const auto table = Events({{L"InvFull", L"dex.ogg", L"any.ogg", Data::NoQuestFlag, 300, 5000},
                               {L"Twice", L"", L"first.ogg", Data::NoQuestFlag, 0, 0},
                               {L"Twice", L"", L"second.ogg", Data::NoQuestFlag, 0, 0},
                               {L"Silent", L"", L"", Data::NoQuestFlag, 0, 5000}});
    Recorded voice(*table, 10.0);
    // Every row first waits its cooldown from the time the table was taken.
    voice.lines.PlayEvent(L"InvFull", 2, 14.9);
    EXPECT_TRUE(voice.started.empty());
    voice.lines.PlayEvent(L"InvFull", 2, 15.5);
    EXPECT_EQ(voice.started, std::vector<std::wstring>{L"dex.ogg"});
    EXPECT_FLOAT_EQ(voice.lines.LastDelay(), 0.3f);
    // Within the cooldown nothing, and the time stays that of the last play.
    voice.lines.PlayEvent(L"InvFull", 1, 20.0);
    voice.lines.PlayEvent(L"InvFull", 1, 20.6);
    EXPECT_EQ(voice.started, (std::vector<std::wstring>{L"dex.ogg", L"any.ogg"}));
    // Every row of the Id, in table order: the second line replaces the first.
    voice.lines.PlayEvent(L"Twice", 0, 11.0);
    EXPECT_EQ(voice.started, (std::vector<std::wstring>{L"dex.ogg", L"any.ogg", L"first.ogg", L"second.ogg"}));
    // Ids compare exactly; a row with no file counts as played and says nothing.
    voice.lines.PlayEvent(L"invfull", 2, 100.0);
    voice.lines.PlayEvent(L"Silent", 2, 100.0);
    EXPECT_EQ(voice.started.size(), 4u);
    // Forgetting the times lets every row play at once.
    voice.lines.ForgetTimes();
    voice.lines.PlayEvent(L"InvFull", 2, 20.7);
    EXPECT_EQ(voice.started.back(), L"dex.ogg");
    EXPECT_EQ(voice.started.size(), 5u);
}

TEST(VoiceLines, LevelLinesExistOnlyForTheirLevels)
{
    const auto table = Events({{L"LevelUp12", L"", L"twelve.ogg", Data::NoQuestFlag, 250, 0},
                               {L"LevelUp12", L"", L"again.ogg", Data::NoQuestFlag, 0, 0},
                               {L"LevelUp2", L"", L"two.ogg", Data::NoQuestFlag, 0, 0}});
    Recorded voice(*table);
    voice.lines.ForgetTimes();
    voice.lines.PlayLevelUp(12, 2, 1.0);
    voice.lines.PlayLevelUp(3, 2, 1.0);
    voice.lines.PlayLevelUp(2, 2, 1.0);
    EXPECT_EQ(voice.started, (std::vector<std::wstring>{L"twelve.ogg", L"two.ogg"}));
}

TEST(VoiceLines, NewlySetQuestFlagsPlayTheFirstRowAndFlagsOffTheBlockAreSkipped)
{
    const auto table = Events({{L"Off0", L"", L"zero.ogg", 0, 0, 0},
                               {L"Off513", L"", L"beyond.ogg", 513, 0, 0},
                               {L"Huge", L"", L"huge.ogg", 0xFFFFFFFF, 0, 0},
                               {L"None", L"", L"none.ogg", Data::NoQuestFlag, 0, 0},
                               {L"Seven", L"", L"seven.ogg", 7, 0, 0},
                               {L"Nine", L"", L"nine.ogg", 9, 0, 0},
                               {L"Last", L"", L"last.ogg", 512, 0, 0}});
    EXPECT_EQ(InGame::GainedQuestFlags(Flags({7, 9}), Flags({7, 512, 1})), Flags({512, 1}));
    Recorded voice(*table);
    voice.lines.ForgetTimes();
    // The flags the character had at the session's first area say nothing.
    voice.lines.StoreQuestFlags(2, Flags({7}));
    voice.lines.QuestFlagsChanged(2, Flags({7, 485}), 0, 1.0);
    EXPECT_TRUE(voice.started.empty());
    // Of the gained flags the first row in table order plays, and only it.
    voice.lines.QuestFlagsChanged(2, Flags({7, 485, 9, 512}), 0, 2.0);
    EXPECT_EQ(voice.started, std::vector<std::wstring>{L"nine.ogg"});
    EXPECT_EQ(voice.lines.StoredQuestFlags(2), Flags({7, 485, 9, 512}));
    // Each difficulty keeps its own block: flag 7 is new on difficulty 3.
    voice.lines.QuestFlagsChanged(3, Flags({7}), 0, 3.0);
    EXPECT_EQ(voice.started.back(), L"seven.ogg");
    EXPECT_EQ(voice.lines.StoredQuestFlags(2), Flags({7, 485, 9, 512}));
    voice.lines.QuestFlagsChanged(3, Flags({7, 512}), 0, 4.0);
    EXPECT_EQ(voice.started.back(), L"last.ogg");
    // Difficulties outside 1 to 3 change nothing.
    voice.lines.QuestFlagsChanged(4, Flags({1}), 0, 5.0);
    voice.lines.QuestFlagsChanged(0, Flags({1}), 0, 5.0);
    EXPECT_EQ(voice.started.size(), 3u);
}
