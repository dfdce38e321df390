/*
 * Checks a player component's full and delta messages, its experience and level, its quest flags,
 * and what it does when its actor refuses an order. The fixture joins a player to a test actor
 * with a scripted body, because a washed-up state read by the player has to show in the actor's
 * flags and stance. Messages are written by hand into memory streams and read back, so the tests
 * fix the byte layout as well as the values. Listener calls go into a journal whose order is
 * compared. The last test stands apart and fills a player type from a character class row.
 */
#include "network/Exceptions.h"
#include "support/MemoryStream.h"
#include "objects/BaseEvents.h"
#include "objects/Player.h"
#include "items/CharacterTables.h"
#include "TableFixtures.h"
#include "data/TableWriter.h"
#include "ActorTestSupport.h"

#include <gtest/gtest.h>

#include <limits>

using namespace TestActors;

namespace {

// The id is cut to its low 14 bits. The fixture enters the washed-up skill in the actor's table
// under this same number.
const uint16_t WashedUpSkill = static_cast<uint16_t>(Actions::NameId16("WashedUp") & 0x3FFF);

// Level thresholds i x i x 100: level 2 begins at 100, level 3 at 400, ..., level 100
// at 980100.
Data::ExperienceThresholds SquareThresholds()
{
    // Entry i is where level i + 1 begins, so entry 0 is 0 and level 1 needs no experience. Entry
    // 99 is 99 x 99 x 100 = 980100, the cap that the experience tests run into.
    Data::ExperienceThresholds t{};
    for (uint32_t i = 0; i < t.size(); ++i) t[i] = i * i * 100;
    return t;
}

// Keeps the different kinds of call in one list, so tests can check their order among each other,
// such as experience before level.
class Journaling : public Game::PlayerListener {
public:
    void OnExperienceChanged(uint32_t e) override { calls.push_back("xp " + std::to_string(e)); }
    void OnLevelChanged(int32_t l) override { calls.push_back("level " + std::to_string(l)); }
    void OnQuestFlagsChanged() override { calls.push_back("flags"); }
    std::vector<std::string> calls;
};

class Players : public ::testing::Test, public TestObjects::ObjectFilesFixture {
protected:
    Players() : thresholds_(SquareThresholds())
    {
        // The registry must know its component factory and the plain type must be added before the
        // type is looked up and the owner created from it.
        ot_.Emplace<Game::SimpleComponentFactory<Game::BaseEventsType>>();
        reg_.SetPrimary(L"ot", &ot_);
        reg_.Add(L"Metadata/Plain", L"");
        owner_ = &Game::GameObject::CreateLocal(world_, Game::GetGameObjectType(L"Metadata/Plain", resources_, reg_));
        actorType_ = std::make_unique<ActorTypeForTests>(owner_->Type());
        auto stances = std::make_shared<FixedStances>();
        // The actor can be asked about three stances by name; the washed-up state switches between
        // the first two.
        for (const wchar_t* name : {L"default", L"WashedUp", L"Town"}) stances->stances.push_back({name, {{0, {0}}}, 30});
        actorType_->stances = stances;
        actor_ = std::make_unique<TestActor>(*owner_, *actorType_, body_);
        body_.actor = actor_.get();
        body_.pathAnswer = PathAnswer::Walk;
        actor_->table.AddSkill(WashedUpSkill, "WashedUp", "WashedUp");
        // A refusing actor still takes an uninterruptible skill. Without this entry it would
        // refuse the washed-up action too, which one test brings about by clearing the set.
        actor_->table.uninterruptible.insert(WashedUpSkill);
        playerType_ = std::make_unique<Game::PlayerComponentType>(owner_->Type());
        // The type keeps a pointer to the fixture's thresholds, so they have to live as long as
        // the type and the player do.
        playerType_->thresholds = &thresholds_;
        player_ = std::make_unique<Game::Player>(*owner_, *playerType_);
        // The actor is attached before any state is read, since reading a washed-up byte changes
        // the actor.
        player_->AttachActor(actor_.get());
        player_->AddListener(&journal_);
    }
    ~Players() override
    {
        // The player goes first because it refers to the actor, and both go before the world is
        // cleared because they refer to the owner object in it. Left to the members' own
        // destruction, they would outlive the owner.
        player_.reset();
        actor_.reset();
        world_.GetObjectManager().Clear();
    }

