// The party tab's view and the party description box over a session with a local player:
// which rows and buttons each party shows, the exact requests the buttons send, and the
// description box's button, looks and requests by party and leadership.
#include "PartyFixture.h"

#include "ingameui/social/CreatePartyView.h"
#include "ingameui/social/CurrentPartyView.h"
#include "ingameui/social/SocialWidgets.h"
#include "ingameui/windows/InvitationNotice.h"
#include "ingameui/windows/WindowConstants.h"
#include "ui/controls/LayoutFrames.h"
#include "ui/controls/Popup.h"
#include "ui/controls/TextBox.h"

#include <gtest/gtest.h>

namespace {

using SocialTest::kInvited;
using SocialTest::kLeader;
using SocialTest::kMember;
using SocialTest::kNotAMember;
using SocialTest::NamedHex;
using SocialTest::U32Hex;
namespace Id = Network::GameMessageId;

using Members = std::vector<std::pair<std::wstring, uint8_t>>;

// Looks at direct children only and keeps their order, which callers rely on when they take the
// first button. The pointers are borrowed from the bar and last no longer than its buttons do.
std::vector<UI::Button*> ButtonsOf(UI::Control& bar)
{
    std::vector<UI::Button*> buttons;
    for (UI::Control* child : bar.Children().List())
        if (auto* button = dynamic_cast<UI::Button*>(child)) buttons.push_back(button);
    return buttons;
}

// Reads the text from the tooltip's part 1. A control without that part and one whose part is not
// an AdvancedLabel both give an empty string, since the cast yields null either way.
std::wstring TooltipOf(const UI::Control& control)
{
    const auto* popup = dynamic_cast<const UI::AdvancedLabel*>(control.GetTooltipPart(1));
    return popup != nullptr ? popup->GetText() : L"";
}

// A category's rows: each bar's account, with its buttons' captions and tooltips.
std::vector<std::wstring> Rows(const UI::SocialCategory& category)
{
    std::vector<std::wstring> rows;
    for (UI::Control* child : category.List().Children().List()) {
        auto* bar = dynamic_cast<UI::CharacterBar*>(child);
        // A list can hold other rows too, such as invitation notices; these are passed over, so
        // the result counts character bars and not children.
        if (bar == nullptr) continue;
        std::wstring row = bar->Account();
        // Anna's row as the leader sees it becomes "AnnaAcc [kick: Click to kick Anna from the
        // party]", which checks account, caption and tooltip in one comparison.
        for (UI::Button* button : ButtonsOf(*bar)) row += L" [" + button->GetText() + L": " + TooltipOf(*button) + L"]";
        rows.push_back(row);
    }
    return rows;
}

class PartyView : public SocialTest::PartyHud {
protected:
    UI::CurrentPartyView& View()
    {
        UI::CurrentPartyView* view = Panel().PartyView();
        EXPECT_NE(view, nullptr);
        return *view;
    }
    // The category's rows, or "hidden".
    std::vector<std::wstring> Shown(const UI::SocialCategory& category)
    {
        // Keeps a hidden category apart from a visible one without rows, which gives an empty
        // list.
        if (!category.IsVisible()) return {L"hidden"};
        return Rows(category);
    }
    // Gives the first button of a row. The row number counts the list's children of whatever type,
    // and at() throws if the bar has no button instead of reading past the end.
    UI::Button& ButtonOf(const UI::SocialCategory& category, size_t row)
    {
        auto* bar = dynamic_cast<UI::CharacterBar*>(category.List().Children().At(static_cast<int32_t>(row)));
        EXPECT_NE(bar, nullptr);
        return *ButtonsOf(*bar).at(0);
    }
};

// Runs one party after another through the same view and compares the categories as text, so an
// extra row or button fails as surely as a missing one.
TEST_F(PartyView, EachStandingShowsItsRowsAndButtons)
{
    struct Case {
        const char* name;
        // The local player's position in members: HeroAcc stands at this index in each case below.
        uint8_t ownIndex;
        Members members;
        bool hint;
        std::vector<std::wstring> leader, members_, sent;
        std::wstring membersTitle, sentTitle;
    };
    // This button belongs to the player's own row, so it appears under the leader when HeroAcc
    // leads and under the members otherwise.
    const std::wstring leave = L"[leave: Click to leave the party]";
    // The number in a title counts the rows below it, not the party: a leader with one member
    // gives {1}. GhostAcc is unknown to the session, so as a leader it hides the whole leader
    // category, and as a member it is missing from both the rows and the count, leaving {1} for
    // Cy.
    const Case cases[] = {
        {"leader with a member and an invitation", 0,
         {{L"HeroAcc", kLeader}, {L"AnnaAcc", kMember}, {L"BoAcc", kInvited}}, false,
         {L"HeroAcc " + leave}, {L"AnnaAcc [kick: Click to kick Anna from the party]"},
         {L"BoAcc [cancel: Click to cancel your party invitation to Bo]"},
         L"- <colour:rgb(255,255,255)>{1} Members -", L"- <colour:rgb(255,255,255)>{1} Invitations Sent -"},
        {"a plain member", 1, {{L"LeaAcc", kLeader}, {L"HeroAcc", kMember}, {L"AnnaAcc", kMember}}, false,
         {L"LeaAcc"}, {L"HeroAcc " + leave, L"AnnaAcc"}, {L"hidden"},
         L"- <colour:rgb(255,255,255)>{2} Members -", L""},
        {"the leader's account unknown", 1, {{L"GhostAcc", kLeader}, {L"HeroAcc", kMember}}, false, {L"hidden"},
         {L"HeroAcc " + leave}, {L"hidden"}, L"- <colour:rgb(255,255,255)>{1} Members -", L""},
        {"a member the session does not know has no row", 0,
         {{L"HeroAcc", kLeader}, {L"GhostAcc", kMember}, {L"CyAcc", kMember}}, false, {L"HeroAcc " + leave},
         {L"CyAcc [kick: Click to kick Cy from the party]"}, {L"hidden"},
         L"- <colour:rgb(255,255,255)>{1} Members -", L""},
    };
    uint32_t id = 10;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The ids run from 11 up, so each case is a new party and not an update of the last. Gone
        // at the end of the loop removes it again.
        Party(++id, L"", c.ownIndex, c.members);
        EXPECT_EQ(View().Hint().IsVisible(), c.hint);
        EXPECT_EQ(Shown(View().LeaderCategory()), c.leader);
        EXPECT_EQ(Shown(View().MembersCategory()), c.members_);
        EXPECT_EQ(Shown(View().InvitationsSentCategory()), c.sent);
        // An empty expected title means the title is not checked, as for the sent invitations in
        // the cases where that category is hidden.
        if (!c.membersTitle.empty()) EXPECT_EQ(View().MembersCategory().Title().GetText(), c.membersTitle);
        if (!c.sentTitle.empty()) EXPECT_EQ(View().InvitationsSentCategory().Title().GetText(), c.sentTitle);
        Gone(Id::kPartyGone, id);
    }
}

