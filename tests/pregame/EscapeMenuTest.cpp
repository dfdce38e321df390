// The escape menu above a real in-game state and its UI on the pre-game harness's
// window: the keys and buttons that close it, what each button asks of the in-game UI
// and its session, and the close of the window that the in-game state answers.
#include "pregame/EscapeState.h"

#include "MasterLink.h"
#include "ingame/InGameState.h"
#include "ingameui/hud/InGameUI.h"
#include "ingameui/windows/InGamePanel.h"
#include "platform/Window.h"
#include "renderer/Renderer.h"
#include "support/PreGameHarness.h"
#include "support/TestSupport.h"
#include "support/ui/StubPanels.h"
#include "ui/Frame.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

using Tools::PreGameHarness;

// The in-game state with its real UI and message handling; its frame does nothing (no
// area is played here).
class MenuPlayingState : public States::InGameState {
public:
    using States::InGameState::InGameState;
    void Update(uint64_t, uint32_t) override {}
};

constexpr Platform::WPARAM kEscapeChar = 0x1B;
constexpr Platform::WPARAM kSpaceChar = 0x20;
// Message 6 (leave the instance) with the byte 0.
const std::string kLeaveSent = "06 00";

class EscapeMenu : public ::testing::Test {
protected:
    EscapeMenu() : previous_(std::filesystem::current_path())
    {
        std::filesystem::current_path(TestSupport::SourceDir() / "content/files");
        harness_ = std::make_unique<PreGameHarness>();
        playing_ = std::make_shared<MenuPlayingState>(Renderer::GetRenderer());
        escape_ = std::make_shared<States::EscapeState>();
        App::RegisterState(H().Manager(), playing_);
        App::RegisterState(H().Manager(), escape_);
        EXPECT_EQ(escape_->OnDeviceReset(H().Device(), H().Device().BackBuffer()), 0);
        App::PushState(H().Manager(), playing_);
        // The harness's window closes nothing: it counts the closes and whether a state
        // answered them.
        H().Window().SetProcedure([this](Platform::Window& window, uint32_t message, Platform::WPARAM wParam,
                                         Platform::LPARAM lParam) -> intptr_t {
            const bool handled = H().Manager().HandleMessage(&window, message, wParam, lParam);
            if (message == Platform::WM_CLOSE) closes_.push_back(handled);
            return 0;
        });
        if (UI::InGameUI* ui = playing_->Ui()) ui->BindPlayer(&session_.Session(), nullptr);
        session_.TakeHex();
    }
    ~EscapeMenu() override
    {
        H().Manager().ExitAll();
        harness_.reset();
        std::filesystem::current_path(previous_);
    }
    PreGameHarness& H() { return *harness_; }
    UI::InGameUI& Ui() { return *playing_->Ui(); }
    std::wstring Top() { return H().Manager().Top()->GetName(); }
    // Escape reaches the in-game UI, which opens the menu.
    void Open()
    {
        H().Key(kEscapeChar, true);
        H().Key(kEscapeChar, false);
        H().Frame();
    }
    bool CountdownRunning()
    {
        return Ui().QuitTimerCounting();
    }

    std::filesystem::path previous_;
    std::unique_ptr<PreGameHarness> harness_;
    std::shared_ptr<MenuPlayingState> playing_;
    std::shared_ptr<States::EscapeState> escape_;
    HudTest::RecordingSession session_;
    std::vector<bool> closes_;
};

// Escape opens the menu over the game; Escape or Space closes it at the next update and
// each visit reports both statuses; another key leaves it open.
TEST_F(EscapeMenu, EscapeAndSpaceResumeAndEachVisitReportsBothStatuses)
{
    ASSERT_NE(playing_->Ui(), nullptr);
    const struct {
        Platform::WPARAM key;
        bool closes;
    } cases[] = {{kEscapeChar, true}, {kSpaceChar, true}, {'a', false}};
    for (const auto& c : cases) {
        TestPeers::MasterLink master;
        Open();
        ASSERT_EQ(Top(), States::EscapeState::kName) << c.key;
        ASSERT_NE(escape_->Menu(), nullptr);
        EXPECT_TRUE(escape_->Menu()->IsVisible());
        H().Char(c.key);
        H().Frame();
        EXPECT_EQ(Top(), c.closes ? L"InGameState" : States::EscapeState::kName) << c.key;
        // The key never reached the game below: no second menu, nothing sent.
        EXPECT_EQ(H().Manager().StackSize(), c.closes ? 1u : 2u) << c.key;
        EXPECT_EQ(session_.TakeHex(), "") << c.key;
        if (!c.closes) {
            H().Char(kEscapeChar);
            H().Frame();
            EXPECT_EQ(Top(), L"InGameState");
        }
        master.Close();
        EXPECT_TRUE(master.Served()) << master.Error();
        EXPECT_EQ(master.TakeStatuses(),
                  (std::vector<std::string>{"EscapeScreenShown \"\"", "EscapeScreenClosed \"\""}))
            << c.key;
    }
    // A second Escape while the menu is up is the menu's, never a second menu.
    Open();
    playing_->OpenEscapeMenu();
    EXPECT_EQ(H().Manager().StackSize(), 2u);
}