    // Lets the actor type be constructed for the test. The fixture builds its actor by hand, so
    // the type has no instance to give.
    struct ActorTypeForTests : Game::ActorType {
        using ActorType::ActorType;
        std::unique_ptr<Game::Component> CreateInstance(Game::ObjectInstance&) override { return nullptr; }
    };

    // Builds a full message: name, state byte, experience, number of the flag set in force, three
    // sets of 64 flag bytes, the washed-up byte and a trailing 32-bit value. The flag bytes are i
    // x 7 cut to 8 bits, which differ for all 192 places, so a shifted or swapped byte shows up.
    static std::vector<uint8_t> FullState(int32_t flagSet, uint8_t washed)
    {
        auto out = TestSupport::WriteStream();
        out->WriteWideString(L"Ana");
        out->WriteU8(3);
        out->WriteU32(450);
        out->WriteI32(flagSet);
        for (uint32_t i = 0; i < 192; ++i) out->WriteU8(static_cast<uint8_t>(i * 7));
        out->WriteU8(washed);
        out->WriteU32(0xCAFEF00Du);
        return TestSupport::Written(*out);
    }

    Data::ExperienceThresholds thresholds_;
    Resource::ResourceManager resources_;
    Game::ComponentRegistry ot_;
    Game::TypeRegister reg_;
    Game::World world_;
    // Belongs to the world, which destroys it when its object manager is cleared.
    Game::GameObject* owner_ = nullptr;
    ScriptedBody body_;
    std::unique_ptr<ActorTypeForTests> actorType_;
    std::unique_ptr<TestActor> actor_;
    std::unique_ptr<Game::PlayerComponentType> playerType_;
    std::unique_ptr<Game::Player> player_;
    Journaling journal_;
};

TEST_F(Players, FullStateReadsEveryFieldAndWritesTheSameBytes)
{
    const auto bytes = FullState(2, 1);
    auto in = TestSupport::StreamOf(bytes);
    player_->ReadFull(*in);
    EXPECT_EQ(player_->Name(), L"Ana");
    EXPECT_EQ(player_->StateByte(), 3);
    EXPECT_EQ(player_->Experience(), 450u);
    EXPECT_EQ(player_->Level(), 3);  // 400 <= 450 < 900
    EXPECT_EQ(player_->CurrentFlagSet(), 2u);
    EXPECT_TRUE(player_->WashedUp());
    EXPECT_EQ(player_->TrailingValue(), 0xCAFEF00Du);
    // Set 2 begins at byte 64: byte 64 is 64 x 7 = 448 -> 0xC0, so flags 7 and 8 of it.
    EXPECT_TRUE(player_->HasQuestFlag(2, 7));
    EXPECT_FALSE(player_->HasQuestFlag(2, 6));
    EXPECT_TRUE(actor_->Flags() & Game::ActorFlag::Refusing);
    EXPECT_TRUE(actor_->IsInStance(L"WashedUp"));
    // Experience is reported before the level it leads to. The list is complete, so a full state
    // makes no quest flag call, unlike a delta.
    EXPECT_EQ(journal_.calls, (std::vector<std::string>{"xp 450", "level 3"}));
    auto out = TestSupport::WriteStream();
    player_->WriteFull(*out);
    EXPECT_EQ(TestSupport::Written(*out), bytes);

    // Not washed up: the refusal ends and the stance follows the weapons again->
    const auto dry = FullState(2, 0);
    auto again = TestSupport::StreamOf(dry);
    player_->ReadFull(*again);
    EXPECT_FALSE(actor_->Flags() & Game::ActorFlag::Refusing);
    EXPECT_TRUE(actor_->IsInStance(L"default"));
}

// A difficulty is completed when bit 27 of the first 32-bit word of its flag set, as the
// bytes arrive, is set: byte 3's bit 3 of the set.
TEST_F(Players, ADifficultyIsCompletedByBit27OfItsFlagSetsFirstWord)
{
    struct Case {
        uint32_t byte;  // of the 192 bytes of the three sets
        uint8_t bits;
        std::vector<bool> completed;  // difficulties 0, 1, 2, 3
    };
    const Case cases[] = {
        {0, 0, {false, false, false, false}},
        {3, 0x08, {true, false, false, false}},
        {64 + 3, 0x08, {false, true, false, false}},
        {128 + 3, 0x08, {false, false, true, false}},
        // Bits 26 and 28, the other bytes of the word, and the set's second word count
        // for nothing.
        {64 + 3, 0xF7, {false, false, false, false}},
        {64 + 2, 0xFF, {false, false, false, false}},
        {64 + 7, 0x08, {false, false, false, false}},
    };
    for (const Case& c : cases) {
        // Written out here because the pattern of FullState would set other bits in the three
        // sets.
        auto out = TestSupport::WriteStream();
        out->WriteWideString(L"Ana");
        out->WriteU8(0);
        out->WriteU32(0);
        out->WriteI32(1);
        for (uint32_t i = 0; i < 192; ++i) out->WriteU8(i == c.byte ? c.bits : 0);
        out->WriteU8(0);
        out->WriteU32(0);
        auto in = TestSupport::StreamOf(TestSupport::Written(*out));
        player_->ReadFull(*in);
        // Difficulty d looks at set d + 1, so byte 64 + 3 completes difficulty 1. Difficulty 3 has
        // no set and simply counts as not completed, where HasQuestFlag would throw for set 4.
        for (uint32_t difficulty = 0; difficulty < 4; ++difficulty)
            EXPECT_EQ(player_->CompletedDifficulty(difficulty), c.completed[difficulty])
                << c.byte << " " << int(c.bits) << " difficulty " << difficulty;
    }
}

TEST_F(Players, FlagSetNumberOutsideOneToThreeIsAMalformedMessage)
{
    // 0 and 4 lie just outside the range, and the other two are the extremes of a signed number.
    // The name and experience come before the set number in the message, yet they stay untouched,
    // so the number has to be checked before anything is stored.
    for (const int32_t set : {0, 4, -1, 0x7FFFFFFF}) {
        const auto bytes = FullState(set, 0);
        auto in = TestSupport::StreamOf(bytes);
        EXPECT_THROW(player_->ReadFull(*in), Network::DeserialisationFailure) << set;
        EXPECT_EQ(player_->CurrentFlagSet(), 1u);
        EXPECT_EQ(player_->Name(), L"");
        EXPECT_EQ(player_->Experience(), 0u);
    }
}

TEST_F(Players, ShortFullStateKeepsWhatWasThere)
{
    const auto bytes = FullState(3, 1);
    // Cut anywhere before the washed-up byte: nothing of the message is taken.
    for (size_t cut = 0; cut < bytes.size() - 5; ++cut) {
        auto in = TestSupport::StreamOf(std::span<const uint8_t>(bytes.data(), cut));
        player_->ReadFull(*in);
        ASSERT_EQ(player_->Name(), L"") << cut;
        ASSERT_EQ(player_->CurrentFlagSet(), 1u) << cut;
    }
    EXPECT_FALSE(actor_->Flags() & Game::ActorFlag::Refusing);
}

TEST_F(Players, DeltaCarriesTheFlagSetBeforeTheExperience)
{
    // The gain is 16909060, far past the cap of 980100. The delta must carry the full gain as it
    // was added, not the part that fitted.
    player_->AddExperience(0x01020304u);
    player_->MarkQuestFlagsChanged();
    auto out = TestSupport::WriteStream();
    player_->WriteDelta(*out);
    const std::vector<uint8_t>& bytes = TestSupport::Written(*out);
    ASSERT_EQ(bytes.size(), 1u + 64u + 4u);
    // Value 1 of the mask stands for the experience and 2 for the flags. The flags come first in
    // the message all the same, and the gain is the big-endian number in the last four bytes.
    EXPECT_EQ(bytes[0], 3);
    EXPECT_EQ(std::vector<uint8_t>(bytes.end() - 4, bytes.end()), (std::vector<uint8_t>{1, 2, 3, 4}));
    // Empties the pending gain as well, which is why 5 alone is pending after the delta below is
    // read.
    player_->ClearDirty();
    auto empty = TestSupport::WriteStream();
    player_->WriteDelta(*empty);
    EXPECT_EQ(TestSupport::Written(*empty), (std::vector<uint8_t>{0}));

    // Reading: the set in force is replaced, then the gain is added.
    auto delta = TestSupport::WriteStream();
    delta->WriteU8(3);
    for (uint32_t i = 0; i < 64; ++i) delta->WriteU8(i == 0 ? 0x01 : 0);
    delta->WriteU32(5);
    auto in = TestSupport::StreamOf(TestSupport::Written(*delta));
    journal_.calls.clear();
    const uint32_t before = player_->Experience();
    player_->ReadDelta(*in);
    EXPECT_TRUE(player_->HasQuestFlag(1, 1));
    // The delta does not name a set; it replaces the one in force, here set 1, and leaves the
    // others alone.
    EXPECT_FALSE(player_->HasQuestFlag(2, 1));
    EXPECT_EQ(player_->Experience(), before);  // already at the cap
    EXPECT_EQ(player_->PendingExperience(), 5u);
    EXPECT_EQ(journal_.calls.front(), "flags");
}

TEST_F(Players, ExperienceStopsAtTheLastThresholdWithoutWrapping)
{
    struct Case {
        uint32_t start;
        uint32_t add;
        uint32_t experience;
        int32_t level;
    };
    // The third row reaches 1050000 and is held at 980100. In the last row a 32-bit sum would wrap
    // to 980099, just under the cap and one level too low, so the limit has to be checked without
    // forming that sum.
    const Case cases[] = {
        {0, 99, 99, 1},           {0, 100, 100, 2},          {950000, 100000, 980100, 100},
        {0, 0xFFFFFFFFu, 980100, 100}, {980100, 0xFFFFFFFFu, 980100, 100},
    };
    for (const Case& c : cases) {
        player_->SetExperience(c.start);
        // Drops the pending gain of the row before, so that the sum checked below is this row's
        // gain alone. That gain is not cut at the cap.
        player_->ClearDirty();
        player_->AddExperience(c.add);
        EXPECT_EQ(player_->Experience(), c.experience) << c.start << "+" << c.add;
        EXPECT_EQ(player_->Level(), c.level);
        EXPECT_EQ(player_->PendingExperience(), c.add);
    }
    // The pending sum saturates rather than wrapping to a small gain.
    player_->AddExperience(0xFFFFFFFFu);
    EXPECT_EQ(player_->PendingExperience(), std::numeric_limits<uint32_t>::max());
}

TEST(PlayerLevels, LevelFromExperience)
{
    const auto t = SquareThresholds();
    // The pairs sit on both sides of a threshold: 99 is still level 1 and 100 is level 2. Past the
    // last threshold the level stays at 100.
    const std::pair<uint32_t, int32_t> cases[] = {{0, 1}, {99, 1}, {100, 2}, {399, 2}, {400, 3},
                                                  {980099, 99}, {980100, 100}, {0xFFFFFFFFu, 100}};
    for (const auto& [experience, level] : cases) EXPECT_EQ(Items::LevelFromExperience(t, experience), static_cast<uint32_t>(level)) << experience;
}

TEST_F(Players, QuestFlagIdsOutsideTheSetRaise)
{
    // A set has 64 x 8 = 512 flags, numbered from 1, so 0 and 513 are the nearest wrong ids and
    // 512 is the last right one.
    EXPECT_THROW(player_->HasQuestFlag(1, 0), std::out_of_range);
    EXPECT_THROW(player_->HasQuestFlag(1, 513), std::out_of_range);
    EXPECT_THROW(player_->HasQuestFlag(0, 1), std::out_of_range);
    EXPECT_THROW(player_->HasQuestFlag(4, 1), std::out_of_range);
    EXPECT_FALSE(player_->HasQuestFlag(3, 512));
}

TEST_F(Players, RefusedOrdersBecomeTheWashedUpActionUntilCleared)
{
    actor_->SetFlags(Game::ActorFlag::Refusing, 0);
    Journal().clear();
    // The body passes the refused order's sequence number to the player, which queues the
    // washed-up action in answer while QueueAction is still running.
    body_.onRefused = [&](uint16_t sequence) { player_->OnActionRefused(sequence); };
    auto order = std::make_unique<ScriptedAction>("Order");
    order->sequenceId = 33;
    EXPECT_TRUE(actor_->QueueAction(std::move(order)));
    ASSERT_NE(actor_->CurrentAction(), nullptr);
    const auto& washed = static_cast<ScriptedAction&>(*actor_->CurrentAction());
    EXPECT_EQ(washed.name, "WashedUp");
    // The replacement keeps the number of the order it stands in for, and it aims at the body's
    // own position, so it leads nowhere else.
    EXPECT_EQ(washed.sequenceId, 33);
    EXPECT_EQ(washed.targetPoint, body_.position);
    // The refused order is created and destroyed before the replacement appears in the journal.
    EXPECT_EQ(Journal().front(), "Order:Create");
    EXPECT_EQ(Journal()[1], "Order:Destroy");

    // Were the replacement refused in turn, the player would not replace it again->
    actor_->table.uninterruptible.clear();
    actor_->ResetActions();
    Journal().clear();
    auto second = std::make_unique<ScriptedAction>("Second");
    EXPECT_TRUE(actor_->QueueAction(std::move(second)));
    EXPECT_EQ(actor_->CurrentAction(), nullptr);
    EXPECT_EQ(std::count(Journal().begin(), Journal().end(), "WashedUp:Create"), 1);

    player_->ClearWashedUp();
    EXPECT_FALSE(actor_->Flags() & Game::ActorFlag::Refusing);
    EXPECT_FALSE(player_->WashedUp());
}

}  // namespace

