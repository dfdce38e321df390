// The friend, party and trade notices in the HUD's notice column over the recording
// session: what each answer sends (exact bytes), and that each closes on its answer, on
// the invitation's withdrawal or after the column's fifteen seconds.
#include "SocialFixture.h"

#include "ingameui/hud/NotificationStack.h"
#include "ingameui/social/InviteNotices.h"
#include "ingameui/social/SocialWidgets.h"
#include "ingameui/windows/InvitationNotice.h"
#include "ui/controls/ClickableFrame.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using SocialTest::NamedHex;
using SocialTest::U32Hex;

// Feeds friend, party and trade events into the session and checks the notices that appear in the
// HUD's column. A test raises an invitation, empties the record of sent bytes with Sent(), finds
// the notice with Newest(), acts on it, then compares the bytes sent since and whether the notice
// is closing. Expire() comes last, because the column lets the notices go there and their pointers
// must not be used afterwards. The helpers are public since the cases' lambdas call them through a
// Notices reference, which protected access would not allow.
class Notices : public SocialTest::SocialHud {
public:
    UI::NotificationStack& Stack() { return *hud.ui->GetNotificationStack(); }
    // The newest notice of that class, or null.
    template <class T> T* Newest()
    {
        // New notices are added at the end of the column, so the walk goes backwards and the first
        // match is the latest. Notices of other classes are passed over.
        for (auto entry = Stack().Entries().rbegin(); entry != Stack().Entries().rend(); ++entry)
            if (auto* notice = dynamic_cast<T*>(entry->popup)) return notice;
        return nullptr;
    }
    // A notice that fired its close is disabled by the column and fades from now on.
    static bool Closing(const UI::NotificationPopup& notice) { return !notice.IsEnabled(); }
    void Accept(UI::SocialNotice& notice) { notice.Answers().AcceptButton().OnClicked(); }
    void Decline(UI::SocialNotice& notice) { notice.Answers().DeclineButton().OnClicked(); }
    // Past the column's lifetime and fade: the notices are let go.
    void Expire() { Frame(15400); Frame(); }
};

TEST_F(Notices, AFriendInvitationAnswersAndClosesOnTheSessionsWord)
{
    struct Case {
        const char* name;
        std::function<void(Notices&, UI::FriendInviteNotice&)> act;
        std::string bytes;
        bool closes;
    };
    // In message 43 the last byte is 2 to accept and 1 to decline. Where the session itself
    // reports eve as a friend or as gone, the notice closes without sending anything; news of
    // another account, or the same invitation repeated, leaves it open.
    const std::vector<Case> cases = {
        {"accept", [](Notices& t, UI::FriendInviteNotice& n) { t.Accept(n); }, NamedHex(43, L"eve", {0, 2}), true},
        {"decline", [](Notices& t, UI::FriendInviteNotice& n) { t.Decline(n); }, NamedHex(43, L"eve", {0, 1}), true},
        {"accepted elsewhere", [](Notices& t, UI::FriendInviteNotice&) { t.Friend(1, L"eve"); }, "", true},
        {"withdrawn", [](Notices& t, UI::FriendInviteNotice&) { t.Friend(4, L"eve"); }, "", true},
        {"another account accepted", [](Notices& t, UI::FriendInviteNotice&) { t.Friend(1, L"bob"); }, "", false},
        {"still an invitation", [](Notices& t, UI::FriendInviteNotice&) { t.Friend(2, L"eve"); }, "", false},
    };
    Player({.account = L"eve", .character = L"Evening"});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The case before may have left eve as a friend or still inviting. Removing her first
        // makes the next line a new invitation, which brings a new notice.
        Friend(4, L"eve");
        Friend(2, L"eve");
        Sent();
        auto* notice = Newest<UI::FriendInviteNotice>();
        ASSERT_NE(notice, nullptr);
        ASSERT_FALSE(Closing(*notice));
        std::wstring text;
        notice->GetText(text);
        EXPECT_EQ(text, L"sent you a friend invite");
        // The line shows the account and the bar the character, so the player was given two
        // different names to catch a mix-up.
        EXPECT_EQ(notice->Line().NameLabel().GetText(), L"eve");
        EXPECT_EQ(notice->Bar().NameLabel().GetText(), L"Evening");
        c.act(*this, *notice);
        EXPECT_EQ(Sent(), c.bytes);
        EXPECT_EQ(Closing(*notice), c.closes);
        Expire();
        // Notices that stayed open in their case are gone by now too, so no case finds one left by
        // another.
        EXPECT_TRUE(Stack().Entries().empty());
    }
}

