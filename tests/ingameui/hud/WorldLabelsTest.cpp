// The world-object labels: which labels show, where they stand, the hover that raises a
// label and shows a ground item's description, and how objects come and go.
#include "ingameui/hud/WorldLabels.h"

#include "LabelObjects.h"
#include "BarePlayer.h"
#include "PlayerState.h"
#include "ingame/ClientWorld.h"
#include "ingameui/hud/InGameUI.h"
#include "ingameui/items/WorldObjectPopup.h"
#include "network/instance/InstanceSession.h"
#include "objects/Positioned.h"
#include "objects/types/ComponentLookup.h"
#include "renderer/Camera.h"
#include "scripting/Render.h"
#include "scripting/Targetable.h"
#include "support/ui/UiHarness.h"
#include "ui/ControlTypes.h"
#include "ui/controls/LayoutFrames.h"
#include "ui/layout/UiConstants.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>

namespace {

// The in-game state as the labels use it: hovering raises its event as the state does.
class LabelState : public UI::InGameStateLink {
public:
    // The stub answers with a constant, so no label test here depends on a life mode.
    int32_t GetLifeMode() const override { return 0; }
    Game::GameObject* HoveredEntity() const override { return hovered; }
    // The fixture hands its camera straight to Bind, so the state has none to offer.
    Renderer::PerspectiveCamera* ViewCamera() override { return nullptr; }
    void SetHoveredEntity(Game::GameObject* entity) override
    {
        // Recorded before the comparison, so hoverCalls also holds repeated and null hovers. The
        // event is raised on a real change alone, and after hovered is set, so a listener that
        // asks HoveredEntity already gets the new object.
        hoverCalls.push_back(entity);
        if (entity == hovered) return;
        hovered = entity;
        changed.Invoke();
    }
    void SetCursorPosition(const UI::MouseEvent& event) override { cursor = event.window; }
    void OnWorldMouseDown(UI::MouseEvent& event) override { presses.push_back(event.button); }
    Utility::CallbackList<>* HoveredEntityEvent() override { return &changed; }

    Game::GameObject* hovered = nullptr;
    std::vector<Game::GameObject*> hoverCalls;
    // Starts outside the screen, so a position that a label passed on can be told from none.
    UI::PointF cursor{-1, -1};
    std::vector<int32_t> presses;
    Utility::CallbackList<> changed;
};

constexpr uint32_t kNow = 100000;

// A world with two players, Hero as the local one and Anna as another, and a labels control
// covering a 1280 by 720 screen. Tests queue objects, run Frame to have them labelled, then read
// labels, layers and the recording state.
class WorldLabelsTest : public LabelTest::LabelObjects {
protected:
    WorldLabelsTest()
    {
        area_.CreateTileMap(50, 50);
        into_ = &area_;
        // The label fonts (the sample layout defines none).
        UI::DefineTextConstant(L"$fontNameSmallcaps", L"DejaVu Sans");
        UI::DefineNumberConstant(L"$globalFontSizeNormal", 20);
        UI::DefineNumberConstant(L"$globalFontSizeSmall", 16);
        // World x and y are screen pixels; world z (up is negative) moves a point up the
        // screen by as much.
        Platform::D3DXMATRIX view, projection;
        Platform::D3DXMatrixIdentity(&view);
        // With row vectors this entry adds z to y, and the projection below has its top at 0 and
        // bottom at 720, so y grows downwards. The world point (100, 200, -50) gets view y 200 -
        // 50 = 150 and lands on pixel (100, 150).
        view.m[2][1] = 1.0f;
        Platform::D3DXMatrixOrthoOffCenterLH(&projection, 0.0f, 1280.0f, 720.0f, 0.0f, -10000.0f, 10000.0f);
        camera_.viewportWidth = 1280;
        camera_.viewportHeight = 720;
        camera_.SetMatrices(view, projection, {0.0f, 0.0f, 0.0f});
        // Registered before Into loads the Hero type, whose file names a Player component.
        ot_.Registry().Emplace<Game::SimpleComponentFactory<TestObjects::BarePlayerType>>();
        Write("Metadata/Hero.ot", L"version 2 extends \"nothing\" BaseEvents { no_serialise = true } Player { }");
        Write("Metadata/Hero.otc", L"version 2 extends \"nothing\"");
        hero_ = &Into(L"Metadata/Hero", L"Hero");
        // The local player decides whose allocations count as own: those with hero_'s id do, those
        // with anna_'s do not.
        static_cast<Game::World&>(area_).SetLocalPlayer(hero_);
        anna_ = &Into(L"Metadata/Hero", L"Anna");
        labels_ = new UI::WorldLabels();
        // The root frame's child list takes the control over. labels_ is a plain pointer to it and
        // is not deleted through itself; the destructor clears the list instead.
        ui_.RootFrame().Children().Append(labels_);
        labels_->SetPosition(0, 0);
        labels_->SetSize(1280, 720);
        // The control is given addresses of fixture members, so it has to be gone before they are
        // destroyed.
        labels_->Bind(&state_, &session_, &camera_);
    }
    ~WorldLabelsTest() override
    {
        // The order matters: the labels refer to the objects, the state, the session and the
        // camera, so the controls go first, then the objects, and the shared UI constants last so
        // that the next test starts without them.
        ui_.RootFrame().Children().DeleteAllOfType(UI::kAnyControlType, true);
        area_.GetObjectManager().Clear();
        UI::ClearUiConstants();
    }

