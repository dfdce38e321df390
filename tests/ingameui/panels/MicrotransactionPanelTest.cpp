// The microtransaction panel in the HUD: tabs in position order from the session's tab
// records, their order reported after a drag, contents asked for and shown, reclaim mode
// on the game cursor, and the shop page.
#include "ingameui/panels/MicrotransactionPanel.h"

#include "HudFixture.h"
#include "app/Strings.h"
#include "app/WebHost.h"
#include "ingameui/hud/GameCursor.h"
#include "ingameui/items/ItemGrids.h"
#include "network/game/GameMessages.h"
#include "platform/Shell.h"
#include "platform/Text.h"
#include "ui/controls/ClickableFrame.h"
#include "ui/controls/Popup.h"
#include "ui/controls/TabButton.h"
#include "ui/controls/TabContainer.h"
#include "ui/layout/UiConstants.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using TestSessions::Bytes;
using UI::MicrotransactionPanel;

// Buttons show their labels in lower case.
std::wstring Lower(std::wstring text)
{
    // The shift from L'A' to L'a' applies to A to Z alone, so L'R' becomes L'r' while spaces,
    // digits and letters outside ASCII pass through unchanged. An expected label that holds other
    // capitals would need more than this.
    for (wchar_t& c : text)
        if (c >= L'A' && c <= L'Z') c = static_cast<wchar_t>(c - L'A' + L'a');
    return text;
}

// The part of a server tab record that these tests vary. An inventoryId of 0 gives a tab that has
// no contents to show yet, and a colour of 0 gives a record without a text colour of its own.
struct TabFields {
    std::wstring name;
    uint16_t position = 0;
    uint32_t inventoryId = 0;
    uint8_t removeOnly = 0;
    uint8_t hidden = 0;
    uint32_t colour = 0;
};

// The two flags are adjacent integers, so their order is easy to mix up: Tab(L"One", 1, 0, 1) is
// remove-only and Tab(L"Hidden", 0, 0, 0, 1) is hidden. The colour stays 0 here; a test that wants
// one sets it on the result.
TabFields Tab(const std::wstring& name, uint16_t position, uint32_t inventoryId = 0, uint8_t removeOnly = 0,
              uint8_t hidden = 0)
{
    TabFields tab;
    tab.name = name;
    tab.position = position;
    tab.inventoryId = inventoryId;
    tab.removeOnly = removeOnly;
    tab.hidden = hidden;
    return tab;
}

class ShopHud : public HudTest::LocalPlayerHud {
protected:
    // The server's local player message with these tab records, then the binding.
    void BindWithTabs(const std::vector<TabFields>& tabs)
    {
        auto message = std::make_unique<Network::LocalPlayerMessage>();
        message->playerObjectId = local_->Id();
        message->environment = Network::LocalPlayerMessage::kNoEnvironment;
        for (const TabFields& t : tabs) {
            Network::StashTabRecord record;
            record.inventoryId = t.inventoryId;
            record.name = t.name;
            record.position = t.position;
            record.removeOnly = t.removeOnly;
            record.hidden = t.hidden;
            record.colour = t.colour;
            message->stashTabs.push_back(record);
        }
        // The records have to be in the session before Bind(), because the panel builds its tabs
        // from them when it is bound. The last Sent() takes away the bytes of this setup, so a
        // test's next Sent() holds what the test itself caused.
        session_->OnMessage(*session_->Stream(), std::move(message));
        Tick();
        Bind();
        Sent();
    }
    MicrotransactionPanel& Panel()
    {
        // The cast is to a reference, so a panel of another type throws std::bad_cast and ends the
        // test here instead of handing out a null pointer.
        return dynamic_cast<MicrotransactionPanel&>(*hud_->Panel(UI::HudPanel::Microtransaction));
    }
    std::vector<std::wstring> TabNames()
    {
        // The names come in the order of the strip, which is by position and changes with a drag;
        // the order of the session's records stays as it was sent.
        std::vector<std::wstring> names;
        for (const UI::TabEntry& tab : Panel().Tabs().Tabs()) names.push_back(tab.name);
        return names;
    }
    void Click(UI::ButtonBase& button)
    {
        // The handler is called directly, so neither the mouse position nor what lies over the
        // button matters. One frame is drawn before the caller looks at the result.
        button.OnClicked();
        hud_->harness.DrawFrame();
    }
    UI::GameCursor& Cursor() { return *hud_->ui->GetGameCursor(); }
};

