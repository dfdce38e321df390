// The passive skill screen: node places on orbits and the arcs between them, the texts
// of the points row and the item warning, and the panel over the sample graph in the
// in-game UI, bound to a session that logs in to a loopback server which sends the
// allocation (message 23) and reads the requests (24 and 25).
#include "ItemTypeFixture.h"
#include "LoopbackHud.h"
#include "TableFixtures.h"
#include "actions/GeneratedPassiveSkills.h"
#include "actions/PassiveSkillGraphWriter.h"
#include "ingameui/items/BatchQuads.h"
#include "items/Components.h"
#include "items/InventoryGrid.h"
#include "items/Item.h"
#include "items/ItemComponentTypes.h"
#include "objects/GameObject.h"
#include "objects/ObjectTypeRegistry.h"
#include "objects/Stats.h"
#include "ingameui/panels/PassiveSkillButton.h"
#include "ingameui/panels/PassiveSkillGraphView.h"
#include "ingameui/panels/PassiveSkillPanel.h"
#include "network/SockAddr.h"
#include "platform/Text.h"
#include "platform/Window.h"
#include "support/ui/HudHarness.h"
#include "ui/UIManager.h"
#include "ui/UIRoot.h"
#include "ui/controls/ClickableFrame.h"
#include "ui/controls/Label.h"
#include "ui/controls/Picture.h"
#include "ui/controls/Slider.h"
#include "ui/layout/UiConstants.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <numbers>
#include <optional>
#include <thread>

namespace {

using TestPeers::Bytes;
using TestPeers::ByteWriter;
using UI::PointF;

constexpr float kPi = std::numbers::pi_v<float>;

// Narrows UI text to UTF-8 so that it can be streamed into a failure message.
std::string UiText(const std::wstring& text)
{
    return Platform::Utf8FromWide(text);
}

TEST(PassiveLayout, NodesSitOnTheirOrbitsClockwiseFromTheTop)
{
    // The angle is index / count of a full turn, clockwise from the top, with y growing downwards.
    // Index 9 of 12 is 270 degrees, so a radius of 50 about (10, 20) gives (-40, 20). A count of 0
    // would divide by zero, so it falls back to the centre.
    const struct {
        const char* what;
        float radius;
        uint32_t index, count;
        PointF centre;
    } cases[] = {
        {"index 0 straight above the centre", 100, 0, 6, {10, -80}},
        {"4 nodes, index 1 to the right", 100, 1, 4, {110, 20}},
        {"4 nodes, index 2 below", 100, 2, 4, {10, 120}},
        {"12 nodes, index 9 to the left", 50, 9, 12, {-40, 20}},
        {"orbit 0 on the centre whatever the index", 0, 3, 1, {10, 20}},
        {"an orbit that counts no nodes: the centre", 100, 2, 0, {10, 20}},
    };
    for (const auto& c : cases) {
        const PointF at = UI::PassiveNodeCentre({10, 20}, c.radius, c.index, c.count);
        EXPECT_NEAR(at.x, c.centre.x, 1e-3) << c.what;
        EXPECT_NEAR(at.y, c.centre.y, 1e-3) << c.what;
    }
}

TEST(PassiveLayout, ArcsTakeTheShorterWayAndSplitIntoQuadrants)
{
    struct Piece {
        float start, end;
        bool mirrorX, mirrorY;
    };
    // Arc angles run against the order of the nodes: with four on the orbit, indexes 0, 1, 2 and 3
    // lie at 180, 90, 0 and 270 degrees. The two ends are swapped where needed so that the sweep
    // from start to end is the shorter one, which is why 0 to 1 starts at 90 and ends at 180.
    const struct {
        const char* what;
        uint32_t from, to;
        float start, end;
        std::vector<Piece> pieces;
    } cases[] = {
        {"0 to 1: right node up to the top", 0, 1, 90, 180, {{kPi, 1.5f * kPi, true, false}}},
        {"0 to 3: top to the left", 0, 3, 180, 270, {{kPi, 1.5f * kPi, false, false}}},
        {"1 to 3: the upper half", 1, 3, 90, 270, {{kPi, 1.5f * kPi, true, false}, {kPi, 1.5f * kPi, false, false}}},
        {"3 to 1: the lower half, wrapping", 3, 1, 270, 90,
         {{kPi, 1.5f * kPi, false, true}, {kPi, 1.5f * kPi, true, true}}},
        {"0 to 2: the wrapped piece ends at 0 and draws nothing", 0, 2, 180, 0,
         {{kPi, 1.5f * kPi, false, false}, {kPi, 1.5f * kPi, false, true}}},
    };
    // Every piece is the same quarter, from pi to 1.5 pi, turned into place by mirroring. 180 to
    // 270 needs no mirror, 90 to 180 is mirrored in x, 270 to 360 in y, and 0 to 90 in both. The
    // arc from 270 to 90 wraps past 360 and so takes the last two.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const UI::PassiveArc arc = UI::PassiveArcBetween(c.from, c.to, 4);
        EXPECT_NEAR(arc.start, c.start, 1e-3);
        EXPECT_NEAR(arc.end, c.end, 1e-3);
        const auto pieces = UI::PassiveArcPieces(arc.start, arc.end);
        // The number of pieces is asserted first because the loop uses the same index into the
        // expected list.
        ASSERT_EQ(pieces.size(), c.pieces.size());
        for (size_t i = 0; i < pieces.size(); ++i) {
            EXPECT_NEAR(pieces[i].start, c.pieces[i].start, 1e-4) << i;
            EXPECT_NEAR(pieces[i].end, c.pieces[i].end, 1e-4) << i;
            EXPECT_EQ(pieces[i].mirrorX, c.pieces[i].mirrorX) << i;
            EXPECT_EQ(pieces[i].mirrorY, c.pieces[i].mirrorY) << i;
        }
    }
    // A sweep of practically nothing gives no piece at all, so that rounding at a quadrant's
    // border leaves no sliver to draw.
    EXPECT_TRUE(UI::PassiveArcPieces(0.0f, 0.00005f).empty());
    // An index far past its orbit's count comes back into [0, 360) at once.
    const UI::PassiveArc far = UI::PassiveArcBetween(0, 4000000000u, 4);
    EXPECT_GE(far.end, 0.0f);
    EXPECT_LT(far.end, 360.0f);
}

