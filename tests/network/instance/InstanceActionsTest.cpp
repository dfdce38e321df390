/*
 * Checks what a network session sends and raises when the local player acts, and how it handles
 * server messages about NPC talks and area transfers. Outgoing traffic is compared with messages
 * built by hand, and Sent() empties what it returns, so a comparison covers just the bytes since
 * the call before it. Incoming messages are queued with Receive and handled in the following Tick,
 * where subscribed handlers collect what was raised. Tables and component factories are put in
 * place before the types and objects that depend on them.
 */
#include "SessionFixture.h"
#include "actions/Action.h"
#include "app/CrashInfo.h"
#include "data/NpcTables.h"
#include "objects/NPC.h"
#include "objects/types/ComponentLookup.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using TestSessions::Bytes;
using TestSessions::Sessions;

constexpr uint32_t kFieldsHash = 0x0A0B0C0Du;

}  // namespace

TEST_F(Sessions, PredictedActionsAreReportedWithTheirTargetOrTheCursorPoint)
{
    // The cursor point is given in world units but reported in grid cells: 1000 becomes 92 and
    // -250 becomes -23, both 0.092 cells per unit. The session also writes that point into the
    // action.
    Game::GameObject& local = EnterGame();
    session_->SetCursorGroundPosition(1000.0f, -250.0f);
    Actions::Action atCursor;
    atCursor.typeId = 0x1234;
    atCursor.sequenceId = 5;
    atCursor.flags = 1;
    session_->OnActionStarting(atCursor);
    TestPeers::ByteWriter at;
    // Message 14 carries the point as two 32-bit fields, then type, sequence and flags. The
    // negative y goes out as its two's complement, hence the cast.
    at.U8(14).U32(92).U32(static_cast<uint32_t>(-23)).U16(0x1234).U16(5).U8(1);
    EXPECT_EQ(Sent(), at.Take());
    EXPECT_EQ(atCursor.targetPoint, (Utility::Point{92, -23}));

    // Bit 15 of the sequence number marks an action as unpredicted. 0x8005 has it set, so nothing
    // is sent.
    Actions::Action unpredicted;
    unpredicted.sequenceId = 0x8005;
    session_->OnActionStarting(unpredicted);
    EXPECT_EQ(Sent(), Bytes{});

    Actions::Action onTarget;
    onTarget.typeId = 0x0042;
    onTarget.sequenceId = 6;
    // With a target object the message becomes 13 and the object's id replaces the two
    // coordinates; the cursor set above plays no part.
    onTarget.SetTargetObject(&local);
    session_->OnActionStarting(onTarget);
    TestPeers::ByteWriter on;
    on.U8(13).U32(local.Id()).U16(0x42).U16(6).U8(0);
    EXPECT_EQ(Sent(), on.Take());
    onTarget.SetTargetObject(nullptr);
}

TEST_F(Sessions, SkillRequestsDoNothingInTownsOrWithoutALocalActor)
{
    // The Camp row serves as the town; it takes effect when SetAreaRow hands it to the world
    // further down.
    PutAreas({{L"Camp", kFieldsHash, Data::NoRowIndex, {}, {}, Data::NoRowIndex, 0, true}});
    int started = 0;
    session_->LocalActionStarted.AddFixed([&] { ++started; });
    session_->StartSkill(0, 1, 0);   // no local player yet
    Game::GameObject& local = EnterGame();
    session_->StartInteraction(local);   // the local player has no actor
    world_.SetAreaRow(areas_->RowAt(0));
    // Now the area is set as well, while the local player still has no actor. Neither the event
    // nor a message may come from any of the four requests.
    session_->StartSkill(0, local.Id(), 0);
    session_->StartSkillAtLocation(0, {10.0f, 10.0f}, 0);
    EXPECT_EQ(started, 0);
    EXPECT_EQ(Sent(), Bytes{});
}

