/*
 * Drives one client session against an in-memory peer and checks both the bytes it sends and the
 * state and events it shows. A test queues server bytes with Receive and lets Tick process them,
 * or calls a request method directly, then compares Sent() with hand-built messages. Sent() hands
 * back only what went out since its last call, already deciphered, so tests call it once with the
 * result dropped to start from nothing. The session starts in Connected; EnterGame takes it to
 * InGame for behaviour that needs a player. Timing tests set the clock by hand, so limits are
 * checked to the millisecond.
 */
#include "SessionFixture.h"
#include "data/Tables.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using TestSessions::Bytes;
using TestSessions::Sessions;

// The whole keep-alive request is its id, without a body. The answer the tests feed back is the
// single byte 9.
Bytes Ping()
{
    return {8};
}

}  // namespace

TEST_F(Sessions, TheLoginGoesInPlainThenTheTicketAndKeysAreWiped)
{
    EXPECT_EQ(session_->GetState(), Network::InstanceSession::Connected);
    TestPeers::ByteWriter login;
    login.U8(1).WideString(u"Hero").U32(0x01020304u);
    // The login is 15 bytes: one for the id, two for the string length, eight for the four UTF-16
    // units of "Hero" and four for the ticket. It is read from the raw peer buffer because this
    // part must not be enciphered.
    EXPECT_EQ(Bytes(peer_->sent.begin(), peer_->sent.begin() + 15), login.Take());
    // Both secrets are needed only to log in and set up the ciphers, so the session must hold
    // zeros once the login has gone out.
    EXPECT_EQ(session_->Ticket(), 0u);
    EXPECT_EQ(session_->KeyBlock().bytes, (std::array<uint8_t, 64>{}));
    // Later bytes go enciphered with the ticket's pair.
    Sent();
    session_->ServerChatCommand(L"hi");
    TestPeers::ByteWriter chat;
    chat.U8(4).WideString(u"hi").U8(0);
    EXPECT_EQ(Sent(), chat.Take());
}

TEST_F(Sessions, NothingToConnectToFailsAtOnceAndLeaveThenSendsNothing)
{
    Network::SockAddr unknownFamily;
    unknownFamily.bytes[0] = 7;   // neither IPv4 nor IPv6
    // Three ways to have no usable address: an empty list, one entry of a family the session does
    // not know, and one default-constructed entry.
    const std::vector<Network::SockAddr> lists[] = {{}, {unknownFamily}, {Network::SockAddr{}}};
    for (const auto& addresses : lists) {
        InGame::ClientWorld world;
        Network::InstanceSession failed(world, addresses, 1, L"Hero", Network::SessionKeyBlock(keys_));
        EXPECT_EQ(failed.GetState(), Network::InstanceSession::Failed) << addresses.size();
        EXPECT_EQ(failed.ErrorText(), L"Failed to connect to instance");
        int raised = 0;
        // The failure happens inside the constructor, before a listener can be attached. The event
        // must not be raised late by Tick or Leave, so an owner has to look at GetState() and
        // ErrorText() after construction.
        failed.Disconnected.AddFixed([&](const std::wstring&) { ++raised; });
        failed.Tick(0, 16);
        failed.Leave();
        EXPECT_EQ(raised, 0);
        // No stream exists in this case, so Leave must cope with a null one.
        EXPECT_EQ(failed.Stream(), nullptr);
    }
}

TEST_F(Sessions, PlayerAssignmentEntersTheGameAndAnUnknownObjectIsAnError)
{
    int entered = 0;
    session_->EnteredInstance.AddFixed([&] { ++entered; });
    EXPECT_THROW(
        {
            try {
                // No object has this id. The inner catch checks the text and rethrows, because
                // EXPECT_THROW checks only the type.
                session_->OnPlayerAssigned(0x80000055u, 0xFFFFFFFF);
            } catch (const std::runtime_error& e) {
                EXPECT_STREQ(e.what(), "Local player object does not exist");
                throw;
            }
        },
        std::runtime_error);
    Game::GameObject& player = EnterGame();   // neither Player nor Actor: assigned without them
    EXPECT_EQ(session_->GetState(), Network::InstanceSession::InGame);
    // One, not two: the assignment that threw above did not raise the event, and it left the
    // session able to enter the game afterwards.
    EXPECT_EQ(entered, 1);
    EXPECT_EQ(world_.LocalPlayer(), &player);
    EXPECT_EQ(session_->LocalActor(), nullptr);
}

