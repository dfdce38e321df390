// The in-game panel base: its size and side by placement, the content rectangle left
// between the border, the title pieces, the upper art and the bottom art, the close
// button's place and its close listeners, the title shrunk to fit, undecorated panels.
#include "ingameui/windows/InGamePanel.h"

#include "Resource/Exception.h"
#include "WindowsFixture.h"
#include "ui/controls/ClickableFrame.h"
#include "ui/controls/Label.h"
#include "ui/layout/UiConstants.h"

#include <gtest/gtest.h>

namespace {

using UI::PanelPlacement;

constexpr const wchar_t* kIcon = L"Art/2DArt/UIImages/IconOptionsPanel";
constexpr const wchar_t* kBackdrop = L"Art/2DArt/UIImages/CharacterPanel/CharacterBackdrop";

// Heights are read from the art at run time, so the expected positions follow the images and not
// numbers written into the tests.
float Height(const wchar_t* art)
{
    return UI::GetImageReference(art).Height();
}

// An unknown name gives 0 instead of failing, so a test that relies on a constant should first
// check that it is not zero.
float Constant(const wchar_t* name)
{
    const float* value = UI::FindNumberConstant(name);
    return value ? *value : 0.0f;
}

class PanelBaseTest : public WindowsTest::Fixture {
protected:
    // Panels are made hidden, so this shows the new one after putting it in the tree. It stays
    // there after the call, which is why the loops below hide each panel before adding the next.
    UI::InGamePanel& Add(PanelPlacement placement, const std::wstring& title, const std::wstring& icon,
                         bool undecorated, bool closeButton, const std::wstring& upper = {})
    {
        auto panel = std::make_unique<UI::InGamePanel>(placement, title, icon, undecorated, closeButton, upper);
        UI::InGamePanel& added = *panel;
        ui.RootFrame().Children().Append(panel.release());
        added.SetVisible(true);
        return added;
    }
};

TEST_F(PanelBaseTest, SidePanelsTakeTheFullHeightAtTheirEdgeAndFullScreenPanelsTheScreen)
{
    struct Case {
        PanelPlacement placement;
        float left, right;
    };
    const float w = float(UiTest::UiHarness::kWidth), h = float(UiTest::UiHarness::kHeight);
    // Panel sizes are in units of a screen 1080 high and scale with the real height: at 1080 the
    // factor is 1, at 540 a side panel covers half as many pixels.
    const float side = UI::InGamePanel::kSideWidth * h / 1080.0f;
    for (const Case& c : {Case{PanelPlacement::Left, 0.0f, side}, Case{PanelPlacement::Right, w - side, w},
                          Case{PanelPlacement::FullScreen, 0.0f, w}}) {
        UI::InGamePanel& panel = Add(c.placement, L"Stash", kIcon, false, true);
        // A second panel is built for this check because Add has already shown the first.
        EXPECT_FALSE(UI::InGamePanel(c.placement, L"Stash", kIcon, false, true).IsVisible()) << "made hidden";
        EXPECT_EQ(panel.Placement(), c.placement);
        const UI::RectF rect = panel.GetScreenRect();
        EXPECT_NEAR(rect.left, c.left, 0.01f) << int(c.placement);
        EXPECT_NEAR(rect.right, c.right, 0.01f) << int(c.placement);
        EXPECT_NEAR(rect.top, 0.0f, 0.01f);
        EXPECT_NEAR(rect.bottom, h, 0.01f);
        // A click on the panel's empty filler lands on the panel itself.
        input.MoveTo(int((rect.left + rect.right) / 2), int(h - 3));
        // The pointer is halfway across the panel and 3 pixels above the bottom of the screen. No
        // button is pressed; the hover target is compared instead.
        EXPECT_EQ(ui.Root().GetHover(), &panel);
        // Hidden so that this panel cannot take the hover from the one added next.
        panel.SetVisible(false);
    }
}

TEST_F(PanelBaseTest, TheContentFillsTheBorderBetweenTheTitlePiecesAndTheBottomArt)
{
    const float edge = Height(L"Art/2DArt/UIImages/Borders/Border2Top");
    const float bar = Height(L"Art/2DArt/UIImages/PanelTitleBar");
    const float overhang = Height(L"Art/2DArt/UIImages/PanelTitleBarOverhang");
    const float bottom = Height(L"Art/2DArt/UIImages/PanelBottom");
    const float upper = Height(kBackdrop);
    // With a height of zero here, cases that should differ would expect the same top, and a
    // missing piece would go unnoticed.
    ASSERT_GT(overhang, 0.0f);
    ASSERT_GT(upper, 0.0f);
    struct Case {
        const wchar_t* title;
        const wchar_t* upper;
        float top;  // the content's top under the border
    };
    // The overhang's room is kept only without upper art; an untitled panel has neither
    // the title bar nor the overhang.
    for (const Case& c : {Case{L"Character", kBackdrop, bar + upper}, Case{L"Options", L"", bar + overhang},
                          Case{L"", L"", 0.0f}, Case{L"", kBackdrop, upper}}) {
        UI::InGamePanel& panel = Add(PanelPlacement::Left, c.title, kIcon, false, true, c.upper);
        const UI::Frame* content = panel.ContentFrame();
        ASSERT_NE(content, nullptr);
        EXPECT_FLOAT_EQ(content->GetX(), 16.0f);
        // If, say, the edge were 5, the bar 40 and the overhang 10, a titled panel without upper
        // art would start its content at 55. An untitled one would start it at 5.
        EXPECT_FLOAT_EQ(content->GetY(), edge + c.top) << c.title << " " << c.upper;
        // 32 is the 16 units of inset, once on the left and once on the right.
        EXPECT_FLOAT_EQ(content->GetWidth(), UI::InGamePanel::kSideWidth - 32.0f);
        // The top border's height is used for the lower edge as well, so the content ends one such
        // edge plus the bottom art above the panel's own bottom.
        EXPECT_FLOAT_EQ(content->GetY() + content->GetHeight(), panel.GetHeight() - edge - bottom);
        // The label is there even when the title is empty, merely hidden, so callers can reach it
        // without a null check on a decorated panel.
        EXPECT_EQ(panel.TitleLabel()->IsVisible(), *c.title != 0);
        // A title piece that is left out is an image without a texture, so the texture is what
        // tells whether it is present. The icon does not depend on the title.
        EXPECT_EQ(bool(panel.TitleBarImage().Texture()), *c.title != 0);
        EXPECT_EQ(bool(panel.TitleBarOverhangImage().Texture()), *c.title != 0);
        EXPECT_TRUE(panel.IconImage().Texture());
        if (*c.title) {
            // The label spans the whole panel, not the inset content.
            EXPECT_FLOAT_EQ(panel.TitleLabel()->GetWidth(), panel.GetWidth());
            EXPECT_FLOAT_EQ(panel.TitleLabel()->GetHeight(), Constant(L"$panelTitleLabelHeight"));
            EXPECT_FLOAT_EQ(panel.TitleLabel()->GetY(), Constant(L"$panelTitleLabelOffsetY"));
        }
        panel.SetVisible(false);
    }
}

TEST_F(PanelBaseTest, AnUndecoratedPanelHasNoBorderFillerOrContentAndAHiddenTitle)
{
    UI::InGamePanel& panel = Add(PanelPlacement::FullScreen, L"Skills", L"", true, true);
    EXPECT_EQ(panel.ContentFrame(), nullptr);
    EXPECT_EQ(panel.GetBorder(), nullptr);
    EXPECT_FALSE(panel.GetBackgroundImage().Texture());
    EXPECT_FALSE(panel.BottomImage().Texture());
    // The label is still made, so the title can be read from an undecorated panel although it is
    // not shown.
    ASSERT_NE(panel.TitleLabel(), nullptr);
    EXPECT_FALSE(panel.TitleLabel()->IsVisible());
    EXPECT_EQ(panel.TitleLabel()->GetText(), L"Skills");
    // Children: the close button, then the title label.
    ASSERT_EQ(panel.Children().Count(), 2);
    // The order counts as well as the number, since both children are reached by index.
    EXPECT_EQ(panel.Children().At(0), panel.CloseButton());
    EXPECT_EQ(panel.Children().At(1), panel.TitleLabel());
}

TEST_F(PanelBaseTest, TheCloseButtonStandsAtTheConstantOffsetsExceptOnAFullScreenPanel)
{
    const float offsetX = Constant(L"$panelCloseButtonOffsetX"), offsetY = Constant(L"$panelCloseButtonOffsetY");
    // Constant gives 0 for a missing name, and with an offset of 0 the check below would pass for
    // a button pushed flush against the edge.
    ASSERT_GT(offsetX, 0.0f);
    for (PanelPlacement placement : {PanelPlacement::Left, PanelPlacement::Right}) {
        UI::InGamePanel& panel = Add(placement, L"Inventory", kIcon, false, true);
        const UI::ButtonBase& button = *panel.CloseButton();
        // The offset is measured from the panel's right edge to the button's right edge, for left
        // and right panels alike.
        EXPECT_FLOAT_EQ(button.GetX() + button.GetWidth(), panel.GetWidth() - offsetX);
        EXPECT_FLOAT_EQ(button.GetY(), offsetY);
        EXPECT_FLOAT_EQ(button.GetWidth(), UI::GetImageReference(L"Art/2DArt/UIImages/Buttons/CloseButtonNormal").Width());
        panel.SetVisible(false);
    }
    UI::InGamePanel& full = Add(PanelPlacement::FullScreen, L"Skills", L"", false, true);
    // A full-screen panel does not apply the two constants: the button stays at the origin, even
    // on a decorated panel like this one.
    EXPECT_FLOAT_EQ(full.CloseButton()->GetX(), 0.0f);
    EXPECT_FLOAT_EQ(full.CloseButton()->GetY(), 0.0f);
    full.SetVisible(false);
    // Without the flag no button is made, so code that uses CloseButton() has to allow for null.
    EXPECT_EQ(Add(PanelPlacement::Right, L"Account", kIcon, false, false).CloseButton(), nullptr);
}

struct Listener {
    int closes = 0;
    void OnClose(UI::Control*) { ++closes; }
};

TEST_F(PanelBaseTest, EachCloseClickFiresTheListenersAndThePanelStaysShown)
{
    UI::InGamePanel& panel = Add(PanelPlacement::Left, L"Options", kIcon, false, true);
    Listener listener;
    panel.CloseListeners.Add(&listener, &Listener::OnClose);
    ui.Root().Update(16);
    Click(*panel.CloseButton());
    // The second click shows that the first neither used up the listener nor closed the panel.
    // Hiding the panel is left to whoever listens.
    Click(*panel.CloseButton());
    EXPECT_EQ(listener.closes, 2);
    EXPECT_TRUE(panel.IsVisible());
    // The listener is a local that ends with this test, while the panel lives on in the fixture's
    // tree. It is removed with the same object and method it was added with.
    panel.CloseListeners.Remove(&listener, &Listener::OnClose);
}

TEST_F(PanelBaseTest, ALongTitleIsDrawnSmallerToFitDownToTheMinimum)
{
    const uint16_t full = UI::InGameTitleFont().PointSize();
    // The shrinking stops at 10 points, so the full size has to be larger or no title could be
    // drawn smaller.
    ASSERT_GT(full, 10);
    struct Case {
        std::wstring title;
        bool shrinks, atMinimum;
    };
    // One title fits as it is, one fits after shrinking, and 80 letters W are too wide even at the
    // minimum.
    for (const Case& c : {Case{L"Stash", false, false}, Case{L"Microtransactions and a longer title", true, false},
                          Case{std::wstring(80, L'W'), true, true}}) {
        // The panel is never put in the tree: the font is already chosen when the constructor
        // returns.
        UI::InGamePanel panel(PanelPlacement::Left, c.title, kIcon, false, true);
        const UI::FontDescription& font = panel.TitleLabel()->GetFont();
        EXPECT_EQ(font.PointSize() < full, c.shrinks) << panel.TitleLabel()->GetText();
        // At the minimum only the size is checked, as such a title may still be wider than the
        // space. The others must measure no wider than kTitleFitWidth.
        if (c.atMinimum)
            EXPECT_EQ(font.PointSize(), 10);
        else
            EXPECT_LE(UI::MeasureText(0, font, 0.0f, c.title).x, UI::InGamePanel::kTitleFitWidth);
        // Only the font changes; the text is kept whole and not cut short.
        EXPECT_EQ(panel.TitleLabel()->GetText(), c.title);
    }
}

TEST_F(PanelBaseTest, AnUnknownArtNameFailsAsTheImageLookupFails)
{
    EXPECT_THROW(UI::InGamePanel(PanelPlacement::Left, L"Options", L"Art/2DArt/UIImages/NoSuchIcon", false, true),
                 Resource::Exception);
    // The icon is a known one here, so the exception has to come from the upper art.
    EXPECT_THROW(UI::InGamePanel(PanelPlacement::Left, L"Options", kIcon, false, true, L"NoSuchArt"),
                 Resource::Exception);
    // An undecorated panel reads no art but the close button's.
    EXPECT_NO_THROW(UI::InGamePanel(PanelPlacement::FullScreen, L"Skills", L"NoSuchIcon", true, false));
}

}  // namespace
