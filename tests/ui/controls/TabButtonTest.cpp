// Tab buttons (name colours for contrast, sizing to the name and the images, drawing),
// the tab list (fitting, highlight and choice) and a table's column borders.
#include "ui/controls/TabButton.h"
#include "ui/controls/Table.h"
#include "ui/controls/LayoutFrames.h"
#include "ui/layout/UiConstants.h"

#include "ControlsTesting.h"
#include "ui/SpriteBatch.h"
#include "ui/UIManager.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <set>

namespace {

using ControlsTest::ControlsFixture;

// Takes just the colour out of the looked-up pair, so expectations follow the constants and not
// copied values.
uint32_t Constant(const wchar_t* name)
{
    return UI::GetConstantColour(name).second;
}

// Registers a piece of the atlas under the given name and makes a reference from the stored
// definition. The lookup is dereferenced unchecked, which relies on the registration just before
// it. Names are kept distinct between fixtures because the sizes differ.
UI::ImageReference Region(const std::wstring& name, uint16_t width, uint16_t height)
{
    UI::RegisterImageDefinition(name, L"Art/2DArt/UIImages/SampleAtlas.dds", 0, 0, width, height);
    return UI::ImageReference::FromDefinition(*UI::FindImageDefinition(name));
}

class TabButtons : public ControlsFixture {
protected:
    // The sizes feed the numbers expected below: 12 + 32 + 12 = 56 is the least width, and the
    // tallest piece, 32, gives the height.
    UI::TabButton button{Region(L"testTabLeft", 12, 30), Region(L"testTabMiddle", 32, 32),
                         Region(L"testTabRight", 12, 30)};
};

TEST_F(TabButtons, NameColoursContrastWithTheTabColour)
{
    struct Case {
        const char* what;
        uint32_t colour;
        float lightness;
        bool lightNames;
    };
    // Green is far lighter to the eye than blue at the same full channel value, so it gets dark
    // names and blue gets light ones. The last case has zero alpha and must still count as white.
    const Case cases[] = {
        {"white", 0xFFFFFFFFu, 1.0f, false},
        {"black", 0xFF000000u, 0.0f, true},
        {"pure green", 0xFF00FF00u, 0.831f, false},
        {"pure blue", 0xFF0000FFu, 0.261f, true},
        {"alpha is ignored", 0x00FFFFFFu, 1.0f, false},
    };
    // If both constants were equal, the checks in the loop would pass whichever colour was picked.
    ASSERT_NE(Constant(L"$tabNameColourLight"), Constant(L"$tabNameColourDark"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_NEAR(UI::PerceivedLightness(c.colour), c.lightness, 0.001f);
        button.tab_colour = c.colour;
        // The tab colour is a plain field; SetSelected is the call that applies it to the label,
        // so it must follow the assignment.
        button.SetSelected(false);
        EXPECT_EQ(button.Label()->GetForegroundColour(),
                  Constant(c.lightNames ? L"$tabNameColourLight" : L"$tabNameColourDark"));
        const UI::TextStyle& style = button.Label()->OwnFormatter().BaseStyle();
        EXPECT_EQ(style.outlineColour,
                  Constant(c.lightNames ? L"$tabNameOutlineColourLight" : L"$tabNameOutlineColourDark"));
        EXPECT_EQ(style.shadowColour, Constant(c.lightNames ? L"$tabNameGlowColourLight" : L"$tabNameGlowColourDark"));
    }
}

TEST_F(TabButtons, SizeFollowsTheNameAndTheImages)
{
    EXPECT_EQ(button.GetHeight(), 32.0f);
    EXPECT_EQ(button.GetMaxHeight(), 32.0f);
    EXPECT_EQ(button.GetMinWidth(), 56.0f);
    // The button is the label's width plus 50: 70 gives 120. A label of 4 would give 54, which is
    // below the 56 of the images, so 56 holds.
    button.Label()->SetWidth(70.0f);
    EXPECT_EQ(button.GetWidth(), 120.0f);
    button.Label()->SetWidth(4.0f);
    EXPECT_EQ(button.GetWidth(), 56.0f) << "never narrower than the three images";
    // The label is centred on a line at 55 percent of the height, 17.6 of 32, slightly below the
    // middle.
    EXPECT_EQ(button.Label()->GetY(), 32.0f * 0.55f - button.Label()->GetHeight() * 0.5f);
    EXPECT_EQ(button.Label()->GetAnchorMode(), UI::kAnchorCentre);
}

// An owner's own name colour stays through every re-applied look; taking it away brings
// back the colour that contrasts with the tab.
TEST_F(TabButtons, AnOwnNameColourHoldsThroughEveryChangeOfLook)
{
    constexpr uint32_t kOwn = 0xFF20A0E0u;
    struct Step {
        const char* what;
        uint32_t textColour;
        uint32_t tabColour;
        bool selected;
        uint32_t expected;
    };
    // The steps run on one button, so each starts from the look the previous one left. A text
    // colour of 0 means no own colour; the last two steps show that nothing of the old one
    // lingers.
    const Step steps[] = {
        {"own colour on a light tab", kOwn, 0xFFFFFFFFu, false, kOwn},
        {"selected", kOwn, 0xFFFFFFFFu, true, kOwn},
        {"the tab turns dark", kOwn, 0xFF000000u, true, kOwn},
        {"deselected on the dark tab", kOwn, 0xFF000000u, false, kOwn},
        {"own colour taken away", 0, 0xFF000000u, false, Constant(L"$tabNameColourLight")},
        {"and a light tab again", 0, 0xFFFFFFFFu, true, Constant(L"$tabNameColourDark")},
    };
    // The own colour has to differ from both contrast colours, or a button that ignored it could
    // still pass.
    ASSERT_NE(Constant(L"$tabNameColourLight"), kOwn);
    ASSERT_NE(Constant(L"$tabNameColourDark"), kOwn);
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        button.text_colour = step.textColour;
        button.tab_colour = step.tabColour;
        button.SetSelected(step.selected);
        // The text colour replaces the name's colour alone; the outline is still picked from the
        // tab's lightness.
        EXPECT_EQ(button.Label()->GetForegroundColour(), step.expected);
        // The outline still contrasts with the tab, whatever the name's colour.
        const bool dark = step.tabColour == 0xFF000000u;
        EXPECT_EQ(button.Label()->OwnFormatter().BaseStyle().outlineColour,
                  Constant(dark ? L"$tabNameOutlineColourLight" : L"$tabNameOutlineColourDark"));
    }
}

TEST_F(TabButtons, SelectionSetsTheBrightness)
{
    button.inactive_brightness = 0.65f;
    button.SetSelected(false);
    EXPECT_EQ(button.GetBrightness(), 0.65f);
    button.SetSelected(true);
    EXPECT_EQ(button.GetBrightness(), 1.0f);
    int lost = 0;
    // Adds one just when the sender is this very button, so the count checks the argument as well
    // as the call.
    button.CaptureLost.AddFixed([&](UI::TabButton* sender) { lost += sender == &button; });
    button.OnCaptureLost();
    EXPECT_EQ(lost, 1);
}

class TabLists : public ControlsFixture {
protected:
    // The list member is constructed before this body runs, although it is declared further down.
    // The tick lets the new items be laid out, which the screen positions used by Centre depend
    // on.
    TabLists()
    {
        list.SetMaxHeight(300.0f);
        for (const wchar_t* name : {L"One", L"Two", L"Three"}) list.AddItem(name);
        input.Tick(16);
    }
    // Hovered and selected items share one highlight colour, so this cannot tell the two states
    // apart; tests do that by moving the pointer away.
    bool Lit(size_t item) const
    {
        return list.Items()[item]->GetBackgroundColour() == Constant(L"$selectedInputTextBackgroundColour");
    }
    // Middle of an item in whole screen pixels, rounded toward zero. It is valid for the last
    // layout only, so take it again after items move.
    Platform::Point Centre(size_t item) const
    {
        const UI::RectF r = list.Items()[item]->GetScreenRect();
        return {int((r.left + r.right) * 0.5f), int((r.top + r.bottom) * 0.5f)};
    }