namespace {

// How a session in Connected or InGame leaves its state.
enum class Ending { PlayerAssigned, ServerReason, ServerClosed, Leave };
// One row of the state table: where the session starts, what ends that state, and what must be
// seen two ticks later.
struct StateCase {
    bool inGame;
    Ending ending;
    Network::InstanceSession::State after;
    // The texts the Disconnected event carries, in order.
    std::vector<std::wstring> disconnects;
};

// Backend error texts for codes 1 to 15; the server's reasons name them by code.
class SessionStates : public Sessions, public ::testing::WithParamInterface<StateCase> {
protected:
    // Row n holds the error with code n + 1, so reason 3 reads row 2. The two strings of a row
    // differ ("e3" and "Backend error 3."), which shows which of them reaches the player.
    SessionStates()
    {
        Data::TableWriter errors(Data::BackendErrors_Row::RowBytes);
        for (uint32_t row = 0; row < 15; ++row) {
            errors.AddRow();
            errors.String(row, 0, L"e" + std::to_wstring(row + 1));
            errors.String(row, 4, L"Backend error " + std::to_wstring(row + 1) + L".");
        }
        // Unreferenced tables of earlier tests must leave the shared manager before the new table
        // is put, or a stale one of the same name could be found instead.
        Resource::CollectGarbage(0);
        areaTables_.Put<Data::BackendErrors_Row>(errors);
    }
};

}  // namespace

TEST_P(SessionStates, FollowTheTable)
{
    const StateCase& c = GetParam();
    if (c.inGame) EnterGame();
    EXPECT_EQ(session_->GetState(), c.inGame ? Network::InstanceSession::InGame : Network::InstanceSession::Connected);
    switch (c.ending) {
    case Ending::PlayerAssigned: EnterGame(); break;
    // Message 15 carries the reason code in its one body byte, here 3, which must come out as
    // "Backend error 3.".
    case Ending::ServerReason: Receive({15, 3}); break;
    // Only marks the peer as closed. The session finds out in the next Tick and reports it as
    // error 15, though no reason was received.
    case Ending::ServerClosed: peer_->closed = true; break;
    // Acts at once, without a tick. A departure the client asked for leaves the list of disconnect
    // texts empty.
    case Ending::Leave: session_->Leave(); break;
    }
    Tick();
    // The second tick shows that the outcome is stable: a failed session must not raise
    // Disconnected again, so the list still holds a single text at most.
    Tick();
    EXPECT_EQ(session_->GetState(), c.after);
    EXPECT_EQ(disconnects_, c.disconnects);
}

// Builds the readable part of the test name, such as "InGame_ServerClosed". Names must be unique
// within the suite, which holds as long as no start and ending pair occurs twice in the table.
std::string StateCaseName(const ::testing::TestParamInfo<StateCase>& info)
{
    // Indexed by the enumerator's value, so the order must match Ending, and a new enumerator
    // needs a string here too.
    static const char* const endings[] = {"PlayerAssigned", "ServerReason", "ServerClosed", "Leave"};
    return std::string(info.param.inGame ? "InGame" : "Connected") + "_" + endings[static_cast<int>(info.param.ending)];
}

// Seven of the eight combinations. The missing one is a player assigned while already in the game,
// for which FollowTheTable would call EnterGame twice.
INSTANTIATE_TEST_SUITE_P(
    Sessions, SessionStates,
    ::testing::Values(StateCase{false, Ending::PlayerAssigned, Network::InstanceSession::InGame, {}},
                      StateCase{false, Ending::ServerReason, Network::InstanceSession::Failed, {L"Backend error 3."}},
                      StateCase{true, Ending::ServerReason, Network::InstanceSession::Failed, {L"Backend error 3."}},
                      StateCase{false, Ending::ServerClosed, Network::InstanceSession::Failed, {L"Backend error 15."}},
                      StateCase{true, Ending::ServerClosed, Network::InstanceSession::Failed, {L"Backend error 15."}},
                      StateCase{false, Ending::Leave, Network::InstanceSession::Failed, {}},
                      StateCase{true, Ending::Leave, Network::InstanceSession::Failed, {}}),
    StateCaseName);

TEST_F(Sessions, KeepAlivePingsEveryHalfSecondAndRepeatsUnansweredOnesEveryTwo)
{
    EnterGame();   // the first in-game tick pinged at 100000
    struct Step {
        uint64_t clock;
        bool pong;   // the answer arrives before this tick
        bool pings;
    };
    // Each limit is tried one millisecond early and then exactly. Both waits count from the last
    // ping sent, not from the answer: the ping of 102000 is answered at 102030, yet the next is
    // due at 102500, not 102530.
    const Step steps[] = {
        {100499, false, false}, {101999, false, false}, {102000, false, true},   // unanswered: again after 2000
        {102030, true, false},                                                  // answered after 30 ms
        {102499, false, false}, {102500, false, true},                          // answered: 500 after the last
    };
    for (const Step& step : steps) {
        clock_ = step.clock;
        if (step.pong) Receive({9});
        Tick();
        EXPECT_EQ(Sent(), step.pings ? Ping() : Bytes{}) << step.clock;
    }
    // 102030 minus 102000. The time is taken from the repeated ping; counted from the first one at
    // 100000 it would be 2030.
    EXPECT_EQ(session_->RoundTripMs(), 30u);
    // The ping sent at 102500 has had no answer yet.
    EXPECT_TRUE(session_->AwaitingPong());
}

