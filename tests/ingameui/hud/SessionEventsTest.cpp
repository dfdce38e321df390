// The in-game UI bound to an instance session over TCP: the loopback instance server logs
// the client in and sends the messages whose events open windows and give notices.
#include "LoopbackHud.h"
#include "ingameui/hud/InGameUI.h"
#include "ingameui/hud/NotificationStack.h"
#include "ingameui/hud/PvPMatch.h"
#include "ingameui/hud/QuestMessage.h"
#include "ingameui/hud/TutorialTooltip.h"
#include "ui/controls/Label.h"
#include "ingameui/windows/ConfirmationWindow.h"
#include "ingameui/windows/InstanceManagerWindow.h"
#include "data/WorldAreas.h"
#include "Resource/ResourceManager.h"
#include "ui/controls/Table.h"
#include "network/SockAddr.h"
#include "platform/Text.h"
#include "platform/Window.h"
#include "support/ui/HudHarness.h"
#include "ui/controls/ClickableFrame.h"
#include "ui/controls/Picture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace SessionEventsTesting {

using TestPeers::Bytes;
using TestPeers::ByteWriter;
using UI::HudWindow;

// The paths as the HUD's stub records them in parts.sounds; the party test compares them in the
// order they were played.
const std::wstring kJoins = L"Audio/Sound Effects/UI/Party_Note/Player_Joins.ogg";
const std::wstring kLeaves = L"Audio/Sound Effects/UI/Party_Note/Player_Leaves.ogg";
const std::wstring kInvite = L"Audio/Sound Effects/UI/Party_Note/Player_Invite.ogg";

// The server's messages, written field by field as the wire has them.
Bytes KnownPlayer(std::u16string account, bool online, std::u16string character = u"", std::u16string status = u"")
{
    // The status goes on the wire before the online byte, although it is the last parameter here.
    // The character name and the fields after it follow only when that byte is 1, so an offline
    // player's message ends with the byte.
    ByteWriter w;
    w.U8(60).WideString(account).WideString(status).U8(online ? 1 : 0);
    if (online) w.WideString(character).U32(12).U8(1).U32(0xFFFFFFFFu);
    return w;
}

// The flags tell what the entry is: 1 is a listed friend, whose changes give notices, and 2 an
// invitation from that player. 3, both bits, gives no notice.
Bytes FriendEntry(uint32_t flags, std::u16string name)
{
    return ByteWriter().U8(87).U32Le(flags).WideString(name);
}

// Id 0 is the vendor's sale, any other id a trade with a player. For a player, bit 0 alone means
// that the local side has asked and waits, bit 1 alone that the other side asks, and both together
// that the trade is open. For the vendor bit 0 is enough to open the sale.
Bytes TradeState(uint32_t id, uint32_t flags, std::u16string name)
{
    return ByteWriter().U8(75).U32(id).U32(0).U32(0).U32Le(flags).WideString(name);
}

// The id picks which trade or sale ends. Success is 1 or 0, and both close the window as long as
// no other trade is left under it.
Bytes TradeEnded(uint32_t id, uint8_t success)
{
    return ByteWriter().U8(76).U32(id).U8(success);
}

// Party `id` with its members (character name, wire state: 0 invited, 1 member, 2 leader).
Bytes PartyState(uint32_t id, uint8_t ownIndex, const std::vector<std::pair<std::u16string, uint8_t>>& members)
{
    ByteWriter w;
    // ownIndex is the local player's place in the member list that follows, and the state found
    // there is the player's own: index 1 in {Bob 2, Hero 0} makes Hero invited, not a member. The
    // count is a single byte, so a list holds at most 255 names.
    w.U8(62).U32(id).WideString(u"").U8(ownIndex).U8(static_cast<uint8_t>(members.size()));
    for (const auto& [name, state] : members) w.WideString(name).U8(state);
    return w;
}

