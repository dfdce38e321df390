// The in-game UI's keys: the rebindable actions in the root's key table and the hints on
// the buttons, the root handlers for Escape, the arrows and the chat, and the zoom.
#include "OptionsTesting.h"
#include "ingameui/hud/CornerMap.h"
#include "ingameui/hud/GameCursor.h"
#include "ingameui/hud/InGameUI.h"
#include "ingameui/hud/MinimapView.h"
#include "ingameui/social/ChatWindow.h"
#include "ingameui/windows/ConfirmationWindow.h"
#include "platform/Window.h"
#include "settings/GameConfig.h"
#include "support/ui/HudHarness.h"
#include "ui/UIRoot.h"
#include "ui/controls/Popup.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace HudKeysTesting {

using UI::HudPanel;
using UI::HudWindow;

constexpr Platform::WPARAM kEscape = 27, kEnter = 13, kLeft = 37, kUp = 38, kRight = 39, kDown = 40;
constexpr Platform::WPARAM kShift = 16, kCtrl = 17, kPageUp = 33, kPageDown = 34;
constexpr int32_t kF2 = 0x71;

// Reads the whole keyboard state, changes the Shift and Ctrl entries and writes it back, so other
// held keys stay as they are. The state outlives the call, so a test that holds a modifier calls
// this again with false, false before its next plain press.
void HoldModifiers(bool shift, bool ctrl)
{
    Platform::KeyboardState keys = Platform::GetKeyboardState();
    keys[kShift] = shift ? Platform::kKeyPressed : 0;
    keys[kCtrl] = ctrl ? Platform::kKeyPressed : 0;
    Platform::SetKeyboardState(keys);
}

// Looks at the second tooltip part and takes its text if that part is a popup. A null button, a
// missing part and a part of another type all give "(none)", so a lost hint shows up as a failed
// comparison and not as a crash.
std::wstring HintOf(const UI::Control* button)
{
    const auto* popup = button != nullptr ? dynamic_cast<const UI::Popup*>(button->GetTooltipPart(1)) : nullptr;
    return popup != nullptr ? popup->GetText() : L"(none)";
}

// Members are built in the order declared: the documents scope is in place before the HUD is made,
// and the driver needs hud.harness to exist. The keyboard is cleared once they are built and again
// before they are destroyed, so no held modifier leaks from one test into the next.
class HudKeys : public ::testing::Test {
protected:
    HudKeys() { Platform::SetKeyboardState({}); }
    ~HudKeys() override { Platform::SetKeyboardState({}); }

    void Press(Platform::WPARAM key) { driver.Key(key); }

    OptionsTesting::DocumentsScope docs_;
    HudTest::HudHarness hud;
    UiTest::UiDriver driver{hud.harness};
};