TEST_F(Sessions, DesyncsAboveThreeSendOosOnceAndTheCountDecaysEveryFiveSeconds)
{
    TestSessions::LocalActor& actor = EnterGameWithActor();   // the first tick decayed at 100000
    TestPeers::ByteWriter oos;
    oos.U8(4).WideString(u"/oos").U8(0);
    const Bytes oosLine = oos.Take();
    // Three is still tolerated: nothing is sent and the count is left as it is.
    actor.SetDesyncCount(3);
    Tick();
    EXPECT_EQ(Sent(), Bytes{});
    EXPECT_EQ(actor.DesyncCount(), 3);
    // The fourth desync crosses the limit. The session sends "/oos" as an ordinary chat line and
    // sets the count to zero, which is what keeps the next tick from sending it again.
    actor.SetDesyncCount(4);
    Tick();
    EXPECT_EQ(Sent(), oosLine);
    EXPECT_EQ(actor.DesyncCount(), 0);
    Tick();
    EXPECT_EQ(Sent(), Bytes{});

    actor.SetDesyncCount(2);
    // One step down at each multiple of 5000 after 100000, so 2 becomes 1 at 105000 and 0 at
    // 110000. The last pair checks that an unsigned count of zero stays there and does not wrap to
    // 65535.
    const std::pair<uint64_t, uint16_t> steps[] = {{104999, 2}, {105000, 1}, {109999, 1}, {110000, 0}, {115000, 0}};
    for (const auto& [clock, count] : steps) {
        clock_ = clock;
        Tick();
        EXPECT_EQ(actor.DesyncCount(), count) << clock;
    }
}

TEST_F(Sessions, AWeaponSetFromTheServerIsIgnoredWhileTheActorIsCommitted)
{
    TestSessions::LocalActor& actor = EnterGameWithActor();
    // The first argument holds the flags to set and the second those to clear; the call further
    // down swaps them to end the commitment.
    actor.SetFlags(Game::ActorFlag::Committed, 0);
    Receive({96, 1});
    Tick();
    EXPECT_EQ(session_->WeaponSet(), 0);
    actor.SetFlags(0, Game::ActorFlag::Committed);
    // The same message is received again, so the flag is the only difference between the ignored
    // and the accepted one.
    Receive({96, 1});
    Tick();
    EXPECT_EQ(session_->WeaponSet(), 1);
}

TEST_F(Sessions, StashTabRequestsAreSpacedAndCoalescedToTheLastTab)
{
    EnterGame();
    // The request is only noted here; the next Tick sends it, with the tab as a big-endian 16-bit
    // number.
    session_->RequestStashTab(1);
    Tick();
    EXPECT_EQ(Sent(), (Bytes{85, 0, 1}));
    // Two requests inside the waiting time. The later one replaces the earlier, so tab 3 is never
    // asked for.
    session_->RequestStashTab(3);
    session_->RequestStashTab(5);
    Tick(100);
    EXPECT_EQ(Sent(), Bytes{});
    Tick(100);   // 200 ms after the last request
    EXPECT_EQ(Sent(), (Bytes{85, 0, 5}));
    // Once sent, the waiting request must be cleared, or a later tick would ask for tab 5 again.
    EXPECT_EQ(session_->PendingStashTab(), Network::InstanceSession::kNoStashTab);
}

TEST_F(Sessions, DelayedCallsRunWhenTheirTimeIsNotAboveTheFrame)
{
    EnterGame();
    std::vector<std::string> ran;
    // Added first but due later. The frame of 60 leaves 40 to wait, and the second frame of 60
    // covers that, so it runs last.
    session_->AddDelayedCall(100, [&] { ran.push_back("100"); });
    session_->AddDelayedCall(60, [&] {
        ran.push_back("60");
        // Added while walking: joins the same walk, and 0 is due at once.
        session_->AddDelayedCall(0, [&] { ran.push_back("added"); });
    });
    // Equal counts as due: a delay of 60 runs in a frame of 60. Since a call may add another while
    // the list is walked, the walk must survive the list growing under it.
    Tick(60);
    EXPECT_EQ(ran, (std::vector<std::string>{"60", "added"}));
    Tick(60);
    EXPECT_EQ(ran, (std::vector<std::string>{"60", "added", "100"}));
}

TEST_F(Sessions, SpeechLinesBecomeChatNowOrAfterTheirDelay)
{
    EnterGame();
    std::vector<std::pair<std::wstring, uint8_t>> lines;
    session_->ChatReceived.AddFixed([&](const std::wstring& sender, const std::wstring& text,
                                        const std::vector<Items::ChatLink>&, uint8_t channel) {
        lines.push_back({sender + L":" + text, channel});
    });
    // The third argument is the delay in milliseconds. With 0 the line is chat before Invoke
    // returns; with 30 it waits for a Tick that covers the time, hence one line before the tick
    // and two after.
    world_.speechLineEvent.Invoke(L"Guard", L"Halt", 0u);
    world_.speechLineEvent.Invoke(L"Guard", L"Go", 30u);
    EXPECT_EQ(lines.size(), 1u);
    Tick(30);
    EXPECT_EQ(lines, (std::vector<std::pair<std::wstring, uint8_t>>{{L"Guard:Halt", 18}, {L"Guard:Go", 18}}));
}

