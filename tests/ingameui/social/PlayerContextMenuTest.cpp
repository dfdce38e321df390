// The player menu over a session without a socket: which entries it shows for whom,
// the exact bytes each entry sends, what it asks of the HUD, and how it follows the
// session's player, party and friend changes.
#include "ingameui/social/PlayerContextMenu.h"

#include "BarePlayer.h"
#include "PlayerState.h"
#include "network/instance/SessionFixture.h"
#include "objects/Player.h"
#include "objects/types/ComponentLookup.h"
#include "ingameui/social/ChatWindow.h"
#include "ingameui/windows/ConfirmationWindow.h"
#include "support/ui/HudHarness.h"
#include "support/ui/UiHarness.h"
#include "ui/controls/ClickableFrame.h"
#include "ui/layout/UiConstants.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

using Entry = UI::PlayerMenuEntry;
using MenuBytes = std::vector<uint8_t>;

// A message of its id, a wide string and the bytes after it.
MenuBytes Named(uint8_t id, const std::wstring& name, const MenuBytes& tail = {})
{
    TestPeers::ByteWriter writer;
    // The name is copied unit by unit into 16-bit units, which is enough for the plain names used
    // here.
    writer.U8(id).WideString(std::u16string(name.begin(), name.end()));
    MenuBytes bytes = writer.Take();
    bytes.insert(bytes.end(), tail.begin(), tail.end());
    return bytes;
}

// Lower-case pairs separated by single spaces, the form in which the HUD harness's session reports
// its bytes, so the two can be compared as text.
std::string Hex(const MenuBytes& bytes)
{
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    for (const uint8_t byte : bytes) text += std::string(text.empty() ? "" : " ") + kDigits[byte >> 4] + kDigits[byte & 15];
    return text;
}

// The fixture puts the people the menu tells apart into one session: Hero is the local player,
// Mira stands in the area without a known-player record, Fay has both, and the others are known by
// record only. What the menu asks of the HUD is written to asked_ and what it sends is read with
// Sent(), so a test can show that an entry used one way and not the other.
class PlayerMenu : public TestSessions::Sessions {
protected:
    PlayerMenu()
    {
        // A player without the stats and life a player needs elsewhere.
        ot_.Registry().Emplace<Game::SimpleComponentFactory<TestObjects::BarePlayerType>>();
        // The type file names the Player component, so the bare factory has to be registered
        // before the type is loaded from it.
        Write("Metadata/Member.ot", L"version 2 extends \"nothing\" BaseEvents { no_serialise = true } Player { }");
        memberType_ = Game::GetGameObjectType(L"Metadata/Member", resources_, reg_);
        ui_ = std::make_unique<UiTest::UiHarness>();
        UI::DefineTextConstant(L"$fontName", L"DejaVu Sans");
        // Only Hero is assigned as the local player. Mira and Fay are merely joined, which is what
        // makes them possible trade targets.
        Assign(Join(L"Hero"));
        Join(L"Mira");
        Join(L"Fay");
        // Known players: account, character, online.
        Know(L"HeroAcc", L"Hero", true);
        Know(L"AnnaAcc", L"Anna", true);
        Know(L"BobAcc", L"Bob", false);
        Know(L"CaraAcc", L"Cara", true);
        Know(L"DanAcc", L"Dan", true);
        Know(L"EveAcc", L"Eve", false);
        Know(L"FayAcc", L"Fay", true);
        // Friends: Anna and Bob accepted, Eve's invitation pending.
        Befriend(1, L"AnnaAcc");
        Befriend(1, L"BobAcc");
        Befriend(2, L"EveAcc");
        // Drops whatever the setup sent, so that a test's first Sent() holds only the bytes of its
        // own steps.
        Sent();
        menu_ = std::make_unique<UI::PlayerContextMenu>(session_.get());
        UI::PlayerMenuHud hud;
        hud.whisper = [this](const std::wstring& name) { asked_.push_back(L"whisper " + name); };
        // The question is logged and its action kept instead of run. The test then plays the
        // user's answer by calling answer_, even long after the menu has changed or gone.
        hud.confirm = [this](const std::wstring& title, const std::wstring& message, const std::wstring& action,
                             const std::wstring& cancel, bool actionLeft, std::function<void()> onAction) {
            asked_.push_back(L"confirm [" + title + L"] " + message + L" " + action + L"/" + cancel +
                             (actionLeft ? L" action left" : L" action right"));
            answer_ = std::move(onAction);
        };
        hud.report = [this](const UI::PlayerReportData& data, const std::wstring& name, const std::wstring& text) {
            // Only the first byte of the data is logged; a test sets it to a value of its own,
            // such as 42, to see that the right line's data came through.
            asked_.push_back(L"report " + name + L": " + text + L" #" + std::to_wstring(data[0]));
        };
        menu_->SetHud(std::move(hud));
    }
    ~PlayerMenu() override
    {
        // The menu goes first, while the UI it may be open in and the members its HUD callbacks
        // write to still exist. Left to the reverse order of declaration, asked_ and answer_ would
        // be destroyed before it.
        menu_.reset();
        ui_.reset();
    }