// Escape does one thing per press. Each case arranges what the key could act on, presses it once
// and looks at the result; where two rivals are up, the check also covers the one that must be
// left alone. A new step in the handler's order needs a case that pairs it with its neighbour.
TEST(HudEscape, TakesTheFirstThingThatAppliesInOrder)
{
    struct Case {
        const char* name;
        std::function<void(HudTest::HudHarness&)> arrange;
        std::function<void(HudTest::HudHarness&)> check;
    };
    const auto chat = [](HudTest::HudHarness& h) -> HudTest::RecordingChatWindow& { return *h.parts.chat; };
    const auto shown = [](HudTest::HudHarness& h, HudWindow window) { h.Window(window)->SetVisible(true); };
    const std::vector<Case> cases = {
        {"a context menu closes alone",
         [&](HudTest::HudHarness& h) {
             // Both a popup owner and an open chat line are present, so the press has to choose;
             // only the owner may be gone afterwards.
             h.harness.Root().SetPopupOwner(&h.Root());
             chat(h).OpenInput();
         },
         [&](HudTest::HudHarness& h) {
             EXPECT_EQ(h.harness.Root().GetPopupOwner(), nullptr);
             EXPECT_TRUE(chat(h).IsInputOpen());
         }},
        {"a modal window under the chat: the chat input closes, unsent",
         [&](HudTest::HudHarness& h) {
             shown(h, HudWindow::Confirmation);
             // The move puts the chat above the confirmation window. Without it the modal window
             // would be on top, as in the next case, and Escape would hide that instead of closing
             // the chat input.
             h.Root().Children().MoveToBack(h.ui->GetChatWindow());
             chat(h).OpenInput();
         },
         [&](HudTest::HudHarness& h) {
             EXPECT_TRUE(h.Window(HudWindow::Confirmation)->IsVisible());
             EXPECT_FALSE(chat(h).IsInputOpen());
             EXPECT_EQ(chat(h).calls.back(), L"close");
         }},
        {"a modal window above the chat is hidden",
         [&](HudTest::HudHarness& h) {
             chat(h).OpenInput();
             shown(h, HudWindow::Confirmation);
         },
         [&](HudTest::HudHarness& h) {
             EXPECT_FALSE(h.Window(HudWindow::Confirmation)->IsVisible());
             EXPECT_TRUE(chat(h).IsInputOpen());
         }},
        {"the skull countdown is cancelled before the quit timer",
         [&](HudTest::HudHarness& h) {
             // Both countdowns get a last callback that hides their own window, so visibility
             // tells which one was cancelled. The window is captured by value because the callback
             // runs after the loop variable is gone.
             for (HudWindow window : {HudWindow::Skull, HudWindow::QuitTimer})
                 h.parts.ShowCountdown(static_cast<UI::Frame&>(*h.Window(window)), L"", 10, [] {},
                                       [&h, window] { h.Window(window)->SetVisible(false); });
         },
         [&](HudTest::HudHarness& h) {
             EXPECT_FALSE(h.Window(HudWindow::Skull)->IsVisible());
             EXPECT_TRUE(h.Window(HudWindow::QuitTimer)->IsVisible());
         }},
        {"the chat input closes unsent",
         [&](HudTest::HudHarness& h) {
             chat(h).OpenInput();
             // The Tick window is a bystander here: it must survive the press that closes the chat
             // input.
             shown(h, HudWindow::Tick);
         },
         [&](HudTest::HudHarness& h) {
             EXPECT_FALSE(chat(h).IsInputOpen());
             EXPECT_EQ(chat(h).calls.back(), L"close");
             EXPECT_TRUE(h.Window(HudWindow::Tick)->IsVisible());
         }},
        {"the stash tab editor before the sell window",
         [&](HudTest::HudHarness& h) {
             shown(h, HudWindow::StashTabEdit);
             shown(h, HudWindow::Sell);
         },
         [&](HudTest::HudHarness& h) {
             EXPECT_FALSE(h.Window(HudWindow::StashTabEdit)->IsVisible());
             // Ending a sale sends a request, as the next case shows, so an empty list proves that
             // the press stopped at the tab editor and never reached the sell window.
             EXPECT_TRUE(h.session.TakeRequests().empty());
         }},
        {"the sell window ends the sale",
         [&](HudTest::HudHarness& h) { shown(h, HudWindow::Sell); },
         [&](HudTest::HudHarness& h) { EXPECT_EQ(h.session.TakeRequests(), std::vector<std::string>{"70:0"}); }},
        {"the map receptacle is hidden",
         [&](HudTest::HudHarness& h) { shown(h, HudWindow::MapReceptacle); },
         [&](HudTest::HudHarness& h) { EXPECT_FALSE(h.Window(HudWindow::MapReceptacle)->IsVisible()); }},
        {"nothing open: the escape menu",
         [](HudTest::HudHarness&) {},
         [](HudTest::HudHarness& h) { EXPECT_EQ(h.state.calls, std::vector<std::wstring>{L"escape menu"}); }},
        {"side panels close, and no escape menu",
         [](HudTest::HudHarness& h) {
             // One panel on each side: a single press must close both, and that counts as handling
             // the key, so the escape menu stays shut.
             h.ui->OpenPanel(h.Panel(HudPanel::Character), false);
             h.ui->OpenPanel(h.Panel(HudPanel::Inventory), false);
         },
         [](HudTest::HudHarness& h) {
             EXPECT_EQ(h.ui->LeftPanel(), nullptr);
             EXPECT_EQ(h.ui->RightPanel(), nullptr);
             EXPECT_TRUE(h.state.calls.empty());
         }},
    };
    OptionsTesting::DocumentsScope docs;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HudTest::HudHarness fresh;
        UiTest::UiDriver keys{fresh.harness};
        // Drops whatever building the HUD has sent, so the checks on requests see only what Escape
        // caused.
        fresh.session.TakeRequests();
        c.arrange(fresh);
        keys.Key(kEscape);
        c.check(fresh);
    }
}