TEST_F(Notices, APartyInvitationJoinsOrLeavesAndClosesWhenTheInvitationGoes)
{
    struct Case {
        const char* name;
        std::function<void(Notices&, UI::PartyInviteNotice&)> act;
        std::string bytes;
        bool closes;
    };
    // Accepting sends 55 and declining 56, each with the party's id. A withdrawal closes only the
    // notice holding that id, and sends nothing.
    const std::vector<Case> cases = {
        {"accept", [](Notices& t, UI::PartyInviteNotice& n) { t.Accept(n); }, U32Hex(55, 7), true},
        {"decline", [](Notices& t, UI::PartyInviteNotice& n) { t.Decline(n); }, U32Hex(56, 7), true},
        {"withdrawn", [](Notices& t, UI::PartyInviteNotice&) { t.PartyGone(7); }, "", true},
        {"another party withdrawn", [](Notices& t, UI::PartyInviteNotice&) { t.PartyGone(8); }, "", false},
    };
    Player({.account = L"Bob", .character = L"Bob"});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Party 8 comes first so that 7 is the newest notice, and it gives the last case another
        // invitation to withdraw.
        Party(8, 1, {{L"Bob", 2}, {L"Hero", 0}});
        Party(7, 1, {{L"Bob", 2}, {L"Hero", 0}});
        Sent();
        auto* notice = Newest<UI::PartyInviteNotice>();
        ASSERT_NE(notice, nullptr);
        EXPECT_EQ(notice->PartyId(), 7u);
        std::wstring text;
        notice->GetText(text);
        EXPECT_EQ(text, L"sent you a party invite");
        c.act(*this, *notice);
        EXPECT_EQ(Sent(), c.bytes);
        EXPECT_EQ(Closing(*notice), c.closes);
        Expire();
        // The next case uses the same two ids, and they must arrive as new invitations again, not
        // as changes to parties the session already has.
        PartyGone(7);
        PartyGone(8);
    }
}

TEST_F(Notices, ATradeRequestIsAnsweredOnceAndAnIgnoredOneIsDeclinedOnce)
{
    struct Case {
        const char* name;
        std::function<void(Notices&, UI::TradeRequestNotice&)> act;
        std::string bytes;
        bool answered, closes;
        std::string onExpiry;
    };
    const std::string decline = U32Hex(70, 9);
    // Accepting sends 69 and leaves the notice open until the server answers; declining sends 70
    // and closes it. Only the first answer is sent, so a second accept adds nothing and a decline
    // after an accept just closes. An unanswered notice declines by itself when it expires, which
    // is what onExpiry holds.
    const std::vector<Case> cases = {
        {"accept twice", [](Notices& t, UI::TradeRequestNotice& n) { t.Accept(n); t.Accept(n); }, U32Hex(69, 9), true,
         false, ""},
        {"decline after accept",
         [](Notices& t, UI::TradeRequestNotice& n) {
             t.Accept(n);
             // Discards the bytes of the accept, so the case's empty string speaks for the decline
             // alone.
             t.Sent();
             t.Decline(n);
         },
         "", true, true, ""},
        {"decline", [](Notices& t, UI::TradeRequestNotice& n) { t.Decline(n); }, decline, true, true, ""},
        {"left alone", [](Notices&, UI::TradeRequestNotice&) {}, "", false, false, decline},
        // Accepted or ended on the server: nothing to decline when the notice goes.
        {"accepted by us, the server says", [](Notices& t, UI::TradeRequestNotice&) { t.Trade(9, 3, L"Ada"); }, "",
         true, true, ""},
        {"ended", [](Notices& t, UI::TradeRequestNotice&) { t.TradeEnded(9, 0); }, "", true, true, ""},
        {"another request ended", [](Notices& t, UI::TradeRequestNotice&) { t.TradeEnded(8, 0); }, "", false, false,
         decline},
    };
    // The trade names only the character Ada. The player has to be known beforehand for the notice
    // to show the account, ada.
    Player({.account = L"ada", .character = L"Ada"});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Trade(9, 2, L"Ada");
        Sent();
        auto* notice = Newest<UI::TradeRequestNotice>();
        ASSERT_NE(notice, nullptr);
        EXPECT_EQ(notice->Line().NameLabel().GetText(), L"ada");
        c.act(*this, *notice);
        EXPECT_EQ(Sent(), c.bytes);
        // Word from the server that trade 9 was accepted or ended counts as an answer too, and
        // that keeps the expiry from sending a decline.
        EXPECT_EQ(notice->Answered(), c.answered);
        EXPECT_EQ(Closing(*notice), c.closes);
        Expire();
        // The earlier Sent() emptied the record, so only what the expiry itself sent is compared
        // here.
        EXPECT_EQ(Sent(), c.onExpiry);
        EXPECT_TRUE(Stack().Entries().empty());
    }
}

TEST_F(Notices, RebindingATradeNoticeClosesIt)
{
    Player({.account = L"ada", .character = L"Ada"});
    Trade(9, 2, L"Ada");
    auto* notice = Newest<UI::TradeRequestNotice>();
    ASSERT_NE(notice, nullptr);
    notice->SetSession(nullptr);
    EXPECT_TRUE(Closing(*notice));
    // Empties the record so that the last check sees the dismissal alone.
    Sent();
    Expire();
    // Unbound, the dismissal has no session to decline through.
    EXPECT_EQ(Sent(), "");
}

}  // namespace