    // At the screen's own scale, as the list's items are.
    UI::TabList& list = ui.Add<UI::TabList>(L"", L"list", 100, 100, 100, 100);
};

TEST_F(TabLists, FitsTheLayoutUpToTheMaximumHeight)
{
    struct Case {
        float layoutHeight;
        float height;
        bool bar;
    };
    // A layout of 450 is cut to the maximum of 300 and needs the bar, whose width is added to the
    // 150 so that the items keep their room. A layout of 200 fits as it is and gets no bar.
    for (const Case& c : {Case{450.0f, 300.0f, true}, Case{200.0f, 200.0f, false}}) {
        SCOPED_TRACE(c.layoutHeight);
        // Auto-size is turned off so that the size set next is not replaced by one computed from
        // the items.
        list.Layout()->SetAutoSize(false, false);
        list.Layout()->SetSize(150.0f, c.layoutHeight);
        EXPECT_EQ(list.GetHeight(), c.height);
        EXPECT_EQ(list.GetWidth(), 150.0f + (c.bar ? list.VerticalBar()->GetWidth() : 0.0f));
    }
}

TEST_F(TabLists, ItemsStackInsideThePadding)
{
    ASSERT_EQ(list.Items().size(), 3u);
    EXPECT_EQ(list.Items()[0]->GetY(), 20.0f);
    EXPECT_EQ(list.Items()[1]->GetY(), list.Items()[0]->GetY() + list.Items()[0]->GetHeight());
    EXPECT_EQ(list.GetCellRect(0, 1).top, list.Items()[1]->GetY());
    // Rows count from 0, so row 3 is one past the last of three items; the result is an empty
    // rectangle and not an error.
    EXPECT_EQ(list.GetCellRect(0, 3).bottom, 0.0f);
    EXPECT_GE(list.Layout()->GetWidth(), 120.0f);
    list.SwapItems(0, 1);
    EXPECT_EQ(list.Items()[0]->GetText(), L"Two");
    // The swap has to reorder the layout's children together with the item list, since the
    // children's order decides where items are stacked.
    EXPECT_EQ(list.Layout()->Children().At(0), list.Items()[0]);
}

TEST_F(TabLists, HoverAndSelectionHighlight)
{
    list.SetSelectedIndex(1);
    // The pointer goes to a different item than the selected one, so both must be lit at once;
    // moving to (5, 5), outside the list at (100, 100), then removes the hover alone.
    const Platform::Point over = Centre(2);
    input.MoveTo(over.x, over.y);
    EXPECT_TRUE(Lit(1));
    EXPECT_TRUE(Lit(2));
    EXPECT_FALSE(Lit(0));
    input.MoveTo(5, 5);
    EXPECT_TRUE(Lit(1));
    EXPECT_FALSE(Lit(2)) << "leaving the list leaves only the selected item lit";
}

TEST_F(TabLists, AClickChoosesAndHides)
{
    std::vector<int32_t> chosen;
    int downs = 0;
    list.ItemChosen.AddFixed([&](int32_t index) { chosen.push_back(index); });
    list.MouseDown.AddFixed([&](UI::Control*, UI::MouseEvent*) { ++downs; });
    const Platform::Point at = Centre(2);
    // The right button raises MouseDown but neither chooses nor hides. Doing it first shows that
    // the later choice comes from the left button.
    input.PressAt(at.x, at.y, UI::kMouseRight);
    input.ReleaseAt(at.x, at.y, UI::kMouseRight);
    EXPECT_EQ(downs, 1);
    EXPECT_TRUE(chosen.empty());
    EXPECT_TRUE(list.IsVisible());
    input.PressAt(at.x, at.y);
    input.ReleaseAt(at.x, at.y);
    EXPECT_EQ(chosen, std::vector<int32_t>{2});
    EXPECT_EQ(list.GetSelectedIndex(), 2);
    EXPECT_FALSE(list.IsVisible());
}

TEST_F(TabLists, RemovingTheSelectedItemFallsBackToTheFirst)
{
    list.SetSelectedIndex(2);
    // The selection does not move to a neighbour: removing item 2 goes back to item 0, not to 1.
    // With no items left the index is -1.
    list.RemoveItem(2);
    EXPECT_EQ(list.GetSelectedIndex(), 0);
    EXPECT_TRUE(Lit(0));
    list.RemoveAllItems();
    EXPECT_EQ(list.GetSelectedIndex(), -1);
    EXPECT_EQ(list.Layout()->Children().Count(), 0);
    EXPECT_EQ(list.RowCount(), 0);
}

}  // namespace