    // A player in the session's world, named.
    Game::GameObject& Into(const wchar_t* type, const wchar_t* name)
    {
        Game::GameObject& object = InFolder([&]() -> Game::GameObject& {
            return Game::GameObject::CreateLocal(area_, Game::GetGameObjectType(type, resources_, reg_));
        });
        // Takes the newly created object out of the manager's pending list before the test uses
        // it, so that the area can find the player when an allocation names its id.
        area_.GetObjectManager().FlushPending();
        // Gives the player the name that an allocation block later shows for its id.
        TestObjects::ReadPlayerState(
            *Game::GetPlayerComponent(object), name, 0);
        return object;
    }
    static void Place(Game::GameObject& object, int32_t x, int32_t y)
    {
        // The cast is unchecked, so the object has to have a Game::Positioned as its positioned
        // component.
        static_cast<Game::Positioned&>(object.GetPositioned()).Teleport({x, y});
    }
    // Places the object before queueing it. Queueing makes no label yet: that happens in the next
    // Frame, so Label may be asked for after that. Objects queued without coordinates share the
    // point (20, 20).
    Game::GameObject& Queued(Game::GameObject& object, int32_t x = 20, int32_t y = 20)
    {
        Place(object, x, y);
        labels_->QueueEntity(object);
        return object;
    }
    // One update of the labels, which takes in the queued objects, applies the showing rule,
    // places the labels and drops those whose object is no longer targetable.
    void Frame() { labels_->Update(0.0f, 0.016f); }
    // The object must already have its label, from a Frame run after it was queued.
    UI::Control& Label(const Game::GameObject& object)
    {
        UI::Control* label = labels_->LabelOf(object);
        EXPECT_NE(label, nullptr);
        return *label;
    }
    // Where an object's label stands (screen pixels): the object's point, raised by its
    // selection height or not, less the label's anchor (a ground item's name row centre,
    // else the label's middle) floored and scaled.
    UI::PointF StandingPlace(Game::GameObject& object, bool raised)
    {
        const Game::Render& render = *Game::GetRenderComponent(object);
        const UI::Control& label = Label(object);
        const Utility::PointF at = static_cast<Game::Positioned&>(object.GetPositioned()).Drawn();
        // Up is negative, so the selection height is subtracted: a current height of 0 and a
        // selection height of 50 give z = -50, which this camera draws 50 pixels higher.
        const float z = render.CurrentHeight() - (raised ? render.SelectionHeight() : 0.0f);
        const Platform::D3DXVECTOR2 p = camera_.WorldToScreen({at.x, at.y, z});
        // A ground item's label is a WorldObjectPopup and hangs by its name row; other labels fail
        // the cast and hang by their middle.
        const auto* popup = dynamic_cast<const UI::WorldObjectPopup*>(&label);
        const UI::PointF anchor = popup != nullptr ? popup->GetNameRowCentre()
                                                   : UI::PointF{label.GetWidth() * 0.5f, label.GetHeight() * 0.5f};
        const UI::PointF scale = label.GetScale();
        // The anchor is floored in the label's own units before scaling, not after. With p.x =
        // 200, an anchor of 61.5 and a scale of 0.5 the left edge is 200 - 61 * 0.5 = 169.5.
        return UI::PointF{p.x - std::floor(anchor.x) * scale.x, p.y - std::floor(anchor.y) * scale.y};
    }
    // An allocation running from the test's tick count on.
    uint32_t Now() const { return Platform::TickCount(); }