// Without a party the hint shows and the party's own categories are hidden, but the received
// invitations stay visible even with a count of 0.
TEST_F(PartyView, OutOfAPartyOnlyTheHintAndNoInvitationsShow)
{
    EXPECT_TRUE(View().Hint().IsVisible());
    // Looks for one phrase, so the rest of the hint can be reworded without breaking the test.
    EXPECT_NE(View().Hint().GetText().find(L"To create a public party"), std::wstring::npos);
    for (UI::SocialCategory* hidden :
         {&View().LeaderCategory(), &View().MembersCategory(), &View().InvitationsSentCategory()})
        EXPECT_FALSE(hidden->IsVisible());
    EXPECT_TRUE(View().InvitationsReceivedCategory().IsVisible());
    EXPECT_EQ(View().InvitationsReceivedCategory().Title().GetText(),
              L"- <colour:rgb(255,255,255)>{0} Invitations Received -");
    EXPECT_EQ(View().InvitationsReceivedCategory().List().Children().Count(), 0);

    // Leaving a party brings the hint back and empties the rows.
    Party(5, L"", 0, {{L"HeroAcc", kLeader}, {L"AnnaAcc", kMember}});
    EXPECT_FALSE(View().Hint().IsVisible());
    Gone(Id::kPartyGone, 5);
    Frame();
    EXPECT_TRUE(View().Hint().IsVisible());
    EXPECT_FALSE(View().MembersCategory().IsVisible());
    // Hiding the category is not enough: its rows must be gone too, or bars of the party just left
    // would remain in the list.
    EXPECT_EQ(View().MembersCategory().List().Children().Count(), 0);
}