// Each button closes the menu at the next update and asks its own of the in-game UI.
TEST_F(EscapeMenu, EachButtonClosesTheMenuAndDoesItsPart)
{
    ASSERT_NE(playing_->Ui(), nullptr);
    using Getter = UI::Control* (States::EscapeState::*)() const;
    const struct {
        const char* name;
        Getter button;
        std::string sent;
        bool optionsOpen;
        bool menuHidden;
        size_t closes;
    } cases[] = {
        {"exit_to_log_in", &States::EscapeState::ExitToLogInButton, kLeaveSent, false, true, 0},
        {"exit_game", &States::EscapeState::ExitGameButton, "", false, true, 1},
        {"options", &States::EscapeState::OptionsButton, "", true, false, 0},
        {"resume_game", &States::EscapeState::ResumeButton, "", false, true, 0},
    };
    for (const auto& c : cases) {
        Ui().ClosePanel(Ui().Panel(UI::HudPanel::Options), false);
        Ui().quitToDesktop = true;
        closes_.clear();
        Open();
        ASSERT_EQ(Top(), States::EscapeState::kName) << c.name;
        UI::Control* button = ((*escape_).*c.button)();
        ASSERT_NE(button, nullptr) << c.name;
        EXPECT_EQ(button->GetName(), std::wstring(c.name, c.name + std::char_traits<char>::length(c.name)));
        // The press only marks the menu for closing (options leaves it shown meanwhile);
        // the next update pops it.
        escape_->OnButton(button);
        EXPECT_TRUE(escape_->Closing()) << c.name;
        EXPECT_EQ(escape_->Menu()->IsVisible(), !c.menuHidden) << c.name;
        EXPECT_EQ(Top(), States::EscapeState::kName) << c.name;
        H().Frame();
        EXPECT_EQ(Top(), L"InGameState") << c.name;
        EXPECT_EQ(escape_->Menu(), nullptr) << c.name;
        EXPECT_EQ(session_.TakeHex(), c.sent) << c.name;
        EXPECT_EQ(closes_.size(), c.closes) << c.name;
        // Only the way back to the character selection clears the quit-after-leaving flag
        // (the close below leaves the session at rest: the area has no quit timer).
        EXPECT_EQ(Ui().quitToDesktop, std::string(c.name) != "exit_to_log_in") << c.name;
        EXPECT_EQ(Ui().Panel(UI::HudPanel::Options)->IsVisible(), c.optionsOpen) << c.name;
    }
    // A real click reaches the buttons through the menu's own root.
    Open();
    ASSERT_NE(escape_->OptionsButton(), nullptr);
    H().Click(*escape_->OptionsButton());
    EXPECT_EQ(Top(), L"InGameState");
    EXPECT_TRUE(Ui().Panel(UI::HudPanel::Options)->IsVisible());
}

// Quitting from the menu in an area with a quit timer: the in-game state answers the
// close by leaving (the timer starts) unless the timer already counts; either way the
// menu is gone and lets input through on every later visit.
TEST_F(EscapeMenu, ExitGameLeavesUnlessTheQuitTimerCountsAndStopsBlockingInput)
{
    ASSERT_NE(playing_->Ui(), nullptr);
    session_.Session().SetLeaveRaisesEvent(true);
    // Until the first quit from it the menu keeps input from the game.
    EXPECT_TRUE(escape_->BlocksInput());
    const struct {
        bool counting;
        std::string sent;
    } cases[] = {{false, kLeaveSent}, {true, ""}};
    for (const auto& c : cases) {
        if (c.counting && !CountdownRunning()) session_.Session().QuitTimerStarted.Invoke(5u);
        ASSERT_EQ(CountdownRunning(), c.counting);
        closes_.clear();
        // Escape would be the quit timer's window's own while it shows: the menu opens as
        // the in-game UI opens it.
        playing_->OpenEscapeMenu();
        H().Frame();
        ASSERT_EQ(Top(), States::EscapeState::kName) << c.counting;
        H().Click(*escape_->ExitGameButton());
        EXPECT_EQ(Top(), L"InGameState") << c.counting;
        // The in-game state took the close: the window stays open.
        EXPECT_EQ(closes_, std::vector<bool>{true}) << c.counting;
        EXPECT_EQ(session_.TakeHex(), c.sent) << c.counting;
        EXPECT_TRUE(CountdownRunning()) << c.counting;
        EXPECT_FALSE(escape_->BlocksInput()) << c.counting;
    }
    // Later visits let input through to the game too.
    playing_->OpenEscapeMenu();
    ASSERT_EQ(Top(), States::EscapeState::kName);
    EXPECT_FALSE(escape_->BlocksInput());
    // The quit timer's own close (wParam 1) is never the in-game state's.
    closes_.clear();
    H().Window().Send(Platform::WM_CLOSE, 1, 0);
    EXPECT_EQ(closes_, std::vector<bool>{false});
}

}  // namespace
