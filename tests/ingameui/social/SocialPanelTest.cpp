// The social panel as the HUD makes and binds it, and its status box, over the recording
// session: the status box's looks and the message 88 it sends, the invite bar's requests
// by tab (exact bytes), the Public Parties request, the party tab's name and selection,
// and the hint put back when the panel hides.
#include "SocialFixture.h"

#include "ingameui/social/CreatePartyView.h"
#include "ingameui/social/FriendsList.h"
#include "ingameui/social/PublicPartyList.h"
#include "ingameui/social/SocialPanel.h"
#include "ingameui/social/StatusMessageBox.h"
#include "support/ui/UiHarness.h"
#include "ui/UIManager.h"
#include "ui/UIRoot.h"
#include "ui/controls/ClickableFrame.h"
#include "ui/controls/Label.h"
#include "ui/controls/Picture.h"
#include "ui/controls/TabContainer.h"
#include "ui/controls/TextBox.h"

#include <gtest/gtest.h>

namespace {

using SocialTest::NamedHex;
using SocialTest::U32Hex;

// The tests both compare these two texts with what the boxes show and type them in as input, so
// they have to match the panel's own hints character for character.
constexpr wchar_t kHint[] = L"Type your status message here...";
constexpr wchar_t kInviteHint[] = L"Enter a character name...";

// Opens the social panel on the harness HUD and drives it in two ways: server messages go in
// through the base fixture's feeders, user input through focus changes and keys. Results are read
// from the controls and from the recorded request bytes.
class Social : public SocialTest::SocialHud {
protected:
    Social()
    {
        panel_ = dynamic_cast<UI::SocialPanel*>(hud.Panel(UI::HudPanel::Social));
        EXPECT_NE(panel_, nullptr);
        hud.ui->OpenPanel(panel_, false);
        Frame();
        // Taking the recorded bytes here discards whatever binding and opening the panel sent, so
        // a test's first Sent() holds only what that test caused.
        Sent();
    }
    UI::SocialPanel& Panel() { return *panel_; }
    UI::StatusMessageBox& Status() { return panel_->StatusBox(); }
    UI::TextBox& InviteBox() { return panel_->InviteNameBox(); }
    void Focus(UI::Control& control) { hud.harness.Root().SetFocus(&control); }
    void Unfocus() { hud.harness.Root().ClearFocus(); }
    void Key(int key)
    {
        driver_.Key(static_cast<Platform::WPARAM>(key));
        hud.harness.Pump();
    }
    // The index must be that of an existing tab. The panel reports -1 for a tab it no longer has,
    // and the cast would turn that into a huge index.
    std::wstring TabName(int32_t index) { return Panel().Tabs().Tabs()[static_cast<size_t>(index)].name; }