namespace {

// What a tab button and a table's column borders put into the UI's sprite batch.
class TabDrawing : public ControlsFixture {
protected:
    // Drawing needs an open batch, so it is begun here and ended in the destructor. A constructor
    // cannot use the ASSERT macros, which return from the function, hence EXPECT.
    TabDrawing() { EXPECT_EQ(batch_.Begin(), Platform::S_OK); }
    ~TabDrawing() override { batch_.End(); }
    struct Quad {
        float left, right, top, bottom;
        uint32_t colour;
    };
    // Each quad drawn by `draw`, as the pixel span of its corners.
    template <class Draw> std::vector<Quad> Drawn(Draw&& draw)
    {
        // The batch may already hold vertices from earlier drawing. The count before the call
        // marks where this call's own vertices begin.
        const int32_t first = batch_.VertexCount();
        draw();
        std::vector<Quad> quads;
        const int32_t count = batch_.VertexCount() - first;
        // Covers a draw that added nothing, and keeps a negative difference from turning into a
        // huge size below.
        if (count <= 0) return quads;
        std::vector<UI::BatchVertex> v(static_cast<size_t>(count));
        std::memcpy(v.data(), batch_.GetVertexBuffer()->Bytes().data() + size_t(first) * sizeof(UI::BatchVertex),
                    v.size() * sizeof(UI::BatchVertex));
        // Six vertices, two triangles, make one quad. Their order is not assumed: the smallest and
        // largest coordinates give the span, and the first vertex stands for the quad's colour.
        for (size_t i = 0; i + 6 <= v.size(); i += 6) {
            Quad q{v[i].x, v[i].x, v[i].y, v[i].y, v[i].colour};
            for (size_t k = 1; k < 6; ++k) {
                q.left = std::min(q.left, v[i + k].x);
                q.right = std::max(q.right, v[i + k].x);
                q.top = std::min(q.top, v[i + k].y);
                q.bottom = std::max(q.bottom, v[i + k].y);
            }
            quads.push_back(q);
        }
        return quads;
    }