TEST_F(Sessions, SkillAndInteractionRequestsStartTheActionAndOnlyPredictedOnesAreReported)
{
    TestSessions::LocalActor& actor = EnterGameWithActor();
    Game::GameObject& other =
        Game::GameObject::CreateLocal(world_, Game::GetGameObjectType(L"Metadata/Local", resources_, reg_));
    // Objects made with CreateLocal wait as pending until this flush, so it has to come before the
    // requests that look the target up by id.
    world_.GetObjectManager().FlushPending();
    actor.Know(other, {120, 100});
    const uint16_t melee = Actions::NameId16("Melee");
    const uint16_t interaction = Actions::NameId16("Interaction");
    actor.table.AddSkill(7, "Strike", "Melee");
    // An interaction is found in the skill table under the low 14 bits of its type id, so the
    // entry must use the same mask for StartInteraction to have something to start.
    actor.table.AddSkill(interaction & 0x3FFF, "Talk", "Interaction");
    session_->SetCursorGroundPosition(1000.0f, -250.0f);
    int started = 0;
    session_->LocalActionStarted.AddFixed([&] { ++started; });
    // Clears what the last request left behind: the running action, the start delay and the unread
    // bytes. Without it a later request could meet the earlier action, or its bytes would be
    // compared together with old ones.
    const auto next = [&] {
        actor.ResetActions();
        actor.SetStartDelay(0.0f);   // no pause between the requests
        Sent();
    };

    // The numbers count on from the local player's id: 70000 mod 65535.
    constexpr uint16_t first = 4465;
    session_->StartSkill(0, other.Id(), Actions::ActionFlag::StandStill);   // 0: the first melee skill
    TestPeers::ByteWriter onTarget;
    onTarget.U8(13).U32(other.Id()).U16(melee).U16(first).U8(Actions::ActionFlag::StandStill);
    EXPECT_EQ(Sent(), onTarget.Take());
    next();
    // The location passed here is not what gets reported. The message holds the cursor's cell,
    // (92, -23), as in any report without a target object. The sequence number has moved on by one
    // to 4466.
    session_->StartSkillAtLocation(7, {10.0f, 20.0f}, 0);
    TestPeers::ByteWriter atCursor;
    atCursor.U8(14).U32(92).U32(static_cast<uint32_t>(-23)).U16(melee).U16(first + 1).U8(0);
    EXPECT_EQ(Sent(), atCursor.Take());
    next();
    session_->StartInteraction(other);
    TestPeers::ByteWriter talk;
    talk.U8(13).U32(other.Id()).U16(interaction).U16(first + 2).U8(0);
    EXPECT_EQ(Sent(), talk.Take());
    EXPECT_EQ(started, 3);

    // Unpredicted: the action starts with bit 15 in its number and goes unreported.
    next();
    world_.SetPredictsActions(false);
    session_->StartSkill(7, other.Id(), 0);
    EXPECT_EQ(Sent(), Bytes{});
    ASSERT_NE(actor.CurrentAction(), nullptr);
    // The counter runs on across both kinds of action: 4465 + 3 = 4468, and with bit 15 added
    // 37236.
    EXPECT_EQ(actor.CurrentAction()->sequenceId, 0x8000 | (first + 3));
    EXPECT_EQ(started, 4);
    // A skill the actor lacks starts nothing, yet the request still counts as made.
    next();
    session_->StartSkill(99, other.Id(), 0);
    EXPECT_EQ(actor.CurrentAction(), nullptr);
    EXPECT_EQ(started, 5);
}