TEST_F(ShopHud, TabsInPositionOrderWithRemoveOnlyAndHiddenLeftOut)
{
    // The records are numbered 0 to 3 as listed here. Sorted by position they are Hidden (0), One
    // (1), Three (3) and Five (5); the hidden one drops out and three tabs remain.
    BindWithTabs({Tab(L"Five", 5), Tab(L"One", 1, 0, 1), Tab(L"Three", 3), Tab(L"Hidden", 0, 0, 0, 1)});
    EXPECT_EQ(TabNames(), (std::vector<std::wstring>{L"One (Remove-only)", L"Three", L"Five"}));
    const std::vector<UI::MicrotransactionTabEntry>& entries = Panel().Entries();
    ASSERT_EQ(entries.size(), 3u);
    // An entry keeps the index of its record in the session's list, not its place in the strip:
    // the first tab, "One", is record 1, and the last, "Five", is record 0. Later reports to the
    // server depend on this link.
    EXPECT_EQ(entries[0].record, 1);
    EXPECT_EQ(entries[1].record, 2);
    EXPECT_EQ(entries[2].record, 0);
    EXPECT_EQ(Panel().Tabs().Tabs()[0].button->tab_colour, MicrotransactionPanel::TabColour);
    // The hidden record keeps its position; binding reported nothing.
    EXPECT_EQ(session_->StashTabs()[3].position, 0);
    EXPECT_EQ(Sent(), Bytes{});

    // Unbound: no tabs.
    hud_->ui->BindPlayer(nullptr, nullptr);
    EXPECT_EQ(Panel().Tabs().GetTabCount(), 0);
    EXPECT_TRUE(Panel().Entries().empty());
}

// A record's text colour is its tab's name colour for as long as the tab is shown: the
// tab strip re-applies every button's look when it lays itself out, when the selection
// moves and when a drag swaps two tabs. A record without one keeps the contrasting name.
TEST_F(ShopHud, ARecordsTextColourHoldsThroughSelectionLayoutAndDrags)
{
    constexpr uint32_t kRed = 0xFFE04030u, kBlue = 0xFF3050E0u;
    std::vector<TabFields> tabs = {Tab(L"Red", 0), Tab(L"Plain", 1), Tab(L"Blue", 2)};
    tabs[0].colour = kRed;
    tabs[2].colour = kBlue;
    BindWithTabs(tabs);
    hud_->ui->OpenPanel(&Panel(), false);
    UI::TabContainerItemPopup& strip = Panel().Tabs();
    // The expected colour follows the same rule as a contrasting name: a tab colour with a
    // perceived lightness under 0.5 takes the light constant, a brighter one the dark constant.
    const uint32_t plain = UI::GetConstantColour(
        UI::PerceivedLightness(MicrotransactionPanel::TabColour) < 0.5f ? L"$tabNameColourLight" : L"$tabNameColourDark")
                               .second;
    // If the contrasting colour equalled one of the two record colours, the checks below could not
    // tell a kept colour from a reset one.
    ASSERT_NE(plain, kRed);
    ASSERT_NE(plain, kBlue);
    // Tabs are looked up by name because SwapTabs changes their indexes. A missing name records a
    // failure and returns 0u, which has the same type as the colour, as the lambda's deduced
    // return type demands.
    const auto colourOf = [&](const std::wstring& name) {
        for (const UI::TabEntry& tab : strip.Tabs())
            if (tab.name == name) return tab.button->Label()->GetForegroundColour();
        ADD_FAILURE() << "no tab named " << Platform::Utf8FromWide(name);
        return 0u;
    };
    // The steps build on each other: the drag, for example, happens with the last tab still
    // selected and the strip already laid out twice.
    const struct {
        const char* what;
        std::function<void()> change;
    } steps[] = {
        {"bound and shown", [] {}},
        {"the second tab selected", [&] { strip.SelectTab(1); }},
        {"the last tab selected", [&] { strip.SelectTab(2); }},
        {"the strip laid out again", [&] { strip.Layout(); }},
        {"the last tab dragged to the front", [&] { strip.SwapTabs(2, 0); }},
        {"a frame drawn", [&] { Tick(); }},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        step.change();
        EXPECT_EQ(colourOf(L"Red"), kRed);
        EXPECT_EQ(colourOf(L"Blue"), kBlue);
        EXPECT_EQ(colourOf(L"Plain"), plain);
        for (const UI::TabEntry& tab : strip.Tabs()) EXPECT_EQ(tab.button->tab_colour, MicrotransactionPanel::TabColour);
    }
}

