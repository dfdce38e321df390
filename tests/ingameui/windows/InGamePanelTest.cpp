// The in-game panel and window bases: the title bar, the close button and the close
// listeners, clicked through the UI harness.
#include "ingameui/windows/InGamePanel.h"

#include "support/ui/UiHarness.h"
#include "ui/ControlTypes.h"
#include "ui/controls/ClickableFrame.h"
#include "ui/controls/Label.h"
#include "ui/controls/Picture.h"
#include "ui/layout/UiConstants.h"

#include <gtest/gtest.h>

namespace {

class PanelBaseTest : public ::testing::Test {
protected:
    PanelBaseTest()
    {
        UI::ClearUiConstants();
        UI::Frame constants;
        constants.LoadUiFile(L"Metadata/UI/Common/Constants.ui");
    }
    ~PanelBaseTest() override
    {
        ui.RootFrame().Children().DeleteAllOfType(UI::kAnyControlType, true);
        UI::ClearUiConstants();
    }
    void Click(const UI::Control& control)
    {
        const Platform::Point at = input.CentreOf(control);
        input.ClickAt(at.x, at.y);
        ui.Pump();
    }

    UiTest::UiHarness ui;
    UiTest::UiDriver input{ui};
};

struct Listener {
    std::vector<UI::Control*> closed;
    void OnClose(UI::Control* panel)
    {
        closed.push_back(panel);
        panel->SetVisible(false);
    }
};

TEST_F(PanelBaseTest, TheCloseButtonFiresTheCloseListenersAndTheOwnerHides)
{
    UI::InGamePanel& panel =
        ui.Add<UI::InGamePanel>(L"", L"panel", 0, 0, UI::InGamePanel::kWidth, UI::InGamePanel::kHeight, L"Options",
                                L"Art/2DArt/UIImages/IconOptionsPanel");
    EXPECT_EQ(panel.TitleLabel()->GetText(), L"Options");
    EXPECT_GT(panel.Icon()->GetWidth(), 0.0f);
    EXPECT_FLOAT_EQ(panel.Body()->GetY(), panel.TitleBar()->GetHeight());
    Listener listener;
    panel.CloseListeners.Add(&listener, &Listener::OnClose);
    ui.Root().Update(16);
    Click(*panel.CloseButton());
    EXPECT_EQ(listener.closed, std::vector<UI::Control*>{&panel});
    EXPECT_FALSE(panel.IsVisible());
    // Close alone, without an owner's handler, leaves the panel as it is.
    panel.CloseListeners.Remove(&listener, &Listener::OnClose);
    panel.SetVisible(true);
    panel.Close();
    EXPECT_TRUE(panel.IsVisible());
}

TEST_F(PanelBaseTest, AnUnknownIconFailsAsTheImageLookupFails)
{
    EXPECT_ANY_THROW(UI::InGamePanel(L"Options", L"Art/2DArt/UIImages/NoSuchIcon"));
}

TEST_F(PanelBaseTest, AWindowHasOnlyThePartsItAsksFor)
{
    struct Case {
        bool titleBar, closeButton;
    };
    for (const Case& c : {Case{true, true}, Case{true, false}, Case{false, false}, Case{false, true}}) {
        UI::InGameWindow window(L"Quit Timer", L"", c.titleBar, c.closeButton, true, true);
        EXPECT_EQ(window.TitleBar() != nullptr, c.titleBar);
        EXPECT_EQ(window.CloseButton() != nullptr, c.closeButton);
        EXPECT_FLOAT_EQ(window.ContentTop(), c.titleBar ? UI::InGameWindow::kTitleBarHeight : 0.0f);
        if (c.titleBar) EXPECT_EQ(window.TitleLabel()->GetText(), L"Quit Timer");
        if (c.closeButton) EXPECT_NE(window.CloseButton()->GetTooltipPart(0), nullptr);
    }
}

TEST_F(PanelBaseTest, AResizedWindowKeepsItsCloseButtonAtTheRightEdge)
{
    UI::InGameWindow& window = ui.Add<UI::InGameWindow>(L"", L"window", 0, 0, 600, 400, L"Title", L"Second", true,
                                                        true, true, true);
    window.SetSize(800.0f, 300.0f);
    EXPECT_FLOAT_EQ(window.TitleBar()->GetWidth(), 800.0f);
    EXPECT_LE(window.CloseButton()->GetX() + window.CloseButton()->GetWidth(), 800.0f);
    EXPECT_GT(window.CloseButton()->GetX(), 700.0f);
    EXPECT_EQ(window.TitleLabel()->GetText(), L"Title - Second");
}

}  // namespace
