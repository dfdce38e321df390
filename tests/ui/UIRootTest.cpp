// The UI root: message routing to handlers, controls and key bindings, focus and Tab
// order, capture and hover, layouts, resets, and a random walk of messages.
#include "ui/UIRoot.h"

#include "UiFiles.h"
#include "UiTestControls.h"
#include "support/ui/UiHarness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <iterator>
#include <random>

namespace {

using Platform::WPARAM;
using UiTest::EventFrame;
using Log = std::vector<std::string>;

// A screen to route into: a tab-group panel of three text boxes, a scrolling frame with
// a label in it, a button beside them; handlers and bindings that log.
class Routing : public ::testing::Test {
public:
    // Builds the tree first and the handlers and bindings after it. All of them write to the one
    // log, so the order of its lines is the order in which a message reached them.
    Routing()
    {
        UI::Frame& panel = ui.Add(L"", L"panel", 100, 100, 400, 300);
        panel.SetTabGroup(true);
        // The boxes sit at y 80, 140 and 200 inside the panel, each 40 high, so 20 units separate
        // one from the next and a click on a centre can hit just one box.
        for (int i = 1; i <= 3; ++i) {
            auto& box = ui.Add<EventFrame>(L"panel", L"box" + std::to_wstring(i), 20, 20.0f + 60 * i, 200, 40, &log, true);
            boxes.push_back(&box);
        }
        scroll = &ui.Add<EventFrame>(L"", L"scroll", 600, 100, 300, 300, &log);
        label = &ui.Add<EventFrame>(L"scroll", L"label", 20, 20, 100, 30, &log);
        button = &ui.Add<EventFrame>(L"", L"button", 1000, 100, 120, 40, &log);
        // Logs before it takes the key, so a taken key still shows that the handler ran first. The
        // event carries both the key and the character, 65 and 97 for an unshifted A.
        ui.Root().PreFocusHandlers().keyDown.AddFixed([this](UI::UIRoot*, UI::KeyEvent* e) {
            log.push_back("pre key " + std::to_string(e->key) + " char " + std::to_string(e->character));
            if (preTakesKeys) e->handled = true;
        });
        ui.Root().PreFocusHandlers().mouseDown.AddFixed([this](UI::UIRoot*, UI::MouseEvent* e) {
            log.push_back("pre down");
            if (preTakesMouse) e->handled = true;
        });
        // Never marks the event handled, so a binding still gets its turn after this handler.
        ui.Root().PostFocusHandlers().keyDown.AddFixed(
            [this](UI::UIRoot*, UI::KeyEvent* e) { log.push_back("post key " + std::to_string(e->key)); });
        // A and F1 have no release action and B has both, which makes B the key for the cases
        // about holding and releasing.
        Bind('A', true, false);
        Bind('B', true, true);
        Bind(Platform::VK_F1, true, false);
    }

    // Makes one binding with the wanted actions and puts it in the root's table under the key
    // code. The actions hold their own copy of the name, since they run long after this call has
    // returned.
    void Bind(WPARAM key, bool press, bool release)
    {
        auto binding = std::make_shared<UI::KeyBinding>();
        // F1 needs its name spelled out: its code is 112, which as a character would read "p". The
        // letter keys have codes equal to their capital letters.
        const std::string name = key == Platform::VK_F1 ? "F1" : std::string(1, char(key));
        if (press) binding->SetAction(UI::KeyBinding::kPress, [this, name] { log.push_back("press " + name); });
        if (release) binding->SetAction(UI::KeyBinding::kRelease, [this, name] { log.push_back("release " + name); });
        ui.Root().KeyBindings().Bind(int32_t(key), binding);
    }

    // Every root pointer is null or a control that is in the tree now.
    void ExpectNoStalePointer()
    {
        UI::UIRoot& root = ui.Root();
        // GetRoot reads through the pointer, so a control that was already deleted shows up under
        // a sanitizer even if the comparison happens to pass.
        for (UI::Control* c : {root.GetFocus(), root.GetCapture(), root.GetHover(), root.GetTooltipOwner(),
                               root.GetPopupOwner(), root.GetCursorControl(), root.GetSavedFocus()})
            if (c) EXPECT_EQ(c->GetRoot(), &root);
    }