TEST_F(ShopHud, ADragStepReportsBothMovedTabsOnce)
{
    BindWithTabs({Tab(L"A", 0), Tab(L"B", 1), Tab(L"C", 2)});
    // The tab at position 2 dragged one step to the left.
    Panel().Tabs().SwapTabs(2, 1);
    EXPECT_EQ(TabNames(), (std::vector<std::wstring>{L"A", L"C", L"B"}));
    // Two reports of five bytes each: 90, the record index in two bytes with the high byte first,
    // then the new position in the same form. Record 2 goes to position 1 and record 1 to position
    // 2; record 0 did not move and is not reported.
    EXPECT_EQ(Sent(), (Bytes{90, 0, 2, 0, 1, 90, 0, 1, 0, 2}));
    EXPECT_EQ(session_->StashTabs()[2].position, 1);
    EXPECT_EQ(session_->StashTabs()[1].position, 2);
    // The session's positions already match the strip after the drag, so a second call finds no
    // difference to send.
    Panel().SendTabPositions();
    EXPECT_EQ(Sent(), Bytes{});
}

TEST_F(ShopHud, AWaitingTabIsAskedForAndFilledWhenItsInventoryComes)
{
    // Inventory 700 is there before the binding, so the first tab gets its grid at once. The
    // second record names inventory 0 and starts without one.
    AddInventory(700, 1, 4, 4);
    BindWithTabs({Tab(L"Full", 0, 700), Tab(L"Waiting", 1, 0)});
    EXPECT_NE(Panel().Entries()[0].grid, nullptr);
    EXPECT_EQ(Panel().Entries()[0].grid->InventoryId(), 700u);
    EXPECT_EQ(Panel().Entries()[1].grid, nullptr);

    hud_->ui->OpenPanel(&Panel(), false);
    Panel().Tabs().SelectTab(1);
    Tick(250);
    // Showing a tab that has no grid asks for its contents: 85, then record index 1 in two bytes.
    EXPECT_EQ(Sent(), (Bytes{85, 0, 1}));

    // The inventory comes before the message that names it, so the tab can make its grid as soon
    // as the message is handled, without another frame.
    AddInventory(701, 1, 4, 4);
    auto update = std::make_unique<Network::StashTabUpdateMessage>();
    update->tab = 1;
    update->inventoryId = 701;
    session_->OnMessage(*session_->Stream(), std::move(update));
    ASSERT_NE(Panel().Entries()[1].grid, nullptr);
    EXPECT_EQ(Panel().Entries()[1].grid->InventoryId(), 701u);
    // The filled tab asks for nothing more.
    Panel().Tabs().SelectTab(0);
    // The tab is left and chosen again, then given the same 250 ms that brought the request
    // before; with a grid in place nothing is sent.
    Panel().Tabs().SelectTab(1);
    Tick(250);
    EXPECT_EQ(Sent(), Bytes{});
}

