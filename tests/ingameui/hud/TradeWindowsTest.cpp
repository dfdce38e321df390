// The trade and sell windows as the in-game UI makes and binds them: the player binding
// hands them the session, their sounds go through the owner's parts, and the trade value
// the owner cancels with is the trade window's selected trade.
#include "OptionsTesting.h"
#include "ingameui/windows/SellWindow.h"
#include "ingameui/windows/TradeWindow.h"
#include "support/ui/HudHarness.h"
#include "ui/controls/TabContainer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using UI::HudWindow;

Network::TradeRequestRecord Record(uint32_t id, uint32_t flags, const wchar_t* name)
{
    Network::TradeRequestRecord record;
    record.requestId = id;
    record.value1 = 40;
    record.value2 = 41;
    record.flags = flags;
    record.text = name;
    return record;
}

TEST(TradeWindows, TheOwnerMakesBindsAndVoicesThem)
{
    OptionsTesting::DocumentsScope docs;
    HudTest::HudHarness hud;
    auto* trade = dynamic_cast<UI::TradeWindow*>(hud.Window(HudWindow::Trade));
    auto* sell = dynamic_cast<UI::SellWindow*>(hud.Window(HudWindow::Sell));
    ASSERT_NE(trade, nullptr);
    ASSERT_NE(sell, nullptr);
    EXPECT_EQ(trade->Session(), &hud.session.Session());
    EXPECT_EQ(sell->Session(), &hud.session.Session());

    Network::InstanceSession& session = hud.session.Session();
    hud.parts.sounds.clear();
    session.TradeRequestUpdated.Invoke(Record(8, UI::TradeFlags::Active | UI::TradeFlags::RequestAccepted, L"Ada"));
    session.TradeRequestUpdated.Invoke(Record(8, UI::TradeFlags::PartnerAccepted, L"Ada"));
    session.TradeRequestUpdated.Invoke(Record(0, UI::TradeFlags::HasRoom, L""));
    EXPECT_TRUE(trade->IsVisible());
    EXPECT_TRUE(sell->IsVisible());
    EXPECT_EQ(trade->Tabs().GetTabCount(), 1);
    EXPECT_NE(sell->Panel(), nullptr);
    EXPECT_EQ(hud.parts.sounds, std::vector<std::wstring>{UI::TradeWindow::AcceptTradeSound});

    // The game's parts read the selected trade off the window they made.
    UI::HudParts parts;
    EXPECT_EQ(parts.TradeValue(*trade), 8);
    session.TradeEnded.Invoke(8, 0);
    EXPECT_EQ(parts.TradeValue(*trade), -1);
    EXPECT_EQ(parts.TradeValue(*sell), -1);

    // A new binding drops every trade and the sale.
    hud.ui->BindPlayer(nullptr, nullptr);
    EXPECT_EQ(trade->Session(), nullptr);
    EXPECT_EQ(sell->Panel(), nullptr);
}


// Everything of a control that is drawn: its rectangle and its shown children's, in pixels.
UI::RectF DrawnRect(const UI::Control& control)
{
    UI::RectF rect = control.GetScreenRect();
    for (const UI::Control* child : control.Children().List()) {
        if (!child->IsVisible()) continue;
        const UI::RectF inner = DrawnRect(*child);
        rect = {std::min(rect.left, inner.left), std::min(rect.top, inner.top), std::max(rect.right, inner.right),
                std::max(rect.bottom, inner.bottom)};
    }
    return rect;
}

// In the game's own units (the sample content's base resolution) the trade window with a
// trade open, its centre piece and title included, stands whole on the screen above the
// HUD bar, at 1080 pixels and at the other usual window sizes.
TEST(TradeWindows, TheWholeWindowStandsOnTheScreen)
{
    OptionsTesting::DocumentsScope docs;
    HudTest::HudHarness hud;
    auto* trade = dynamic_cast<UI::TradeWindow*>(hud.Window(HudWindow::Trade));
    ASSERT_NE(trade, nullptr);
    hud.session.Session().TradeRequestUpdated.Invoke(
        Record(8, UI::TradeFlags::Active | UI::TradeFlags::RequestAccepted, L"Ada"));
    ASSERT_TRUE(trade->IsVisible());
    const struct {
        uint32_t width, height;
    } screens[] = {{1920, 1080}, {1280, 720}, {1024, 768}, {2560, 1440}};
    for (const auto& screen : screens) {
        SCOPED_TRACE(std::to_string(screen.width) + "x" + std::to_string(screen.height));
        hud.Screen(screen.width, screen.height);
        const UI::RectF drawn = DrawnRect(*trade);
        EXPECT_GE(drawn.left, 0.0f);
        EXPECT_GE(drawn.top, 0.0f);
        EXPECT_LE(drawn.right, float(screen.width));
        // Above the HUD bar's reserve (205 units).
        EXPECT_LE(drawn.bottom, float(screen.height) - 205.0f * float(screen.height) / 1600.0f + 1.0f);
    }
}

}  // namespace