TEST(PassivePanelTexts, PointsRespecAndTheItemWarning)
{
    // Having no points gives an empty text, which the panel uses to hide the box, while having no
    // respec points is still spelled out. Exactly 1 takes the singular in both texts.
    const struct {
        int32_t points;
        const wchar_t* text;
    } points[] = {{1, L"1 Point Left"}, {2, L"2 Points Left"}, {0, L""}, {1234, L"1234 Points Left"}};
    for (const auto& c : points) EXPECT_EQ(UI::PassivePointsText(c.points), c.text) << c.points;
    EXPECT_EQ(UI::PassiveRespecText(0), L"0 Respec Points Left");
    EXPECT_EQ(UI::PassiveRespecText(1), L"1 Respec Point Left");

    // Both arrays are in the order strength, dexterity, intelligence. Each shortage is need minus
    // have and gets a line if it is above zero: 31 - 30 = 1 and 60 - 20 = 40, with no line for
    // dexterity between them. If nothing is short the heading goes too.
    const struct {
        const char* what;
        std::array<uint32_t, 3> need;
        std::array<int32_t, 3> have;
        const wchar_t* text;
    } warnings[] = {
        {"dexterity short by 12", {0, 40, 0}, {20, 28, 20}, L"Item Requirements:\n12 more Dexterity required"},
        {"exactly met", {30, 40, 50}, {30, 40, 50}, L""},
        {"two short, in attribute order", {31, 0, 60}, {30, 0, 20},
         L"Item Requirements:\n1 more Strength required\n40 more Intelligence required"},
        {"more than needed", {10, 10, 10}, {60, 60, 60}, L""},
    };
    for (const auto& c : warnings) EXPECT_EQ(UI::ItemRequirementText(c.need, c.have), c.text) << c.what;
}

// Message 23: the allocated ids, the level, the respec points, the class and the bonus
// points.
Bytes Passives(uint16_t level, uint8_t cls, std::vector<uint16_t> ids, uint16_t respec = 0, uint8_t bonus = 0)
{
    // The number of ids comes first, since the list varies in length. Each id is written low byte
    // first: 300, which is 0x012C, becomes 0x2C, 0x01. The parameters put class and ids before the
    // respec points, but the message has the level, the respec points, the class and then the
    // bonus.
    ByteWriter w;
    w.U8(23).U16(uint16_t(ids.size()));
    for (uint16_t id : ids) w.U8(uint8_t(id & 0xFF)).U8(uint8_t(id >> 8));
    w.U16(level).U16(respec).U8(cls).U8(bonus);
    return w;
}

// The sample graph's panel in the in-game UI, bound to a session of a loopback server.
class PassiveScreen : public HudTest::LoopbackHud {
protected:
    PassiveScreen() { updateUi_ = true; }

    UI::PassiveSkillPanel& Panel() { return dynamic_cast<UI::PassiveSkillPanel&>(*hud.Panel(UI::HudPanel::PassiveSkill)); }
    UI::PassiveSkillGraphView& View() { return Panel().View(); }
    UI::PassiveSkillButton& Button(uint32_t id)
    {
        // A function that returns a reference cannot use ASSERT, so the failure is recorded with
        // the id and the exception then stops the test before a null pointer is used.
        UI::PassiveSkillButton* button = View().FindButton(id);
        EXPECT_NE(button, nullptr) << id;
        if (button == nullptr) throw std::runtime_error("no button");
        return *button;
    }

    // Connects with one allocation and waits until the panel shows it.
    void Allocation(Bytes passives, std::vector<TestPeers::ScriptStep> after = {})
    {
        // The connection is made before the panel is opened, and the wait runs until the panel has
        // taken over the character's passives. The ASSERT leaves only this function; a caller goes
        // on after a failed wait and meets its own checks.
        Connect({std::move(passives)}, std::move(after));
        if (!Panel().IsVisible()) hud.ui->OpenPanel(&Panel(), false);
        ASSERT_TRUE(PumpUntil([&] { return Panel().BoundToPassives(); }));
    }

    // A left press and release on the button, the release at `release` (its units).
    static void Click(UI::PassiveSkillButton& button, PointF release)
    {
        // The press lands in the middle of the button, so the release alone decides the outcome:
        // {5, 5} is inside and counts as a click, while {-5, 5} is left of the edge and does not.
        UI::MouseEvent down;
        down.button = UI::kMouseLeft;
        down.local = {button.GetSize().x / 2, button.GetSize().y / 2};
        button.OnMouseDown(down);
        UI::MouseEvent up;
        up.button = UI::kMouseLeft;
        up.local = release;
        button.OnMouseUp(up);
    }

    // The names of the sounds the view asked for, in order, filled once a test has set the view's
    // playSound.
    std::vector<std::wstring> sounds;
};

TEST_F(PassiveScreen, TheSampleGraphIsLaidOutWithoutClassStartsAndSymmetricAboutItsOrigin)
{
    UI::PassiveSkillGraphView& view = View();
    // Class starts get no button; every other node of a group does.
    for (uint32_t start : {100u, 200u}) EXPECT_EQ(view.FindButton(start), nullptr) << start;
    for (uint32_t id : {101u, 102u, 105u, 201u, 204u, 300u, 305u}) EXPECT_NE(view.FindButton(id), nullptr) << id;
    // The Seer's start is shared with class 3: one position and one row.
    EXPECT_EQ(view.ClassStartNodes()[1].Get(), view.ClassStartNodes()[3].Get());
    EXPECT_EQ(view.ClassStartPositions()[1].x, view.ClassStartPositions()[3].x);
    EXPECT_EQ(view.ClassStartPositions()[1].x, 1100.0f);
    // Positions of class starts are in graph units about the origin, so the two groups mirror each
    // other at -1100 and 1100.
    EXPECT_EQ(view.ClassStartPositions()[0].x, -1100.0f);
    // Groups reach from -1100 - R to 1100 + R across and from -R to 900 + R down: the
    // extent is twice the larger distance from the origin on each axis.
    const float r = view.OrbitRadii()[4];
    const PointF extent = view.ComputeExtent();
    EXPECT_FLOAT_EQ(extent.x, 2 * (1100 + r));
    EXPECT_FLOAT_EQ(extent.y, 2 * (900 + r));
    // The client origin is half the width, so the graph's origin sits in the middle of the view.
    // This is why the extent has to be symmetric even though the groups reach 900 downwards and
    // nowhere near as far upwards.
    EXPECT_FLOAT_EQ(view.GetClientOrigin().x, view.GetSize().x / 2);
    // A 4th-orbit node at index 3 of 12 lies on the right of its group.
    UI::PassiveSkillButton& keystone = Button(105);
    // GetX() and GetY() give the button's corner, so half its size is added to get the node's
    // centre. Index 3 of 12 is a quarter turn from the top, which puts the centre one radius to
    // the right and level with the group.
    EXPECT_NEAR(keystone.GetX() + keystone.GetSize().x / 2, r, 1e-2);
    EXPECT_NEAR(keystone.GetY() + keystone.GetSize().y / 2, 0, 1e-2);
}

TEST_F(PassiveScreen, EdgesLeaveOutClassStartsAndKnowTheirArcs)
{
    // An edge's state comes from the allocation of its two ends, so the edges are read after the
    // panel is bound.
    Allocation(Passives(3, 0, {101}));
    const auto& edges = View().Edges();
    // Links from the starts (100, 200) are not drawn; 101-102 runs along orbit 1 and
    // 304-305 along orbit 4; the rest are straight.
    EXPECT_EQ(edges.size(), 14u);
    size_t arcs = 0;
    for (const UI::PassiveEdge& edge : edges) arcs += edge.IsArc() ? 1 : 0;
    EXPECT_EQ(arcs, 2u);
    // The first edge is 101 -> 102 (both of the Warden's group, 101 allocated, 102 can be).
    EXPECT_TRUE(edges[0].IsArc());
    EXPECT_EQ(edges[0].GetState(), UI::PassiveEdge::Intermediate);
    EXPECT_EQ(edges[0].fromOrbitIndex, 0u);
    EXPECT_EQ(edges[0].toOrbitIndex, 1u);
}