    Game::GameObject& Join(const std::wstring& name)
    {
        Game::GameObject& object = Game::GameObject::CreateLocal(world_, memberType_);
        TestObjects::ReadPlayerState(
            *Game::GetPlayerComponent(object), name, 0);
        // The new object is still pending until this flush. Its name is read in beforehand, so the
        // object joins the world with its player state complete.
        world_.GetObjectManager().FlushPending();
        return object;
    }
    // Gives 0 for a name with no player object in the area, including the empty name. The entries
    // test relies on this, since it compares the result directly with the menu's trade target.
    uint32_t IdOf(const std::wstring& name) const
    {
        for (const auto& entry : session_->AreaPlayers())
            if (entry.player->Name() == name) return static_cast<Game::GameObject&>(entry.player->Owner()).Id();
        return 0;
    }
    // The record is stored under its account, so a second call for the same account changes the
    // player's character or online state, as a server update would.
    void Know(const std::wstring& account, const std::wstring& character, bool online)
    {
        Network::KnownPlayerRecord record;
        record.playerName = account;
        record.characterName = character;
        record.online = online ? 1 : 0;
        session_->UpsertKnownPlayer(record);
    }
    // The friend-list message: flags 1 accepted, 2 invitation, 4 removed.
    void Befriend(uint32_t flags, const std::wstring& account)
    {
        TestPeers::ByteWriter message;
        message.U8(87).U32Le(flags).WideString(std::u16string(account.begin(), account.end()));
        Receive(message.Take());
        // The tick follows the message at once so that its effect on the friend list is in place
        // when the caller goes on.
        Tick();
    }
    // The party of these accounts, led by the first.
    void Party(const std::vector<std::wstring>& accounts)
    {
        Network::PartyRecord party;
        party.id = 0x0A0B0C0D;
        // With no accounts the party has neither a leader nor members, which the cases use as "no
        // party". Its id is set all the same.
        if (!accounts.empty()) party.leaderName = accounts.front();
        for (const std::wstring& account : accounts) {
            const auto& known = session_->KnownPlayers();
            const auto found = known.find(account);
            // The relation comes from comparing the account with the leader's name, so the first
            // account leads and the rest are members. An account without a known-player record is
            // added with a null player.
            party.members.push_back({account == party.leaderName ? Network::PartyRelation::Leader
                                                                 : Network::PartyRelation::Member,
                                     found == known.end() ? nullptr : &found->second});
        }
        session_->SetParty(party);
    }
    // Selects the entry as a click on its button does.
    void Choose(Entry entry)
    {
        // Entries() and Items() run in parallel: the entry at index i belongs to the button at
        // index i, so the place found in one list picks the button from the other.
        const auto& entries = menu_->Entries();
        const auto at = std::find(entries.begin(), entries.end(), entry);
        // A failed assertion leaves only this helper, not the calling test, whose later checks
        // then run without the click.
        ASSERT_NE(at, entries.end()) << "no entry " << static_cast<int>(entry);
        menu_->OnItemClicked(menu_->Items()[static_cast<size_t>(at - entries.begin())]->button);
    }
    Game::GameObjectTypeHandle memberType_;
    std::unique_ptr<UiTest::UiHarness> ui_;
    std::unique_ptr<UI::PlayerContextMenu> menu_;
    std::vector<std::wstring> asked_;
    std::function<void()> answer_;
};

