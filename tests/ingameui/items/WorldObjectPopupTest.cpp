// The ground item label: its socket diagram in whole pixels, the rarity colours, the map
// outline, the highlight and the allocation countdown with its dimming.
#include "ingameui/items/WorldObjectPopup.h"

#include "LabelObjects.h"
#include "support/ui/UiHarness.h"
#include "ui/ControlTypes.h"
#include "ui/controls/Label.h"
#include "ui/controls/LayoutFrames.h"
#include "ui/controls/ProgressBar.h"
#include "ui/layout/UiConstants.h"

#include <gtest/gtest.h>

#include <tuple>

namespace {

using Piece = UI::SocketDiagram::Piece;

// Pieces as (kind, index, x, y, width, height) for comparison.
using Shape = std::tuple<int, uint32_t, int32_t, int32_t, int32_t, int32_t>;
// Keeps the order of the pieces, so comparing two lists also checks the drawing order. The colour
// is left out and has to be checked on the pieces themselves.
std::vector<Shape> Shapes(const std::vector<Piece>& pieces)
{
    std::vector<Shape> shapes;
    for (const Piece& p : pieces) shapes.emplace_back(int(p.kind), p.index, p.x, p.y, p.width, p.height);
    return shapes;
}

// Sockets without an entry in colours get colour 1. With linked set, the last socket carries the
// flag too, though nothing follows it. The loop stops at six while socketCount keeps the full
// count; the indices in filled are used as they come and must stay below six.
Items::ItemDescription Sockets(uint32_t count, bool linked, std::vector<int32_t> colours = {},
                               std::vector<uint32_t> filled = {})
{
    Items::ItemDescription d;
    d.socketCount = count;
    for (uint32_t i = 0; i < count && i < 6; ++i) {
        d.sockets[i].colour = i < colours.size() ? colours[i] : 1;
        d.sockets[i].linkedToNext = linked;
    }
    for (uint32_t j : filled) d.sockets[j].holdsGem = true;
    return d;
}

TEST(SocketDiagram, SizesFollowTheScaleEvenAndNeverBelowTheirFloors)
{
    // Socket and link are both even, so the offset that centres a link on its socket, (socket -
    // link) / 2, is a whole pixel: at 1.5 that is (10 - 6) / 2 = 2. Scales 0.5 and 0.1 give the
    // same row because both rest on the floors of 4, 2 and 3.
    const struct {
        float scale;
        uint32_t socket, link, spacing, offset, inset;
    } cases[] = {
        {1.0f, 6, 4, 5, 1, 1},
        {0.5f, 4, 2, 3, 1, 1},
        {0.1f, 4, 2, 3, 1, 1},
        // 4.5 -> 4 and 3: raising the link would make it as wide as the socket.
        {0.75f, 4, 2, 3, 1, 1},
        {1.5f, 10, 6, 7, 2, 2},
        {1.25f, 8, 6, 6, 1, 2},
        {2.0f, 12, 8, 10, 2, 3},
    };
    for (const auto& c : cases) {
        const UI::SocketDiagram::Sizes s = UI::SocketDiagram::SizesAt(c.scale);
        EXPECT_EQ(s.socket, c.socket) << c.scale;
        EXPECT_EQ(s.link, c.link) << c.scale;
        EXPECT_EQ(s.spacing, c.spacing) << c.scale;
        EXPECT_EQ(s.linkOffset, c.offset) << c.scale;
        EXPECT_EQ(s.fillInset, c.inset) << c.scale;
    }
}

TEST(SocketDiagram, TheSizeInUnitsCountsRowsAndColumns)
{
    const UI::SocketDiagram::Sizes one = UI::SocketDiagram::SizesAt(1.0f);
    const UI::SocketDiagram::Sizes half = UI::SocketDiagram::SizesAt(0.5f);
    // Sockets are 6 and gaps 5 at scale 1, so two columns take 6 + 5 + 6 = 17 and three rows 3 * 6
    // + 2 * 5 = 28. Five sockets still need the third row, and a single one takes no room for an
    // empty second column. At half scale 4 + 3 + 4 = 11 pixels, divided by 0.5, give 22 units.
    const struct {
        const char* name;
        const UI::SocketDiagram::Sizes& sizes;
        float scale;
        uint32_t count;
        bool oneColumn;
        float width, height;
    } cases[] = {
        {"six in two columns", one, 1.0f, 6, false, 17.0f, 28.0f},
        {"five in two columns", one, 1.0f, 5, false, 17.0f, 28.0f},
        {"one in two columns", one, 1.0f, 1, false, 6.0f, 6.0f},
        {"two in two columns", one, 1.0f, 2, false, 17.0f, 6.0f},
        {"three in one column", one, 1.0f, 3, true, 6.0f, 28.0f},
        {"eight stop at six", one, 1.0f, 8, false, 17.0f, 28.0f},
        {"none", one, 1.0f, 0, false, 0.0f, 0.0f},
        {"half scale: pixels over the scale", half, 0.5f, 4, false, 22.0f, 22.0f},
    };
    for (const auto& c : cases) {
        const UI::PointF size = UI::SocketDiagram::SizeInUnits(c.sizes, c.scale, c.count, c.oneColumn);
        EXPECT_FLOAT_EQ(size.x, c.width) << c.name;
        EXPECT_FLOAT_EQ(size.y, c.height) << c.name;
    }
}

TEST(SocketDiagram, SixLinkedSocketsDrawTheSnake)
{
    const UI::SocketDiagram::Sizes sizes = UI::SocketDiagram::SizesAt(1.0f);
    const auto shapes = Shapes(UI::SocketDiagram::Pieces(sizes, Sockets(6, true), false));
    const int L = int(Piece::Link), S = int(Piece::Socket);
    // Links come before sockets in the list, and a link carries the index of the socket it leaves.
    // The second row runs right to left, socket 2 at x 11 and socket 3 at x 0, which lets each
    // link join direct neighbours. Link 1 stands at 11 + 1 = 12 across and starts at 6, the lower
    // edge of socket 1. Socket 5 has its flag set too but yields no link.
    const std::vector<Shape> expected{
        // 0-1, 2-3 and 4-5 across their rows; 1-2 down the right, 3-4 down the left.
        {L, 0, 6, 1, 5, 4},   {L, 1, 12, 6, 4, 5}, {L, 2, 6, 12, 5, 4}, {L, 3, 1, 17, 4, 5}, {L, 4, 6, 23, 5, 4},
        {S, 0, 0, 0, 6, 6},   {S, 1, 11, 0, 6, 6}, {S, 2, 11, 11, 6, 6}, {S, 3, 0, 11, 6, 6}, {S, 4, 0, 22, 6, 6},
        {S, 5, 11, 22, 6, 6},
    };
    EXPECT_EQ(shapes, expected);
}

TEST(SocketDiagram, OneCellWideStacksTheSocketsWithVerticalLinks)
{
    const UI::SocketDiagram::Sizes sizes = UI::SocketDiagram::SizesAt(1.0f);
    Items::ItemDescription d = Sockets(3, true);
    // Breaks the chain between sockets 1 and 2. Socket 2 keeps its flag but is the last, so link 0
    // is the only one expected.
    d.sockets[1].linkedToNext = false;
    const int L = int(Piece::Link), S = int(Piece::Socket);
    const std::vector<Shape> expected{
        {L, 0, 1, 6, 4, 5}, {S, 0, 0, 0, 6, 6}, {S, 1, 0, 11, 6, 6}, {S, 2, 0, 22, 6, 6},
    };
    EXPECT_EQ(Shapes(UI::SocketDiagram::Pieces(sizes, d, true)), expected);
}

TEST(SocketDiagram, ColoursFillsAndTheSixSocketLimit)
{
    const UI::SocketDiagram::Sizes sizes = UI::SocketDiagram::SizesAt(1.0f);
    // Eight claimed, six drawn; the last socket's link flag has nothing to link to.
    Items::ItemDescription d = Sockets(6, false, {1, 2, 3, 4, 5, 0}, {2});
    // Raised after the sockets are filled in, so the count claims more than the six entries set
    // above.
    d.socketCount = 8;
    d.sockets[5].linkedToNext = true;
    const std::vector<Piece> pieces = UI::SocketDiagram::Pieces(sizes, d, false);
    std::vector<uint32_t> colours;
    for (const Piece& p : pieces)
        if (p.kind == Piece::Socket) colours.push_back(p.colour);
    // Colours 1 to 4 have a value of their own; 5 and 0 give 0, yet their sockets still produce a
    // piece.
    EXPECT_EQ(colours, (std::vector<uint32_t>{0xFFCA1736u, 0xFF9ECB16u, 0xFF5B83FFu, 0xFFC8C8C8u, 0u, 0u}));
    std::vector<Shape> fills;
    for (const Piece& p : pieces)
        if (p.kind == Piece::Fill) {
            fills.emplace_back(int(p.kind), p.index, p.x, p.y, p.width, p.height);
            EXPECT_EQ(p.colour, 0xFF000000u);
        }
    // The fill is its socket shrunk by the inset on each side: socket 2 lies at 11, 11 and is 6
    // wide, so the fill starts at 12, 12 and is 6 - 2 * 1 = 4 wide.
    EXPECT_EQ(fills, (std::vector<Shape>{{int(Piece::Fill), 2, 12, 12, 4, 4}}));
    for (const Piece& p : pieces) EXPECT_NE(p.kind, Piece::Link);
}

TEST(ColourAddSaturate, EachChannelAddsAndStopsAtTheTop)
{
    // A channel that overflows must not carry into the next one. In the last row FF + 01 stops at
    // FF, while alpha reaches FF through its own sum of 80 + 80.
    const struct {
        uint32_t a, b, sum;
    } cases[] = {
        {0x00000000u, 0x002B2B2Bu, 0x002B2B2Bu},
        {0xF0101010u, 0x002B2B2Bu, 0xF03B3B3Bu},
        {0xFFF0E0D0u, 0x10202040u, 0xFFFFFFFFu},
        {0x80FF0001u, 0x80010203u, 0xFFFF0204u},
    };
    for (const auto& c : cases) EXPECT_EQ(UI::ColourAddSaturate(c.a, c.b), c.sum) << std::hex << c.a << " + " << c.b;
}

// Puts popups into a live root frame, since the tests read positions and sizes that come from
// layout.
class GroundPopups : public LabelTest::LabelObjects {
protected:
    UiTest::UiHarness ui_;

