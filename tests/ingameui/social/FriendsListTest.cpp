// The friends list over the recording session: the three categories and their counts,
// the answers of an invitation row as exact bytes, and rows made and dropped inside the
// session's dispatch that are bound and deleted only at the next update.
#include "SocialFixture.h"

#include "ingameui/social/FriendsList.h"
#include "ingameui/social/SocialWidgets.h"
#include "ingameui/windows/InvitationNotice.h"
#include "ui/controls/ClickableFrame.h"
#include "ui/controls/CollapsableFrame.h"
#include "ui/controls/Label.h"
#include "ui/controls/LayoutFrames.h"

#include <gtest/gtest.h>

#include <cwchar>
#include <random>

namespace {

using Category = UI::FriendsList::Category;
using Names = std::vector<std::wstring>;
using SocialTest::NamedHex;
using SocialTest::PlayerFields;

class Friends : public SocialTest::SocialHud {
protected:
    UI::FriendsList& List()
    {
        if (!list_) {
            list_ = std::make_unique<UI::FriendsList>(&Session());
            Tick();
        }
        return *list_;
    }
    // A frame of the list: its queued widgets bound, its dropped rows deleted.
    void Tick() { List().Update(0.0f, 0.016f); }
    std::wstring Title(Category category) { return List().CategoryOf(category).Title().GetText(); }
    UI::InvitationNotice& Answers(const std::wstring& account)
    {
        UI::Control* row = List().RowOf(account);
        EXPECT_NE(row, nullptr);
        return dynamic_cast<UI::InvitationNotice&>(*row->Children().At(row->Children().Count() - 1));
    }

    // `steps` random changes of the accounts' players and friend entries, a frame now and
    // then and one at the end.
    void RandomEvents(const Names& accounts, int steps, uint32_t seed)
    {
        std::mt19937 random(seed);
        List();
        for (int step = 0; step < steps; ++step) {
            const std::wstring& account = accounts[random() % accounts.size()];
            switch (random() % 4) {
            case 0: Player({.account = account, .online = random() % 2 == 0}); break;
            case 1: PlayerGone(account); break;
            case 2: Friend(static_cast<uint32_t>(random() % 3 + 1) & 3u, account); break;
            default: Friend(4, account); break;
            }
            if (random() % 3 == 0) Tick();
        }
        Tick();
    }