    UI::SpriteBatch& batch_ = UI::GetUIManager().GetSpriteBatch();
    // Holds the address of the batch, so batch_ must stay declared above it: members are
    // initialised in order of declaration.
    UI::DrawContext context_{{0, 0}, {1, 1}, &batch_};
    UI::ImageReference left_ = Region(L"testDrawLeft", 12, 28);
    UI::ImageReference middle_ = Region(L"testDrawMiddle", 32, 28);
    UI::ImageReference right_ = Region(L"testDrawRight", 12, 28);
};

TEST_F(TabDrawing, CapsAtTheEndsAndTheMiddleTiledBetweenInTheTabColour)
{
    UI::TabButton button(left_, middle_, right_);
    button.SetWidth(100.0f);
    button.tab_colour = 0xFF2040C0u;
    // Quads come in the order left cap, right cap, middle tiles. Positions are shifted by half a
    // pixel, so the left cap over 0 .. 12 reads -0.5 .. 11.5 and the right one over 88 .. 100
    // reads 87.5 .. 99.5. The 76 left between them need more than one 32-wide tile.
    const std::vector<Quad> capped = Drawn([&] { button.DrawBorder(context_); });
    ASSERT_GE(capped.size(), 4u);
    EXPECT_EQ(capped[0].left, -0.5f);
    EXPECT_EQ(capped[0].right, 11.5f);
    EXPECT_EQ(capped[1].left, 87.5f);
    EXPECT_EQ(capped[1].right, 99.5f);
    EXPECT_EQ(capped[2].left, 11.5f);
    EXPECT_EQ(capped.back().right, 87.5f) << "the middle tiles stop at the right cap";
    // Draws one image under the same tint to learn what colour the batch stores for it, so the
    // test does not depend on how a tint is turned into a vertex colour.
    batch_.PushState(0xFF2040C0u);
    const std::vector<Quad> tinted = Drawn([&] { UI::DrawImageAt(context_, middle_, 0.0f, 0.0f); });
    batch_.PopState();
    ASSERT_EQ(tinted.size(), 1u);
    for (const Quad& q : capped) EXPECT_EQ(q.colour, tinted[0].colour) << "drawn in the tab colour";

    button.SetImages({}, middle_, {});
    const std::vector<Quad> bare = Drawn([&] { button.DrawBorder(context_); });
    ASSERT_FALSE(bare.empty());
    EXPECT_EQ(bare.front().left, -0.5f) << "without caps the middle covers the whole width";
    EXPECT_EQ(bare.back().right, 99.5f);
    EXPECT_EQ(batch_.Tint(), 0xFFFFFFFFu) << "the tint is popped again";
}

TEST_F(TabDrawing, ColumnBordersSpanEachColumnAndTheLastToTheTableWidth)
{
    UI::Table table;
    table.SetSize(300.0f, 80.0f);
    table.AddColumn(L"Name", 100.0f);
    table.AddColumn(L"Value", 50.0f);
    // Just two of the border's images are set, which is enough to see the left and the right edge
    // of each column.
    table.column_border.images[3] = left_;
    table.column_border.images[4] = right_;
    EXPECT_TRUE(Drawn([&] { table.DrawBorder(context_); }).empty()) << "no column borders unless asked";
    table.draw_column_borders = true;
    // Sets drop repeated edges, so the checks below ask whether an edge occurs at all, not how
    // often.
    std::set<float> lefts, rights, bottoms;
    for (const Quad& q : Drawn([&] { table.DrawBorder(context_); })) {
        lefts.insert(q.left);
        rights.insert(q.right);
        bottoms.insert(q.bottom);
    }
    EXPECT_TRUE(lefts.contains(-0.5f) && lefts.contains(99.5f)) << "left edges at 0 and 100";
    // The columns are 100 and 50 wide in a table of 300. The second border runs from 100 to 300,
    // not to 150, and the lowest edge is the table's height of 80 less the half pixel.
    EXPECT_TRUE(rights.contains(99.5f) && rights.contains(299.5f)) << "right edges at 100 and the table's width";
    EXPECT_FALSE(rights.contains(149.5f)) << "the last column is not cut at its own width";
    EXPECT_EQ(*bottoms.rbegin(), 79.5f);
}

}  // namespace