    // The root frame's child list takes ownership, so the reference is good until the popup is
    // deleted from that list or the fixture ends. It is taken before release() empties the
    // pointer.
    UI::WorldObjectPopup& Popup(const Items::Item& item)
    {
        auto popup = std::make_unique<UI::WorldObjectPopup>(nullptr, item);
        UI::WorldObjectPopup& made = *popup;
        ui_.RootFrame().Children().Append(popup.release());
        return made;
    }
    // Runs before ui_ and the base class are destroyed, so popups left over by a test go while the
    // frame that holds them still exists.
    ~GroundPopups() override { ui_.RootFrame().Children().DeleteAllOfType(UI::kAnyControlType, true); }
};

TEST_F(GroundPopups, TheNameTakesItsRarityColourAndAMapIsOutlined)
{
    // Indexed by rarity. The allocation label has the same colour even before an allocation is
    // set.
    const uint32_t colours[] = {0xFFC8C8C8u, 0xFF8888FFu, 0xFFFFFF77u, 0xFFAF6025u, 0xFF1BA29Bu, 0xFFFFDFACu};
    for (int32_t rarity = 0; rarity < 6; ++rarity) {
        auto item = Item(rarity);
        UI::WorldObjectPopup& popup = Popup(*item);
        EXPECT_EQ(popup.NameLabel()->GetForegroundColour(), colours[rarity]) << rarity;
        EXPECT_EQ(popup.AllocationLabel()->GetForegroundColour(), colours[rarity]) << rarity;
        EXPECT_EQ(popup.GetPixelBorderColour(), 0u) << rarity;
        EXPECT_NE(popup.NameLabel()->GetText().find(L"Plain Band"), std::wstring::npos) << rarity;
        // The popup was built on a reference to item, which dies at the end of this pass, so the
        // popup has to go first.
        ui_.RootFrame().Children().Delete(&popup);
    }
    auto map = Item(2, 1, L"Cellar Map", true);
    // The outline takes the name's colour: this is the entry for rarity 2 above.
    EXPECT_EQ(Popup(*map).GetPixelBorderColour(), 0xFFFFFF77u);
}

TEST_F(GroundPopups, SocketsSitBesideTheNameWhichStaysCentred)
{
    auto plain = Item(1, 2);
    UI::WorldObjectPopup& without = Popup(*plain);
    EXPECT_EQ(without.Diagram(), nullptr);
    EXPECT_FLOAT_EQ(without.NameRow()->GetPadding().left, 0.0f);

    auto socketed = Item(1, 2, L"Socketed Band", false, {1, 2, 3});
    UI::WorldObjectPopup& with = Popup(*socketed);
    ASSERT_NE(with.Diagram(), nullptr);
    // The number of columns follows the item's second argument, not its sockets: 2 gives two
    // columns here, while the narrow item below has 1 and stacks its two sockets.
    EXPECT_FALSE(with.Diagram()->OneColumn());
    // The padding reserves the diagram's width plus its margin of 6, so the name starts clear of
    // the sockets.
    EXPECT_FLOAT_EQ(with.NameRow()->GetPadding().left, with.Diagram()->GetWidth() + 6.0f);
    EXPECT_FLOAT_EQ(with.Diagram()->GetMargin().left, 6.0f);
    // The centre of the name row is where the label stands over its item.
    const UI::PointF centre = with.GetNameRowCentre();
    EXPECT_FLOAT_EQ(centre.x, with.Column()->GetX() + with.NameRow()->GetX() + with.NameRow()->GetWidth() / 2);
    EXPECT_FLOAT_EQ(centre.y, with.Column()->GetY() + with.NameRow()->GetY() + with.NameRow()->GetHeight() / 2);

    auto narrow = Item(1, 1, L"Narrow Band", false, {1, 1});
    EXPECT_TRUE(Popup(*narrow).Diagram()->OneColumn());
}

TEST_F(GroundPopups, TheNameRowCentreFollowsEveryChangeOfTheRowAndItsColumn)
{
    // The centre is kept between calls: each change below comes after a call and must be
    // seen by the next one.
    using Change = void (*)(UI::WorldObjectPopup&);
    // Stands in where a case needs no preparation, because before is called for every case without
    // a null check.
    const Change nothing = [](UI::WorldObjectPopup&) {};
    const struct {
        const char* name;
        // before runs ahead of the first request for the centre, change after it. The screen case
        // needs both: the column is first moved to 20, 20 so that the popup made anew puts it
        // somewhere else.
        Change before, change;
    } cases[] = {
        {"the column laid out again with more room above the row", nothing,
         [](UI::WorldObjectPopup& p) {
             p.Column()->SetPadding(4.0f, 12.0f, 4.0f, 4.0f);
             p.Column()->RequestLayout();
         }},
        {"the column moved", nothing, [](UI::WorldObjectPopup& p) { p.Column()->SetPosition(11.0f, 13.0f); }},
        {"the row anchored again at another scale", nothing,
         [](UI::WorldObjectPopup& p) { p.NameRow()->SetScaleFactor(0.5f, false, false); }},
        // The row is centred across: only a taller one moves its centre.
        {"the row's height held higher", nothing,
         [](UI::WorldObjectPopup& p) { p.NameRow()->SetMinHeight(p.NameRow()->GetHeight() + 9.0f); }},
        {"the popup made anew for another screen", [](UI::WorldObjectPopup& p) { p.Column()->SetPosition(20.0f, 20.0f); },
         [](UI::WorldObjectPopup& p) { p.OnScreenResized({800, 600}); }},
    };
    for (const auto& c : cases) {
        auto item = Item(1, 2, L"Socketed Band", false, {1, 2, 3});
        UI::WorldObjectPopup& popup = Popup(*item);
        // Works the centre out from the current positions of the controls, independent of the
        // value the popup keeps.
        const auto geometric = [&popup] {
            return UI::PointF{popup.Column()->GetX() + popup.NameRow()->GetX() + popup.NameRow()->GetWidth() / 2,
                              popup.Column()->GetY() + popup.NameRow()->GetY() + popup.NameRow()->GetHeight() / 2};
        };
        c.before(popup);
        // This call makes the popup store its centre; without it there would be no old value for
        // the change to outdate.
        const UI::PointF before = popup.GetNameRowCentre();
        c.change(popup);
        const UI::PointF after = geometric();
        // Guards the two checks below: if the change moved nothing, a stale centre would pass
        // them. Movement along one axis is enough.
        EXPECT_FALSE(after.x == before.x && after.y == before.y) << c.name << ": the change moved nothing";
        EXPECT_FLOAT_EQ(popup.GetNameRowCentre().x, after.x) << c.name;
        EXPECT_FLOAT_EQ(popup.GetNameRowCentre().y, after.y) << c.name;
        ui_.RootFrame().Children().Delete(&popup);
    }
}

TEST_F(GroundPopups, TheHighlightBrightensTheBackground)
{
    auto item = Item(0);
    UI::WorldObjectPopup& popup = Popup(*item);
    // Read from the UI constants by name, so the test still holds when the background colour is
    // changed there.
    const uint32_t base = UI::GetConstantColour(L"$globalBackgroundColour").second;
    EXPECT_EQ(popup.GetBackgroundColour(), base);
    popup.SetHighlighted(true);
    EXPECT_EQ(popup.GetBackgroundColour(), UI::ColourAddSaturate(base, 0x002B2B2Bu));
    popup.SetHighlighted(false);
    // The base colour has to be restored, not worked back from the bright one, because a saturated
    // sum cannot be undone: F0 + 2B stops at FF, and FF - 2B is D4.
    EXPECT_EQ(popup.GetBackgroundColour(), base);
}

TEST_F(GroundPopups, AllocationsCountDownAndAnotherPlayersDims)
{
    // The object is dropped with a duration of 10000 from 1000, so the allocation ends at 11000.
    // Set at 6000, 5000 of 10000 remain and the bar stands at 0.5; at 8500 it is 2500 of 10000, or
    // 0.25. 12000 is past the end, so nothing is shown or dimmed.
    const struct {
        const char* name;
        bool own;
        uint32_t setAt;
        bool shown;
        float brightness, saturation, bar;
    } cases[] = {
        {"another player's, half way", false, 6000, true, 0.45f, 0.4f, 0.5f},
        {"the own one, at a quarter", true, 8500, true, 1.0f, 1.0f, 0.25f},
        {"expired before it was set", false, 12000, false, 1.0f, 1.0f, 0.0f},
    };
    for (const auto& c : cases) {
        Game::GameObject& object = Drop(Item(1), 9, 10000, 1000);
        UI::WorldObjectPopup& popup = Popup(*Ground(object).Item());
        popup.SetAllocation(L"Anna", &Ground(object), c.own, c.setAt);
        // The name is set even when the allocation has already expired; only the block around it
        // stays hidden.
        EXPECT_EQ(popup.AllocationLabel()->GetText(), L"Anna") << c.name;
        EXPECT_EQ(popup.AllocationBlock()->IsVisible(), c.shown) << c.name;
        // Allocation() is null whenever no countdown runs, in step with the visibility of the
        // block.
        EXPECT_EQ(popup.Allocation() != nullptr, c.shown) << c.name;
        EXPECT_FLOAT_EQ(popup.GetBrightness(), c.brightness) << c.name;
        EXPECT_FLOAT_EQ(popup.GetSaturation(), c.saturation) << c.name;
        // The expired case never starts a bar, so its bar value in the table is not compared.
        if (c.shown) {
            EXPECT_FLOAT_EQ(popup.AllocationBar()->GetPercentage(), c.bar) << c.name;
            EXPECT_FLOAT_EQ(popup.AllocationBar()->GetHeight(), 8.0f) << c.name;
            // The countdown ends by itself, and the dimming with it.
            popup.UpdateAllocation(11000);
            // 11000 is the end itself, so the countdown is over at that moment and not one step
            // later.
            EXPECT_FALSE(popup.AllocationBlock()->IsVisible()) << c.name;
            EXPECT_EQ(popup.Allocation(), nullptr) << c.name;
            // Only another player's allocation had dimmed the popup; for the own one this checks
            // that ending it leaves the full values alone.
            EXPECT_FLOAT_EQ(popup.GetBrightness(), 1.0f) << c.name;
            EXPECT_FLOAT_EQ(popup.GetSaturation(), 1.0f) << c.name;
        }
        ui_.RootFrame().Children().Delete(&popup);
    }
}

}  // namespace