TEST_F(PassiveScreen, ClicksSendTheRequestWhateverTheRulesSayWithTheirSound)
{
    // Each request's node id as the server read it.
    std::vector<std::shared_ptr<TestPeers::HeardFields>> heard;
    std::vector<TestPeers::ScriptStep> steps;
    // The script waits for the requests strictly in this order, two of 24 and then two of 25, each
    // with one four-byte field. The clicks below have to match it; a request from the click
    // released outside would put all later ones out of step.
    for (uint8_t id : {24, 24, 25, 25}) {
        heard.push_back(std::make_shared<TestPeers::HeardFields>());
        steps.push_back(TestPeers::InstanceScripts::AwaitRequest(id, {4}, heard.back()));
    }
    // The server takes the refund of Grit back.
    TestPeers::ScriptStep answer;
    // The reply is encrypted for the connection that asks. It leaves 101 alone allocated and
    // lowers the respec points from 2 to 1. As the last step it goes out after the fourth request
    // has been read.
    answer.reply = [](TestPeers::PeerConnection& c) { return c.Encrypt(Passives(4, 0, {101}, 1)); };
    steps.push_back(answer);
    Allocation(Passives(4, 0, {101, 102}, 2), steps);
    View().playSound = [this](const Audio::SoundHandle& sound) { sounds.push_back(sound->Name()); };
    const std::wstring allocate = L"Audio/Sound Effects/UI/allocate_passive.ogg";
    const std::wstring click = L"Audio/Sound Effects/UI/click_01_up.ogg";

    Click(Button(103), {5, 5});   // can be allocated
    Click(Button(201), {5, 5});   // cannot: the request goes all the same
    Click(Button(104), {-5, 5});  // released outside: nothing
    // From here on a click asks for a refund, message 25, instead of an allocation, message 24.
    Panel().ToggleRefundMode();
    EXPECT_EQ(Panel().RefundText(), L"Cancel Refund");
    Click(Button(102), {5, 5});   // can be refunded
    Click(Button(104), {5, 5});   // unallocated: the refund is sent all the same
    // Since the script reads in order, having heard the last request means the earlier ones were
    // heard too. One that is missing all the same shows as 0 in the list.
    ASSERT_TRUE(PumpUntil([&] { return heard.back()->Heard(); }));
    std::vector<uint32_t> ids;
    for (const auto& one : heard) ids.push_back(one->Heard() ? one->Fields().front() : 0);
    EXPECT_EQ(ids, (std::vector<uint32_t>{103, 201, 102, 104}));
    // The sound tells whether the panel's own rules allow the step, although the request goes out
    // either way: 103 and 102 get the allocate sound, 201 and the unallocated 104 the plain click.
    // The release outside makes no sound, so five clicks give four names.
    EXPECT_EQ(sounds, (std::vector<std::wstring>{allocate, click, allocate, click}));
    EXPECT_EQ(Panel().RefundText(), L"Cancel Refund") << "nothing changes before the server answers";
    // The server's answer refreshes the points and ends refund mode.
    EXPECT_TRUE(PumpUntil([&] { return Panel().RefundText() == L"Refund A Skill"; }));
    EXPECT_EQ(View().GetMode(), UI::PassiveSkillGraphView::kAllocate);
    EXPECT_FALSE(Button(102).IsAllocated());
}