TEST_F(ShopHud, ReclaimModeTogglesOnTheCursorAndRefusesAHeldItem)
{
    BindWithTabs({Tab(L"A", 0)});
    hud_->ui->OpenPanel(&Panel(), false);
    auto& chat = *hud_->parts.chat;
    // The text is fetched again on each call, since a press replaces it. The reclaim tooltip is
    // part 1 of the button's tooltip and has to be a Popup.
    const auto tooltip = [&] { return dynamic_cast<UI::Popup&>(*Panel().ReclaimButton().GetTooltipPart(1)).GetText(); };
    // One button serves both ways, so the rows depend on their order: the first press turns the
    // mode on and explains it in chat, the second returns the cursor to mode 0 without a word.
    const struct {
        int32_t modeAfter;
        const wchar_t* label;
        const wchar_t* tip;
        const wchar_t* chatLine;
    } presses[] = {
        {MicrotransactionPanel::ReclaimMode, MicrotransactionPanel::CancelReclaimLabel,
         MicrotransactionPanel::CancelReclaimTooltip, MicrotransactionPanel::ReclaimHint},
        {0, MicrotransactionPanel::ReclaimLabel, MicrotransactionPanel::ReclaimTooltip, nullptr},
    };
    for (const auto& press : presses) {
        chat.messages.clear();
        Click(Panel().ReclaimButton());
        EXPECT_EQ(Cursor().GetMode(), press.modeAfter);
        EXPECT_EQ(Panel().ReclaimButton().GetText(), Lower(press.label));
        EXPECT_EQ(tooltip(), press.tip);
        // The count is asserted, not just expected, because the first message is read right after
        // it.
        ASSERT_EQ(chat.messages.size(), press.chatLine != nullptr ? 1u : 0u);
        if (press.chatLine != nullptr) {
            EXPECT_EQ(chat.messages[0].text, press.chatLine);
            EXPECT_EQ(chat.messages[0].channel, 1);
            EXPECT_EQ(chat.messages[0].sender, L"");
        }
    }
    // Something on the cursor: a chat line, and the mode stays.
    Cursor().SetHeldItem(UI::GameCursor::NoInventory, UI::GameCursor::BorrowedFull, false, 7);
    chat.messages.clear();
    Click(Panel().ReclaimButton());
    // The cursor keeps the mode that SetHeldItem gave it. Reclaim mode would overwrite that state,
    // so the press is refused, and the button still offers to reclaim.
    EXPECT_EQ(Cursor().GetMode(), UI::GameCursor::BorrowedFull);
    ASSERT_EQ(chat.messages.size(), 1u);
    EXPECT_EQ(chat.messages[0].text, MicrotransactionPanel::EmptyCursorHint);
    EXPECT_EQ(Panel().ReclaimButton().GetText(), Lower(MicrotransactionPanel::ReclaimLabel));
}

TEST_F(ShopHud, TheShopButtonOpensOnlyTheGamesShopPage)
{
    BindWithTabs({});
    hud_->ui->OpenPanel(&Panel(), false);
    // The recorded shell requests belong to no fixture, so they are emptied before the press and
    // again at the end to keep tests apart.
    Platform::ClearShellRequests();
    Click(Panel().ShopButton());
    const std::vector<Platform::ShellRequest> requests = Platform::ShellRequests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].verb, L"open");
    EXPECT_EQ(requests[0].file, L"https://" + Utility::WidenString(Utility::GameWebHost()) + L"/shop/");
    EXPECT_EQ(requests[0].parameters, L"");
    EXPECT_EQ(requests[0].show, Platform::SW_SHOWNORMAL);
    Platform::ClearShellRequests();
}

TEST(ShopPanelAlone, ReclaimDoesNothingWithoutASession)
{
    HudTest::HudHarness hud;
    hud.ui->BindPlayer(nullptr, nullptr);
    auto& panel = dynamic_cast<MicrotransactionPanel&>(*hud.Panel(UI::HudPanel::Microtransaction));
    EXPECT_EQ(panel.Tabs().GetTabCount(), 0);
    // The toggle is called directly here, with no player bound. The cursor must stay in mode 0 and
    // no hint may appear, unlike the first press with a session.
    panel.ToggleReclaimMode();
    EXPECT_EQ(hud.ui->GetGameCursor()->GetMode(), 0);
    EXPECT_TRUE(hud.parts.chat->messages.empty());
}

}  // namespace