TEST_F(PartyView, TheButtonsSendTheirRequests)
{
    // The id has four different bytes, so a wrong byte order or a dropped byte would show in the
    // hex of the leave request.
    Party(0x01020304, L"", 0, {{L"HeroAcc", kLeader}, {L"AnnaAcc", kMember}, {L"BoAcc", kInvited}});
    Take();
    struct Case {
        const char* name;
        UI::SocialCategory* category;
        std::string sent;
    };
    // Kicking a member and cancelling an invitation send the same message id and differ in the
    // name alone. That name is the character's, Anna or Bo, not the account the row is listed
    // under.
    const Case cases[] = {
        {"leave", &View().LeaderCategory(), U32Hex(Id::kLeaveParty, 0x01020304)},
        {"kick", &View().MembersCategory(), NamedHex(Id::kPartyKick, L"Anna")},
        {"cancel", &View().InvitationsSentCategory(), NamedHex(Id::kPartyKick, L"Bo")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Click(ButtonOf(*c.category, 0));
        EXPECT_EQ(Take(), c.sent);
    }
    // Nothing changes before the server answers.
    EXPECT_EQ(Rows(View().MembersCategory()).size(), 1u);
}

// Three invitations arrive, but the one led by GhostAcc has no known leader and is left out, so
// the title says {2}. The ids must still pair with the right rows afterwards.
TEST_F(PartyView, ReceivedInvitationsOfKnownLeadersAnswerWithJoinOrLeave)
{
    Party(0x21, L"", 1, {{L"LeaAcc", kLeader}, {L"HeroAcc", kInvited}});
    Party(0x22, L"", 1, {{L"GhostAcc", kLeader}, {L"HeroAcc", kInvited}});
    Party(0x23, L"", 1, {{L"BoAcc", kLeader}, {L"HeroAcc", kInvited}, {L"CyAcc", kMember}});
    Frame();
    UI::SocialCategory& received = View().InvitationsReceivedCategory();
    EXPECT_EQ(received.Title().GetText(), L"- <colour:rgb(255,255,255)>{2} Invitations Received -");
    std::vector<std::wstring> leaders;
    std::vector<UI::InvitationNotice*> notices;
    // The list mixes leader bars with notices, so each child is tried as both. The two lists keep
    // the same order, which is why notices[0] below answers LeaAcc's party and notices[1] BoAcc's.
    for (UI::Control* row : received.List().Children().List()) {
        if (auto* bar = dynamic_cast<UI::CharacterBar*>(row)) leaders.push_back(bar->Account());
        if (auto* notice = dynamic_cast<UI::InvitationNotice*>(row)) notices.push_back(notice);
    }
    EXPECT_EQ(leaders, (std::vector<std::wstring>{L"LeaAcc", L"BoAcc"}));
    // The indexes 0 and 1 used below need both notices to exist.
    ASSERT_EQ(notices.size(), 2u);
    // In the sample look both answer buttons lie on their plate, within the list.
    const UI::RectF list = received.List().GetScreenRect();
    for (const UI::InvitationNotice* notice : notices) {
        const UI::RectF plate = notice->GetScreenRect();
        for (const UI::Button* button : {&notice->AcceptButton(), &notice->DeclineButton()}) {
            const UI::RectF r = button->GetScreenRect();
            EXPECT_GE(r.left, plate.left);
            EXPECT_LE(r.right, plate.right);
            EXPECT_GE(r.left, list.left);
            EXPECT_LE(r.right, list.right);
        }
    }
    Take();
    Click(notices[0]->AcceptButton());
    EXPECT_EQ(Take(), U32Hex(Id::kJoinParty, 0x21));
    Click(notices[1]->DeclineButton());
    // Declining sends the leave request with the id 0x23, that of the third invitation. A view
    // that numbered its rows without regard to the one left out would send 0x22.
    EXPECT_EQ(Take(), U32Hex(Id::kLeaveParty, 0x23));

    // The invitation withdrawn: its row goes, the count follows.
    Gone(Id::kPartyGone, 0x21);
    Frame();
    EXPECT_EQ(received.Title().GetText(), L"- <colour:rgb(255,255,255)>{1} Invitations Received -");
    // BoAcc was declined above but is still listed, since no answer from the server has removed
    // that party.
    EXPECT_EQ(Rows(received), (std::vector<std::wstring>{L"BoAcc"}));
}

// Forgetting a player while a bar still shows them must not leave the bar using the old record. It
// stays in the list with an empty name until the next party message.
TEST_F(PartyView, AMemberForgottenByTheSessionLeavesAnEmptyBarNotAStaleRecord)
{
    Party(7, L"", 0, {{L"HeroAcc", kLeader}, {L"AnnaAcc", kMember}});
    Forget(L"AnnaAcc");
    Frame();
    auto* bar = dynamic_cast<UI::CharacterBar*>(View().MembersCategory().List().Children().At(0));
    ASSERT_NE(bar, nullptr);
    bar->Refresh();
    EXPECT_EQ(bar->NameLabel().GetText(), L"");
    // The next party message leaves the unknown member out.
    Party(7, L"", 0, {{L"HeroAcc", kLeader}, {L"AnnaAcc", kMember}});
    // The message still names AnnaAcc, but the session no longer knows the account. That leaves no
    // member to show, so the category hides.
    EXPECT_FALSE(View().MembersCategory().IsVisible());
}

// ---- the party description box

class DescriptionBox : public SocialTest::PartyHud {
protected:
    UI::CreatePartyView& Box() { return Panel().PartyDescriptionBox(); }
    UI::TextBox& Text() { return Box().DescriptionBox(); }
    std::wstring Tooltip()
    {
        // The word "none" separates a button without a tooltip from one whose tooltip is empty.
        UI::Label* label = Box().CommitTooltip();
        return label != nullptr ? label->GetText() : L"none";
    }
    // The top byte of the colour is its alpha, so 0x80 is text at about half strength.
    bool Dimmed() { return (Text().GetForegroundColour() >> 24) == 0x80; }
    // The description is what makes this party public; the same call with an empty one gives a
    // private party.
    void LeadPublic() { Party(9, L"Maps run", 0, {{L"HeroAcc", kLeader}, {L"AnnaAcc", kMember}}); }
};

// With no party, a real text in the box creates one. The placeholder does not count as text, so
// Enter on it sends nothing.
TEST_F(DescriptionBox, WithoutAPartyEnterCreatesWithTheTrimmedText)
{
    EXPECT_EQ(Box().GetMode(), UI::CreatePartyView::Mode::NoParty);
    EXPECT_EQ(Text().GetText(), Box().Placeholder());
    EXPECT_TRUE(Text().GetFont().Italic());
    EXPECT_TRUE(Dimmed());
    EXPECT_EQ(Tooltip(), L"none");
    EXPECT_TRUE(Text().IsEnabled());
    EXPECT_TRUE(Box().CommitButton().IsEnabled());

    // The blanks on both sides must be gone in the tooltip as well as in the request, so the
    // player is shown the name that is sent.
    Text().SetText(L"  Mapping  ");
    EXPECT_EQ(Box().CommitButton().GetText(), L"create public");
    EXPECT_EQ(Tooltip(), L"Click to create a public party named \"Mapping\"");
    EXPECT_FALSE(Text().GetFont().Italic());
    // 13 is Enter. The key is reported as handled, unlike Escape in a later test.
    EXPECT_TRUE(Key(Text(), 13));
    EXPECT_EQ(Take(), NamedHex(Id::kPartyDescription, L"Mapping"));

    // The placeholder itself is never sent.
    Text().SetText(Box().Placeholder());
    Key(Text(), 13);
    EXPECT_EQ(Take(), "");
}

TEST_F(DescriptionBox, ANonLeaderCannotEdit)
{
    Party(4, L"Lab", 1, {{L"LeaAcc", kLeader}, {L"HeroAcc", kMember}});
    EXPECT_FALSE(Box().IsLocalLeader());
    EXPECT_FALSE(Text().IsEnabled());
    EXPECT_FALSE(Box().CommitButton().IsEnabled());
    EXPECT_EQ(Text().GetText(), L"Lab");
    Text().SetText(L"Other");
    // Commit is called directly because the button is disabled. This way the test shows that
    // Commit itself refuses, even with a changed text in the box.
    Box().Commit();
    EXPECT_EQ(Take(), "");
}

TEST_F(DescriptionBox, ALeaderRenamesOrMakesTheirPublicPartyPrivate)
{
    LeadPublic();
    EXPECT_EQ(Box().GetMode(), UI::CreatePartyView::Mode::Public);
    EXPECT_EQ(Text().GetText(), L"Maps run");
    EXPECT_TRUE(Text().GetFont().Italic());
    EXPECT_FALSE(Dimmed());
    struct Case {
        const char* name;
        std::wstring typed;
        std::wstring button, tooltip;
        bool italic, dimmed;
        std::string sent;
    };
    // What the button does follows from the text. A new one renames, with "Lab run " trimmed to
    // "Lab run"; the unchanged description or the placeholder makes the party private, which is
    // sent as an empty description. A cleared box keeps the rename caption but sends an empty one
    // as well.
    const Case cases[] = {
        {"a new text", L"Lab run ", L"rename party", L"Click to rename the party to \"Lab run\"", false, true,
         NamedHex(Id::kPartyDescription, L"Lab run")},
        {"back to the description", L"Maps run", L"make private", L"Click to make party private", true, false,
         NamedHex(Id::kPartyDescription, L"")},
        {"the placeholder", Box().Placeholder(), L"make private", L"none", true, true,
         NamedHex(Id::kPartyDescription, L"")},
        {"a cleared box", L"", L"rename party", L"none", false, true, NamedHex(Id::kPartyDescription, L"")},
    };
    // The cases share one party, and no party message answers their requests. The description
    // therefore stays "Maps run" throughout, which is what lets the second case count as unchanged
    // after the first has sent a rename.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Text().SetText(c.typed);
        EXPECT_EQ(Box().CommitButton().GetText(), c.button);
        EXPECT_EQ(Tooltip(), c.tooltip);
        EXPECT_EQ(Text().GetFont().Italic(), c.italic);
        EXPECT_EQ(Dimmed(), c.dimmed);
        Click(Box().CommitButton());
        EXPECT_EQ(Take(), c.sent);
    }
}