TEST_F(HudKeys, TheChatKeyWithModifiersChoosesTheChannelAndSendsAnOpenLine)
{
    struct Case {
        bool shift, ctrl;
        std::wstring call;
    };
    // Both modifiers together are a combination of their own (channel 2), not Shift or Ctrl
    // winning. The plain press comes last, so the line is left open with no modifier held for the
    // send check after the loop.
    const Case cases[] = {
        {true, true, L"channel 2"}, {true, false, L"channel 1"}, {false, true, L"channel 3"}, {false, false, L"open"}};
    // Enter, the usual chat key, arrives as the character it types (a line feed with
    // Ctrl); a function key types none and arrives as its press.
    for (const Platform::WPARAM key : {kEnter, Platform::WPARAM(kF2)}) {
        SCOPED_TRACE(key);
        // Action 16 is the chat key; binding it anew on each pass runs the same cases through both
        // ways a key can arrive.
        Settings::GameConfig::Instance().SetActionKeys({{16, int32_t(key)}});
        for (const Case& c : cases) {
            SCOPED_TRACE(c.call);
            // Closing comes before clearing, because a close is itself recorded. In the other
            // order "close" would be the first call and hide the one under test.
            hud.parts.chat->CloseInput();
            hud.parts.chat->calls.clear();
            // Shown so that the press has a window to hide: opening the chat line must also put
            // the instance manager away.
            hud.Window(HudWindow::InstanceManager)->SetVisible(true);
            HoldModifiers(c.shift, c.ctrl);
            Press(key);
            HoldModifiers(false, false);
            // Stops the test here if nothing was recorded, as front() on an empty vector is
            // undefined.
            ASSERT_FALSE(hud.parts.chat->calls.empty());
            // A chosen channel then opens the line on it.
            EXPECT_EQ(hud.parts.chat->calls.front(), c.call);
            EXPECT_TRUE(hud.parts.chat->IsInputOpen());
            EXPECT_FALSE(hud.Window(HudWindow::InstanceManager)->IsVisible());
        }
        // With the line open the key sends it.
        hud.parts.chat->calls.clear();
        Press(key);
        // Sent, then closed by the send.
        EXPECT_EQ(hud.parts.chat->calls, (std::vector<std::wstring>{L"submit", L"close"}));
    }
}

TEST_F(HudKeys, ArrowsPanTheLargeMapUnlessATabbedPanelTakesThem)
{
    UI::MinimapView& view = hud.ui->GetCornerMap()->OverlayView();
    struct Step {
        Platform::WPARAM key;
        bool down;
        float velocityX, velocityY, timer;
    };
    // A press that changes the velocity sets the timer to 3, while a repeat of the held Left key
    // sets only 1.5. The axes are independent: releasing Left zeroes X and keeps Y at 325. Down
    // replaces the speed of Up although Up was never released, so the last press on an axis wins.
    const Step steps[] = {
        {kLeft, true, 325.0f, 0.0f, 3.0f},   {kLeft, true, 325.0f, 0.0f, 1.5f},  {kUp, true, 325.0f, 325.0f, 3.0f},
        {kLeft, false, 0.0f, 325.0f, 3.0f},  {kDown, true, 0.0f, -325.0f, 3.0f}, {kRight, true, -325.0f, -325.0f, 3.0f},
        {kDown, false, -325.0f, 0.0f, 3.0f},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(testing::Message() << "key " << step.key << (step.down ? " down" : " up"));
        // Zeroed before each step, so the time read afterwards was set by this key event and is
        // not left over from the one before.
        view.driftTimeLeft = 0.0f;
        if (step.down) driver.KeyDown(step.key);
        else driver.KeyUp(step.key);
        EXPECT_EQ(view.driftVelocityX, step.velocityX);
        EXPECT_EQ(view.driftVelocityY, step.velocityY);
        EXPECT_EQ(view.driftTimeLeft, step.timer);
        EXPECT_TRUE(view.panned);
    }
    driver.KeyUp(kRight);

    // An open stash switches its tabs and leaves the map alone.
    hud.ui->OpenPanel(hud.Panel(HudPanel::Stash), false);
    // The speeds are cleared by hand, so a value other than zero at the end can only come from the
    // three presses below.
    view.driftVelocityX = view.driftVelocityY = 0.0f;
    Press(kLeft);
    Press(kRight);
    Press(kUp);
    // Up has no tab action: three presses give two switches, and Up still must not pan the map
    // behind the stash.
    EXPECT_EQ(hud.parts.tabSwitches, (std::vector<std::wstring>{L"StashPanel previous", L"StashPanel next"}));
    EXPECT_EQ(view.driftVelocityX, 0.0f);
    EXPECT_EQ(view.driftVelocityY, 0.0f);
}