Bytes PartyGone(uint32_t id)
{
    return ByteWriter().U8(63).U32(id);
}

// The texts in the order of the stack's entries. Requests and invitations read "sent you ..."
// without the sender's name, so a test cannot tell from the text alone who sent one.
std::vector<std::wstring> NoticeTexts(const UI::NotificationStack& stack)
{
    std::vector<std::wstring> texts;
    for (const UI::NotificationStack::Entry& entry : stack.Entries()) {
        std::wstring text;
        entry.popup->GetText(text);
        texts.push_back(text);
    }
    return texts;
}

// The in-game UI over the stubs, bound to a session that logs in to a loopback server.
class SessionEvents : public HudTest::LoopbackHud {};

// Each case logs in anew and lets the server send its messages, then compares three windows and
// the notices. The HUD is shared by the cases, so whatever one of them leaves behind has to be
// cleared before the next.
TEST_F(SessionEvents, TradeBitsOpenTheirWindowsAndAnUnknownPlayersRequestGivesNoPopup)
{
    struct Case {
        const char* name;
        std::vector<Bytes> messages;
        bool sell, trade, waiting;
        std::vector<std::wstring> notices;
    };
    // The order of the cases matters a little: the stranger's request comes right after the known
    // player's, so its empty list also shows that neither the known player nor the notice carried
    // over from the session before.
    const std::vector<Case> cases = {
        {"the vendor's sale", {TradeState(0, 1, u"")}, true, false, false, {}},
        {"both bits: the trade", {TradeState(9, 3, u"Ada")}, false, true, false, {}},
        {"bit 0: waiting for the answer", {TradeState(9, 1, u"Ada")}, false, false, true, {}},
        {"bit 1 from a known player: a request",
         {KnownPlayer(u"ada", true, u"Ada"), TradeState(9, 2, u"Ada")},
         false, false, false, {L"sent you a trade request"}},
        {"bit 1 from a stranger: nothing", {TradeState(9, 2, u"Zed")}, false, false, false, {}},
        {"the trade ends well", {TradeState(9, 3, u"Ada"), TradeEnded(9, 1)}, false, false, false, {}},
        {"the trade is cancelled", {TradeState(9, 3, u"Ada"), TradeEnded(9, 0)}, false, false, false, {}},
        {"the request is declined", {TradeState(9, 1, u"Ada"), TradeEnded(9, 0)}, false, false, false, {}},
        {"one of two trades ends well: the other stays",
         {TradeState(9, 3, u"Ada"), TradeState(8, 3, u"Bo"), TradeEnded(9, 1)}, false, true, false, {}},
        {"one of two trades is cancelled: the other stays",
         {TradeState(9, 3, u"Ada"), TradeState(8, 3, u"Bo"), TradeEnded(8, 0)}, false, true, false, {}},
        {"the sale ends", {TradeState(0, 1, u""), TradeEnded(0, 0)}, false, false, false, {}},
        {"the sale completes", {TradeState(0, 1, u""), TradeEnded(0, 1)}, false, false, false, {}},
        {"a sale's end leaves the trade", {TradeState(9, 3, u"Ada"), TradeState(0, 1, u""), TradeEnded(0, 1)},
         false, true, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bool arrived = false;
        const size_t expected = c.messages.size();
        size_t seen = 0;
        Connect(c.messages);
        // Every message of a case raises one of the three events below, so the count tells when
        // the last has been handled. Waiting for a window instead would not do, since several
        // cases end with none open.
        const auto count = [&](auto&&...) { arrived = ++seen == expected; };
        session->TradeRequestUpdated.AddFixed([&](const Network::TradeRequestRecord&) { count(); });
        session->TradeEnded.AddFixed([&](const uint32_t&, const uint8_t&) { count(); });
        session->KnownPlayerUpdated.AddFixed([&](const Network::KnownPlayerRecord&, const Network::KnownPlayerRecord&) { count(); });
        ASSERT_TRUE(PumpUntil([&] { return arrived; }));
        EXPECT_EQ(hud.Window(HudWindow::Sell)->IsVisible(), c.sell);
        EXPECT_EQ(hud.Window(HudWindow::Trade)->IsVisible(), c.trade);
        EXPECT_EQ(hud.Window(HudWindow::WaitingForTrade)->IsVisible(), c.waiting);
        EXPECT_EQ(NoticeTexts(*hud.ui->GetNotificationStack()), c.notices);
        // The UI is unbound while the session still exists, because its handlers hang on that
        // session; the session is destroyed next, and only then is the peer finished.
        hud.ui->BindPlayer(nullptr, nullptr);
        // Hidden by hand, since the first case ends with the sale open and the second expects it
        // closed.
        for (HudWindow window : {HudWindow::WaitingForTrade, HudWindow::Sell, HudWindow::Trade})
            hud.Window(window)->SetVisible(false);
        session.reset();
        FinishPeer();
    }
}

TEST_F(SessionEvents, TheWaitingWindowsCancelSendsTheOtherPlayersIdOnce)
{
    std::atomic<uint32_t> cancelled = 0;  // written on the peer's thread
    // The script waits for the client's message 70 and reads the id it carries.
    TestPeers::ScriptStep await70;
    await70.expectId = 70;
    await70.check = [&](TestPeers::PeerConnection& connection) { cancelled = connection.U32(); };
    // Flag 1 opens the waiting window. The id has four different bytes, so a swapped byte order
    // would show in the comparison.
    Connect({TradeState(0x01020304u, 1, u"Ada")}, {await70});
    auto* waiting = dynamic_cast<UI::WaitingForTradeWindow*>(hud.Window(HudWindow::WaitingForTrade));
    ASSERT_NE(waiting, nullptr);
    ASSERT_TRUE(PumpUntil([&] { return waiting->IsVisible(); }));
    waiting->Cancel();
    waiting->Cancel();
    // The result is not asserted here: if the message never comes, cancelled stays 0 and the
    // comparison below fails with that value.
    PumpUntil([&] { return cancelled != 0; });
    EXPECT_EQ(cancelled.load(), 0x01020304u);
    EXPECT_FALSE(waiting->IsVisible());
}

TEST_F(SessionEvents, PartyChangesGiveTheirTextsAndSoundsOnceWhenBoundTwice)
{
    // Each party message carries the whole member list, and the notices come from comparing it
    // with the list before. Ada is absent, then 0, 1, 2 and absent again, which gives invited,
    // joined, leader and left.
    Connect({
        // The party names its members by character name; the known players are keyed by
        // account name: the two are the same here.
        KnownPlayer(u"Ada", true, u"Ada"),
        KnownPlayer(u"Bob", true, u"Bob"),
        PartyState(5, 0, {{u"Hero", 1}}),
        PartyState(5, 0, {{u"Hero", 1}, {u"Ada", 0}}),
        PartyState(5, 0, {{u"Hero", 1}, {u"Ada", 1}}),
        PartyState(5, 0, {{u"Hero", 1}, {u"Ada", 2}}),
        PartyState(5, 0, {{u"Hero", 1}}),
        PartyGone(5),
        PartyState(7, 1, {{u"Bob", 2}, {u"Hero", 0}}),
    });
    // The same session again: every handler goes before it is added.
    hud.ui->BindPlayer(session.get(), &world);
    // The invitation is the last message sent, so once it is raised the earlier ones have been
    // handled. A handler left over from the first bind would show as doubled notices and sounds
    // below.
    bool invited = false;
    session->PartyInvitationReceived.AddFixed([&](const Network::KnownPlayerRecord&, const Network::PartyRecord&) { invited = true; });
    ASSERT_TRUE(PumpUntil([&] { return invited; }));
    EXPECT_EQ(NoticeTexts(*hud.ui->GetNotificationStack()), (std::vector<std::wstring>{
                                                                 L"You have joined a party.",
                                                                 L"Ada has been invited to your party.",
                                                                 L"Ada has joined your party.",
                                                                 L"Ada has become a leader of your party.",
                                                                 L"Ada has left the party.",
                                                                 L"You have left the party.",
                                                                 L"sent you a party invite",
                                                             }));
    // No area: not a town, but nobody of another team is there to be hostile.
    EXPECT_EQ(hud.parts.sounds, (std::vector<std::wstring>{kJoins, kJoins, kLeaves, kInvite}));
}

TEST_F(SessionEvents, OnlyListedFriendsGiveOnlineAndStatusNotices)
{
    // Ada's first record only sets where she stands, so going offline is not told. After it,
    // coming online, the new status and going offline give a notice each, while clearing the
    // status gives none. Cy is on no list and stays silent, though the records move in the same
    // way.
    Connect({
        FriendEntry(1, u"ada"),
        KnownPlayer(u"ada", false),
        KnownPlayer(u"ada", true, u"Ada"),
        KnownPlayer(u"ada", true, u"Ada", u"away"),
        KnownPlayer(u"ada", true, u"Ada", u""),
        KnownPlayer(u"ada", false),
        KnownPlayer(u"cy", false),
        KnownPlayer(u"cy", true, u"Cy"),
        FriendEntry(2, u"dee"),
        FriendEntry(3, u"eve"),
    });
    // Eve's entry is sent last and gives no notice of its own, so her name serves as the mark that
    // everything before it has been handled.
    std::wstring last;
    session->FriendUpdated.AddFixed([&](const std::wstring& name, const bool&, const bool&) { last = name; });
    ASSERT_TRUE(PumpUntil([&] { return last == L"eve"; }));
    EXPECT_EQ(NoticeTexts(*hud.ui->GetNotificationStack()), (std::vector<std::wstring>{
                                                                 L"Ada (ada) is now online",
                                                                 L"Ada (ada) changed status to \"away\"",
                                                                 L"Ada (ada) is now offline",
                                                                 L"sent you a friend invite",
                                                             }));
}

TEST_F(SessionEvents, TheQuitTimerClosesTheGameOnlyWhenAskedBeforeItStarted)
{
    // Takes every waiting message off the queue and counts the close requests whose wParam is 1.
    // As the queue is emptied, each call counts only what was posted since the call before.
    const auto closes = [] {
        int found = 0;
        Platform::Message message;
        while (Platform::PeekMessage(message, true))
            if (message.message == Platform::WM_CLOSE && message.wParam == 1) ++found;
        return found;
    };
    // The server keeps the connection until the client closes it.
    TestPeers::ScriptStep untilClosed;
    untilClosed.expectId = TestPeers::ScriptStep::kClose;
    untilClosed.dropUntilClose = true;
    untilClosed.closeWithinMs = 30000;
    Connect({}, {untilClosed});
    // The timer's events are raised by hand below, but the session they belong to has to be logged
    // in first.
    ASSERT_TRUE(PumpUntil([&] { return session->GetState() == Network::InstanceSession::Connected; }));
    auto& window = static_cast<UI::Frame&>(*hud.Window(HudWindow::QuitTimer));
    for (const bool askedFirst : {false, true}) {
        SCOPED_TRACE(askedFirst);
        // Messages left from the harness or the round before must not be counted as this round's.
        Platform::ClearMessageQueue();
        hud.ui->quitToDesktop = askedFirst;
        session->QuitTimerStarted.Invoke(5u);
        EXPECT_TRUE(hud.ui->QuitTimerCounting());
        // Starting the timer takes the request over and clears the flag, so a later timer does not
        // inherit it.
        EXPECT_FALSE(hud.ui->quitToDesktop);
        // Asked while counting: no second timer, and the flag of its start holds.
        hud.ui->quitToDesktop = !askedFirst;
        // The 9 seconds must not replace the 5: the two updates below add up to 5.5 seconds, which
        // ends the first timer but would leave a second one counting.
        session->QuitTimerStarted.Invoke(9u);
        // The window counts on the root's clock.
        hud.harness.Root().Update(4000);
        EXPECT_TRUE(window.IsVisible());
        EXPECT_EQ(closes(), 0);
        hud.harness.Root().Update(1500);
        EXPECT_FALSE(window.IsVisible());
        // What counts is the flag at the start. With askedFirst false it was set while the timer
        // ran, and still no close is posted.
        EXPECT_EQ(closes(), askedFirst ? 1 : 0);
        hud.ui->quitToDesktop = false;
    }
}

// Message 67: the area's hash, an unused byte and three instances (the second occupied).
Bytes InstanceList(uint32_t areaHash)
{
    ByteWriter w;
    w.U8(67).U32(areaHash).U8(0).U8(3);
    // The creation time is 64 bits wide and goes as two little-endian halves, the low one first.
    // The names follow a one-byte count.
    const auto entry = [&](uint64_t created, uint32_t delay, uint8_t realm, std::vector<std::u16string> players) {
        w.U32Le(static_cast<uint32_t>(created)).U32Le(static_cast<uint32_t>(created >> 32)).U32(delay).U8(realm);
        w.U8(static_cast<uint8_t>(players.size()));
        for (const std::u16string& player : players) w.WideString(player);
    };
    // Newest first, and the window keeps this order: the index of a row is what the client sends
    // back for it.
    entry(1363270000, 510, 1, {});
    entry(1363000000, 600, 1, {u"Anna", u"Bo"});
    entry(1360000000, 42, 0, {});
    return w;
}

TEST_F(SessionEvents, TheInstanceManagerShowsTheServersListAndSendsTheChosenRow)
{
    // An area of the sample content outside towns (it has no town), as the session finds
    // it by its hash.
    const auto areas = Data::GetWorldAreasTable(Resource::GetDefaultResourceManager());
    // The first area that is no town. The pointer leads into the table held by `areas`, which
    // therefore stays in scope for the whole test.
    const Data::WorldAreas_Row* field = nullptr;
    for (const Data::WorldAreas_Row& row : areas->Rows())
        if (!row.IsTown && field == nullptr) field = &row;
    ASSERT_NE(field, nullptr);
    struct Case {
        const char* name;
        const Data::WorldAreas_Row* area;
        size_t row;
        uint8_t sent;
        std::vector<uint32_t> colours;
    };
    const uint32_t even = UI::InstanceManagerWindow::kEvenRowColour, odd = UI::InstanceManagerWindow::kOddRowColour;
    // Three instances make four rows, as the window adds one for a new instance in a colour of its
    // own. An instance's row sends its index and the new one 0xFF.
    const std::vector<Case> cases = {
        {"Enter on the third row", field, 2, 0x02, {even, odd, even, UI::InstanceManagerWindow::kNewRowColour}},
        {"New", field, 3, 0xFF, {even, odd, even, UI::InstanceManagerWindow::kNewRowColour}},
        {"Enter on the first row", field, 0, 0x00, {even, odd, even, UI::InstanceManagerWindow::kNewRowColour}},
    };
    auto* window = dynamic_cast<UI::InstanceManagerWindow*>(hud.Window(HudWindow::InstanceManager));
    ASSERT_NE(window, nullptr);
    // A fixed clock keeps the window independent of the day the test runs: it stands 6800 seconds
    // after the first instance was created.
    window->SetClock([] { return int64_t{1363276800}; });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // An int and not a byte, because both 0x00 and 0xFF are choices a row can send; -1 is the
        // one start value that cannot be mistaken for an answer. The peer's thread writes it,
        // hence the atomic.
        std::atomic<int> chosen = -1;
        TestPeers::ScriptStep awaitChoice;  // the instance choice, 0x44
        awaitChoice.expectId = 68;
        awaitChoice.check = [&](TestPeers::PeerConnection& connection) { chosen = connection.U8(); };
        Connect({InstanceList(c.area->Hash)}, {awaitChoice});
        ASSERT_TRUE(PumpUntil([&] { return window->IsVisible(); }));
        // A reference to the window's own rows, used no further than the click, which closes the
        // window.
        const std::vector<UI::TableRow*>& rows = window->InstanceTable()->Rows();
        ASSERT_EQ(rows.size(), c.colours.size());
        for (size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(rows[i]->GetBackgroundColour(), c.colours[i]) << i;
        EXPECT_NE(window->Description()->GetText().find(std::wstring(c.area->Name)), std::wstring::npos);

        // A click on the row's button, as a person makes it.
        const UI::Control& button = *rows[c.row]->Cells()[0]->Children().At(0);
        // One frame passes between the list's arrival and asking where the button is, so that the
        // click goes to where the row stands then.
        hud.harness.Root().Update(16);
        UiTest::UiDriver input(hud.harness);
        const Platform::Point at = input.CentreOf(button);
        input.ClickAt(at.x, at.y);
        hud.harness.Pump();
        EXPECT_FALSE(window->IsVisible());
        // The window closes on the click, but the choice still has to reach the peer's thread, so
        // the test pumps until it is there.
        ASSERT_TRUE(PumpUntil([&] { return chosen != -1; }));
        EXPECT_EQ(chosen.load(), c.sent);
        hud.ui->BindPlayer(nullptr, nullptr);
        session.reset();
        FinishPeer();
    }
}

TEST_F(SessionEvents, CancellingTheQuitTimerLeavesToCharacterSelection)
{
    // The start value differs from the 1 the client is expected to send, so a message that never
    // comes fails the last check.
    std::atomic<uint8_t> leave = 0xFF;
    TestPeers::ScriptStep await6;
    await6.expectId = 6;
    await6.check = [&](TestPeers::PeerConnection& connection) { leave = connection.U8(); };
    Connect({}, {await6});
    ASSERT_TRUE(PumpUntil([&] { return session->GetState() == Network::InstanceSession::Connected; }));
    session->QuitTimerStarted.Invoke(5u);
    // Key 27 is Escape, which cancels the timer window and sends message 6 to the server.
    UiTest::UiDriver(hud.harness).Key(27);
    EXPECT_FALSE(hud.Window(HudWindow::QuitTimer)->IsVisible());
    PumpUntil([&] { return leave != 0xFF; });
    EXPECT_EQ(leave.load(), 1);
}

}  // namespace SessionEventsTesting