    UiTest::UiHarness ui_;
    InGame::ClientWorld area_;
    // The session is built on area_, so area_ has to be declared above it; it is then also
    // destroyed after it. The stream lives in memory, so no connection is opened.
    Network::InstanceSession session_{area_, Network::SocketStream::InMemory(), 1, L"Hero",
                                      Network::SessionKeyBlock(std::array<uint8_t, 64>{})};
    Renderer::PerspectiveCamera camera_{Platform::D3DXVECTOR3{0.0f, 0.0f, -1.0f}};
    LabelState state_;
    UI::WorldLabels* labels_ = nullptr;
    // Both players belong to the area's object manager, and these pointers end with its Clear in
    // the destructor.
    Game::GameObject* hero_ = nullptr;
    Game::GameObject* anna_ = nullptr;
};

// Seven kinds of object go through six settings on the same labels, so each row also checks that
// nothing sticks from the row before.
TEST_F(WorldLabelsTest, TheRuleShowsOwnAllocationsAlwaysAndTheRestOnlyWithShowAll)
{
    Game::GameObject& own = Queued(GroundItem(1, hero_->Id(), 600000, Now()));
    Game::GameObject& others = Queued(GroundItem(1, anna_->Id(), 600000, Now()));
    Game::GameObject& plain = Queued(GroundItem(1));
    Game::GameObject& white = Queued(GroundItem(0));
    Game::GameObject& small = Queued(Chest(false));
    Game::GameObject& large = Queued(Chest(true));
    Game::GameObject& well = Queued(Other());
    // The first five flags are the input, the next seven say which labels show, and the last says
    // whether the plain item's label takes the mouse. In "always and filter, key up" the filter
    // hides the white item; the next row differs by the held key alone, and the white item shows.
    // The small chest stays hidden in each row.
    const struct {
        const char* name;
        bool showAll, always, filter, keyPickup, held;
        bool own, others, plain, white, small, large, well;
        bool plainMouse;
    } cases[] = {
        {"key up, nothing on", false, false, false, false, false, true, false, false, false, false, false, false, false},
        {"show all", true, false, false, false, false, true, true, true, true, false, true, true, true},
        {"always and filter, key up", true, true, true, false, false, true, true, true, false, false, true, true, true},
        {"always and filter, key held", true, true, true, false, true, true, true, true, true, false, true, true, true},
        {"key pick-up, key up", true, true, false, true, false, true, true, true, true, false, true, true, false},
        {"key pick-up, key held", true, true, false, true, true, true, true, true, true, false, true, true, true},
    };
    for (const auto& c : cases) {
        // Each row sets all the options anew, and both these and the show-all flag are in place
        // before the update that applies them.
        Options(c.always, c.filter, c.keyPickup, kHighlightKey, c.held);
        labels_->SetShowAll(c.showAll);
        Frame();
        EXPECT_EQ(Label(own).IsVisible(), c.own) << c.name;
        EXPECT_EQ(Label(others).IsVisible(), c.others) << c.name;
        EXPECT_EQ(Label(plain).IsVisible(), c.plain) << c.name;
        EXPECT_EQ(Label(white).IsVisible(), c.white) << c.name;
        EXPECT_EQ(Label(small).IsVisible(), c.small) << c.name;
        EXPECT_EQ(Label(large).IsVisible(), c.large) << c.name;
        EXPECT_EQ(Label(well).IsVisible(), c.well) << c.name;
        // Showing and taking the mouse are separate: with key pick-up on and the key up, the plain
        // item's label is visible but lets the mouse through until the key is held.
        EXPECT_EQ(Label(plain).IsMouseEnabled(), c.plainMouse) << c.name;
        // An own running allocation takes the mouse whatever the key.
        EXPECT_TRUE(Label(own).IsMouseEnabled()) << c.name;
        // Without show-all the well's label must not take the mouse. With show-all this line holds
        // either way, so it demands nothing there.
        EXPECT_FALSE(Label(well).IsMouseEnabled() && !c.showAll) << c.name;
    }
}

TEST_F(WorldLabelsTest, AllocationsNameTheirPlayerAndAnotherPlayersDims)
{
    Game::GameObject& own = Queued(GroundItem(1, hero_->Id(), 600000, Now()));
    Game::GameObject& others = Queued(GroundItem(1, anna_->Id(), 600000, Now()));
    // The id 4242 stands for an allocation to a player who is not in the area, so looking up the
    // name finds nobody.
    Game::GameObject& stranger = Queued(GroundItem(1, 4242, 600000, Now()));
    Frame();
    // The casts are to references, so a label of another type throws and ends the test here.
    auto& mine = dynamic_cast<UI::WorldObjectPopup&>(Label(own));
    auto& annas = dynamic_cast<UI::WorldObjectPopup&>(Label(others));
    auto& unknown = dynamic_cast<UI::WorldObjectPopup&>(Label(stranger));
    EXPECT_EQ(mine.AllocationName(), L"Hero");
    EXPECT_TRUE(mine.AllocationIsOwn());
    EXPECT_FLOAT_EQ(mine.GetBrightness(), 1.0f);
    EXPECT_EQ(annas.AllocationName(), L"Anna");
    EXPECT_FALSE(annas.AllocationIsOwn());
    EXPECT_FLOAT_EQ(annas.GetBrightness(), 0.45f);
    EXPECT_FLOAT_EQ(annas.GetSaturation(), 0.4f);
    // A player the area does not know: no allocation shown.
    EXPECT_EQ(unknown.Allocation(), nullptr);
    // The block exists even without an allocation and is merely hidden.
    EXPECT_FALSE(unknown.AllocationBlock()->IsVisible());
}

TEST_F(WorldLabelsTest, LabelsStandOverTheirObjectsAndTransitionsAtTheirPlace)
{
    Game::GameObject& door = Queued(Transition(), 30, 30);
    // The well stands on the same point as the door, so the difference between their labels comes
    // from the raising and the labels' own sizes, not from the place.
    Game::GameObject& well = Queued(Other(), 30, 30);
    labels_->SetShowAll(true);
    Frame();
    // With a selection height of 0 the raised and unraised places would be equal, and the loop
    // could not tell the two rules apart.
    ASSERT_GT(Game::GetRenderComponent(well)->SelectionHeight(), 0.0f);
    for (auto [object, raised] : {std::pair{&door, false}, std::pair{&well, true}}) {
        const UI::PointF want = StandingPlace(*object, raised);
        const UI::RectF rect = Label(*object).GetScreenRect();
        const UI::PointF got{rect.left, rect.top};
        EXPECT_NEAR(got.x, want.x, 0.01f);
        EXPECT_NEAR(got.y, want.y, 0.01f);
    }
    EXPECT_LT(Label(well).GetScreenRect().top, Label(door).GetScreenRect().top);
    EXPECT_GT(Label(well).GetScreenRect().left, 0.0f);
}

// Labels stand in screen pixels over their objects wherever the frame that holds them
// stands and whatever its scale: an update finds the layers' place anew, so a change
// between two updates moves no label off its object.
TEST_F(WorldLabelsTest, LabelsKeepOverTheirObjectsWhenTheirFrameMovesOrIsRescaled)
{
    Game::GameObject& well = Queued(Other(), 30, 30);
    Game::GameObject& door = Queued(Transition(), 60, 20);
    Game::GameObject& blade = Queued(GroundItem(2), 10, 50);
    labels_->SetShowAll(true);
    Frame();
    struct Case {
        const char* name;
        // A plain function pointer is enough because the lambdas capture nothing; the control
        // comes in as the argument.
        void (*change)(UI::WorldLabels& labels);
    };
    // The changes add up, since nothing is undone between cases. "moved again" therefore runs with
    // the resized frame, the shifted label layer, the factor of 1.5 and the changed scale mode
    // still in force.
    const Case cases[] = {
        {"as made", [](UI::WorldLabels&) {}},
        {"frame moved", [](UI::WorldLabels& labels) { labels.SetPosition(37.5f, -12.0f); }},
        {"frame resized", [](UI::WorldLabels& labels) { labels.SetSize(1100, 650); }},
        {"label layer moved", [](UI::WorldLabels& labels) { labels.LabelLayer().SetPosition(-9.0f, 14.0f); }},
        {"frame rescaled", [](UI::WorldLabels& labels) { labels.SetScaleFactor(1.5f, false, false); }},
        {"frame's scale mode", [](UI::WorldLabels& labels) { labels.SetScaleMode(UI::kScaleNone); }},
        {"moved again", [](UI::WorldLabels& labels) { labels.SetPosition(-20.0f, 5.0f); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.change(*labels_);
        // The labels are placed again by the update, so the rectangles are compared after it and
        // not straight after the change.
        Frame();
        for (auto [object, raised] : {std::pair{&well, true}, std::pair{&door, false}, std::pair{&blade, true}}) {
            // The expected place is worked out anew in each case from the label's present size and
            // scale, so it follows the rescaling too.
            const UI::PointF want = StandingPlace(*object, raised);
            const UI::RectF rect = Label(*object).GetScreenRect();
            EXPECT_NEAR(rect.left, want.x, 0.01f);
            EXPECT_NEAR(rect.top, want.y, 0.01f);
        }
    }
}

TEST_F(WorldLabelsTest, GroundLabelsComeFirstAndOffScreenOnesStayOutOfTheLayout)
{
    // Queued first, yet expected last in the layer, so the order cannot simply be the order of
    // queueing.
    Game::GameObject& well = Queued(Other());
    Game::GameObject& near = Queued(GroundItem(1), 20, 20);
    Game::GameObject& far = Queued(GroundItem(1), 1000, 20);
    labels_->SetShowAll(true);
    Frame();
    const auto& order = labels_->LabelLayer().Children().List();
    // The far item has a label as well; being off the screen keeps it out of the layout, not out
    // of the layer.
    ASSERT_EQ(order.size(), 3u);
    EXPECT_EQ(order[2], &Label(well));
    // The two ground labels may come in either order, so their type is checked and not which item
    // each belongs to.
    EXPECT_NE(dynamic_cast<UI::WorldObjectPopup*>(order[0]), nullptr);
    EXPECT_NE(dynamic_cast<UI::WorldObjectPopup*>(order[1]), nullptr);
    std::vector<const void*> laidOut;
    for (const UI::LabelGroup& group : labels_->Layout().Groups())
        for (const UI::LabelEntry& entry : group.members) laidOut.push_back(entry.key);
    // An entry's key is the address of the item's ground component, not of the object or its
    // label. The well is missing here too, although it is on the screen: its label takes no part
    // in this layout.
    EXPECT_EQ(laidOut, (std::vector<const void*>{&Ground(near)}));
    (void)far;
}

TEST_F(WorldLabelsTest, DisplayModesDecideBetweenTheRaisedLabelAndTheDescription)
{
    Game::GameObject& item = Queued(GroundItem(2));
    labels_->SetShowAll(true);
    labels_->SetDescriptionPanelBottom(600.0f);
    Frame();
    const struct {
        const char* name;
        int32_t mode;
        bool raised, panel;
    } cases[] = {{"mini", 0, true, false}, {"full", 1, false, true}, {"both", 2, true, true}};
    for (const auto& c : cases) {
        labels_->SetDisplayMode(c.mode);
        // The hover reaches the labels through the state's event, so the raising and the panel are
        // checked without a Frame in between.
        state_.SetHoveredEntity(&item);
        EXPECT_EQ(labels_->Hovered(), &item) << c.name;
        EXPECT_EQ(labels_->RaisedLabel() != nullptr, c.raised) << c.name;
        EXPECT_EQ(labels_->ShownPanel() != nullptr, c.panel) << c.name;
        if (c.raised) {
            // Raising moves the label from the label layer to the end of the panel layer, and it
            // gets a background colour other than the global one.
            EXPECT_EQ(Label(item).GetParent(), &labels_->PanelLayer()) << c.name;
            EXPECT_EQ(labels_->PanelLayer().Children().List().back(), &Label(item)) << c.name;
            EXPECT_NE(dynamic_cast<UI::WorldObjectPopup&>(Label(item)).GetBackgroundColour(),
                      UI::GetConstantColour(L"$globalBackgroundColour").second)
                << c.name;
        }
        if (c.panel) {
            UI::Control& panel = *labels_->ShownPanel();
            EXPECT_TRUE(panel.IsVisible()) << c.name;
            EXPECT_EQ(panel.GetAnchorMode(), UI::kAnchorInsideRight) << c.name;
            EXPECT_NEAR(panel.GetScreenRect().bottom, 600.0f, 1.0f) << c.name;
        }
        // Ends the hover before the next mode is tried. The state ignores a hover of the object it
        // already has, so without this the next row would raise no event. The label goes back to
        // the end of its layer, and the panel is kept but hidden, in "mini" mode as well.
        state_.SetHoveredEntity(nullptr);
        EXPECT_EQ(labels_->RaisedLabel(), nullptr) << c.name;
        EXPECT_EQ(Label(item).GetParent(), &labels_->LabelLayer()) << c.name;
        EXPECT_EQ(labels_->LabelLayer().Children().List().back(), &Label(item)) << c.name;
        EXPECT_FALSE(labels_->PanelOf(item)->IsVisible()) << c.name;
    }
}

TEST_F(WorldLabelsTest, HoveringRaisesEvenAHiddenLabelAndARefreshHidesASmallChestsAgain)
{
    Game::GameObject& chest = Queued(Chest(false));
    Frame();
    EXPECT_FALSE(Label(chest).IsVisible());
    state_.SetHoveredEntity(&chest);
    EXPECT_TRUE(Label(chest).IsVisible());
    EXPECT_EQ(labels_->RaisedLabel(), &Label(chest));
    // Refreshing applies the showing rule again while the chest is still hovered, so the hover
    // alone does not keep the label visible.
    labels_->Refresh();
    EXPECT_FALSE(Label(chest).IsVisible());
}

TEST_F(WorldLabelsTest, ObjectsComeAndGo)
{
    // Removed while still queued: never labelled.
    Game::GameObject& gone = Queued(Other());
    // The removal comes before any update, so it has to clear the queue and not a label.
    labels_->RemoveEntity(gone);
    Frame();
    EXPECT_EQ(labels_->LabelOf(gone), nullptr);
    EXPECT_EQ(labels_->PendingCount(), 0u);

    // Queued twice (the world's walk and its arrival): one removal clears both.
    Game::GameObject& twice = GroundItem(1);
    labels_->QueueEntity(twice);
    labels_->QueueEntity(twice);
    labels_->RemoveEntity(twice);
    EXPECT_EQ(labels_->PendingCount(), 0u);

    // The hovered object's removal takes its label and panel with it.
    labels_->SetDisplayMode(2);
    Game::GameObject& item = Queued(GroundItem(1));
    Frame();
    state_.SetHoveredEntity(&item);
    ASSERT_NE(labels_->RaisedLabel(), nullptr);
    labels_->RemoveEntity(item);
    EXPECT_EQ(labels_->RaisedLabel(), nullptr);
    EXPECT_EQ(labels_->ShownPanel(), nullptr);
    EXPECT_EQ(labels_->Hovered(), nullptr);
    EXPECT_EQ(labels_->LabelOf(item), nullptr);
    EXPECT_EQ(labels_->PanelOf(item), nullptr);
    // Neither of the earlier objects ever got a label, so after this removal both layers must be
    // empty. That shows the controls are gone from their parents and not just from the lookup.
    EXPECT_EQ(labels_->LabelLayer().Children().Count() + labels_->PanelLayer().Children().Count(), 0);

    // A label whose object stops being targetable goes at the next update.
    labels_->SetShowAll(true);
    Game::GameObject& well = Queued(Other());
    Frame();
    ASSERT_NE(labels_->LabelOf(well), nullptr);
    // The flag is changed directly on the component and nothing is told about it, so the update
    // itself has to notice.
    Game::GetTargetableComponent(well)->targetable = false;
    Frame();
    EXPECT_EQ(labels_->LabelOf(well), nullptr);

    // Lifeless targetable objects qualify; monsters do not.
    EXPECT_TRUE(UI::IsTargetableObject(&Chest(true)));
    EXPECT_FALSE(UI::IsTargetableObject(&Monster()));
    // Null is an accepted argument and counts as not targetable.
    EXPECT_FALSE(UI::IsTargetableObject(nullptr));
}

TEST_F(WorldLabelsTest, LabelEventsHoverAndPressTheWorld)
{
    Game::GameObject& well = Queued(Other());
    labels_->SetShowAll(true);
    Frame();
    UI::Control& label = Label(well);
    UI::MouseEvent move;
    move.window = {12.0f, 34.0f};
    // The handlers are called on the label itself, so the root's search for the control under the
    // mouse plays no part. A move both hovers the label's object and passes the cursor's window
    // position on to the state.
    label.OnMouseMove(move);
    EXPECT_EQ(state_.hovered, &well);
    EXPECT_FLOAT_EQ(state_.cursor.x, 12.0f);
    UI::MouseEvent press;
    press.button = UI::kMouseLeft;
    label.OnMouseDown(press);
    EXPECT_EQ(state_.presses, (std::vector<int32_t>{UI::kMouseLeft}));
    // Leaving the label clears the hover in the state by passing it null.
    label.OnMouseLeave(move);
    EXPECT_EQ(state_.hovered, nullptr);
}

TEST_F(WorldLabelsTest, TheHighlightKeyHoversTheLabelUnderAStillMouse)
{
    Game::GameObject& well = Queued(Other(), 40, 30);
    // The update with show-all on gives the label a place to aim at. Show-all is then switched
    // off, so that switching it on again below is a real change.
    labels_->SetShowAll(true);
    Frame();
    labels_->SetShowAll(false);
    const UI::RectF rect = Label(well).GetScreenRect();
    // The cursor in client pixels over the label's middle, the window's place allowed for.
    const int x = static_cast<int>((rect.left + rect.right) / 2), y = static_cast<int>((rect.top + rect.bottom) / 2);
    Platform::SetCursorPos(x, y);
    const UI::PointF client = ui_.Root().GetCursorPosition();
    // The first call measures how far client and screen pixels lie apart. If the window's client
    // area starts at x = 8, the cursor set at x reads x - 8; setting 2x - (x - 8) = x + 8 then
    // reads exactly x.
    Platform::SetCursorPos(2 * x - static_cast<int>(client.x), 2 * y - static_cast<int>(client.y));
    // The middle was cut down to whole pixels, so the label needs some height for the point to be
    // surely inside it.
    ASSERT_GT(rect.bottom - rect.top, 4.0f);
    state_.hoverCalls.clear();
    // Neither a mouse event nor an update follows, so the hover has to come from this call, and
    // exactly once.
    labels_->SetShowAll(true);
    EXPECT_EQ(state_.hoverCalls, (std::vector<Game::GameObject*>{&well}));
    EXPECT_EQ(state_.hovered, &well);
}

TEST_F(WorldLabelsTest, OnlyTheWhiteFilterAndTheDescriptionModeSettingsAct)
{
    Game::GameObject& white = Queued(GroundItem(0));
    labels_->SetShowAll(true);
    Options(true, false, false, kHighlightKey, false);
    Frame();
    EXPECT_TRUE(Label(white).IsVisible());
    // The filter turned on in the file: the label goes at once, without an update.
    Settings::GameConfig::Instance().GetConfigFile().SetBool(L"UI", L"filter_white_items", true);
    EXPECT_FALSE(Label(white).IsVisible());
    // Other keys and sections leave the labels alone.
    Label(white).SetVisible(true);
    labels_->OnSettingChanged(L"UI", L"always_highlight");
    labels_->OnSettingChanged(L"SOUND", L"filter_white_items");
    EXPECT_TRUE(Label(white).IsVisible());
    // Section and key both match now, so the rule is applied again and hides the label.
    labels_->OnSettingChanged(L"UI", L"filter_white_items");
    EXPECT_FALSE(Label(white).IsVisible());
}

}  // namespace