// Pressing sets a signed speed, -0.75 for Page Up and 0.75 for Page Down, and releasing either
// sets it back to 0. The expected texts are built with std::to_wstring to match the recorded form,
// "zoom -0.750000" for the first.
TEST_F(HudKeys, ZoomKeysSetTheSpeedWhileHeld)
{
    driver.KeyDown(kPageUp);
    driver.KeyUp(kPageUp);
    driver.KeyDown(kPageDown);
    driver.KeyUp(kPageDown);
    EXPECT_EQ(hud.state.calls, (std::vector<std::wstring>{L"zoom " + std::to_wstring(-0.75f), L"zoom " + std::to_wstring(0.0f),
                                                           L"zoom " + std::to_wstring(0.75f), L"zoom " + std::to_wstring(0.0f)}));
}

TEST_F(HudKeys, HintsAndPanelKeysFollowARebindingAtOnce)
{
    Settings::GameConfig& config = Settings::GameConfig::Instance();
    // The control is fetched once and kept across the rebinding, so the later check proves that
    // the hint of the existing button changes without the HUD being rebuilt.
    UI::Control* options = hud.ui->MenuButton(L"optionsButton");
    EXPECT_EQ(HintOf(options), L"Open the options panel (O)");
    EXPECT_EQ(HintOf(hud.ui->ChatButton()), L"Chat (ENT, SHIFT + ENT for Global chat, CTRL + ENT for Whisper chat)");
    EXPECT_EQ(HintOf(hud.ui->MenuButton(L"mapButton")), L"Open/close the map (TAB)");

    // Action 18 is the options panel and 24 the passive panel. Both move in one call, so P and K
    // take effect together.
    config.SetActionKeys({{18, 'P'}, {24, 'K'}});
    EXPECT_EQ(HintOf(options), L"Open the options panel (P)");
    // The old key must stop working, not just gain a second one beside it.
    Press('O');
    EXPECT_FALSE(hud.Panel(HudPanel::Options)->IsVisible());
    Press('P');
    EXPECT_TRUE(hud.Panel(HudPanel::Options)->IsVisible());
    // The same key closes what it opened, so a rebound key keeps its toggle.
    Press('P');
    EXPECT_FALSE(hud.Panel(HudPanel::Options)->IsVisible());
    // The passive panel's key moved to K.
    Press('K');
    EXPECT_TRUE(hud.Panel(HudPanel::PassiveSkill)->IsVisible());
}

// The two passes differ only in the key bound to action 26. With the sell window up, Shift must
// leave the inventory open, while Y closes it; the second pass shows that the exception belongs to
// the Shift key and not to the sell window alone.
TEST_F(HudKeys, ClosePanelsBoundToShiftLeavesTheSellWindowsPanelsOpen)
{
    Settings::GameConfig& config = Settings::GameConfig::Instance();
    for (const Platform::WPARAM key : {Platform::WPARAM{kShift}, Platform::WPARAM{'Y'}}) {
        SCOPED_TRACE(key);
        config.SetActionKeys({{26, int32_t(key)}, {10, 0}});
        hud.ui->OpenPanel(hud.Panel(HudPanel::Inventory), false);
        hud.Window(HudWindow::Sell)->SetVisible(true);
        driver.Key(key, key == kShift);
        // One comparison serves both passes: for Shift the right panel must still be there, for Y
        // it must be null.
        EXPECT_EQ(hud.ui->RightPanel() != nullptr, key == kShift);
    }
}

TEST_F(HudKeys, AWorldPressClosesTheChatInputAndIsHeldWhileTheQuitTimerCounts)
{
    hud.parts.chat->OpenInput();
    UI::MouseEvent event;
    // Invokes the world frame's event directly, so the result depends on its handlers and not on
    // where a cursor is. The press closes the chat input yet stays unhandled, and it still counts
    // as a press on the world.
    hud.ui->WorldFrame()->MouseDown.Invoke(hud.ui->WorldFrame(), &event);
    EXPECT_FALSE(hud.parts.chat->IsInputOpen());
    EXPECT_FALSE(event.handled);
    EXPECT_TRUE(hud.ui->WorldPressed());
    hud.parts.ShowCountdown(static_cast<UI::Frame&>(*hud.Window(HudWindow::QuitTimer)), L"Quit Timer", 5, [] {}, [] {});
    // A new event, so its handled flag can only have been set by this second press, made while the
    // quit timer is counting.
    UI::MouseEvent held;
    hud.ui->WorldFrame()->MouseDown.Invoke(hud.ui->WorldFrame(), &held);
    EXPECT_TRUE(held.handled);
}

}  // namespace HudKeysTesting