// A party with an empty description is private. A new text makes it public under that name, while
// the placeholder sends nothing here, unlike in a public party, where it clears the description.
TEST_F(DescriptionBox, ALeaderMakesTheirPrivatePartyPublic)
{
    Party(3, L"", 0, {{L"HeroAcc", kLeader}, {L"AnnaAcc", kMember}});
    EXPECT_EQ(Box().GetMode(), UI::CreatePartyView::Mode::Private);
    EXPECT_EQ(Box().CommitButton().GetText(), L"make public");
    Text().SetText(L"Open to all");
    EXPECT_EQ(Tooltip(), L"Click to make party public with name \"Open to all\"");
    Click(Box().CommitButton());
    EXPECT_EQ(Take(), NamedHex(Id::kPartyDescription, L"Open to all"));
    Text().SetText(Box().Placeholder());
    Click(Box().CommitButton());
    EXPECT_EQ(Take(), "");
}

// An edit that is not committed is dropped, whether by Escape or by losing focus. The box goes
// back to the placeholder without a party and to the description in a public one, and no request
// is sent.
TEST_F(DescriptionBox, EscapeAndLeavingTheBoxDropTheEdit)
{
    // The box sits on the party tab, so that tab is opened first and the box checked to be visible
    // before it is given focus.
    SelectTab(Panel().PartyTab());
    ASSERT_TRUE(Box().IsVisible());
    hud_->harness.Root().SetFocus(&Text());
    EXPECT_EQ(Text().GetText(), L"");   // focus clears the placeholder
    Text().SetText(L"Half typed");
    EXPECT_FALSE(Key(Text(), 27));       // Escape reaches other handlers
    EXPECT_EQ(Text().GetText(), Box().Placeholder());
    // An ordinary key is reported as handled, so it does not go on to other handlers the way
    // Escape does.
    EXPECT_TRUE(Key(Text(), 'A'));

    LeadPublic();
    hud_->harness.Root().SetFocus(&Text());
    Text().SetText(L"Something else");
    hud_->harness.Root().ClearFocus();
    EXPECT_EQ(Text().GetText(), L"Maps run");
    EXPECT_EQ(Take(), "");
}

// The description comes from the server and may contain the game's own markup characters. Putting
// the same text back must count as unchanged: the click then makes the party private and sends an
// empty description, where an altered or escaped copy would look like a rename.
TEST_F(DescriptionBox, AServerDescriptionIsShownAsItStandsNeverAsMarkup)
{
    const std::wstring text = L"<colour:rgb(255,0,0)>{red} run";
    Party(6, text, 0, {{L"HeroAcc", kLeader}});
    EXPECT_EQ(Text().GetText(), text);
    Text().SetText(text);
    Click(Box().CommitButton());
    EXPECT_EQ(Take(), NamedHex(Id::kPartyDescription, L""));
}

}  // namespace