    std::unique_ptr<UI::FriendsList> list_;
};

TEST_F(Friends, TheMapFillsTheCategoriesInNameOrderAndLaterOnesGoLast)
{
    Player({.account = L"dan"});
    Player({.account = L"ann"});
    Player({.account = L"bob", .online = false});
    Friend(1, L"dan");
    Friend(1, L"bob");
    Friend(2, L"cat");
    Friend(1, L"ann");
    EXPECT_EQ(List().Accounts(Category::Online), (Names{L"ann", L"dan"}));
    EXPECT_EQ(List().Accounts(Category::Invitations), (Names{L"cat"}));
    EXPECT_EQ(List().Accounts(Category::Offline), (Names{L"bob"}));
    EXPECT_EQ(Title(Category::Online), L"- <colour:rgb(255,255,255)>{2} Online -");
    EXPECT_EQ(Title(Category::Invitations), L"- <colour:rgb(255,255,255)>{1} Invitations Received -");
    EXPECT_EQ(Title(Category::Offline), L"- <colour:rgb(255,255,255)>{1} Offline -");

    // A later friend goes to the end of its category, whatever its name.
    Player({.account = L"aaron"});
    Friend(1, L"aaron");
    EXPECT_EQ(List().Accounts(Category::Online), (Names{L"ann", L"dan", L"aaron"}));
    // Bob logs in: a new row at the end of the online friends; the old one goes at the update.
    Player({.account = L"bob"});
    EXPECT_EQ(List().PendingDeletes(), 1u);
    Tick();
    EXPECT_EQ(List().Accounts(Category::Online), (Names{L"ann", L"dan", L"aaron", L"bob"}));
    EXPECT_EQ(List().Accounts(Category::Offline), Names{});
    EXPECT_EQ(Title(Category::Offline), L"- <colour:rgb(255,255,255)>{0} Offline -");
}

TEST_F(Friends, AnEmptyMapShowsThreeOpenCategoriesCountingNone)
{
    for (const Category category : {Category::Online, Category::Invitations, Category::Offline}) {
        EXPECT_FALSE(List().CategoryOf(category).Body().IsCollapsed());
        EXPECT_NE(Title(category).find(L">{0} "), std::wstring::npos) << Title(category);
    }
}

TEST_F(Friends, AnInvitationRowAnswersWithTheFriendRequestAndStaysUntilTheServerSays)
{
    Player({.account = L"cat"});
    Friend(2, L"cat");
    Sent();
    struct Case {
        const char* name;
        bool accept;
        std::string bytes;
    };
    const Case cases[] = {
        {"accept", true, NamedHex(43, L"cat", {0, 2})},
        {"decline", false, NamedHex(43, L"cat", {0, 1})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UI::Button& button = c.accept ? Answers(L"cat").AcceptButton() : Answers(L"cat").DeclineButton();
        button.OnClicked();
        EXPECT_EQ(Sent(), c.bytes);
        Tick();
        EXPECT_EQ(List().Accounts(Category::Invitations), (Names{L"cat"}));
    }
    Friend(1, L"cat");
    Tick();
    EXPECT_EQ(List().Accounts(Category::Invitations), Names{});
    EXPECT_EQ(List().Accounts(Category::Online), (Names{L"cat"}));
}

TEST_F(Friends, RowsChangedInsideTheDispatchAreDeletedAtTheNextUpdate)
{
    Player({.account = L"ann"});
    Friend(1, L"ann");
    List();
    UI::Control* first = List().RowOf(L"ann");
    // While the session still dispatches the friend event, the list moves ann to the
    // invitations and a later listener removes ann altogether.
    Session().FriendUpdated.AddFixed([this](const std::wstring& name, const bool& isFriend, const bool&) {
        if (name == L"ann" && !isFriend) Friend(4, L"ann");
    });
    Friend(2, L"ann");
    EXPECT_EQ(List().RowOf(L"ann"), nullptr);
    EXPECT_EQ(List().PendingDeletes(), 2u);
    // Both rows are still in the tree, their widgets waiting to be bound.
    EXPECT_EQ(List().Accounts(Category::Online), (Names{L"ann"}));
    EXPECT_EQ(List().Accounts(Category::Invitations), (Names{L"ann"}));
    EXPECT_NE(first, nullptr);
    Tick();
    EXPECT_EQ(List().PendingDeletes(), 0u);
    EXPECT_EQ(List().PendingBinds(), 0u);
    EXPECT_EQ(List().Accounts(Category::Online), Names{});
    EXPECT_EQ(List().Accounts(Category::Invitations), Names{});
    // The deleted rows' lines left the session's events: a change reaches nobody dead.
    Player({.account = L"ann", .status = L"still here"});
}

TEST_F(Friends, TwoChangesInOneFrameLeaveOneRowInTheLastCategory)
{
    Player({.account = L"eve"});
    List();
    Friend(2, L"eve");
    Friend(1, L"eve");
    Tick();
    EXPECT_EQ(List().Accounts(Category::Invitations), Names{});
    EXPECT_EQ(List().Accounts(Category::Online), (Names{L"eve"}));
    EXPECT_EQ(Title(Category::Online), L"- <colour:rgb(255,255,255)>{1} Online -");
}

TEST_F(Friends, ABarFollowsItsPlayerWhetherOnlyTheStatusOrMoreChanged)
{
    Player({.account = L"ann", .level = 12, .status = L"here"});
    Friend(1, L"ann");
    List();
    const auto bar = [&] {
        return dynamic_cast<const UI::CharacterBar*>(List().RowOf(L"ann")->Children().At(1));
    };
    ASSERT_NE(bar(), nullptr);
    struct Case {
        const char* what;
        bool forgotten;   // the session forgets the player first: it comes back as new
        uint32_t level;
        const wchar_t* status;
    };
    const Case cases[] = {
        {"the status alone", false, 12, L"away"},
        {"the level and the status", false, 30, L"back"},
        {"the level alone", false, 31, L"back"},
        {"forgotten, back with another level", true, 40, L"back"},
        {"forgotten, back with another level and status", true, 41, L"gone"},
        {"the status alone again", false, 41, L"here"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.forgotten) PlayerGone(L"ann");
        Player({.account = L"ann", .level = c.level, .status = c.status});
        Tick();
        const std::wstring level = L"Level " + std::to_wstring(c.level);
        EXPECT_EQ(bar()->InfoLabel().GetText().substr(0, level.size()), level);
    }
}

TEST_F(Friends, AnInvitationsLineFollowsItsPlayerOfflineAndBack)
{
    // An invitation stays in its category whatever its player does: the line follows.
    Player({.account = L"ivy", .status = L"hi"});
    Friend(2, L"ivy");
    List();
    const auto line = [&] { return dynamic_cast<const UI::AccountLine*>(List().RowOf(L"ivy")->Children().At(0)); };
    ASSERT_NE(line(), nullptr);
    const uint32_t online = line()->NameLabel().GetForegroundColour();
    const uint32_t offline = 0xFF808080u;
    ASSERT_NE(online, offline);
    struct Case {
        bool online;
        const wchar_t* status;
    };
    for (const Case& c : {Case{false, L"bye"}, Case{false, L"still away"}, Case{true, L"back"}, Case{true, L"here"}}) {
        SCOPED_TRACE(testing::Message() << c.online << " " << std::string(c.status, c.status + std::wcslen(c.status)));
        Player({.account = L"ivy", .online = c.online, .status = c.status});
        Tick();
        EXPECT_EQ(List().Accounts(Category::Invitations), Names{L"ivy"});
        EXPECT_EQ(line()->NameLabel().GetForegroundColour(), c.online ? online : offline);
        EXPECT_EQ(line()->StatusTooltip().GetText(), c.status);
    }
}

TEST_F(Friends, RandomEventOrdersKeepOneRowPerListedFriend)
{
    RandomEvents({L"ann", L"bob", L"cat", L"dan", L"eve"}, 400, 99);
    size_t shown = 0;
    for (const Category category : {Category::Online, Category::Invitations, Category::Offline})
        shown += List().Accounts(category).size();
    EXPECT_EQ(shown, Session().Friends().size());
    for (const auto& [account, flags] : Session().Friends()) EXPECT_NE(List().RowOf(account), nullptr);
}

TEST_F(Friends, ManyFriendsComingAndGoingEachKeepTheirOwnRow)
{
    // Enough accounts that rows are removed from among many and the list's lookup grows,
    // with every change then reaching its own row.
    Names accounts;
    for (int i = 0; i < 120; ++i) accounts.push_back(L"friend" + std::to_wstring(i));
    RandomEvents(accounts, 1200, 7);
    for (const std::wstring& account : accounts) {
        SCOPED_TRACE(testing::Message() << std::string(account.begin(), account.end()));
        const UI::Control* row = List().RowOf(account);
        ASSERT_EQ(row != nullptr, Session().Friends().count(account) != 0);
        if (row == nullptr) continue;
        EXPECT_EQ(row->GetName(), account);
        // A new status of a known player reaches the line of its own row.
        const Network::KnownPlayerRecord* record = UI::FindAccount(&Session(), account);
        if (record == nullptr) continue;
        Player({.account = account, .online = record->online != 0, .status = L"status of " + account});
        const auto* line = dynamic_cast<const UI::AccountLine*>(row->Children().At(0));
        ASSERT_NE(line, nullptr);
        EXPECT_EQ(line->StatusTooltip().GetText(), L"status of " + account);
    }
}

}  // namespace