TEST_F(Sessions, NpcsAreFlaggedWhileTheirMarkerIsOn)
{
    // The factory must be registered before the .ot files are loaded, since it is what gives their
    // NPC section a component type.
    ot_.Registry().Emplace<Game::SimpleComponentFactory<Game::NpcComponentType>>();
    Write("Metadata/Npc.ot", L"version 2 extends \"nothing\" BaseEvents { no_serialise = true } NPC { }");
    Write("Metadata/QuietNpc.ot",
          L"version 2 extends \"nothing\" BaseEvents { no_serialise = true } NPC { marker_enabled = false }");
    EnterGame();
    const auto place = [&](const wchar_t* type) -> Game::GameObject& {
        Game::GameObject& object =
            Game::GameObject::CreateLocal(world_, Game::GetGameObjectType(type, resources_, reg_));
        world_.GetObjectManager().FlushPending();
        return object;
    };
    const auto npcOf = [](Game::GameObject& object) { return Game::FindComponentAs<Game::NPC>(object, "NPC"); };
    // Plays a server update of the marker: the second byte of the delta is the new state, 1 for on
    // and 0 for off.
    const auto marker = [](Game::NPC& npc, uint8_t on) {
        const std::vector<uint8_t> state{1, on};
        auto stream = TestSupport::StreamOf(state);
        npc.ReadDelta(*stream);
    };
    Game::GameObject& loud = place(L"Metadata/Npc");
    Game::GameObject& quiet = place(L"Metadata/QuietNpc");
    using Flagged = std::vector<Game::NPC*>;
    // The marker is on by default, so only the type that sets marker_enabled to false starts
    // outside the list.
    EXPECT_EQ(session_->FlaggedNpcs(), (Flagged{npcOf(loud)}));
    marker(*npcOf(quiet), 1);
    marker(*npcOf(loud), 0);
    EXPECT_EQ(session_->FlaggedNpcs(), (Flagged{npcOf(quiet)}));
    marker(*npcOf(loud), 1);
    // The list keeps the order in which markers came on: the first NPC was switched off and on
    // again, so it now stands behind the second.
    EXPECT_EQ(session_->FlaggedNpcs(), (Flagged{npcOf(quiet), npcOf(loud)}));
    // A removed NPC leaves the list.
    quiet.RequestRemoval();
    EXPECT_EQ(session_->FlaggedNpcs(), (Flagged{npcOf(loud)}));
    loud.RequestRemoval();
    EXPECT_EQ(session_->FlaggedNpcs(), Flagged{});
}

TEST_F(Sessions, AnInstanceTransferNamesItsAreaOrFails)
{
    PutAreas({{L"Fields", kFieldsHash}});
    EnterGame();
    std::vector<std::wstring> seen;
    session_->InstanceTransfer.AddFixed(
        [&](const Network::InstanceTicket& ticket, const std::wstring& name, Data::RowRef<Data::WorldAreas_Row> area) {
            seen.push_back(std::to_wstring(ticket.ticket) + L" " + std::to_wstring(ticket.addresses.size()) + L" " +
                           std::to_wstring(ticket.keyBlock.bytes[63]) + L" [" + name + L"] " + std::wstring(area->Id));
        });
    // Builds message 16: ticket 77, the area hash, one server endpoint and a key block of 64
    // bytes. The block is 63 zeros and a final 9, so reading a 9 at index 63 proves that the
    // fields before it had the right widths.
    const auto transfer = [&](uint32_t area) {
        TestPeers::ByteWriter message;
        message.U8(16).U32(77).U32(1).U32(area).U8(1);
        const auto address = Network::SockAddr::FromIpv4({127, 0, 0, 1}, 6112).bytes;
        message.Raw(Bytes(address.begin(), address.end()));
        message.Raw(Bytes(63, 0)).U8(9);
        Receive(message);
    };
    transfer(kFieldsHash);
    Tick();
    EXPECT_EQ(seen, (std::vector<std::wstring>{L"77 1 9 [] Fields"}));
    // One more than the known hash matches no row. Receive only queues the message, so the
    // exception comes out of Tick.
    transfer(kFieldsHash + 1);
    try {
        Tick();
        FAIL() << "an unknown area went through";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Server sent area hash for area that doesn't exist");
    }
}

