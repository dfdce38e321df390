// The in-game panel base: its size and side by placement, the content rectangle left
// between the border, the title pieces, the upper art and the bottom art, the close
// button's place and its close listeners, the title shrunk to fit, undecorated panels.
#include "ingameui/windows/InGamePanel.h"

#include "Resource/Exception.h"
#include "WindowsFixture.h"
#include "ui/controls/ClickableFrame.h"
#include "ui/controls/Label.h"
#include "ui/SpriteBatch.h"
#include "ui/UIManager.h"
#include "ui/layout/UiConstants.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

using UI::PanelPlacement;

constexpr const wchar_t* kIcon = L"Art/2DArt/UIImages/IconOptionsPanel";
constexpr const wchar_t* kBackdrop = L"Art/2DArt/UIImages/CharacterPanel/CharacterBackdrop";

float Height(const wchar_t* art)
{
    return UI::GetImageReference(art).Height();
}

float Constant(const wchar_t* name)
{
    const float* value = UI::FindNumberConstant(name);
    return value ? *value : 0.0f;
}

class PanelBaseTest : public WindowsTest::Fixture {
protected:
    // The rectangles (units of a panel's scale) of the quads with an area that one frame
    // draws, in drawing order. The batch's vertices are read back after the frame, so a
    // frame whose vertices wrapped around the batch's buffer is drawn again.
    std::vector<UI::RectF> DrawnQuads(float scale)
    {
        for (int attempt = 0; attempt < 3; ++attempt) {
            ui.DrawFrame();
            const auto& bytes = UI::GetUIManager().GetSpriteBatch().GetVertexBuffer()->Bytes();
            std::vector<UI::RectF> quads;
            uint32_t stride = 0, next = 0;
            bool wrapped = false;
            for (const Platform::Record& r : ui.Device().LastFrame()) {
                if (r.command == Platform::Command::SetStreamSource) stride = r.c;
                if (r.command != Platform::Command::DrawPrimitive || stride != sizeof(UI::BatchVertex)) continue;
                wrapped = wrapped || r.b < next;
                next = r.b + r.c * 3;
                std::vector<UI::BatchVertex> v(size_t(r.c) * 3);
                std::memcpy(v.data(), bytes.data() + size_t(r.b) * sizeof(UI::BatchVertex),
                            v.size() * sizeof(UI::BatchVertex));
                for (size_t i = 0; i + 6 <= v.size(); i += 6) {
                    UI::RectF q{v[i].x, v[i].y, v[i].x, v[i].y};
                    for (size_t k = i; k < i + 6; ++k) {
                        q.left = std::min(q.left, v[k].x);
                        q.top = std::min(q.top, v[k].y);
                        q.right = std::max(q.right, v[k].x);
                        q.bottom = std::max(q.bottom, v[k].y);
                    }
                    // The batch puts pixel centres on texel centres: half a pixel up and left.
                    if (q.right > q.left && q.bottom > q.top)
                        quads.push_back({(q.left + 0.5f) / scale, (q.top + 0.5f) / scale, (q.right + 0.5f) / scale,
                                         (q.bottom + 0.5f) / scale});
                }
            }
            if (!wrapped) return quads;
        }
        ADD_FAILURE() << "every frame wrapped around the batch's buffer";
        return {};
    }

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
    const float side = UI::InGamePanel::kSideWidth * h / 1080.0f;
    for (const Case& c : {Case{PanelPlacement::Left, 0.0f, side}, Case{PanelPlacement::Right, w - side, w},
                          Case{PanelPlacement::FullScreen, 0.0f, w}}) {
        UI::InGamePanel& panel = Add(c.placement, L"Stash", kIcon, false, true);
        EXPECT_FALSE(UI::InGamePanel(c.placement, L"Stash", kIcon, false, true).IsVisible()) << "made hidden";
        EXPECT_EQ(panel.Placement(), c.placement);
        const UI::RectF rect = panel.GetScreenRect();
        EXPECT_NEAR(rect.left, c.left, 0.01f) << int(c.placement);
        EXPECT_NEAR(rect.right, c.right, 0.01f) << int(c.placement);
        EXPECT_NEAR(rect.top, 0.0f, 0.01f);
        EXPECT_NEAR(rect.bottom, h, 0.01f);
        // A click on the panel's empty filler lands on the panel itself.
        input.MoveTo(int((rect.left + rect.right) / 2), int(h - 3));
        EXPECT_EQ(ui.Root().GetHover(), &panel);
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
        EXPECT_FLOAT_EQ(content->GetY(), edge + c.top) << c.title << " " << c.upper;
        EXPECT_FLOAT_EQ(content->GetWidth(), UI::InGamePanel::kSideWidth - 32.0f);
        EXPECT_FLOAT_EQ(content->GetY() + content->GetHeight(), panel.GetHeight() - edge - bottom);
        EXPECT_EQ(panel.TitleLabel()->IsVisible(), *c.title != 0);
        EXPECT_EQ(bool(panel.TitleBarImage().Texture()), *c.title != 0);
        EXPECT_EQ(bool(panel.TitleBarOverhangImage().Texture()), *c.title != 0);
        EXPECT_TRUE(panel.IconImage().Texture());
        if (*c.title) {
            EXPECT_FLOAT_EQ(panel.TitleLabel()->GetWidth(), panel.GetWidth());
            EXPECT_FLOAT_EQ(panel.TitleLabel()->GetHeight(), Constant(L"$panelTitleLabelHeight"));
            EXPECT_FLOAT_EQ(panel.TitleLabel()->GetY(), Constant(L"$panelTitleLabelOffsetY"));
        }
        panel.SetVisible(false);
    }
}