namespace SessionEventsTesting {

TEST(PvpEvents, RoundsAndMatchesNameTheTeamInTheCentreTextAndTheTimerFollowsItsTypes)
{
    // Declared before the HUD, so that it is still in force when the HUD is destroyed.
    OptionsTesting::DocumentsScope docs;
    HudTest::HudHarness hud;
    Network::InstanceSession& session = hud.session.Session();
    auto& timer = static_cast<UI::PvPMatchTimer&>(*hud.Window(HudWindow::PvPMatchTimer));
    // The meaning of the second value depends on the type: for type 0 it is the number of rounds
    // to win, for types 1 and 2 the winning team, 0 red and 1 blue. 0xFFFFFFFF names no team and
    // reads as a draw.
    session.PvpMatchEvent.Invoke(uint8_t{0}, 3u);
    EXPECT_TRUE(timer.IsVisible());
    EXPECT_EQ(timer.roundsToWin, 3u);
    struct Case {
        uint8_t type;
        uint32_t team;
        std::wstring text;
    };
    const Case cases[] = {
        {1, 0, L"Red Team gains a point"},
        {1, 1, L"Blue Team gains a point"},
        {1, 0xFFFFFFFFu, L"Draw"},
        {2, 1, L"Blue Team has won the match"},
        {2, 0xFFFFFFFFu, L"Match ended in a draw"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Platform::Utf8FromWide(c.text));
        session.PvpMatchEvent.Invoke(c.type, c.team);
        // The banner takes up a queued text on its next update, so one frame must pass before it
        // is read. Each text replaces the one before, which is still in its hold.
        hud.harness.Root().Update(1);
        EXPECT_EQ(hud.ui->GetQuestMessage()->MessageLabel().GetText(), c.text);
    }

    // Warm-up shows its picture; a running timer then stops with its colour.
    session.PvpMatchStateReceived.Invoke(uint8_t{0}, 10.0f, std::vector<uint16_t>{}, uint16_t{3});
    EXPECT_TRUE(hud.ui->WarmupPicture()->IsVisible());
    // State 1 is the running match: the list gives the wins, red first and then blue, and the
    // warm-up picture goes.
    session.PvpMatchStateReceived.Invoke(uint8_t{1}, 95.0f, std::vector<uint16_t>{2, 1}, uint16_t{3});
    EXPECT_FALSE(hud.ui->WarmupPicture()->IsVisible());
    EXPECT_EQ(timer.redWins, 2u);
    EXPECT_EQ(timer.blueWins, 1u);
    EXPECT_FALSE(timer.stopped);
    session.PvpMatchStateReceived.Invoke(uint8_t{5}, 0.0f, std::vector<uint16_t>{}, uint16_t{3});
    EXPECT_TRUE(timer.stopped);
    // A list without entries counts as no wins, so the 2 from the message before does not stay.
    EXPECT_EQ(timer.redWins, 0u);
}

// The world's tutorial hints reach the tooltip only from the world bound with a session.
TEST(TutorialHints, TheBoundWorldsHintShowsInTheTooltip)
{
    // The worlds come before the HUD, so they are destroyed after it and the UI never outlives a
    // world it was bound to.
    InGame::ClientWorld first;
    InGame::ClientWorld second;
    HudTest::HudHarness hud;
    auto& tooltip = static_cast<UI::TutorialTooltip&>(*hud.Window(HudWindow::TutorialTooltip));
    Network::InstanceSession& session = hud.session.Session();
    // The tooltip is hidden first, so a visible one must come from this hint and not from the one
    // before; the text is compared as well.
    auto hintShown = [&](InGame::ClientWorld& world, const std::wstring& text) {
        tooltip.SetVisible(false);
        world.tutorialTextShown.Invoke(text);
        return tooltip.IsVisible() && tooltip.TextLabel().GetText() == text;
    };

    EXPECT_FALSE(hintShown(first, L"Not bound yet"));
    hud.ui->BindPlayer(nullptr, &first);
    EXPECT_FALSE(hintShown(first, L"A world without a session"));
    hud.ui->BindPlayer(&session, &first);
    // Bound a second time to the same pair, which must leave the hint working.
    hud.ui->BindPlayer(&session, &first);
    EXPECT_TRUE(hintShown(first, L"Press the left mouse button to move."));
    // The tooltip's ten seconds run from the hint.
    hud.harness.Root().Update(9000);
    EXPECT_TRUE(tooltip.IsVisible());
    // 9 and 1.5 seconds make 10.5, just past the ten.
    hud.harness.Root().Update(1500);
    EXPECT_FALSE(tooltip.IsVisible());

    // Another world: the old one's hints show nothing more.
    hud.ui->BindPlayer(&session, &second);
    EXPECT_FALSE(hintShown(first, L"Old area"));
    EXPECT_TRUE(hintShown(second, L"New area"));
    // Unbinding also takes the handler off the second world, so its hints stop at once.
    hud.ui->BindPlayer(nullptr, nullptr);
    EXPECT_FALSE(hintShown(second, L"Unbound"));
}

}  // namespace SessionEventsTesting