TEST_F(PlayerMenu, ItsEntriesFollowWhoTheTargetIsToTheSession)
{
    // The account or the character may be empty in a case. completedAccount is what the menu must
    // have found by itself from the known players: "Hero" alone yields "HeroAcc", while Zed and
    // Mira have no record and stay without an account.
    struct Case {
        const char* name;
        std::vector<std::wstring> party;   // accounts, the leader first; empty: no party
        std::wstring account, character;
        bool allowIgnore, allowTrade;
        std::wstring reportText;
        std::vector<Entry> entries;
        std::wstring title;
        std::wstring completedAccount;
    };
    using enum UI::PlayerMenuEntry;
    // Each case turns one condition. An own name gets neither Ignore nor Trade although both are
    // allowed. Invite and Whisper go when the target is known to be offline, Kick needs the local
    // player to lead the target's party, and a pending friend counts as a friend. Trade needs both
    // permission and an object in the area: Zed is allowed but elsewhere, Fay is here but not
    // allowed in one case, and Mira meets both. Report needs a text. For someone without a record
    // AddFriend comes first, for a known player it follows Whisper.
    const std::vector<Case> cases = {
        {"own name in a party", {L"DanAcc", L"HeroAcc"}, L"", L"Hero", true, true, L"", {LeaveParty}, L"Hero",
         L"HeroAcc"},
        {"own name, no party, a line to report", {}, L"", L"Hero", true, true, L"hi", {Report}, L"Hero", L"HeroAcc"},
        {"own name, no party, nothing to report", {}, L"", L"Hero", true, true, L"", {}, L"Hero", L"HeroAcc"},
        {"offline friend", {}, L"BobAcc", L"", true, true, L"", {Unfriend, Ignore}, L"Bob", L"BobAcc"},
        {"online stranger in a party another leads", {L"DanAcc", L"HeroAcc", L"CaraAcc"}, L"CaraAcc", L"Cara", false,
         false, L"", {Whisper, AddFriend}, L"Cara", L"CaraAcc"},
        {"a member of the party the local player leads", {L"HeroAcc", L"CaraAcc"}, L"CaraAcc", L"Cara", false, false,
         L"", {KickFromParty, Whisper, AddFriend}, L"Cara", L"CaraAcc"},
        {"online friend out of the party, by account", {L"HeroAcc", L"CaraAcc"}, L"AnnaAcc", L"", false, false, L"",
         {InviteToParty, Whisper, Unfriend}, L"Anna", L"AnnaAcc"},
        {"pending friend invitation", {}, L"EveAcc", L"", false, false, L"", {Unfriend}, L"Eve", L"EveAcc"},
        {"unknown, elsewhere: no trade", {}, L"", L"Zed", true, true, L"", {AddFriend, InviteToParty, Whisper, Ignore},
         L"Zed", L""},
        {"unknown, here, from a chat line", {}, L"", L"Mira", true, true, L"hey",
         {AddFriend, InviteToParty, Whisper, Ignore, Trade, Report}, L"Mira", L""},
        {"known, here, trade not allowed", {}, L"", L"Fay", true, false, L"",
         {InviteToParty, Whisper, AddFriend, Ignore}, L"Fay", L"FayAcc"},
        {"known, here, ignore not allowed", {}, L"", L"Fay", false, true, L"",
         {InviteToParty, Whisper, AddFriend, Trade}, L"Fay", L"FayAcc"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The party is set before the target, because the entries depend on who leads and who
        // belongs to it.
        Party(c.party);
        menu_->SetTarget(c.account, {}, c.character, c.reportText, c.allowIgnore, c.allowTrade);
        EXPECT_EQ(menu_->Entries(), c.entries);
        ASSERT_EQ(menu_->Items().size(), c.entries.size());
        for (size_t i = 0; i < c.entries.size(); ++i) {
            // The menu's buttons show their text in their own style.
            UI::Button styled(true);
            styled.SetText(UI::PlayerMenuEntryText(c.entries[i]));
            EXPECT_EQ(menu_->Items()[i]->button->GetText(), styled.GetText());
        }
        EXPECT_EQ(menu_->TitleLabel()->GetText(), c.title);
        EXPECT_TRUE(menu_->TitleLabel()->IsVisible());
        EXPECT_EQ(menu_->AccountName(), c.completedAccount);
        // Checked apart from the Trade entry: the target is the player's object even where trading
        // is not offered, as with Fay in the case that forbids it, and 0 for those not in the
        // area.
        EXPECT_EQ(menu_->TradeTarget(), IdOf(c.character));
    }
    // Building the entries for all these targets must not have sent a single request.
    EXPECT_TRUE(Sent().empty());
}

TEST_F(PlayerMenu, EachEntrySendsItsRequestWithTheRightName)
{
    struct Case {
        const char* name;
        std::wstring account, character;
        Entry entry;
        MenuBytes bytes;
    };
    const uint32_t mira = IdOf(L"Mira");
    ASSERT_NE(mira, 0u);
    // Message 43 serves both lists: the first byte after the name picks friends (0) or ignored
    // (1), the second adds (0) or removes (1). Trade names its target by object id and leaving
    // names the party by its id, while the kick uses the character "Cara" even though the account
    // is known.
    const std::vector<Case> cases = {
        {"invite by character", L"", L"Mira", Entry::InviteToParty, Named(53, L"Mira")},
        {"add friend by character: friends list, add", L"", L"Mira", Entry::AddFriend, Named(43, L"Mira", {0, 0})},
        {"ignore by character: ignore list, add", L"", L"Mira", Entry::Ignore, Named(43, L"Mira", {1, 0})},
        {"trade with the object in the area", L"", L"Mira", Entry::Trade, TestPeers::ByteWriter().U8(77).U32(mira).Take()},
        {"kick by character", L"CaraAcc", L"Cara", Entry::KickFromParty, Named(54, L"Cara")},
        {"leave the current party", L"", L"Hero", Entry::LeaveParty,
         TestPeers::ByteWriter().U8(56).U32(0x0A0B0C0D).Take()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // One party suits all the cases: Hero leads it, so Cara can be kicked and Hero can leave,
        // and Mira is outside it and can be invited.
        Party({L"HeroAcc", L"CaraAcc"});
        menu_->SetTarget(c.account, {}, c.character, L"", true, true);
        Choose(c.entry);
        // Sent() also empties the record, so each case is compared with its own bytes only.
        EXPECT_EQ(Sent(), c.bytes);
    }
    EXPECT_TRUE(asked_.empty());
}

TEST_F(PlayerMenu, WhisperAndReportGoToTheHudWithTheLinesData)
{
    UI::PlayerReportData digest{};
    digest[0] = 42;
    // No permissions are passed here: opening for a chat line allows both ignoring and trading by
    // itself.
    menu_->OpenForMessage(ui_->Root(), L"#Mira: buy gold", L"Mira", L"", digest);
    EXPECT_TRUE(menu_->AllowIgnore());
    EXPECT_TRUE(menu_->AllowTrade());
    EXPECT_EQ(ui_->RootFrame().GetContextMenu(), menu_.get());
    Choose(Entry::Whisper);
    // Works right after the whisper because choosing an entry leaves the target and the entries as
    // they were.
    Choose(Entry::Report);
    EXPECT_EQ(asked_, (std::vector<std::wstring>{L"whisper Mira", L"report Mira: #Mira: buy gold #42"}));
    EXPECT_TRUE(Sent().empty());
    // Opened again for a player, the line and its data are gone.
    menu_->OpenAt(ui_->Root(), L"", L"Mira", false, true);
    EXPECT_EQ(menu_->ReportText(), L"");
    EXPECT_EQ(menu_->ReportData(), UI::PlayerReportData{});
    EXPECT_EQ(std::count(menu_->Entries().begin(), menu_->Entries().end(), Entry::Report), 0);
}

TEST_F(PlayerMenu, UnfriendAsksFirstAndOnlyYesSendsTheRemovalByAccount)
{
    menu_->SetPlayer(L"AnnaAcc", L"", false, false);
    Choose(Entry::Unfriend);
    // The target was given by account only and the question names that account; the title is
    // empty.
    ASSERT_EQ(asked_, (std::vector<std::wstring>{
                          L"confirm [] Are you sure you want to remove AnnaAcc from your friends list? Yes/No action left"}));
    EXPECT_TRUE(Sent().empty());
    ASSERT_TRUE(answer_);
    answer_();
    // The tail 0, 1 means friends list and removal. The server has not answered yet, so Unfriend
    // is still listed and can be chosen again below.
    EXPECT_EQ(Sent(), Named(43, L"AnnaAcc", {0, 1}));

    // An answer that comes after the menu left the session sends nothing.
    Choose(Entry::Unfriend);
    menu_->SetSession(nullptr);
    answer_();
    // answer_ outlives the menu it came from. Calling it once more shows that the stored action
    // copes with a destroyed menu as well as with one that has lost its session.
    menu_.reset();
    answer_();
    EXPECT_TRUE(Sent().empty());
}

TEST_F(PlayerMenu, UnboundItShowsNothingAndItsEntriesSendNothing)
{
    menu_->SetSession(nullptr);
    menu_->SetPlayer(L"", L"Mira", true, true);
    EXPECT_TRUE(menu_->Entries().empty());
    EXPECT_TRUE(menu_->Items().empty());
    // Run is called directly because there is no item left for Choose to click.
    for (const Entry entry : {Entry::InviteToParty, Entry::AddFriend, Entry::Ignore, Entry::Trade, Entry::Whisper})
        menu_->Run(entry);
    EXPECT_TRUE(Sent().empty());
    EXPECT_TRUE(asked_.empty());
}

TEST_F(PlayerMenu, ItFollowsTheSessionWhileOpen)
{
    menu_->OpenAt(ui_->Root(), L"CaraAcc", L"", false, false);
    using enum UI::PlayerMenuEntry;
    EXPECT_EQ(menu_->Entries(), (std::vector<Entry>{InviteToParty, Whisper, AddFriend}));
    // The target logs off: the online entries go.
    Know(L"CaraAcc", L"Cara", false);
    // Ignoring was not allowed when the menu opened, so AddFriend is all that remains for an
    // offline stranger.
    EXPECT_EQ(menu_->Entries(), (std::vector<Entry>{AddFriend}));
    // Back with another character: the title follows.
    Know(L"CaraAcc", L"Cara2", true);
    EXPECT_EQ(menu_->CharacterName(), L"Cara2");
    EXPECT_EQ(menu_->TitleLabel()->GetText(), L"Cara2");
    // Another player's change leaves it alone; friends and the party rebuild it.
    Know(L"BobAcc", L"Bob", true);
    EXPECT_EQ(menu_->CharacterName(), L"Cara2");
    Befriend(2, L"CaraAcc");
    // Flag 2 is only an invitation, yet it already turns AddFriend into Unfriend.
    EXPECT_EQ(menu_->Entries(), (std::vector<Entry>{InviteToParty, Whisper, Unfriend}));
    Party({L"HeroAcc", L"CaraAcc"});
    EXPECT_EQ(menu_->Entries(), (std::vector<Entry>{KickFromParty, Whisper, Unfriend}));
    // Flag 4 removes the friend, and AddFriend returns while the party entry stays as it was.
    Befriend(4, L"CaraAcc");
    EXPECT_EQ(menu_->Entries(), (std::vector<Entry>{KickFromParty, Whisper, AddFriend}));
    // All these rebuilds happened in place: the menu is still the one open on the root frame.
    EXPECT_EQ(ui_->RootFrame().GetContextMenu(), menu_.get());
}

// The HUD's own menu: what its entries open there.
TEST(PlayerMenuInTheHud, WhisperUnfriendAndReportReachTheHudsWindows)
{
    HudTest::HudHarness hud;
    UiTest::UiDriver input{hud.harness};
    auto* menu = dynamic_cast<UI::PlayerContextMenu*>(hud.Window(UI::HudWindow::PlayerContextMenu));
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->Session(), &hud.session.Session());

    menu->SetPlayer(L"AnnaAcc", L"Anna", false, false);
    // Cleared so that the first logged call is the one the whisper causes.
    hud.parts.chat->calls.clear();
    menu->Run(Entry::Whisper);
    ASSERT_FALSE(hud.parts.chat->calls.empty());
    EXPECT_EQ(hud.parts.chat->calls.front(), L"channel 3");
    EXPECT_EQ(hud.parts.chat->SelectedChannel(), UI::ChatWindow::Whisper);

    // Run does not look the entry up in the list, so this works although this session was never
    // told that Anna is a friend.
    menu->Run(Entry::Unfriend);
    auto* confirm = dynamic_cast<UI::ConfirmationWindow*>(hud.Window(UI::HudWindow::Confirmation));
    ASSERT_NE(confirm, nullptr);
    ASSERT_TRUE(confirm->IsVisible());
    EXPECT_EQ(confirm->MessageText()->GetTextInterface()->GetText(),
              L"Are you sure you want to remove AnnaAcc from your friends list?");
    // The action button stands on the left.
    EXPECT_LT(confirm->ActionButton()->GetX(), confirm->CancelButton()->GetX());
    // Asking alone sends nothing; the removal has to wait for the click.
    EXPECT_EQ(hud.session.TakeHex(), "");
    // One frame passes with the window shown before the button's centre is read for the click.
    hud.harness.Root().Update(16);
    const Platform::Point at = input.CentreOf(*confirm->ActionButton());
    input.ClickAt(at.x, at.y);
    hud.harness.Pump();
    EXPECT_EQ(hud.session.TakeHex(), Hex(Named(43, L"AnnaAcc", {0, 1})));

    UI::Control* report = hud.Window(UI::HudWindow::Report);
    ASSERT_NE(report, nullptr);
    EXPECT_FALSE(report->IsVisible());
    // The report window needs a line to report, so the target is set again, this time with a text.
    menu->SetTarget(L"", {}, L"Anna", L"#Anna: spam", true, true);
    menu->Run(Entry::Report);
    EXPECT_TRUE(report->IsVisible());
    // Opening the report window is not yet a report: nothing has gone out.
    EXPECT_EQ(hud.session.TakeHex(), "");
}

}  // namespace