TEST_F(PanelBaseTest, TheIconIsDrawnCentredAt17WithTheTitleBarOnlyAndTheOverhangOverTheContent)
{
    const UI::ImageReference icon = UI::GetImageReference(kIcon);
    const float bar = Height(L"Art/2DArt/UIImages/PanelTitleBar");
    const float overhang = Height(L"Art/2DArt/UIImages/PanelTitleBarOverhang");
    const float scale = float(UiTest::UiHarness::kHeight) / 1080.0f;
    // Within a pixel: the batch snaps corners to pixels.
    const auto near = [scale](const UI::RectF& q, float left, float top, float width, float height) {
        const float e = 1.0f / scale;
        return std::abs(q.left - left) < e && std::abs(q.top - top) < e && std::abs(q.right - left - width) < e &&
               std::abs(q.bottom - top - height) < e;
    };
    for (const wchar_t* title : {L"Options", L""}) {
        UI::InGamePanel& panel = Add(PanelPlacement::Left, title, kIcon, false, true);
        // A plain fill instead of the tiled filler keeps the frame's quads few.
        panel.SetBackgroundImage({});
        panel.SetBackgroundColour(0xFF202020u);
        // Something in the content frame, under the overhang's place.
        auto filler = std::make_unique<UI::Frame>();
        filler->SetSize(400.0f, 100.0f);
        filler->SetBackgroundColour(0xFF808080u);
        panel.ContentFrame()->Children().Append(filler.release());
        const std::vector<UI::RectF> quads = DrawnQuads(scale);
        ASSERT_FALSE(quads.empty());
        const float iconLeft = 16.0f + (panel.GetWidth() - 32.0f) * 0.5f - icon.Width() * 0.5f;
        const auto iconAt = std::find_if(quads.begin(), quads.end(), [&](const UI::RectF& q) {
            return near(q, iconLeft, 17.0f, icon.Width(), icon.Height());
        });
        EXPECT_EQ(iconAt != quads.end(), *title != 0) << "the icon goes with the title bar";
        const auto barAt = std::find_if(quads.begin(), quads.end(), [&](const UI::RectF& q) {
            return near(q, 16.0f, 16.0f, panel.GetWidth() - 32.0f, bar);
        });
        EXPECT_EQ(barAt != quads.end(), *title != 0);
        const auto overhangAt = std::find_if(quads.begin(), quads.end(), [&](const UI::RectF& q) {
            return near(q, 16.0f, 16.0f + bar, panel.GetWidth() - 32.0f, overhang);
        });
        if (*title) {
            // The bar, then the icon over it; the overhang last, over the content's top edge.
            EXPECT_LT(barAt, iconAt);
            EXPECT_EQ(overhangAt, quads.end() - 1);
        } else {
            EXPECT_EQ(overhangAt, quads.end());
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
    ASSERT_NE(panel.TitleLabel(), nullptr);
    EXPECT_FALSE(panel.TitleLabel()->IsVisible());
    EXPECT_EQ(panel.TitleLabel()->GetText(), L"Skills");
    // Children: the close button, then the title label.
    ASSERT_EQ(panel.Children().Count(), 2);
    EXPECT_EQ(panel.Children().At(0), panel.CloseButton());
    EXPECT_EQ(panel.Children().At(1), panel.TitleLabel());
}

TEST_F(PanelBaseTest, TheCloseButtonStandsAtTheConstantOffsetsExceptOnAFullScreenPanel)
{
    const float offsetX = Constant(L"$panelCloseButtonOffsetX"), offsetY = Constant(L"$panelCloseButtonOffsetY");
    ASSERT_GT(offsetX, 0.0f);
    for (PanelPlacement placement : {PanelPlacement::Left, PanelPlacement::Right}) {
        UI::InGamePanel& panel = Add(placement, L"Inventory", kIcon, false, true);
        const UI::ButtonBase& button = *panel.CloseButton();
        EXPECT_FLOAT_EQ(button.GetX() + button.GetWidth(), panel.GetWidth() - offsetX);
        EXPECT_FLOAT_EQ(button.GetY(), offsetY);
        EXPECT_FLOAT_EQ(button.GetWidth(), UI::GetImageReference(L"Art/2DArt/UIImages/Buttons/CloseButtonNormal").Width());
        panel.SetVisible(false);
    }
    UI::InGamePanel& full = Add(PanelPlacement::FullScreen, L"Skills", L"", false, true);
    EXPECT_FLOAT_EQ(full.CloseButton()->GetX(), 0.0f);
    EXPECT_FLOAT_EQ(full.CloseButton()->GetY(), 0.0f);
    full.SetVisible(false);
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
    Click(*panel.CloseButton());
    EXPECT_EQ(listener.closes, 2);
    EXPECT_TRUE(panel.IsVisible());
    panel.CloseListeners.Remove(&listener, &Listener::OnClose);
}

TEST_F(PanelBaseTest, ALongTitleIsDrawnSmallerToFitDownToTheMinimum)
{
    const uint16_t full = UI::InGameTitleFont().PointSize();
    ASSERT_GT(full, 10);
    struct Case {
        std::wstring title;
        bool shrinks, atMinimum;
    };
    for (const Case& c : {Case{L"Stash", false, false}, Case{L"Microtransactions and a longer title", true, false},
                          Case{std::wstring(80, L'W'), true, true}}) {
        UI::InGamePanel panel(PanelPlacement::Left, c.title, kIcon, false, true);
        const UI::FontDescription& font = panel.TitleLabel()->GetFont();
        EXPECT_EQ(font.PointSize() < full, c.shrinks) << panel.TitleLabel()->GetText();
        if (c.atMinimum)
            EXPECT_EQ(font.PointSize(), 10);
        else
            EXPECT_LE(UI::MeasureText(0, font, 0.0f, c.title).x, UI::InGamePanel::kTitleFitWidth);
        EXPECT_EQ(panel.TitleLabel()->GetText(), c.title);
    }
}

TEST_F(PanelBaseTest, AnUnknownArtNameFailsAsTheImageLookupFails)
{
    EXPECT_THROW(UI::InGamePanel(PanelPlacement::Left, L"Options", L"Art/2DArt/UIImages/NoSuchIcon", false, true),
                 Resource::Exception);
    EXPECT_THROW(UI::InGamePanel(PanelPlacement::Left, L"Options", kIcon, false, true, L"NoSuchArt"),
                 Resource::Exception);
    // An undecorated panel reads no art but the close button's.
    EXPECT_NO_THROW(UI::InGamePanel(PanelPlacement::FullScreen, L"Skills", L"NoSuchIcon", true, false));
}

}  // namespace