TEST(CharacterClassRow, GivesThePlayerTypeItsNameAndClassNumber)
{
    Data::TableWriter classes(100);
    const struct {
        const wchar_t* name;
        int32_t classIndex;
    } rows[] = {{L"Warden", 0}, {L"Seer", 4}};
    for (const auto& row : rows) {
        const uint32_t r = classes.AddRow();
        classes.String(r, 0, std::wstring(L"Metadata/Characters/") + row.name);
        classes.String(r, 4, row.name);
        classes.I32(r, 44, row.classIndex);
        // The list and both references are left empty, so the rows need nothing from other tables.
        classes.RefList(r, 60, {});
        classes.Ref(r, 72, Data::NoRowIndex);
        classes.Ref(r, 80, Data::NoRowIndex);
    }
    // The tables the class rows refer to are empty ones of the default manager.
    Data::Testing::Tables tables(Resource::GetDefaultResourceManager());
    const auto table = tables.Put<Data::Characters_Row>(classes);
    for (size_t i = 0; i < std::size(rows); ++i) {
        Game::ObjectType owner(L"Metadata/Characters/Any");
        Game::PlayerComponentType type(owner);
        // Starts from a number that neither row has. Warden's class is 0, the same as the default,
        // so without this a call that never wrote the number would pass.
        type.characterClass = 6;
        EXPECT_TRUE(Game::ApplyCharacterClass(type, Data::RowRef<Data::Characters_Row>(table, &table->Rows()[i])));
        EXPECT_EQ(type.className, rows[i].name);
        // The body columns of equipped items follow this number; class 0 is a class too.
        EXPECT_EQ(type.characterClass, rows[i].classIndex);
    }
    Game::ObjectType owner(L"Metadata/Characters/Any");
    Game::PlayerComponentType untouched(owner);
    // Without a row the call returns false and leaves the type at its defaults.
    EXPECT_FALSE(Game::ApplyCharacterClass(untouched, {}));
    EXPECT_EQ(untouched.characterClass, 0);
}