TEST_F(PassiveScreen, ThePointsRowShowsWhatIsLeftAndHidesAnEmptyBox)
{
    // The points left are the level minus 1 minus the number of allocated nodes: level 4 with one
    // node gives 4 - 1 - 1 = 2, and level 2 gives 0. The refund button depends on the respec
    // points alone and is shown in the one case that has any.
    const struct {
        const char* what;
        uint16_t level;
        std::vector<uint16_t> ids;
        uint16_t respec;
        const wchar_t* points;
        bool refund;
    } cases[] = {
        {"1 point", 3, {101}, 0, L"1 Point Left", false},
        {"2 points", 4, {101}, 1, L"2 Points Left", true},
        {"none: no box, the respec box moves to x 0", 2, {101}, 0, nullptr, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Allocation(Passives(c.level, 0, c.ids, c.respec));
        UI::PassiveSkillPanel& panel = Panel();
        EXPECT_EQ(panel.PointsBackground().IsVisible(), c.points != nullptr);
        if (c.points != nullptr) {
            EXPECT_EQ(panel.PointsLabel().GetText(), c.points);
            // The respec box stands 15 units right of the points box. When that box is hidden it
            // must move to the start of the row, or a gap would remain.
            EXPECT_FLOAT_EQ(panel.RespecBackground().GetX(),
                            panel.PointsBackground().GetX() + panel.PointsBackground().GetWidth() + 15);
        } else {
            EXPECT_FLOAT_EQ(panel.RespecBackground().GetX(), 0.0f);
        }
        EXPECT_EQ(panel.RespecLabel().GetText(), UI::PassiveRespecText(c.respec));
        EXPECT_EQ(panel.RefundButton().IsVisible(), c.refund);
        // Each case logs in anew, so the previous connection has to be closed before the next
        // Allocation.
        Disconnect();
    }
}

TEST_F(PassiveScreen, NodeButtonsShowTheirStateFrameAndCallToAction)
{
    Allocation(Passives(3, 0, {101}));
    // Frames are compared by address, as the button shows one of its own three images: 0 for a
    // node that cannot be allocated, 1 for one that can and 2 for an allocated one. -1 means that
    // it shows something else.
    const auto frame = [](const UI::PassiveSkillButton& b) {
        for (int i = 0; i < 3; ++i)
            if (b.CurrentFrame() == &b.FrameArt(i)) return i;
        return -1;
    };
    // With level 3 and one node there is one point left. 102 is linked to the allocated 101 and
    // can be taken; 201 has no allocated neighbour. The glow column says whether the node's kind
    // has glow art at all, not whether it is lit, so 201 has it too.
    const struct {
        uint32_t id;
        bool allocated, canAllocate;
        int frameIndex;
        bool allocatedGlow;
        const wchar_t* action;
    } cases[] = {
        {101, true, false, 2, true, L""},
        {102, false, true, 1, true, UI::PassiveButtonTexts::kClickToAllocate},
        {201, false, false, 0, true, UI::PassiveButtonTexts::kRequirementsNotMet},
        {104, false, false, 0, false, UI::PassiveButtonTexts::kRequirementsNotMet},  // notable
        {105, false, false, 0, false, UI::PassiveButtonTexts::kRequirementsNotMet},  // keystone
    };
    for (const auto& c : cases) {
        UI::PassiveSkillButton& b = Button(c.id);
        EXPECT_EQ(b.IsAllocated(), c.allocated) << c.id;
        EXPECT_EQ(b.CanAllocate(), c.canAllocate) << c.id;
        EXPECT_EQ(frame(b), c.frameIndex) << c.id;
        EXPECT_EQ(!b.AllocatedGlow().IsEmpty(), c.allocatedGlow) << c.id;
        // An empty action is skipped because searching for an empty string succeeds in any text
        // and would prove nothing.
        if (*c.action) EXPECT_NE(b.TooltipText().find(c.action), std::wstring::npos) << c.id;
        EXPECT_FALSE(b.NoCharacter());
        EXPECT_FALSE(b.GlowOn()) << "someone has allocated nodes";
    }
    // No points left: "Unallocated"; no character: the row's Id and no call to action.
    Actions::CharacterPassiveSkills spent(Actions::GetPassiveSkillGraph(Resource::GetDefaultResourceManager()));
    // Level 2 with one allocated node leaves 2 - 1 - 1 = 0 points, so the tooltip has to name the
    // plain state rather than a missing requirement.
    spent.SetAllocated(2, 0, std::vector<uint16_t>{101}, 0, 0);
    UI::PassiveSkillButton& far = Button(201);
    // The button is refreshed without a character first and with one afterwards, which shows that
    // the row's Id goes away again once there is somebody to show the node for.
    far.Refresh(nullptr);
    EXPECT_TRUE(far.NoCharacter());
    EXPECT_NE(far.TooltipText().find(L"<size:+15>{seer_focus}"), std::wstring::npos) << far.TooltipText();
    EXPECT_EQ(far.TooltipText().find(L"\n\n"), std::wstring::npos);
    far.Refresh(&spent);
    EXPECT_NE(far.TooltipText().find(UI::PassiveButtonTexts::kUnallocated), std::wstring::npos);
    EXPECT_EQ(far.TooltipText().find(L"seer_focus"), std::wstring::npos);
}

// --- the background layer, read from the recorded draw stream ---

// The quads one draw of the view's background put through the batch, in view units.
std::vector<ItemTest::BatchQuad> BackgroundQuads(Platform::Device& device, UI::PassiveSkillGraphView& view)
{
    // Drawing with an offset of zero and a scale of one makes the recorded quads come out directly
    // in view units, so they can be compared with node positions without converting.
    return ItemTest::BatchQuadsOf(device, [&](UI::SpriteBatch& batch) { view.DrawBackground({{0, 0}, {1, 1}, &batch}); });
}

// How many quads show the art (its size and its part of the sheet) with their centre at
// `centre` (view units).
size_t QuadsOfArtAt(const std::vector<ItemTest::BatchQuad>& quads, const UI::ImageReference& art, PointF centre)
{
    // A texture rectangle may be stored flipped, with its ends exchanged, so the smaller value on
    // each axis is taken as the corner. Sizes and places may differ by less than one unit, sheet
    // coordinates by less than 0.0001, which keeps neighbouring images on a sheet apart.
    const float* rect = art.GetTextureRect();
    return size_t(std::count_if(quads.begin(), quads.end(), [&](const ItemTest::BatchQuad& q) {
        return std::abs(q.right - q.left - art.Width()) < 1.0f && std::abs(q.bottom - q.top - art.Height()) < 1.0f &&
               std::abs(q.u0 - std::min(rect[0], rect[2])) < 1e-4f && std::abs(q.v0 - std::min(rect[1], rect[3])) < 1e-4f &&
               std::abs((q.left + q.right) / 2 - centre.x) < 1.0f && std::abs((q.top + q.bottom) / 2 - centre.y) < 1.0f;
    }));
}

TEST_F(PassiveScreen, ClassStartArtIsDrawnOnlyForABoundCharacter)
{
    UI::PassiveSkillPanel& panel = Panel();
    // The panel is opened before there is a session, so the first case sees it without a
    // character. The second case then logs in, which makes the order of the two rows matter.
    hud.ui->OpenPanel(&panel, false);
    // The backdrop image tiles the whole graph: set aside, only the graph's own art is read.
    View().SetBackgroundImage(UI::ImageReference());
    const UI::ImageReference bound = UI::PassiveScreenArt(L"StartNodeBackgroundStr");
    const UI::ImageReference inactive = UI::PassiveScreenArt(L"StartNodeBackgroundInactive");
    // Missing art would be empty and could make the expected counts of zero hold for the wrong
    // reason.
    ASSERT_FALSE(bound.IsEmpty());
    ASSERT_FALSE(inactive.IsEmpty());
    const struct {
        const char* what;
        bool session;
        size_t boundAtSeer, inactiveAtWarden, inactiveAtSeer;
    } cases[] = {
        {"no session: no class art at all", false, 0, 0, 0},
        // Class 3 shares the Seer's start: it gets no second mark there.
        {"a Seer: its own start, the Warden's inactive", true, 1, 1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.session) Allocation(Passives(3, 1, {201}));
        // -1 stands for no bound class; the Seer is class 1, as sent in the allocation message.
        ASSERT_EQ(View().BoundClass(), c.session ? 1 : -1);
        // The whole graph on the screen, so that nothing is culled.
        panel.SetZoom(panel.MinZoom(), {0, 0});
        const PointF o = View().GetClientOrigin();
        // Start positions are relative to the graph's origin, while quads are measured from the
        // view's corner, so the client origin is added to both.
        const PointF seer{View().ClassStartPositions()[1].x + o.x, View().ClassStartPositions()[1].y + o.y};
        const PointF warden{View().ClassStartPositions()[0].x + o.x, View().ClassStartPositions()[0].y + o.y};
        const auto quads = BackgroundQuads(hud.harness.Device(), View());
        EXPECT_EQ(QuadsOfArtAt(quads, bound, seer), c.boundAtSeer);
        EXPECT_EQ(QuadsOfArtAt(quads, inactive, warden), c.inactiveAtWarden);
        EXPECT_EQ(QuadsOfArtAt(quads, inactive, seer), c.inactiveAtSeer);
    }
}

// A graph of the test's own over generated tables in a manager of its own: groups and
// links as given, drawn by a view with the sample art, the view's origin in the middle
// of the screen and no backdrop image (only the graph's own art is drawn).
class OwnGraph {
public:
    // The tables are generated into the graph's own manager before the graph is made, because its
    // nodes are looked up there. lastId has to cover the highest node id used in the file.
    OwnGraph(Actions::PsgFile file, uint32_t lastId)
    {
        Actions::LoadGeneratedPassiveTables(held_, manager_, lastId, {});
        graph_ = std::make_unique<Actions::PassiveSkillGraph>(L"Metadata/PassiveSkillGraph.psg", &manager_,
                                                              Actions::WritePassiveSkillGraph(file));
        view_ = std::make_unique<UI::PassiveSkillGraphView>(*graph_);
        view_->Rebuild(nullptr);
        view_->SetBackgroundImage(UI::ImageReference());
        // Screen sizes are in pixels and positions in view units, hence the division by the scale.
        // With a screen 1280 wide, a scale of 1 and a view 2400 wide, the position is 640 - 1200 =
        // -560, which puts the view's middle on the screen's middle.
        const PointF scale = view_->GetScale();
        const UI::UIManager& manager = UI::GetUIManager();
        view_->SetPosition(float(manager.ScreenWidth()) / 2 / scale.x - view_->GetSize().x / 2,
                           float(manager.ScreenHeight()) / 2 / scale.y - view_->GetSize().y / 2);
    }
    UI::PassiveSkillGraphView& View() { return *view_; }
    // A graph point in view units.
    PointF At(PointF graph) const { return {graph.x + view_->GetClientOrigin().x, graph.y + view_->GetClientOrigin().y}; }

private:
    // The order of the members matters, as they are destroyed from the last to the first: the view
    // goes before the graph it refers to, and the graph before the table handles and the manager.
    Resource::ResourceManager manager_;
    std::vector<Resource::ResourceHandle> held_;
    std::unique_ptr<Actions::PassiveSkillGraph> graph_;
    std::unique_ptr<UI::PassiveSkillGraphView> view_;
};

TEST_F(PassiveScreen, OnlyOrbitsOneToThreeGetAGroupBackdrop)
{
    const struct {
        const char* what;
        std::vector<uint32_t> orbits;
        size_t small, medium, largeHalves;
    } cases[] = {
        {"orbit 0 alone", {0}, 0, 0, 0},
        {"orbit 4 alone", {4}, 0, 0, 0},
        {"orbits 0 and 4", {0, 4}, 0, 0, 0},
        {"orbit 1: the small backdrop", {1}, 1, 0, 0},
        {"orbit 2: the medium backdrop", {2}, 0, 1, 0},
        {"orbit 3: the large one in two halves", {3}, 0, 0, 2},
        {"orbits 1 to 4: all three", {1, 2, 3, 4}, 1, 1, 2},
    };
    const UI::ImageReference small = UI::PassiveScreenArt(L"GroupBackgroundSmall");
    const UI::ImageReference medium = UI::PassiveScreenArt(L"GroupBackgroundMedium");
    const UI::ImageReference large = UI::PassiveScreenArt(L"GroupBackgroundLargeHalf");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Actions::PsgFile file;
        file.skillsPerOrbit = {1, 6, 12, 12, 12};
        // The group is placed off the origin, at (40, -30), so that a backdrop drawn at the origin
        // by mistake would not be counted.
        Actions::PsgGroupRecord group{40.0f, -30.0f, {}};
        uint32_t id = 1;
        // Each orbit listed gets one node at index 0, with ids counted up from 1 and no links.
        // Without links there are no edges, so the backdrops are all that can be drawn.
        for (uint32_t orbit : c.orbits) group.nodes.push_back({id++, orbit, 0, {}});
        file.groups = {group};
        OwnGraph own(file, id);
        const auto quads = BackgroundQuads(hud.harness.Device(), own.View());
        const PointF centre = own.At({40, -30});
        // A backdrop of odd width or height cannot be centred on a whole unit, so its middle is
        // expected half a unit further: a width of 101 adds 0.5 and a width of 100 adds nothing.
        EXPECT_EQ(QuadsOfArtAt(quads, small, {centre.x + float(small.Width() % 2) / 2, centre.y + float(small.Height() % 2) / 2}), c.small);
        EXPECT_EQ(QuadsOfArtAt(quads, medium, {centre.x + float(medium.Width() % 2) / 2, centre.y + float(medium.Height() % 2) / 2}), c.medium);
        const float halfX = float(large.Width() % 2) / 2;
        // The two halves meet at the group's centre, one above and one below, so their own centres
        // lie half an image height away from it. The sum is 2 when both are there.
        EXPECT_EQ(QuadsOfArtAt(quads, large, {centre.x + halfX, centre.y - large.Height() / 2.0f}) +
                      QuadsOfArtAt(quads, large, {centre.x + halfX, centre.y + large.Height() / 2.0f}),
                  c.largeHalves);
        EXPECT_EQ(quads.size(), c.small + c.medium + c.largeHalves) << "nothing but the backdrops";
    }
}