    UiTest::UiHarness ui;
    // Must stay below ui: members are initialised in the order they are declared, and the driver
    // is given the harness.
    UiTest::UiDriver input{ui};
    Log log;
    std::vector<EventFrame*> boxes;
    EventFrame* scroll = nullptr;
    EventFrame* label = nullptr;
    EventFrame* button = nullptr;
    // Both flags are read when an event arrives, not when the handlers are added, so a case can
    // switch them on in the middle of a run. They affect presses only; releases have no pre-focus
    // handler here.
    bool preTakesKeys = false;
    bool preTakesMouse = false;
};

// Runs each case on the same tree: set up, forget what that caused, act, then compare the log, the
// root's answers and the focus. Since nothing is rebuilt between cases, the end of the loop has to
// undo whatever a case may leave behind.
TEST_F(Routing, MessagesReachHandlersControlsAndBindingsInOrder)
{
    struct Case {
        const char* what;
        std::function<void(Routing&)> setUp;   // before the log is cleared
        std::function<void(Routing&)> act;
        Log log;
        std::vector<bool> results;   // what the root answered for each message
        const char* focus;           // the focus afterwards ("" for none)
    };
    // Makes a set-up step that focuses the control at a path. It keeps just the pointer to the
    // name, which is enough for string literals, and looks the control up when the case runs.
    auto focus = [](const wchar_t* name) {
        return [name](Routing& t) { t.ui.Root().SetFocus(&t.ui.Find(name)); };
    };
    auto nothing = [](Routing&) {};
    // The answers count messages, not calls. KeyDown of a letter gives two, one for the key and
    // one for its character, while F1 gives one because it has no character. A click gives three:
    // move, press and release. Tab's character is sent after the focus has moved, so the newly
    // focused box logs it.
    const Case cases[] = {
        {"a character key goes on as its character, which fires the binding once", focus(L"panel.box1"),
         [](Routing& t) { t.input.KeyDown('A'); },
         {"pre key 65 char 97", "box1 key 65 char 97", "post key 65", "press A"},
         {false, true}, "panel.box1"},
        {"held, a bound key presses once; its release fires once", nothing,
         [](Routing& t) {
             t.input.KeyDown('B');
             // The repeat still passes through the handlers, but the binding's press is no longer
             // armed, so "press B" is logged once and both answers are false. With two answers for
             // each KeyDown and one for KeyUp, the case expects five.
             t.input.KeyDown('B');
             t.input.KeyUp('B');
         },
         {"pre key 66 char 98", "post key 66", "press B", "pre key 66 char 98", "post key 66", "release B"},
         {false, true, false, false, true}, ""},
        {"deactivating releases a held key and re-arms its press", nothing,
         [](Routing& t) {
             t.input.KeyDown('B');
             // Deactivation takes the place of the key-up: it logs "release B" and lets the next
             // KeyDown press again, although no key-up was ever sent.
             t.input.Activate(false);
             t.input.KeyDown('B');
         },
         {"pre key 66 char 98", "post key 66", "press B", "release B", "pre key 66 char 98", "post key 66",
          "press B"},
         {false, true, false, false, true}, ""},
        {"a function key goes to handlers, the focus and its binding at once", focus(L"panel.box2"),
         [](Routing& t) { t.input.KeyDown(Platform::VK_F1); },
         {"pre key 112 char 0", "box2 key 112 char 0", "post key 112", "press F1"}, {true}, "panel.box2"},
        {"escape's key-down reaches nothing, its character goes on", focus(L"panel.box1"),
         [](Routing& t) { t.input.KeyDown(Platform::VK_ESCAPE); },
         {"pre key 27 char 27", "box1 key 27 char 27", "post key 27"}, {false, false}, "panel.box1"},
        {"tab with no focus changes nothing", nothing, [](Routing& t) { t.input.KeyDown(Platform::VK_TAB); },
         {"pre key 9 char 0", "post key 9", "pre key 9 char 9", "post key 9"}, {true, false}, ""},
        {"tab moves forward in the group", focus(L"panel.box1"),
         [](Routing& t) { t.input.Key(Platform::VK_TAB); },
         {"pre key 9 char 0", "box1 key 9 char 0", "post key 9", "box1 blur", "box2 focus", "pre key 9 char 9",
          "box2 key 9 char 9", "post key 9", "box2 keyup 9"},
         {true, false, false}, "panel.box2"},
        {"tab stops at the group's last stop", focus(L"panel.box3"),
         [](Routing& t) { t.input.KeyDown(Platform::VK_TAB); t.log.clear(); t.input.KeyDown(Platform::VK_TAB); },
         {"pre key 9 char 0", "box3 key 9 char 0", "post key 9", "pre key 9 char 9", "box3 key 9 char 9",
          "post key 9"},
         {true, false, true, false}, "panel.box3"},
        {"shift and tab walk backwards", focus(L"panel.box3"),
         [](Routing& t) { t.input.KeyDown(Platform::VK_TAB, true); },
         {"pre key 9 char 0", "box3 key 9 char 0", "post key 9", "box3 blur", "box2 focus", "pre key 9 char 9",
          "box2 key 9 char 9", "post key 9"},
         {true, false}, "panel.box2"},
        {"a click on empty space clears the focus", focus(L"panel.box1"),
         [](Routing& t) { t.input.ClickAt(50, 650); },
         {"pre down", "box1 down 1", "box1 blur"}, {false, false, false}, ""},
        {"a click on a box keeps its focus", focus(L"panel.box1"), [](Routing& t) { t.input.Click(L"panel.box1"); },
         {"box1 enter", "pre down", "box1 down 1", "box1 up 1"}, {false, false, false}, "panel.box1"},
        {"moving on and off a control: enter then leave", nothing,
         [](Routing& t) {
             // Moves are left out of the log unless asked for, which is why the click cases show
             // "enter" but no "move".
             t.button->logMoves = true;
             t.input.MoveTo(L"button");
             t.input.MoveTo(5, 5);
         },
         {"button enter", "button move", "button leave"}, {false, false}, ""},
        {"an unhandled double click is a second press", nothing, [](Routing& t) { t.input.DoubleClick(L"button"); },
         {"button enter", "pre down", "button down 1", "button up 1", "pre down", "button double", "button down 1",
          "button up 1"},
         {false, false, false, false, false}, ""},
        {"the wheel goes from the label up to the frame, which takes it", nothing,
         [](Routing& t) {
             // Only the frame takes the wheel. The label is under the mouse and logs first, then
             // the event climbs to its parent, and the answer turns true there. The first answer,
             // false, belongs to the move.
             t.scroll->handles = {"wheel"};
             t.input.Wheel(L"scroll.label", 2);
         },
         {"label enter", "label wheel -2 -6", "scroll wheel -2 -6"}, {false, true}, ""},
        {"a mouse press taken by a pre-focus handler goes no further", nothing,
         [](Routing& t) {
             // The button never sees the press but still gets the release, as the handler takes
             // presses only. The root answers false even for the taken press, unlike a taken key.
             t.preTakesMouse = true;
             t.input.Click(L"button");
         },
         {"button enter", "pre down", "button up 1"}, {false, false, false}, ""},
        {"a key taken by a pre-focus handler counts as handled", focus(L"panel.box1"),
         [](Routing& t) {
             // The box, the post-focus handler and the F1 binding are all skipped, yet the answer
             // is true. The key-up is not taken and reaches the focused box.
             t.preTakesKeys = true;
             t.input.KeyDown(Platform::VK_F1);
             t.input.KeyUp(Platform::VK_F1);
         },
         {"pre key 112 char 0", "box1 keyup 112"}, {true, false}, "panel.box1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Routing& t = *this;
        c.setUp(t);
        // Set-up has effects of its own, such as the line a box logs on gaining the focus. Answers
        // and log are both emptied so that the comparison covers the act alone.
        ui.TakeResults();
        log.clear();
        c.act(t);
        EXPECT_EQ(log, c.log);
        EXPECT_EQ(ui.TakeResults(), c.results);
        // Widens the path character by character, which works because the paths are plain ASCII.
        // An empty string means that no control should have the focus.
        UI::Control* expected = *c.focus ? &ui.Find(std::wstring(c.focus, c.focus + std::strlen(c.focus))) : nullptr;
        EXPECT_EQ(ui.Root().GetFocus(), expected);
        ExpectNoStalePointer();
        // Back to rest for the next case.
        ui.Root().ClearFocus();
        // Off every control, so the next case starts with no hover and its first move logs an
        // "enter".
        input.MoveTo(5, 5);
        // The deactivation case ends with B held, and a held binding does not fire again. Lines
        // and answers produced here are dropped before the next act.
        input.KeyUp('B');
        // Several cases press a key without releasing it, one of them with shift, so the keyboard
        // state is emptied as well.
        Platform::SetKeyboardState({});
        preTakesKeys = preTakesMouse = false;
        scroll->handles.clear();
        button->logMoves = false;
    }
}

TEST_F(Routing, EscapeClosesAnOpenMenuAndCaptureKeepsTheHover)
{
    button->SetContextMenu(new EventFrame(&log));
    // The menu is given a size of its own, since it was made without one.
    button->GetContextMenu()->SetSize(100, 100);
    button->SetContextMenuButtons(UI::kMouseRight);
    // An assertion rather than an expectation: without an open menu the escape key would have
    // nothing to close.
    ASSERT_TRUE(input.Click(L"button", UI::kMouseRight));
    ASSERT_TRUE(button->IsContextMenuOpen());
    Platform::PostKey(&ui.Window(), Platform::VK_ESCAPE, true, false);
    ui.Pump();
    EXPECT_FALSE(button->IsContextMenuOpen());
    EXPECT_EQ(ui.TakeResults().front(), false);

    // Captured, the button gets the mouse outside its rectangle and stays the hover.
    input.MoveTo(L"button");
    ui.Root().SetCapture(button);
    // Capture is kept at two levels. The root remembers the control and the window holds the
    // platform's capture, without which moves outside the window would not arrive.
    EXPECT_EQ(Platform::GetCapture(), &ui.Window());
    log.clear();
    // The centre of a box, well away from the button. Without capture this move would log a leave
    // for the button and an enter for the box; the expected log has neither.
    const Platform::Point box = input.CentreOf(*boxes[0]);
    input.MoveTo(box.x, box.y);
    input.ClickAt(300, 300);
    EXPECT_EQ(ui.Root().GetHover(), button);
    EXPECT_EQ(log, (Log{"pre down", "button down 1", "button up 1"}));
    // Another window taking the capture ends it.
    Platform::Window other(L"other", 10, 10);
    // Losing the window's capture must also clear the root's pointer and tell the control, or
    // later mouse messages would still go to the button.
    Platform::SetCapture(&other);
    EXPECT_EQ(ui.Root().GetCapture(), nullptr);
    EXPECT_EQ(log.back(), "button capture lost");
    // Given up while the local window still exists, because the platform's capture refers to that
    // window.
    Platform::ReleaseCapture();
}

// Deactivation moves the focus into the saved focus and activation moves it back. The first round
// shows the normal return; the second deletes the control in between, when the saved pointer is
// the only one of the two that is set.
TEST_F(Routing, AFocusedControlRemovedWhileInactiveDoesNotComeBack)
{
    ui.Root().SetFocus(boxes[1]);
    input.Activate(false);
    EXPECT_EQ(ui.Root().GetFocus(), nullptr);
    EXPECT_EQ(ui.Root().GetSavedFocus(), boxes[1]);
    input.Activate(true);
    EXPECT_EQ(ui.Root().GetFocus(), boxes[1]);
    input.Activate(false);
    // The fixture's boxes[1] must not be followed after this; only the root's own pointers are
    // looked at below.
    ui.Find(L"panel").Children().Delete(boxes[1]);
    EXPECT_EQ(ui.Root().GetSavedFocus(), nullptr);
    input.Activate(true);
    EXPECT_EQ(ui.Root().GetFocus(), nullptr);
}

// Gives the root something to hold for focus, capture, hover, tooltip, popup and cursor, then
// resets. The bindings belong to the root and not to the tree, so they have to survive.
TEST_F(Routing, ResetLeavesNoPointerIntoTheOldTree)
{
    button->SetTooltipPart(0, new EventFrame());
    button->SetContextMenu(new EventFrame());
    button->SetContextMenuButtons(UI::kMouseRight);
    ui.Root().SetCursorControl(label);
    // One right click does two jobs: the move makes the button the hover and tooltip owner, and
    // the press opens its menu, which makes it the popup owner.
    ASSERT_TRUE(input.Click(L"button", UI::kMouseRight));
    // Set after the click, since an opening menu takes the focus for itself.
    ui.Root().SetFocus(boxes[0]);
    ui.Root().SetCapture(scroll);
    // Checks that the owners are set beforehand; otherwise finding them null after the reset would
    // prove nothing.
    EXPECT_NE(ui.Root().GetTooltipOwner(), nullptr);
    EXPECT_NE(ui.Root().GetPopupOwner(), nullptr);
    const size_t bindings = ui.Root().KeyBindings().Count();
    // From here the fixture's pointers to boxes, frame, label and button belong to the old tree
    // and must not be used.
    ui.Root().Reset();
    for (UI::Control* c : {ui.Root().GetFocus(), ui.Root().GetCapture(), ui.Root().GetHover(),
                           ui.Root().GetTooltipOwner(), ui.Root().GetPopupOwner(), ui.Root().GetCursorControl(),
                           ui.Root().GetSavedFocus()})
        EXPECT_EQ(c, nullptr);
    EXPECT_EQ(ui.RootFrame().Children().Count(), 0);
    EXPECT_EQ(ui.RootFrame().GetName(), L"root");
    EXPECT_EQ(ui.Root().KeyBindings().Count(), bindings);
    // Messages go on against the new tree.
    input.ClickAt(1050, 120);
    // A full press and release of B, ending in its release action, shows that the surviving
    // bindings still fire.
    input.Key('B');
    EXPECT_EQ(log.back(), "release B");
}

// The left edge (pixels) and colour of each coloured fill of the last frame, in order.
std::vector<std::pair<float, uint32_t>> FillsOf(const Platform::Device& device)
{
    std::vector<std::pair<float, uint32_t>> fills;
    for (const Platform::Record& r : device.LastFrame()) {
        // Fills are the draws that carry their own vertices; draws from a vertex buffer are passed
        // over.
        if (r.command != Platform::Command::DrawPrimitiveUP) continue;
        UI::StripVertex corner;
        // The record gives the offset of its vertices in the frame's bytes. Copying avoids reading
        // a vertex in place from a byte buffer that may not be aligned for it.
        std::memcpy(&corner, device.LastFrameBytes().data() + r.d, sizeof corner);
        // Adds back the half pixel that Direct3D 9 vertices are shifted by to line up with pixel
        // centres: a fill at 100 is stored as 99.5.
        fills.emplace_back(corner.x + 0.5f, corner.colour);
    }
    return fills;
}

// Gives each control its own left edge, so the list of edges in a frame is the drawing order. The
// focused control and the cursor control leave their places in the tree and are drawn later.
TEST(UIRoot, DrawsTheTreeThenTheFocusTheMenuTheCursorAndTheTooltip)
{
    UiTest::UiHarness ui;
    // Controls without scaling, told apart by their left edges.
    auto add = [&ui](const std::wstring& parent, const std::wstring& name, float x) -> EventFrame& {
        auto& c = ui.Add<EventFrame>(parent, name, x, 10, 20, 20, nullptr, true);
        c.SetScaleMode(UI::kScaleNone);
        // Opaque white, so the alpha of the drawn fill comes from the control's opacity alone.
        c.SetBackgroundColour(0xFFFFFFFFu);
        return c;
    };
    EventFrame& focus = add(L"", L"focus", 100);
    add(L"", L"plain", 200);
    EventFrame& faded = add(L"", L"faded", 300);
    faded.SetOpacity(0.5f);
    EventFrame& cursor = add(L"", L"cursor", 400);
    EventFrame& owner = add(L"", L"owner", 500);
    EventFrame& clipped = add(L"", L"clipped", 2000);  // off the screen, clipping: skipped whole
    clipped.SetClip(true);
    // Its left edge would be 2000 - 1400 = 600, on the screen. That 600 is absent from the
    // expected order shows that a clipped-away parent takes its children with it.
    add(L"clipped", L"inside", -1400);
    add(L"", L"open", 2000);  // off the screen, not clipping: its child draws
    // Lands at 2000 - 1300 = 700 and has to be drawn, although its parent's own fill at 2000 is
    // not.
    add(L"open", L"child", -1300);
    auto* menu = new EventFrame();
    menu->SetScaleMode(UI::kScaleNone);
    menu->SetSize(20, 20);
    menu->SetBackgroundColour(0xFFFFFFFFu);
    owner.SetContextMenu(menu);
    auto* tip = new EventFrame();
    tip->SetScaleMode(UI::kScaleNone);
    tip->SetSize(20, 20);
    tip->SetBackgroundColour(0xFFFFFFFFu);
    owner.SetTooltipPart(3, tip);
    ui.Root().SetCursorControl(&cursor);
    UiTest::UiDriver input(ui);
    // Inside the owner, which covers 500 to 520 across and 10 to 30 down, so its tooltip is the
    // one shown.
    input.MoveTo(510, 15);
    owner.ShowContextMenu({800, 10}, false);
    ui.Root().SetFocus(&focus);  // after the menu, which takes the focus when it opens
    ui.DrawFrame();
    std::vector<float> order;
    for (const auto& [left, colour] : FillsOf(ui.Device())) {
        order.push_back(left);
        // The top byte is the alpha. Half opacity gives 0.5 * 255 = 127.5, cut to 127 or 0x7F; the
        // other fills stay at 0xFF.
        EXPECT_EQ(colour >> 24, left == 300 ? 0x7Fu : 0xFFu) << left;
    }
    // The tree comes first: plain, faded, owner and the child of the open frame. Then come the
    // focus at 100, the menu at 800, the cursor at 400 and the tooltip at 630.
    EXPECT_EQ(order, (std::vector<float>{200, 300, 500, 700, 100, 800, 400, 630}));
    // Being drawn out of turn must not leave either control hidden afterwards.
    EXPECT_TRUE(cursor.IsVisible());
    EXPECT_TRUE(focus.IsVisible());
    UI::GetUIManager().SetRendering(false);
    ui.DrawFrame();
    EXPECT_TRUE(FillsOf(ui.Device()).empty());
    // The manager is reached through a global function, so the switch is put back before the test
    // ends.
    UI::GetUIManager().SetRendering(true);
}

TEST(UIRoot, AControlsOpacityGivesTheLowByteOfItsTimes255)
{
    UiTest::UiHarness ui;
    // Opacity, then the alpha its fill is drawn with: whole steps truncated, past 1 or
    // below 0 wrapped into the byte, none for a value that is not a number.
    struct Case {
        float opacity;
        uint32_t alpha;
    };
    // Each alpha is opacity times 255, cut to a whole number, low byte kept. 1.5 gives 382, or
    // 0x17E, so 0x7E; -0.5 gives -127, which wraps to 129, or 0x81. The close pair straddles the
    // wrap: 1.0039 gives 255.99, cut to 255, while 1.0042 gives 256.07, cut to 256, whose low byte
    // is 0.
    const Case cases[] = {{1.0f, 0xFF}, {0.5f, 0x7F}, {0.0f, 0x00},  {1.0039f, 0xFF},
                          {1.5f, 0x7E}, {-0.5f, 0x81}, {1.0042f, 0x00}, {std::nanf(""), 0x00}};
    for (size_t i = 0; i < std::size(cases); ++i) {
        // Controls are 40 apart and 20 wide, so the left edge of a fill tells which case it
        // belongs to.
        auto& c = ui.Add<EventFrame>(L"", L"c" + std::to_wstring(i), 40.0f * float(i), 10, 20, 20, nullptr, false);
        c.SetScaleMode(UI::kScaleNone);
        c.SetBackgroundColour(0xFFFFFFFFu);
        c.SetOpacity(cases[i].opacity);
    }
    ui.DrawFrame();
    const auto fills = FillsOf(ui.Device());
    // Must hold before the fills are indexed below. It also shows that a control with alpha 0
    // still gets its fill drawn.
    ASSERT_EQ(fills.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(fills[i].first, 40.0f * float(i));
        EXPECT_EQ(fills[i].second >> 24, cases[i].alpha) << "opacity " << cases[i].opacity;
    }
}

TEST(UIRoot, LayoutsLoadOncePerPathWhateverTheSeparators)
{
    UiTest::UiHarness ui;
    UiTest::ContentFolder folder;
    folder.WideText("Metadata/UI/Test/Screen.ui", "<DEFINITIONS>");
    UI::UIRoot& root = ui.Root();
    EXPECT_THROW(root.LoadLayout(L"Metadata/UI/Test/Missing.ui"), std::runtime_error);
    // A failed load must leave no mark, or a later attempt would count as done without having read
    // anything.
    EXPECT_FALSE(root.IsLayoutLoaded(L"Metadata/UI/Test/Missing.ui"));
    EXPECT_TRUE(root.LoadLayout(L"Metadata\\UI\\Test\\Screen.ui"));
    // The file is gone: only a load that does not read it again succeeds.
    std::filesystem::remove(folder.Path() / "Metadata/UI/Test/Screen.ui");
    // Escapes aside, the second path has a double slash, a backslash followed by a slash, and a
    // double backslash. A run of separators of either kind counts as one.
    for (const wchar_t* same : {L"Metadata/UI/Test/Screen.ui", L"Metadata//UI\\/Test\\\\Screen.ui",
                                L"Metadata\\UI/Test//Screen.ui"}) {
        EXPECT_TRUE(root.IsLayoutLoaded(same));
        EXPECT_TRUE(root.LoadLayout(same));
    }
    // Only separators are evened out; the case of the letters still matters.
    EXPECT_FALSE(root.IsLayoutLoaded(L"metadata/ui/test/screen.ui"));
    root.Reset();
    EXPECT_FALSE(root.IsLayoutLoaded(L"Metadata/UI/Test/Screen.ui"));
    // The throw proves that the reset forgot the path: the root tries to read the file again, and
    // it is no longer there.
    EXPECT_THROW(root.LoadLayout(L"Metadata/UI/Test/Screen.ui"), std::runtime_error);
}

TEST(UIRoot, KeyBindingsKeepTheirFirstBindingAndFireOnlyWhenArmed)
{
    UI::KeyBindingTable table;
    int presses = 0, others = 0, releases = 0;
    auto first = std::make_shared<UI::KeyBinding>();
    first->SetAction(UI::KeyBinding::kPress, [&] { ++presses; });
    first->SetAction(UI::KeyBinding::kRelease, [&] { ++releases; });
    auto second = std::make_shared<UI::KeyBinding>();
    second->SetAction(UI::KeyBinding::kPress, [&] { ++others; });
    table.Bind(7, first);
    // Key 7 is already bound, so this second binding is ignored and its counter stays at 0 to the
    // end.
    table.Bind(7, second);
    EXPECT_TRUE(table.Fire(UI::KeyBinding::kPress, 7));
    // Firing the press disarmed it, so a repeat does nothing until the key is released. Key 8
    // below fails for another reason: it has no binding.
    EXPECT_FALSE(table.Fire(UI::KeyBinding::kPress, 7));
    EXPECT_FALSE(table.Fire(UI::KeyBinding::kPress, 8));
    // Fires the release of each held key and arms its press again, which is why the press further
    // down succeeds and the count reaches 2.
    table.ReleaseHeld();
    EXPECT_EQ(releases, 1);
    table.ReleaseHeld();  // nothing is held any more
    EXPECT_EQ(releases, 1);
    EXPECT_TRUE(table.Fire(UI::KeyBinding::kPress, 7));
    EXPECT_EQ(presses, 2);
    EXPECT_EQ(others, 0);
    // An action that clears its own table is safe.
    auto clearing = std::make_shared<UI::KeyBinding>();
    clearing->SetAction(UI::KeyBinding::kPress, [&] { table.Clear(); });
    table.Bind(9, clearing);
    EXPECT_TRUE(table.Fire(UI::KeyBinding::kPress, 9));
    EXPECT_EQ(table.Count(), 0u);
}

// A press fires and arms the release of the same key in one step; when the action
// rebuilds the table, the release armed is the new binding's, and a key that is not
// bound fires nothing.
TEST(UIRoot, FiringThenArmingFollowsATableTheActionRebuilt)
{
    UI::KeyBindingTable table;
    std::vector<std::string> log;
    // Makes a binding that logs its name on press and on release, and can run an extra step on
    // press. The log is shared by reference; the name and the step are copied into the action.
    auto made = [&](const std::string& name, std::function<void()> onPress) {
        auto binding = std::make_shared<UI::KeyBinding>();
        binding->SetAction(UI::KeyBinding::kPress, [&log, name, onPress] {
            log.push_back(name + " press");
            // An empty function would throw if called, and the bindings made with nullptr have no
            // extra step.
            if (onPress) onPress();
        });
        binding->SetAction(UI::KeyBinding::kRelease, [&log, name] { log.push_back(name + " release"); });
        // Starts with the release disarmed, so a release can fire only if an earlier press has
        // armed it.
        binding->Disarm(UI::KeyBinding::kRelease);
        return binding;
    };
    auto rebuilt = made("new", nullptr);
    auto plain = made("plain", nullptr);
    // The action refers to the two bindings above, so they are made first. It runs inside
    // FireThenArm and replaces the table's contents between the firing and the arming.
    auto old = made("old", [&] {
        table.Clear();
        table.Bind(7, rebuilt);
        table.Bind(8, plain);
    });
    table.Bind(7, old);
    table.Bind(8, plain);

    struct Step {
        int32_t fire, arm, key;
        bool fired;
        std::vector<std::string> log;
    };
    // Step by step: pressing 7 fires the old binding, which puts the new one in its place, and the
    // arming then finds the new one. Its release fires once and not twice. Key 8 shows the plain
    // course: press, ignored repeat, release.
    const Step steps[] = {
        {UI::KeyBinding::kPress, UI::KeyBinding::kRelease, 7, true, {"old press"}},
        // The new binding's release was armed, not the old one's.
        {UI::KeyBinding::kRelease, UI::KeyBinding::kPress, 7, true, {"new release"}},
        {UI::KeyBinding::kRelease, UI::KeyBinding::kPress, 7, false, {}},
        {UI::KeyBinding::kPress, UI::KeyBinding::kRelease, 8, true, {"plain press"}},
        {UI::KeyBinding::kPress, UI::KeyBinding::kRelease, 8, false, {}},
        {UI::KeyBinding::kRelease, UI::KeyBinding::kPress, 8, true, {"plain release"}},
        {UI::KeyBinding::kPress, UI::KeyBinding::kRelease, 9, false, {}},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(testing::Message() << s.fire << ' ' << s.key);
        log.clear();
        EXPECT_EQ(table.FireThenArm(s.fire, s.arm, s.key), s.fired);
        EXPECT_EQ(log, s.log);
    }
    // The test still holds the replaced binding, so it can check that the arming went past it.
    EXPECT_FALSE(old->Armed(UI::KeyBinding::kRelease));
}

// Random input over fifty controls that hide, move, take focus and capture, carry
// tooltips and menus, and leave the tree: the sanitizers watch every pointer the root
// keeps.
TEST(UIRoot, ARandomWalkOfMessagesOverFiftyControlsKeepsEveryPointerValid)
{
    UiTest::UiHarness ui;
    UiTest::UiDriver input(ui);
    // A fixed seed makes a failing step come back on the next run of the same build.
    std::mt19937 random(71);
    // A number from 0 to n - 1. n must not be 0, so the list of names must not be empty when its
    // size is passed in.
    auto below = [&](uint32_t n) { return uint32_t(random() % n); };
    std::vector<std::wstring> names;
    // Fills an empty tree and lists the full path of each control. After the first call it is used
    // only behind a reset, since the names c0 to c49 are used again each time.
    auto build = [&] {
        names.clear();
        for (int i = 0; i < 50; ++i) {
            // The first five go directly under the root; later ones go under a random earlier
            // control, which gives trees of varying depth.
            const std::wstring parent = i < 5 || names.empty() ? L"" : names[below(uint32_t(names.size()))];
            const std::wstring name = L"c" + std::to_wstring(i);
            auto& c = ui.Add<EventFrame>(parent, name, float(below(400)), float(below(300)), float(20 + below(300)),
                                         float(20 + below(200)), nullptr, below(2) == 0);
            c.SetTabIndex(int32_t(below(3)));
            c.SetTabGroup(below(5) == 0);
            c.SetClip(below(4) == 0);
            if (below(4) == 0) c.SetTooltipPart(int32_t(below(5)), new EventFrame());
            if (below(4) == 0) {
                c.SetContextMenu(new EventFrame());
                c.GetContextMenu()->SetSize(80, 80);
                // Takes any of the values 0 to 7, so the three lowest button bits occur in every
                // combination, none included.
                c.SetContextMenuButtons(below(8));
                c.SetContextMenuKey(true);
            }
            // A press captures the mouse and a release gives it up, so a control may be hidden,
            // disabled or deleted while it holds the capture.
            c.MouseDown.AddFixed([&ui](UI::Control* self, UI::MouseEvent*) { ui.Root().SetCapture(self); });
            c.MouseUp.AddFixed([&ui](UI::Control*, UI::MouseEvent*) { ui.Root().ReleaseCapture(); });
            names.push_back(parent.empty() ? name : parent + L"." + name);
        }
    };
    build();
    const WPARAM keys[] = {'A', Platform::VK_TAB, Platform::VK_ESCAPE, Platform::VK_APPS, Platform::VK_F1,
                           Platform::VK_RETURN, Platform::VK_LEFT};
    for (int step = 0; step < 3000; ++step) {
        const int x = int(below(1400)) - 60, y = int(below(800)) - 40;
        // Found afresh by path in each step, as a pointer kept from an earlier step could belong
        // to a deleted control.
        UI::Control* some = ui.RootFrame().FindChildByPath(names[below(uint32_t(names.size()))]);
        switch (below(16)) {
        case 0: input.MoveTo(x, y); break;
        case 1: input.ClickAt(x, y, UI::kMouseLeft); break;
        case 2: input.ClickAt(x, y, UI::kMouseRight); break;
        // A press with no release, which leaves the capture in place for the steps that follow.
        case 3: Platform::PostMouse(&ui.Window(), Platform::WM_LBUTTONDOWN, Platform::MK_LBUTTON, x, y); break;
        // The wheel distance sits in the high word of the parameter as a signed 16-bit value. Two
        // notches of 120 towards the user make -240, stored as 0xFF10.
        case 4: Platform::PostMouse(&ui.Window(), Platform::WM_MOUSEWHEEL, WPARAM(uint16_t(-240)) << 16, x, y); break;
        case 5: input.Key(keys[below(std::size(keys))], below(2) == 0); break;
        case 6: input.Activate(below(2) == 0); break;
        case 7: if (some) some->SetVisible(!some->IsVisible()); break;
        case 8: if (some) some->SetEnabled(!some->IsEnabled()); break;
        case 9: if (some) ui.Root().SetFocus(some); break;
        case 10:
            // A control leaves the tree (with whatever it holds).
            if (some && below(4) == 0) {
                some->GetParent()->Children().Delete(some);
                // Children go with their parent, so every path that no longer leads anywhere is
                // dropped, not just the deleted one.
                std::erase_if(names, [&](const std::wstring& n) { return !ui.RootFrame().FindChildByPath(n); });
            }
            break;
        case 11: if (some) some->SetPosition(float(below(600)), float(below(400))); break;
        case 12: ui.Root().Update(16); break;
        case 13: ui.DrawFrame(); break;
        // One step in 16 * 40 = 640 on average, so a handful of resets in the whole walk.
        case 14: if (below(40) == 0) { ui.Root().Reset(); build(); } break;
        default: Platform::PostMouse(&ui.Window(), Platform::WM_LBUTTONDBLCLK, Platform::MK_LBUTTON, x, y); break;
        }
        // Delivers the messages that were only posted, so the checks below see their effect in the
        // same step.
        ui.Pump();
        // Keeps at least ten names for the next step, so picking one never divides by zero, even
        // after a deletion that took most of the tree.
        if (names.size() < 10) {
            ui.Root().Reset();
            build();
        }
        UI::UIRoot& root = ui.Root();
        for (UI::Control* c : {root.GetFocus(), root.GetCapture(), root.GetHover(), root.GetTooltipOwner(),
                               root.GetPopupOwner(), root.GetCursorControl(), root.GetSavedFocus()})
            if (c) ASSERT_EQ(c->GetRoot(), &root) << "step " << step;
    }
}

}  // namespace