    UiTest::UiDriver driver_{hud.harness};
    UI::SocialPanel* panel_ = nullptr;
};

TEST_F(Social, TheHudBindsThePanelWithItsThreeTabsOnFriends)
{
    EXPECT_EQ(Panel().Session(), &Session());
    ASSERT_EQ(Panel().Tabs().GetTabCount(), 3);
    EXPECT_EQ(TabName(Panel().FriendsTab()), L"Friends");
    EXPECT_EQ(TabName(Panel().PartyTab()), L"Create Party");
    EXPECT_EQ(TabName(Panel().PublicPartiesTab()), L"Public Parties");
    EXPECT_EQ(Panel().Tabs().GetSelectedTab(), Panel().FriendsTab());
    EXPECT_NE(Panel().Friends(), nullptr);
    EXPECT_TRUE(Status().IsVisible());
    EXPECT_TRUE(Panel().InviteBar().IsVisible());
    EXPECT_EQ(Panel().InviteLabel().GetText(), L"Friend Invite:");
    // Binding null takes the player away: the tabs go, their indices fall back to -1, and the
    // status box is left empty instead of showing its hint.
    hud.ui->BindPlayer(nullptr, nullptr);
    EXPECT_EQ(Panel().Tabs().GetTabCount(), 0);
    EXPECT_EQ(Panel().FriendsTab(), -1);
    EXPECT_EQ(Status().Box().GetText(), L"");
}

TEST_F(Social, TheStatusBoxShowsTheOwnStatusTheHintOrANewText)
{
    struct Case {
        const char* name;
        const wchar_t* own;     // set before, or null
        const wchar_t* typed;   // put into the box, or null for what the box shows
        const wchar_t* shown;
        bool italic, dimmed, sendEnabled;
    };
    // Italic and dimmed vary independently. The own status is italic but not dimmed, new text is
    // dimmed but upright, and the hint is both. Typing " afk " over the status "afk" counts as
    // unchanged because the comparison ignores outer spaces, yet the box keeps the spaces as
    // typed.
    const Case cases[] = {
        {"no status: the hint", nullptr, nullptr, kHint, true, true, false},
        {"the own status", L"afk", nullptr, L"afk", true, false, false},
        {"a new text", L"afk", L"back soon", L"back soon", false, true, true},
        {"the own status typed again", L"afk", L" afk ", L" afk ", true, false, false},
        {"the hint typed", nullptr, kHint, kHint, true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The session lives through all the rows, so a row without a status has to clear the one
        // left by the row before; otherwise the last row would still have "afk".
        if (c.own != nullptr) Session().SetStatusText(c.own);
        else Session().SetStatusText(L"");
        Sent();
        Status().Refresh();
        if (c.typed != nullptr) Status().Box().SetText(c.typed);
        EXPECT_EQ(Status().Box().GetText(), c.shown);
        EXPECT_EQ(Status().Box().GetFont().Italic(), c.italic);
        EXPECT_EQ(Status().Box().GetForegroundColour(), UI::InputTextColour(c.dimmed));
        EXPECT_EQ(Status().SendButton().IsEnabled(), c.sendEnabled);
    }
}

TEST_F(Social, SendingTheStatusSendsTheTrimmedTextAndKeepsIt)
{
    struct Case {
        const wchar_t* typed;
        std::string bytes;
        const wchar_t* own;
    };
    // The row order matters. The first row leaves "gone fishing" as the status, the second clears
    // it with an empty string (bytes 58 00 00), and the third expects it still empty because the
    // hint changes nothing.
    const Case cases[] = {
        {L"  gone fishing  ", NamedHex(88, L"gone fishing"), L"gone fishing"},
        {L"   ", NamedHex(88, L""), L""},   // spaces clear the status
        {kHint, "", L""},                   // the hint is never sent
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.bytes);
        // Focus comes before the text because gaining it empties a box that shows the hint, which
        // would wipe the third row's input.
        Focus(Status().Box());
        Status().Box().SetText(c.typed);
        Key(13);
        EXPECT_EQ(Sent(), c.bytes);
        EXPECT_EQ(Session().OwnStatusText(), c.own);
        EXPECT_FALSE(Status().SendButton().IsEnabled());
        // Enter gives up the focus in every row, even for the hint, where nothing is sent. The
        // invite box differs: it keeps the focus when its hint is entered.
        EXPECT_FALSE(Status().Box().HasFocus());
    }
}

TEST_F(Social, FocusClearsTheStatusHintAndLeavingDropsAnUnsentEdit)
{
    EXPECT_EQ(Status().Box().GetText(), kHint);
    Focus(Status().Box());
    EXPECT_EQ(Status().Box().GetText(), L"");
    Status().Box().SetText(L"half typed");
    Unfocus();
    EXPECT_EQ(Status().Box().GetText(), kHint);
    // A status set elsewhere shows from the box's next refresh.
    Session().SetStatusText(L"away");
    Status().Refresh();
    Focus(Status().Box());
    // Only the hint is cleared on focus; a real status stays in the box to be edited.
    EXPECT_EQ(Status().Box().GetText(), L"away");
    Status().Box().SetText(L"half typed");
    Unfocus();
    EXPECT_EQ(Status().Box().GetText(), L"away");
    // Escape is left to the other key handlers.
    Focus(Status().Box());
    UI::KeyEvent escape;
    escape.key = 27;
    // The event is raised directly on the box so that its handled flag can be read afterwards.
    Status().Box().KeyDown.Invoke(&Status().Box(), &escape);
    EXPECT_FALSE(escape.handled);
}

TEST_F(Social, EnterInTheInviteBoxInvitesByTab)
{
    struct Case {
        const char* name;
        int32_t tab;   // 0 friends, 1 party
        const wchar_t* typed;
        std::string bytes;
    };
    // The friend request carries the trimmed name and two zero bytes: 2b 00 04 57 00 72 00 65 00
    // 6e 00 00 00. The party request has id 35 and ends after the name.
    const Case cases[] = {
        {"friend", 0, L" Wren ", NamedHex(43, L"Wren", {0, 0})},
        {"party", 1, L"Wren", NamedHex(53, L"Wren")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The row's 0 or 1 is only a selector; the real tab index comes from the panel. Selecting
        // either tab must send nothing, since the bytes are compared whole below.
        Panel().Tabs().SelectTab(c.tab == 0 ? Panel().FriendsTab() : Panel().PartyTab());
        Focus(InviteBox());
        InviteBox().SetText(c.typed);
        Key(13);
        EXPECT_EQ(Sent(), c.bytes);
        EXPECT_FALSE(InviteBox().HasFocus());
        // The box lost the focus empty: it shows the hint again, slanted and dimmed.
        EXPECT_EQ(InviteBox().GetText(), kInviteHint);
        EXPECT_TRUE(InviteBox().GetFont().Italic());
        EXPECT_EQ(InviteBox().GetForegroundColour(), UI::InputTextColour(true));
    }
}

TEST_F(Social, TheInviteHintIsNeverSentAndFocusClearsIt)
{
    for (const int32_t tab : {Panel().FriendsTab(), Panel().PartyTab()}) {
        SCOPED_TRACE(tab);
        Panel().Tabs().SelectTab(tab);
        Focus(InviteBox());
        EXPECT_EQ(InviteBox().GetText(), L"");
        EXPECT_FALSE(InviteBox().GetFont().Italic());
        EXPECT_EQ(InviteBox().GetForegroundColour(), UI::InputTextColour(false));
        InviteBox().SetText(kInviteHint);
        Key(13);
        EXPECT_EQ(Sent(), "");
        // Left as it was, focus included.
        EXPECT_EQ(InviteBox().GetText(), kInviteHint);
        EXPECT_TRUE(InviteBox().HasFocus());
        // Dropping the focus lets the next tab's pass start with a fresh gain of focus, which is
        // what clears the hint.
        Unfocus();
    }
}

TEST_F(Social, PublicPartiesAskAtOnceAndHideTheInviteBar)
{
    Panel().Tabs().SelectTab(Panel().PublicPartiesTab());
    // The request is the single byte 0x41 with no body, and it is out as soon as the tab is
    // selected, without a frame in between.
    EXPECT_EQ(Sent(), "41");
    EXPECT_FALSE(Panel().InviteBar().IsVisible());
    EXPECT_FALSE(Status().IsVisible());
    EXPECT_TRUE(Panel().PublicPartySearch().IsVisible());
    Panel().Tabs().SelectTab(Panel().PartyTab());
    EXPECT_EQ(Sent(), "");
    EXPECT_TRUE(Panel().InviteBar().IsVisible());
    EXPECT_EQ(Panel().InviteLabel().GetText(), L"Party Invite:");
    EXPECT_TRUE(Panel().PartyDescriptionBox().IsVisible());
}

TEST_F(Social, JoiningAPartyOpensAndNamesThePartyTab)
{
    // The own index 0 points at Hero, whose state 1 makes this a joined party, not an invitation.
    // With the panel open, the message alone switches the tab.
    Party(5, 0, {{L"Hero", 1}, {L"Bob", 2}});
    EXPECT_EQ(Panel().Tabs().GetSelectedTab(), Panel().PartyTab());
    EXPECT_EQ(TabName(Panel().PartyTab()), L"Current Party");
    PartyGone(5);
    EXPECT_EQ(TabName(Panel().PartyTab()), L"Create Party");
}

TEST_F(Social, APendingInvitationOpensThePanelOnThePartyTab)
{
    // An invitation from a leader the session does not know is not listed by the party
    // view, so it does not take the panel to the party tab.
    hud.ui->ClosePanel(panel_, false);
    // Here the own index 1 points at Hero with state 0, so the local player is only invited, by
    // the leader Bob.
    Party(7, 1, {{L"Bob", 2}, {L"Hero", 0}});
    hud.ui->OpenPanel(panel_, false);
    EXPECT_EQ(Panel().Tabs().GetSelectedTab(), Panel().FriendsTab());

    // Once Bob is a known player, the same party state sent again counts as a listed invitation.
    // The selection still waits for the panel to open: it is Friends after the message and Party
    // after OpenPanel.
    Session().UpsertKnownPlayer({.playerName = L"Bob", .online = 1, .characterName = L"Bob"});
    hud.ui->ClosePanel(panel_, false);
    Party(7, 1, {{L"Bob", 2}, {L"Hero", 0}});
    EXPECT_EQ(Panel().Tabs().GetSelectedTab(), Panel().FriendsTab());
    hud.ui->OpenPanel(panel_, false);
    EXPECT_EQ(Panel().Tabs().GetSelectedTab(), Panel().PartyTab());
}

TEST_F(Social, HidingThePanelPutsTheHintBack)
{
    Focus(InviteBox());
    InviteBox().SetText(L"Wren");
    Unfocus();
    // Unlike an unsent status edit, a typed name survives losing the focus; closing the panel is
    // what discards it.
    EXPECT_EQ(InviteBox().GetText(), L"Wren");
    hud.ui->ClosePanel(panel_, false);
    EXPECT_EQ(InviteBox().GetText(), kInviteHint);
    EXPECT_EQ(Panel().InviteLabel().GetText(), L"Friend Invite:");
}

}  // namespace

// The invite bar's label sits left of its name box at every screen size the panel is
// shown at, also when the screen changes while the panel is open.
TEST_F(Social, TheInviteLabelStaysLeftOfItsBoxWhenTheScreenChanges)
{
    UI::UIManager& manager = UI::GetUIManager();
    const uint32_t width = manager.ScreenWidth(), height = manager.ScreenHeight();
    // 800x600 comes up twice so that it is reached from two different sizes. The last row restores
    // the starting size, because the manager is shared beyond this fixture.
    const struct {
        uint32_t width, height;
    } screens[] = {{800, 600}, {1920, 1080}, {1024, 768}, {800, 600}, {width, height}};
    for (const auto& screen : screens) {
        SCOPED_TRACE(std::to_string(screen.width) + "x" + std::to_string(screen.height));
        // The new size is set first, the scale is then recomputed from it, and only then are the
        // controls told to resize; the frame lets updates run before anything is measured.
        manager.SetScreenSize(screen.width, screen.height);
        manager.UpdateScale();
        hud.harness.Root().OnScreenResized(&hud.harness.Device());
        Frame();
        const UI::AdvancedLabel& label = Panel().InviteLabel();
        const UI::TextBox& box = InviteBox();
        ASSERT_TRUE(Panel().InviteBar().IsVisible());
        // The label's right edge plus a gap of 12 must meet the box's left edge at every size: a
        // label at 20 with width 100 needs the box at 132, give or take 0.5.
        EXPECT_NEAR(label.GetX() + label.GetWidth() + 12.0f, box.GetX(), 0.5f);
        EXPECT_GE(label.GetX(), 0.0f);
        EXPECT_LE(Panel().InviteBar().GetY() + Panel().InviteBar().GetHeight(), Panel().GetHeight());
    }
}