TEST_F(Sessions, LeavingKeepsTheConnectionOnlyWhenTheAreaSaysSo)
{
    EnterGame();
    session_->Leave();
    // The leave message goes out within the call, and only then is the sending side shut, so the
    // server still gets it.
    EXPECT_EQ(Sent(), (Bytes{6, 0}));
    EXPECT_EQ(session_->GetState(), Network::InstanceSession::Failed);
    EXPECT_TRUE(peer_->sendingShut);
    // In Failed both ways of leaving do nothing, so callers may leave twice without sending a
    // second message.
    session_->Leave();
    session_->LeaveToCharacterSelection();
    EXPECT_EQ(Sent(), Bytes{});
    Tick();
    EXPECT_TRUE(disconnects_.empty());   // failing through Leave raises nothing
}

TEST_F(Sessions, ChatLinesBecomeCommandsChatOrBoth)
{
    auto wide = [](uint8_t id, std::u16string_view text) {
        TestPeers::ByteWriter w;
        w.U8(id).WideString(text);
        return w.Take();
    };
    auto chat = [](std::u16string_view text) {
        TestPeers::ByteWriter w;
        w.U8(4).WideString(text).U8(0);
        return w.Take();
    };
    // The cases show the meaning of the two bytes: list 0 is friends and 1 is ignored players,
    // while action 0 adds, 1 removes and 2 accepts.
    auto social = [](std::u16string_view name, uint8_t list, uint8_t action) {
        TestPeers::ByteWriter w;
        w.U8(43).WideString(name).U8(list).U8(action);
        return w.Take();
    };
    // Sent() returns all messages run together, so the order counts: the command's own message
    // comes first, then the chat line.
    auto both = [](Bytes a, const Bytes& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    struct Case {
        const wchar_t* line;
        Bytes sent;
    };
    // Commands match with exact case, so "/Invite Bob" is plain chat. The space belongs to
    // "/invite ": without it the line is chat, and with it but no name nothing is sent. "/friend "
    // differs, as it sends even an empty name. Some commands also go out as chat and others
    // replace it, so each needs its own row.
    const Case cases[] = {
        {L"hello", chat(u"hello")},
        {L"", chat(u"")},
        {L"/Invite Bob", chat(u"/Invite Bob")},
        {L"/invite ", {}},
        {L"/invite", chat(u"/invite")},
        {L"/invite Bob", wide(53, u"Bob")},
        {L"/ignore Eve", social(u"Eve", 1, 0)},
        {L"/squelch Eve", social(u"Eve", 1, 0)},
        {L"/unignore Eve", social(u"Eve", 1, 1)},
        {L"/unsquelch Eve", social(u"Eve", 1, 1)},
        {L"/status away now", wide(88, u"away now")},
        {L"/friend ", both(social(u"", 0, 0), chat(u"/friend "))},
        {L"/unfriend Al", both(social(u"Al", 0, 1), chat(u"/unfriend Al"))},
        {L"/accept Al", both(social(u"Al", 0, 2), chat(u"/accept Al"))},
        {L"/kick Bob", both(wide(54, u"Bob"), chat(u"/kick Bob"))},
        {L"/kick ", {}},
        {L"/party_description", {}},
        {L"/party_description A B", both(wide(58, u"A B"), chat(u"/party_description A B"))},
        {L"/trade", {}},
        {L"/trade bob", {}},   // nobody of that name here: a local line only
        {L"/leave ", {}},
        {L"/oos", chat(u"/oos")},
    };
    Sent();
    for (const Case& c : cases) {
        session_->ServerChatCommand(c.line);
        // The line is narrowed unit by unit for the failure text, which works because every line
        // in the table is ASCII.
        EXPECT_EQ(Sent(), c.sent) << std::string(c.line, c.line + std::wcslen(c.line));
    }
}

TEST_F(Sessions, LocalLinesOfTheBugAndTradeCommands)
{
    std::vector<std::wstring> local;
    session_->ChatReceived.AddFixed([&](const std::wstring& sender, const std::wstring& text,
                                        const std::vector<Items::ChatLink>&, uint8_t channel) {
        // Local lines are told apart from other players' chat by an empty sender and channel 2.
        EXPECT_TRUE(sender.empty());
        EXPECT_EQ(channel, 2);
        local.push_back(text);
    });
    session_->ServerChatCommand(L"/bug");
    // The listener writes the key's name through the pointer. Before one is attached the text
    // falls back to F8, so the first report line differs from the second.
    session_->ScreenshotKeyQuery.AddFixed([](std::wstring* key) { *key = L"Print"; });
    session_->ServerChatCommand(L"/debugging");
    session_->ServerChatCommand(L"/trade bob");
    EXPECT_EQ(local, (std::vector<std::wstring>{
                         L"Submitting bug report. Please take a screenshot (F8) and post in our bug report forum.",
                         L"Submitting bug report. Please take a screenshot (Print) and post in our bug report forum.",
                         L"Player not found in this area."}));
}

TEST_F(Sessions, LeavingAPartyWaitsInTheSendBufferForTheNextSend)
{
    Sent();
    // The command only appends message 56 to the buffer and does not flush it.
    session_->ServerChatCommand(L"/leave 42");
    EXPECT_EQ(Sent(), Bytes{});   // not sent yet
    session_->ServerChatCommand(L"x");
    TestPeers::ByteWriter expected;
    // The next chat line flushes the buffer, and the waiting message must come first: id 56 and
    // party 42, followed by the chat.
    expected.U8(56).U32(42).U8(4).WideString(u"x").U8(0);
    EXPECT_EQ(Sent(), expected.Take());
}

TEST_F(Sessions, WeaponSwapsStashRenamesAndTheCursorTarget)
{
    session_->RequestWeaponSwap();
    // The login has not been dropped from the sent bytes in this test, so only the last byte is
    // looked at. A session starts with set 0, and swapping asks for 1.
    EXPECT_EQ(Sent().back(), 1);
    Receive({96, 2});
    Tick();
    EXPECT_EQ(session_->WeaponSet(), 2);
    session_->RequestWeaponSwap();
    // The swap is not a plain increment: from any set but 0 it should go back to the first, and
    // here set 2 asks for 0.
    EXPECT_EQ(Sent(), (Bytes{95, 0}));
    session_->SetCursorGroundPosition(1000.0f, -250.0f);
    // World units are scaled by 23/250 on both axes: 1000 gives 92 and -250 gives -23, with the
    // sign kept.
    EXPECT_EQ(session_->CursorTarget(), (std::pair<int32_t, int32_t>{92, -23}));
}

TEST_F(Sessions, PartyAndFriendMessagesRaiseTheirEventsInOrder)
{
    std::vector<int> raised;
    session_->PartyChanged.AddFixed([&](const Network::PartyRecord&) { raised.push_back(27); });
    session_->InvitationsChanged.AddFixed([&](const std::vector<Network::PartyRecord>&) { raised.push_back(28); });
    session_->PartyInvitationReceived.AddFixed(
        [&](const Network::KnownPlayerRecord&, const Network::PartyRecord&) { raised.push_back(29); });
    session_->PartyJoined.AddFixed([&](const Network::PartyRecord&) { raised.push_back(30); });
    // Packs the member count into the number, so 3103 below means the event was raised with three
    // members.
    session_->PartyLeft.AddFixed([&](uint32_t members) { raised.push_back(31 * 100 + static_cast<int>(members)); });
    session_->PartyMemberChanged.AddFixed([&](const Network::KnownPlayerRecord* who, Network::PartyRelation relation) {
        raised.push_back(32);
        EXPECT_EQ(who->playerName, L"Bo");
        EXPECT_EQ(relation, Network::PartyRelation::Leader);
    });
    session_->PendingPartyUpdated.AddFixed([&](const Network::PartyRecord&) { raised.push_back(34); });
    session_->FriendRemoved.AddFixed([&](const std::wstring&) { raised.push_back(37); });
    // The party messages name their members, and these records give the session the players it
    // hands to the listeners.
    for (const char16_t* name : {u"Me", u"Al", u"Bo", u"Cy"}) {
        TestPeers::ByteWriter known;
        known.U8(60).WideString(name).WideString(u"").U8(0);
        Receive(known);
    }
    Tick();
    // Sends one party message and returns the events it raised. The own argument is the local
    // player's index among the members, and a value past the end, such as 255, means the player is
    // not in that party. Clearing the list first keeps each result to one message.
    const auto party = [&](uint32_t id, uint8_t own, std::vector<std::pair<std::u16string, uint8_t>> members) {
        TestPeers::ByteWriter message;
        message.U8(62).U32(id).WideString(u"").U8(own).U8(static_cast<uint8_t>(members.size()));
        for (const auto& [name, state] : members) message.WideString(name).U8(state);
        raised.clear();
        Receive(message);
        Tick();
        return raised;
    };
    session_->SetPendingPartyId(7);
    EXPECT_EQ(party(7, 255, {{u"Al", 2}}), (std::vector<int>{34}));
    EXPECT_EQ(party(7, 9, {{u"Al", 2}}), (std::vector<int>{34}));   // an own index past the members: none
    // The player's own state is 1, so this is a party joined: PartyJoined comes before the general
    // PartyChanged.
    EXPECT_EQ(party(9, 0, {{u"Me", 1}, {u"Al", 2}, {u"Bo", 1}}), (std::vector<int>{30, 27}));
    // Only Bo's state changes, from 1 to 2, which the listener above must see as the relation
    // Leader.
    EXPECT_EQ(party(9, 0, {{u"Me", 1}, {u"Al", 2}, {u"Bo", 2}}), (std::vector<int>{32, 27}));
    // The own state 0 means invited, not a member. The first message announces the invitation; the
    // same message again only refreshes the list, so the invitation is neither announced twice nor
    // stored twice.
    EXPECT_EQ(party(11, 0, {{u"Me", 0}, {u"Cy", 2}}), (std::vector<int>{29, 28}));
    EXPECT_EQ(party(11, 0, {{u"Me", 0}, {u"Cy", 2}}), (std::vector<int>{28}));
    EXPECT_EQ(session_->Invitations().size(), 1u);

    raised.clear();
    Receive({63, 0, 0, 0, 9});
    Receive({87, 4, 0, 0, 0, 0, 3, 'Z', 0, 'e', 0, 'd', 0});   // not a friend: removed all the same
    Tick();
    EXPECT_EQ(raised, (std::vector<int>{27, 3103, 28, 37}));
    EXPECT_EQ(session_->Party().id, 0u);
}

TEST_F(Sessions, StashTabsRenameBelow32UnitsOnly)
{
    Game::GameObject& object =
        Game::GameObject::CreateLocal(world_, Game::GetGameObjectType(L"Metadata/Local", resources_, reg_));
    // New objects wait in a pending list. The player message below names this object by id, and
    // assigning an unknown one throws, so it has to be in the world first.
    world_.GetObjectManager().FlushPending();
    TestPeers::ByteWriter player;
    player.U8(12).U32(object.Id()).U16(1);
    player.U32(70).U32(0xFF00FF).WideString(u"Tab").U16(0).U8(0).U8(0).U8(1);   // one stash tab
    player.WideString(u"").U32(0xFFFFFFFF).U8(0);
    Receive(player);
    Tick();
    Sent();
    ASSERT_EQ(session_->StashTabs().size(), 1u);
    const std::u16string longest(31, u'x');
    // One unit too long, then a tab past the only one: both are dropped without a message.
    session_->RenameStashTab(0, std::wstring(32, L'y'));
    session_->RenameStashTab(1, L"z");
    EXPECT_EQ(Sent(), Bytes{});
    session_->RenameStashTab(0, std::wstring(31, L'x'));
    TestPeers::ByteWriter rename;
    rename.U8(91).U16(0).WideString(longest);
    EXPECT_EQ(Sent(), rename.Take());
    // The stored name changes with the request itself; no answer from the server has been received
    // and no tick has run.
    EXPECT_EQ(session_->StashTabs()[0].name, std::wstring(31, L'x'));

    std::vector<uint16_t> updated;
    session_->StashTabUpdated.AddFixed([&](uint16_t tab) { updated.push_back(tab); });
    // The body is a 16-bit tab and a 32-bit inventory id. Tab 1 does not exist, so neither the
    // list nor the event may react; the next message names tab 0 and gives it inventory 9.
    Receive({86, 0, 1, 0, 0, 0, 9});   // past the tabs: ignored
    Receive({86, 0, 0, 0, 0, 0, 9});
    Tick();
    EXPECT_EQ(updated, std::vector<uint16_t>{0});
    EXPECT_EQ(session_->StashTabs()[0].inventoryId, 9u);
}

TEST_F(Sessions, StashTabMovesAndColoursGoOnlyForKnownTabsAndStayInTheList)
{
    Game::GameObject& object =
        Game::GameObject::CreateLocal(world_, Game::GetGameObjectType(L"Metadata/Local", resources_, reg_));
    world_.GetObjectManager().FlushPending();
    TestPeers::ByteWriter player;
    player.U8(12).U32(object.Id()).U16(2);
    player.U32(0).U32(0).WideString(u"A").U16(0).U8(0).U8(0).U8(1);
    player.U32(0).U32(0).WideString(u"B").U16(1).U8(0).U8(0).U8(1);
    player.WideString(u"").U32(0xFFFFFFFF).U8(0);
    Receive(player);
    Tick();
    Sent();
    ASSERT_EQ(session_->StashTabs().size(), 2u);
    const struct {
        const char* what;
        bool move;
        uint16_t tab;
        uint32_t value;
        // The exact message expected, or nothing when the tab is unknown and the request must be
        // dropped.
        Bytes sent;
    } cases[] = {
        {"move", true, 1, 0, {90, 0, 1, 0, 0}},
        {"move past the tabs", true, 2, 0, {}},
        {"colour", false, 0, 0xFF112233u, {92, 0, 0, 0xFF, 0x11, 0x22, 0x33}},
        {"the default colour", false, 1, 0, {92, 0, 1, 0, 0, 0, 0}},
        {"colour past the tabs", false, 7, 0xFF000000u, {}},
    };
    for (const auto& c : cases) {
        if (c.move)
            session_->MoveStashTab(c.tab, static_cast<uint16_t>(c.value));
        else
            session_->SetStashTabColour(c.tab, c.value);
        EXPECT_EQ(Sent(), c.sent) << c.what;
    }
    // A move writes only the moved tab's position. The other tab is not shifted and the list is
    // not re-sorted, so both now have position 0 and the indices still name the same tabs.
    EXPECT_EQ(session_->StashTabs()[1].position, 0u);
    EXPECT_EQ(session_->StashTabs()[0].position, 0u);
    EXPECT_EQ(session_->StashTabs()[0].colour, 0xFF112233u);
    EXPECT_EQ(session_->StashTabs()[1].colour, 0u);
}

namespace {

// Leaves the event while it is being raised.
struct Leaver {
    Network::InstanceSession* session;
    int calls = 0;
    void OnUpdated(const Network::KnownPlayerRecord&, const Network::KnownPlayerRecord&)
    {
        ++calls;
        // Removes the entry that is being called. The event must neither skip the listener after
        // it nor call this one again.
        session->KnownPlayerUpdated.Remove(this, &Leaver::OnUpdated);
    }
};

}  // namespace

TEST_F(Sessions, AListenerLeavingAKnownPlayerUpdateLetsTheOthersHearIt)
{
    Leaver leaver{session_.get()};
    std::vector<std::wstring> heard;
    session_->KnownPlayerUpdated.Add(&leaver, &Leaver::OnUpdated);
    session_->KnownPlayerUpdated.AddFixed(
        [&](const Network::KnownPlayerRecord& now, const Network::KnownPlayerRecord& before) {
            heard.push_back(now.statusText + L"<" + before.statusText);
        });
    for (const char16_t* text : {u"one", u"two"}) {
        TestPeers::ByteWriter known;
        known.U8(60).WideString(u"Al").WideString(text).U8(0);
        Receive(known);
    }
    Tick();
    EXPECT_EQ(leaver.calls, 1);
    // For a player not known before there is no former record, so the new one is passed twice and
    // "one<one" results.
    EXPECT_EQ(heard, (std::vector<std::wstring>{L"one<one", L"two<one"}));
}

TEST_F(Sessions, AChangeMadeWhileAnotherIsHeardKeepsEachItsOwnFormerRecord)
{
    const auto record = [](const wchar_t* name, const wchar_t* status) {
        Network::KnownPlayerRecord r;
        r.playerName = name;
        r.statusText = status;
        return r;
    };
    session_->UpsertKnownPlayer(record(L"Al", L"one"));
    session_->UpsertKnownPlayer(record(L"Bo", L"first"));
    std::vector<std::wstring> heard;
    // The first listener changes another player while it hears Al's change, and reads
    // Al's former record only after that.
    session_->KnownPlayerUpdated.AddFixed(
        [&](const Network::KnownPlayerRecord& now, const Network::KnownPlayerRecord& before) {
            // Also ends the recursion: the update of Bo made below raises this same event, and
            // without the return it would update Bo without end.
            if (now.playerName != L"Al") return;
            session_->UpsertKnownPlayer(record(L"Bo", L"second"));
            // If the former record lived in one place shared by all updates, the nested change
            // would have overwritten it, and this would read Bo's "first" instead of Al's "one".
            heard.push_back(L"outer " + now.playerName + L" " + now.statusText + L"<" + before.statusText);
        });
    session_->KnownPlayerUpdated.AddFixed(
        [&](const Network::KnownPlayerRecord& now, const Network::KnownPlayerRecord& before) {
            heard.push_back(now.playerName + L" " + now.statusText + L"<" + before.statusText);
        });
    for (int round = 0; round < 2; ++round) {
        heard.clear();
        session_->UpsertKnownPlayer(record(L"Al", round == 0 ? L"two" : L"three"));
        const std::wstring al = round == 0 ? L"Al two<one" : L"Al three<two";
        const std::wstring bo = round == 0 ? L"Bo second<first" : L"Bo second<second";
        // The nested update is delivered in full first, then the outer one goes on. In round 1
        // Bo's status is already "second", so the event is raised even when nothing changes.
        EXPECT_EQ(heard, (std::vector<std::wstring>{bo, L"outer " + al, al})) << "round " << round;
    }
}

TEST_F(Sessions, PlainRequestsSendTheirOneMessage)
{
    const auto bytes = [](std::initializer_list<uint8_t> b) { return Bytes(b); };
    auto wide = [](uint8_t id, std::u16string_view text) {
        TestPeers::ByteWriter w;
        w.U8(id).WideString(text);
        return w.Take();
    };
    std::array<uint8_t, 32> subject{};
    subject[0] = 0xAB;
    TestPeers::ByteWriter report;
    // The wire order differs from the call's: the 32 raw bytes come first, without a length, then
    // the number and last the text.
    report.U8(108).Raw(subject.data(), subject.size()).U8(2).WideString(u"spam");
    struct Case {
        const char* what;
        std::function<void(Network::InstanceSession&)> call;
        Bytes sent;
    };
    // Each call must send its message at once, without a tick, and in Connected already. Numbers
    // go out big-endian, while string units are little-endian behind a big-endian length, as the
    // "ignore" row spells out.
    const Case cases[] = {
        {"item link", [](auto& s) { s.SendChatItemLink(1, 2, 3, 1); },
         bytes({3, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 3, 1})},
        {"drop", [](auto& s) { s.DropHeldItem(); }, bytes({18})},
        {"travel", [](auto& s) { s.TravelToArea(0x01020304, 5, 1); }, bytes({31, 1, 2, 3, 4, 0, 0, 0, 5, 1})},
        {"apply", [](auto& s) { s.ApplyItem(1, 2, 3, 4); },
         bytes({37, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, 4})},
        {"ignore", [](auto& s) { s.IgnorePlayer(L"Eve"); }, bytes({43, 0, 3, 'E', 0, 'v', 0, 'e', 0, 1, 0})},
        {"invite", [](auto& s) { s.InviteToParty(L"Bo"); }, wide(53, u"Bo")},
        {"kick", [](auto& s) { s.KickFromParty(L"Bo"); }, wide(54, u"Bo")},
        {"buff", [](auto& s) { s.CancelBuff(9); }, bytes({29, 0, 0, 0, 9})},
        {"split", [](auto& s) { s.SplitStack(1, 2, 3); }, bytes({39, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 3})},
        {"allocate", [](auto& s) { s.AllocatePassive(7); }, bytes({24, 0, 0, 0, 7})},
        {"refund", [](auto& s) { s.DeallocatePassive(7); }, bytes({25, 0, 0, 0, 7})},
        {"respawn", [](auto& s) { s.RequestRespawn(); }, bytes({34})},
        {"dialogue", [](auto& s) { s.ChooseDialogueOption(4); }, bytes({44, 4})},
        {"parties", [](auto& s) { s.RequestPublicParties(); }, bytes({65})},
        {"instance", [](auto& s) { s.ChooseInstance(255); }, bytes({68, 255})},
        {"accept request", [](auto& s) { s.AcceptTradeRequest(6); }, bytes({69, 0, 0, 0, 6})},
        {"cancel trade", [](auto& s) { s.SendValue70(0); }, bytes({70, 0, 0, 0, 0})},
        {"accept trade", [](auto& s) { s.AcceptTrade(3); }, bytes({73, 0, 0, 0, 3})},
        {"withdraw", [](auto& s) { s.WithdrawTradeAccept(); }, bytes({74, 0, 0})},
        {"vote", [](auto& s) { s.Vote(1); }, bytes({79, 1})},
        {"map device", [](auto& s) { s.ActivateMapDevice(); }, bytes({94})},
        {"to stash", [](auto& s) { s.MoveItemToStashTab(0xFFFF, 8); }, bytes({98, 0xFF, 0xFF, 0, 0, 0, 8})},
        {"from stash", [](auto& s) { s.MoveItemFromStashTab(2, 8); }, bytes({99, 0, 2, 0, 0, 0, 8})},
        {"reclaim", [](auto& s) { s.ReclaimCosmeticEffect(1, 2); }, bytes({109, 0, 0, 0, 1, 0, 0, 0, 2})},
        {"report", [&](auto& s) { s.ReportPlayer(L"spam", subject, 2); }, report.Take()},
        {"status", [](auto& s) { s.SetStatusText(L"afk"); }, wide(88, u"afk")},
    };
    Sent();
    for (const Case& c : cases) {
        c.call(*session_);
        EXPECT_EQ(Sent(), c.sent) << c.what;
    }
}

TEST_F(Sessions, KnownPlayersAreFoundByEitherNameWithoutTheCaseOfAToZ)
{
    TestPeers::ByteWriter online;
    // A 1 after the status text marks a player who is online and is followed by the character's
    // name and further fields; the records with 0 in the other tests end there.
    online.U8(60).WideString(u"Account").WideString(u"").U8(1).WideString(u"\u00c9mile").U32(3).U8(1).U32(0);
    Receive(online);
    Tick();
    EXPECT_NE(session_->FindPlayerByName(L"aCCOUNT"), nullptr);
    // A leading part of the name is not enough; the whole name has to match.
    EXPECT_EQ(session_->FindPlayerByName(L"Accoun"), nullptr);
    EXPECT_NE(session_->FindPlayerByCharacterName(L"\u00c9MILE"), nullptr);
    EXPECT_EQ(session_->FindPlayerByCharacterName(L"\u00e9mile"), nullptr);   // only A to Z fold
    EXPECT_EQ(session_->LocalPlayerValue(), 0u);
}