TEST_F(PassiveScreen, AnEdgeIsDrawnWhenItsBoxMeetsTheScreenWhereverItsEndsAre)
{
    const struct {
        const char* what;
        PointF from, to;
        bool drawn;
    } cases[] = {
        {"across the screen, both ends far off it", {-3000, -100}, {3000, 100}, true},
        {"down through the screen, both ends far off it", {20, -3000}, {-20, 3000}, true},
        {"on the screen", {-100, 0}, {100, 0}, true},
        {"beside the screen", {-3000, 3000}, {3000, 3100}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Actions::PsgFile file;
        file.skillsPerOrbit = {1, 6, 12, 12, 12};
        // Each group holds a single node on orbit 0, which sits exactly on the group's centre, and
        // node 1 links to node 2. That makes one straight edge between the two points. The graph's
        // origin is at the screen's middle, so the coordinates in the table are distances from
        // there.
        file.groups = {{c.from.x, c.from.y, {{1, 0, 0, {2}}}}, {c.to.x, c.to.y, {{2, 0, 0, {}}}}};
        OwnGraph own(file, 2);
        ASSERT_EQ(own.View().Edges().size(), 1u);
        const auto quads = BackgroundQuads(hud.harness.Device(), own.View());
        EXPECT_EQ(!quads.empty(), c.drawn) << quads.size();
        // What is drawn lies along the line between the two ends.
        const PointF a = own.At(c.from), b = own.At(c.to);
        for (const ItemTest::BatchQuad& q : quads) {
            // The distance of a quad's centre from the line is the cross product of m and d
            // divided by the length of d. For m = (50, 10) and d = (200, 0) it is |50 x 0 - 10 x
            // 200| / 200 = 10. The limit of 40 leaves room for the pieces the line is made of.
            const PointF m{(q.left + q.right) / 2 - a.x, (q.top + q.bottom) / 2 - a.y};
            const PointF d{b.x - a.x, b.y - a.y};
            const float off = std::abs(m.x * d.y - m.y * d.x) / std::hypot(d.x, d.y);
            EXPECT_LT(off, 40.0f) << q.left << "," << q.top;
        }
    }
}

// --- the item requirement warning over the items the character wears ---

// What the worn items are made of; it outlives the session whose inventories hold them
// and the world that holds the character.
struct WornItemTypes {
    // The character: the sample's loopback player type (Positioned, Stats).
    Resource::ResourceManager objectResources;
    // The registration takes a reference to the register, so the register has to be declared first
    // and is destroyed after it.
    Game::TypeRegister objectRegister;
    Game::ObjectTypeRegistration objectTypes{objectRegister};
    // The item types, and a skill gem's level rows (attribute level = gem level), which
    // refer to their granted effect in the default manager: the sample has none. Both go
    // with the test.
    std::optional<Items::Testing::ItemTypes> itemTypes;
    Data::Testing::Tables gemTables{Resource::GetDefaultResourceManager()};
};

// The order of the bases is what keeps the item types alive long enough: WornItemTypes is
// constructed before PassiveScreen and destroyed after it, so the session and the world go first.
class PassiveWarning : public WornItemTypes, public PassiveScreen {
protected:
    // The stat id of dexterity, which SetAttributes writes and the warning reads.
    static constexpr uint32_t kDexterity = 590;
    // A gem of this level at full dexterity weight asks (3 x 20 + 11) x 0.7, rounded: 50.
    static constexpr uint32_t kGemLevel = 20;

    PassiveWarning()
    {
        // The effect row is written first because every level row below refers to it as row 0.
        Data::TableWriter effects(29);
        const uint32_t e = effects.AddRow();
        effects.String(e, 0, L"Quick");
        effects.U32(e, 9, 8);
        effects.String(e, 13, L"");
        effects.U32(e, 25, 8);
        gemTables.Put<Data::GrantedEffects_Row>(effects);
        Data::TableWriter levels(124);
        // One row for each gem level from 1 to 20, so the row index is the level minus 1. The
        // level is written twice, at offset 8 as the gem's level and at offset 72 as the level its
        // attribute need is worked out from.
        for (uint32_t level = 1; level <= kGemLevel; ++level) {
            const uint32_t r = levels.AddRow();
            levels.Ref(r, 0, 0);
            levels.U32(r, 8, level);
            levels.RefList(r, 12, {});
            levels.Ref(r, 52, Data::NoRowIndex);
            levels.RefList(r, 76, {});
            levels.U32List(r, 84, {});
            levels.RefList(r, 116, {});
            levels.U32(r, 72, level);
        }
        gemTables.Put<Data::GrantedEffectsPerLevel_Row>(levels);

        using Kind = Items::ItemComponentKind;
        itemTypes.emplace();
        // The bracer has a requirement of its own, set to dexterity 40, while the band lacks that
        // component altogether. With the band, whatever the warning shows must come from its gems.
        wornType_ = itemTypes->Add(L"Metadata/Items/Test/Bracer", {Kind::AttributeRequirements, Kind::Base, Kind::Sockets});
        Items::Testing::TypeOf<Items::AttributeRequirementsType>(wornType_).dexterity = 40;
        bandType_ = itemTypes->Add(L"Metadata/Items/Test/Band", {Kind::Base, Kind::Sockets});
        gemType_ = itemTypes->Add(L"Metadata/Items/Test/QuickGem", {Kind::Base, Kind::SkillGem});
        auto& gem = Items::Testing::TypeOf<Items::SkillGemType>(gemType_);
        // The weights are in the order strength, dexterity, intelligence, so the whole need falls
        // on dexterity.
        gem.weights = {0, 100, 0};
        gem.grantedEffect = gemTables.Get<Data::GrantedEffects_Row>()->RowAt(0);
        gem.effectLevels = gemTables.Get<Data::GrantedEffectsPerLevel_Row>();
        gem.maxEffectLevel = kGemLevel;

        // The character stands in the world; the server's message 12 makes it the local
        // player, and the in-game UI binds again on entering, as the game does.
        world.CreateTileMap(8, 8);
        Game::GameObject& local = Game::GameObject::CreateLocal(
            world, Game::GetGameObjectType(L"Metadata/Test/LoopbackPlayer", objectResources, objectRegister));
        world.GetObjectManager().FlushPending();
        stats_ = Game::GetStatsComponent(local);
        // The object has to stand in the world before the connection is made, because the local
        // player message names it by its id. The allocation is sent ahead of it.
        Connect({Passives(3, 0, {101}), TestPeers::LocalPlayerMessage(local.Id())});
        EXPECT_TRUE(PumpUntil([&] { return world.LocalPlayer() == &local; }));
        hud.ui->BindPlayer(session.get(), &world);
        hud.ui->OpenPanel(&Panel(), false);
        EXPECT_TRUE(PumpUntil([&] { return Panel().BoundToPassives(); }));
    }
    ~PassiveWarning() override
    {
        // The UI is unbound first so that the panel lets go of the session, and the inventories
        // are emptied after that, while the item types still exist. The session may be missing if
        // the login failed.
        hud.ui->BindPlayer(nullptr, nullptr);
        if (session) session->Inventories(0).Clear();
    }

    void SetAttributes(int32_t strength, int32_t dexterity, int32_t intelligence)
    {
        // A contribution is added to what is there, so the difference to the present value is
        // passed: with dexterity at 100 and 28 wanted, -72 is added. This lets the function be
        // called again and again with absolute values.
        const std::pair<Stats::StatId, int32_t> values[] = {{584, strength}, {kDexterity, dexterity}, {587, intelligence}};
        for (const auto& [stat, value] : values)
            stats_->Type().BaseStats().AddContribution(stat, Stats::BaseStatSource, value - stats_->GetStat(stat));
    }
    // An item of the type with gems of kGemLevel in these sockets, its sockets grouped as
    // given.
    std::shared_ptr<Items::Item> Item(const Items::ItemObjectTypeHandle& type, std::vector<uint8_t> groups,
                                      std::vector<uint32_t> gemSockets)
    {
        // The groups give the number of sockets in each linked set, so {3, 4} makes seven sockets.
        // Gem sockets are counted from 0 and are not checked against that number, which is what
        // lets one case put a gem past the end.
        auto item = std::make_shared<Items::Item>(type);
        auto& sockets = *item->Get<Items::Sockets>();
        sockets.groups = std::move(groups);
        for (uint32_t socket : gemSockets) {
            sockets.items[socket] = std::make_unique<Items::Item>(gemType_);
            sockets.items[socket]->Get<Items::SkillGem>()->level = kGemLevel;
        }
        return item;
    }
    // An inventory holding the item at (0, 0): equipment (restricted) or the main one.
    void Hold(uint32_t id, bool equipment, std::shared_ptr<Items::Item> item)
    {
        // Equipment is kind 0 with the restricted mark, the main inventory is kind 1 without it,
        // and just the former counts as worn. The grid is given to the session before the item is
        // placed, and the item has to know its own cell before PlaceItem is called.
        Items::InventoryGrid::Header header;
        header.kind = equipment ? 0 : 1;
        header.width = header.height = 4;
        header.restricted = equipment ? 1 : 0;
        auto grid = std::make_shared<Items::InventoryGrid>(header);
        session->Inventories(0).ApplyAdd(id, grid, 0, 0);
        auto placed = std::make_shared<Items::PlacedItem>();
        placed->itemId = id + 100;
        placed->item = std::move(item);
        placed->PlaceAt(0, 0);
        EXPECT_TRUE(grid->PlaceItem(placed));
    }

    Game::StatsComponent* stats_ = nullptr;
    Items::ItemObjectTypeHandle wornType_, bandType_, gemType_;
};

TEST_F(PassiveWarning, TheBoxTellsWhatTheWornItemsAndTheirGemsNeedBeyondTheCharacter)
{
    const std::wstring dexterityShortBy12 = L"Item Requirements:\n12 more Dexterity required";
    // The bracer asks for 40 and the gem for 50, so 40 - 28 and 50 - 38 both come to 12. For a gem
    // in the bracer the larger need counts, not the sum. The sixth socket has index 5, and it is
    // read even when the groups add up to seven; with {2}, socket 3 does not exist for the
    // warning.
    const struct {
        const char* what;
        int32_t dexterity;
        bool equipment;
        bool band;  // the band (no requirement of its own), else the bracer (dexterity 40)
        std::vector<uint8_t> groups;
        std::vector<uint32_t> gemSockets;
        std::wstring text;  // empty: the box is hidden
    } cases[] = {
        {"a worn bracer, dexterity short by 12", 28, true, false, {}, {}, dexterityShortBy12},
        {"exactly met", 40, true, false, {}, {}, L""},
        {"more than met", 60, true, false, {}, {}, L""},
        {"the bracer in the main inventory", 28, false, false, {}, {}, L""},
        {"a gem in a worn band", 38, true, true, {1}, {0}, dexterityShortBy12},
        {"a gem above the bracer's own need", 38, true, false, {2}, {1}, dexterityShortBy12},
        {"a gem in a band in the main inventory", 38, false, true, {1}, {0}, L""},
        {"a gem in the sixth socket", 38, true, true, {6}, {5}, dexterityShortBy12},
        {"seven sockets: the sixth is the last read", 38, true, true, {3, 4}, {5}, dexterityShortBy12},
        {"a gem past the socket count", 38, true, true, {2}, {3}, L""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The inventory of the previous case is removed, as each case uses id 1 and its item would
        // otherwise count as well.
        session->Inventories(0).Clear();
        SetAttributes(100, c.dexterity, 100);
        Hold(1, c.equipment, Item(c.band ? bandType_ : wornType_, c.groups, c.gemSockets));
        UI::PassiveSkillPanel& panel = Panel();
        panel.UpdateItemRequirementWarning();
        EXPECT_EQ(panel.WarningBox().IsVisible(), !c.text.empty());
        if (c.text.empty()) continue;
        EXPECT_EQ(panel.WarningLabel().GetText(), c.text);
        // The box has a fixed height on the screen and is 20 units larger than its text in both
        // directions, so it has to be sized again whenever the text changes.
        EXPECT_FLOAT_EQ(panel.WarningBox().GetY(), 205.0f);
        EXPECT_FLOAT_EQ(panel.WarningBox().GetSize().x, panel.WarningLabel().GetSize().x + 20.0f);
        EXPECT_FLOAT_EQ(panel.WarningBox().GetSize().y, panel.WarningLabel().GetSize().y + 20.0f);
    }
}

TEST_F(PassiveWarning, AHiddenPanelLeavesTheBoxAndTheNextShowingRecomputesIt)
{
    UI::PassiveSkillPanel& panel = Panel();
    SetAttributes(100, 100, 100);
    Hold(1, true, Item(wornType_, {}, {}));
    panel.UpdateItemRequirementWarning();
    ASSERT_FALSE(panel.WarningBox().IsVisible());
    hud.ui->ClosePanel(&panel, false);
    ASSERT_FALSE(panel.IsVisible());
    SetAttributes(100, 28, 100);
    // With the panel closed the call leaves the box as it was computed at 100 dexterity, that is,
    // hidden. Opening the panel works the warning out afresh: 40 - 28 = 12.
    panel.UpdateItemRequirementWarning();
    EXPECT_FALSE(panel.WarningBox().IsVisible());
    hud.ui->OpenPanel(&panel, false);
    EXPECT_TRUE(panel.WarningBox().IsVisible());
    EXPECT_EQ(panel.WarningLabel().GetText(), L"Item Requirements:\n12 more Dexterity required");
}

class PassiveZoom : public ::testing::Test {
protected:
    // Made by Build() rather than with the fixture, because the zoom constants are read while the
    // panel is being built.
    std::unique_ptr<HudTest::HudHarness> hud;
    UI::PassiveSkillPanel& Panel()
    {
        return dynamic_cast<UI::PassiveSkillPanel&>(*hud->Panel(UI::HudPanel::PassiveSkill));
    }
    // Constants defined before the layout's own win.
    void Build(std::vector<std::pair<const wchar_t*, float>> constants)
    {
        // Constants are shared by the whole UI and outlive a harness, so those of the previous
        // case are cleared before the new ones are defined.
        UI::ClearUiConstants();
        for (const auto& [name, value] : constants) UI::DefineNumberConstant(name, value);
        hud = std::make_unique<HudTest::HudHarness>();
    }
};

TEST_F(PassiveZoom, TheDefaultZoomStartsTheSliderAtMostAt100AndBadLimitsKeepTheScale)
{
    // The slider counts in hundredths of the scale. A default of 1.5 would be 150 but is held to
    // 100, so the start is at scale 1. With bad limits the scale stays 1 and the slider wants 100:
    // a range of 30 to 0 leaves it at 30, and one of 200 to 100 at 200, so the lower limit has the
    // last word.
    const struct {
        const char* what;
        float min, max, deflt;
        bool valid;
        int32_t slider;
        float scale;
    } cases[] = {
        {"default 1.5 starts at 100", 0.3f, 2.0f, 1.5f, true, 100, 1.0f},
        {"default 0.8", 0.3f, 2.0f, 0.8f, true, 80, 0.8f},
        {"default 0.5 where the slider already stands", 0.3f, 2.0f, 0.5f, true, 50, 0.5f},
        // Unusable limits: the slider shows the kept scale as far as its range lets it.
        {"min of 0", 0.0f, 2.0f, 0.5f, false, 100, 1.0f},
        {"max of 0", 0.3f, 0.0f, 0.5f, false, 30, 1.0f},
        {"min above max", 2.0f, 1.0f, 0.5f, false, 200, 1.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Build({{L"$PSMinZoom", c.min}, {L"$PSMaxZoom", c.max}, {L"$PSDefaultZoom", c.deflt}});
        UI::PassiveSkillPanel& panel = Panel();
        EXPECT_EQ(panel.ZoomLimitsValid(), c.valid);
        EXPECT_EQ(panel.ZoomSlider().GetValue(), c.slider);
        EXPECT_FLOAT_EQ(panel.View().GetScaleFactor(), c.scale);
        UI::MouseEvent wheel;
        // Turning the wheel must not bring unusable limits into play after all: the scale stays
        // finite in each case, and at 1 where the limits are bad.
        wheel.wheelNotches = -3;
        panel.OnMouseWheel(wheel);
        EXPECT_TRUE(std::isfinite(panel.View().GetScaleFactor()));
        if (!c.valid) EXPECT_FLOAT_EQ(panel.View().GetScaleFactor(), 1.0f);
        // The old harness is destroyed before the next Build(), since the assignment there would
        // make the new one while the old one still exists.
        hud.reset();
    }
}

TEST_F(PassiveZoom, WheelNotchesZoomByTenPointsAboutTheMouseWithinTheLimits)
{
    // Forward notches are negative and each is worth 0.1 of scale: -3 gives 1.0 + 0.3 = 1.3, or
    // 1.2 where the maximum is lower. Forty back would reach -3.0 and stop at 0.3.
    const struct {
        const char* what;
        float max;
        int notches;
        float scale;
    } cases[] = {
        {"three forward notches", 2.0f, -3, 1.3f},
        {"three forward notches past the maximum", 1.2f, -3, 1.2f},
        {"two back", 2.0f, 2, 0.8f},
        {"far back stops at the minimum", 2.0f, 40, 0.3f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Build({{L"$PSMinZoom", 0.3f}, {L"$PSMaxZoom", c.max}, {L"$PSDefaultZoom", 1.0f}});
        UI::PassiveSkillPanel& panel = Panel();
        UI::PassiveSkillGraphView& view = panel.View();
        hud->ui->OpenPanel(&panel, false);
        // The graph point under the mouse, before and after.
        const PointF mouse{400, 300};
        // Converts the mouse from pixels to view units at the present scale and subtracts the
        // view's position. With a scale of 2 and the view at -100, pixel 400 is point 400 / 2 +
        // 100 = 300. The scale is read on each call because the zoom changes it.
        const auto under = [&] {
            const PointF scale = view.GetScale();
            return PointF{mouse.x / scale.x - view.GetScreenPosition().x, mouse.y / scale.y - view.GetScreenPosition().y};
        };
        const PointF before = under();
        UI::MouseEvent wheel;
        wheel.window = mouse;
        wheel.wheelNotches = c.notches;
        panel.OnMouseWheel(wheel);
        EXPECT_NEAR(view.GetScaleFactor(), c.scale, 1e-4);
        // The product is rounded, since 1.3f times 100 need not be exactly 130 and cutting it off
        // could give 129.
        EXPECT_EQ(panel.ZoomSlider().GetValue(), int32_t(std::lround(c.scale * 100)));
        // The point stays put unless keeping the graph over the screen moved it.
        if (c.scale >= 1.0f) {
            const PointF after = under();
            EXPECT_NEAR(after.x, before.x, 0.5f);
            EXPECT_NEAR(after.y, before.y, 0.5f);
        }
        hud.reset();
    }
}

TEST_F(PassiveZoom, DraggingStopsAtTheGraphsEndsAndASmallGraphStaysCentred)
{
    // The minimum of 0.05 is far lower than in the other tests, so that the whole graph can become
    // smaller than the screen in the last part.
    Build({{L"$PSMinZoom", 0.05f}, {L"$PSMaxZoom", 2.0f}, {L"$PSDefaultZoom", 1.0f}});
    UI::PassiveSkillPanel& panel = Panel();
    UI::PassiveSkillGraphView& view = panel.View();
    hud->ui->OpenPanel(&panel, false);
    const UI::RectF screen = panel.GetScreenRect();
    const struct {
        const char* what;
        PointF delta;
    } drags[] = {{"far right", {100000, 0}}, {"far left", {-100000, 0}}, {"far down", {0, 100000}}, {"far up", {0, -100000}}};
    for (const auto& d : drags) {
        // Each move is far longer than the graph, so it has to be cut short. Moving the graph
        // right brings its left edge to the screen's left edge and no further, and the other
        // directions work the same way, so no empty space opens up beside the graph.
        panel.PanBy(d.delta);
        const UI::RectF v = view.GetScreenRect();
        if (d.delta.x > 0) EXPECT_NEAR(v.left, screen.left, 0.5f) << d.what;
        if (d.delta.x < 0) EXPECT_NEAR(v.right, screen.right, 0.5f) << d.what;
        if (d.delta.y > 0) EXPECT_NEAR(v.top, screen.top, 0.5f) << d.what;
        if (d.delta.y < 0) EXPECT_NEAR(v.bottom, screen.bottom, 0.5f) << d.what;
    }
    // Zoomed far out the graph is smaller than the screen and stays centred.
    UI::MouseEvent wheel;
    // A hundred notches back from scale 1 go well past the minimum, so the zoom ends at 0.05.
    wheel.wheelNotches = 100;
    panel.OnMouseWheel(wheel);
    // On an axis where the graph is smaller than the screen there is nothing to scroll, so this
    // move has to leave it centred.
    panel.PanBy({300, 200});
    const UI::RectF v = view.GetScreenRect();
    EXPECT_LT(v.right - v.left, screen.right - screen.left);
    EXPECT_NEAR((v.left + v.right) / 2, (screen.left + screen.right) / 2, 1.0f);
    EXPECT_NEAR((v.top + v.bottom) / 2, (screen.top + screen.bottom) / 2, 1.0f);
}

TEST_F(PassiveZoom, TheEdgeBandScrollsAQuarterWidthPerSecondOnlyInFront)
{
    Build({{L"$PSMinZoom", 0.3f}, {L"$PSMaxZoom", 2.0f}, {L"$PSDefaultZoom", 1.0f}});
    UI::PassiveSkillPanel& panel = Panel();
    UI::PassiveSkillGraphView& view = panel.View();
    hud->ui->OpenPanel(&panel, false);
    UI::UIRoot& root = hud->harness.Root();
    Platform::Window& window = hud->harness.Window();
    // The graph moves against the edge the mouse is at: the left band pushes it right, so the
    // expected x is +1, and the right band gives -1. A corner lies in two bands and moves both
    // axes at once.
    const struct {
        const char* what;
        PointF mouse;
        bool foreground;
        bool dragging;
        PointF move;  // in quarter widths
    } cases[] = {
        {"left band", {3, 360}, true, false, {1, 0}},
        {"top-left corner", {3, 3}, true, false, {1, 1}},
        {"right band", {1277, 360}, true, false, {-1, 0}},
        {"middle: nothing", {640, 360}, true, false, {0, 0}},
        {"another window in front", {3, 360}, false, false, {0, 0}},
        {"while dragging", {3, 360}, true, true, {0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Start in the middle of the graph so that nothing clamps the small moves.
        view.SetPosition(-view.GetSize().x / 2 + 640 / view.GetScale().x, -view.GetSize().y / 2 + 360 / view.GetScale().y);
        window.SetForeground(c.foreground);
        UI::MouseEvent move;
        move.window = c.mouse;
        move.local = {c.mouse.x / panel.GetScale().x, c.mouse.y / panel.GetScale().y};
        // The pointer is really moved, so that the root works out which control is under it;
        // scrolling depends on the mouse being over the panel.
        UiTest::UiDriver(hud->harness).MoveTo(int(c.mouse.x), int(c.mouse.y));
        bool inside = false;
        // The mouse may be over a child such as a node button, so the parents are followed upwards
        // until the panel is found. Without this check, the cases that expect no movement could
        // pass just because the mouse was elsewhere.
        for (const UI::Control* over = root.GetHover(); over != nullptr; over = over->GetParent()) inside |= over == &panel;
        ASSERT_TRUE(inside) << (root.GetHover() ? UiText(root.GetHover()->GetFullName()) : "nothing");
        if (c.dragging) {
            // A left press on the panel starts a drag, during which the edge band has to stay
            // still or the graph would be moved twice.
            move.button = UI::kMouseLeft;
            panel.OnMouseDown(move);
        }
        const PointF before = view.GetPosition();
        panel.Update(0.0f, 0.1f);
        // A quarter of the width per second over 0.1 s: a view 2400 wide moves 60 units. The same
        // distance is used for the vertical axis, so it too depends on the width and not on the
        // height.
        const float quarter = view.GetSize().x * 0.25f * 0.1f;
        EXPECT_NEAR(view.GetX() - before.x, c.move.x * quarter, 0.01f);
        EXPECT_NEAR(view.GetY() - before.y, c.move.y * quarter, 0.01f);
        // The drag is ended again so that it does not carry over into a case that follows.
        if (c.dragging) panel.OnMouseUp(move);
    }
    window.SetForeground(false);
}

}  // namespace