TEST_F(Sessions, NpcInteractionsNameTheTalkAtTheOptionOrNone)
{
    // NPC row 0 has talks 0 and 1, row 1 one talk.
    Resource::CollectGarbage(0);
    const auto npcs = areaTables_.Put<Data::NPCs_Row>(Data::Testing::IdRows(72, {L"Metadata/Npc", L"Metadata/Other"}));
    Data::TableWriter talks(Data::NPCTalk_Row::RowBytes);
    // The talks of the two NPCs are interleaved on purpose: row 0 is NPC 0's talk 0, row 1 belongs
    // to NPC 1, and row 2 is NPC 0's talk 1. Option 1 must therefore give table row 2, not row 1.
    for (const auto& [npc, number] : {std::pair<uint32_t, uint32_t>{0, 0}, {1, 0}, {0, 1}}) {
        const uint32_t r = talks.AddRow();
        talks.Ref(r, 0, npc);
        talks.U32(r, 8, number);
        for (uint32_t text : {12u, 36u, 40u}) talks.String(r, text, L"");
        talks.U32List(r, 16, {});
        talks.U32List(r, 24, {});
        talks.Ref(r, 52, Data::NoRowIndex);
        talks.RefList(r, 64, {});
        talks.RefList(r, 72, {});
    }
    areaTables_.Put<Data::NPCTalk_Row>(talks);
    ot_.Registry().Emplace<Game::SimpleComponentFactory<Game::NpcComponentType>>();
    Write("Metadata/Npc.ot", L"version 2 extends \"nothing\" BaseEvents { no_serialise = true } NPC { }");
    const Game::GameObjectTypeHandle type = Game::GetGameObjectType(L"Metadata/Npc", resources_, reg_);
    // Ties the component type to NPC row 0, which is how objects of this type get their talks. It
    // is done before the object is created.
    ASSERT_TRUE(Game::ApplyNpcRow(*Game::FindComponentTypeAs<Game::NpcComponentType>(type->Type(), "NPC"),
                                  npcs->RowAt(0)));
    Game::GameObject& npc = Game::GameObject::CreateLocal(world_, type);
    Game::GameObject& plain =
        Game::GameObject::CreateLocal(world_, Game::GetGameObjectType(L"Metadata/Local", resources_, reg_));
    world_.GetObjectManager().FlushPending();
    EnterGame();

    std::vector<std::string> raised;
    session_->NpcInteractionStarted.AddFixed([&](Game::GameObject* object, Data::RowRef<Data::NPCTalk_Row> talk) {
        // A talk is written as its number, an @ and its table row, so "1@2" is talk 1 at row 2. A
        // null row becomes "none".
        raised.push_back(std::string(object == &npc ? "npc" : "other") + " " +
                         (talk ? std::to_string(talk->TalkNumber) + "@" + std::to_string(talk.Index()) : "none"));
    });
    session_->NpcInteractionEnded.AddFixed([&] { raised.push_back("ended"); });
    struct Case {
        uint32_t object;
        uint8_t option;
        std::vector<std::string> raised;
        Bytes sent;
    };
    const Case cases[] = {
        {npc.Id(), 0, {"npc 0@0"}, {}},
        {npc.Id(), 1, {"npc 1@2"}, {}},
        {npc.Id(), 2, {"npc none"}, {}},     // past the NPC's two talks
        {npc.Id(), 255, {"npc none"}, {}},
        {plain.Id(), 0, {"other none"}, {}},  // not an NPC: no list
        {0, 3, {"ended"}, {}},
        {0x7FFF0000u, 0, {}, {46}},           // unknown: the server is told the interaction ended
    };
    for (const Case& c : cases) {
        raised.clear();
        TestPeers::ByteWriter message;
        // Message 45 holds the object id and the option byte. Id 0 means the interaction is over,
        // whatever the option says, while an id that finds no object raises nothing and is
        // answered with the single byte 46.
        message.U8(45).U32(c.object).U8(c.option);
        Receive(message);
        Tick();
        EXPECT_EQ(raised, c.raised) << c.object << " " << int(c.option);
        EXPECT_EQ(Sent(), c.sent) << c.object << " " << int(c.option);
    }
}
