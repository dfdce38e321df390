// The account creation and password change screens on the real pre-game state, typed
// into through the window's queue, against the loopback login server.
#include "pregame/AccountStates.h"

#include "LoopbackLoginServer.h"
#include "data/BackendErrors.h"
#include "network/LoginSession.h"
#include "platform/Text.h"
#include "platform/Window.h"
#include "pregame/PreGameStates.h"
#include "support/PreGameHarness.h"
#include "support/TestSupport.h"
#include "ui/Frame.h"
#include "ui/controls/Label.h"
#include "ui/controls/TextBox.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>

namespace {

using Tools::PreGameHarness;
using TestPeers::LoopbackPeer;
namespace LoginScripts = TestPeers::LoginScripts;

constexpr Platform::WPARAM kEnter = 0x0D;
constexpr Platform::WPARAM kEscape = 0x1B;

std::wstring DigestText(const std::wstring& password)
{
    return Platform::WideFromUtf8(Platform::HexFromBytes(Network::DigestPassword(password)));
}

TestPeers::Bytes DigestBytes(const std::wstring& password)
{
    const Network::PasswordDigest digest = Network::DigestPassword(password);
    return TestPeers::Bytes(digest.begin(), digest.end());
}

class AccountScreens : public ::testing::Test {
protected:
    AccountScreens() : previous_(std::filesystem::current_path())
    {
        std::filesystem::current_path(TestSupport::SourceDir() / "content/files");
        harness_ = std::make_unique<PreGameHarness>();
        harness_->Enter();
        harness_->Frame();
    }
    ~AccountScreens() override
    {
        harness_.reset();
        std::filesystem::current_path(previous_);
    }

    PreGameHarness& H() { return *harness_; }
    std::wstring TopName() { return H().Manager().Top()->GetName(); }
    void Push(const App::GameStatePtr& state)
    {
        App::PushState(H().Manager(), state);
        H().Frame();
    }
    // Focus on the box, then each character as a key press (or a bare character).
    void Type(UI::TextBox* box, const std::wstring& text)
    {
        ASSERT_NE(box, nullptr);
        H().PreGame().Root().SetFocus(box);
        for (const wchar_t c : text) Platform::PostTypedCharacter(&H().Window(), c);
        H().Frame();
    }
    void Press(Platform::WPARAM key)
    {
        Platform::PostKey(&H().Window(), key, true, false);
        Platform::PostKey(&H().Window(), key, false, false);
        H().Frame();
    }
    // Frames until the condition holds, at most `ms`.
    bool RunUntil(const std::function<bool()>& done, uint32_t ms = 5000)
    {
        for (uint32_t passed = 0; passed < ms; passed += PreGameHarness::kFrameMs) {
            if (done()) return true;
            H().Frame();
        }
        return done();
    }

    std::filesystem::path previous_;
    std::unique_ptr<PreGameHarness> harness_;
};

}  // namespace

TEST_F(AccountScreens, AccountCreationChecksTheFormSendsItsRequestAndFillsTheLoginScreen)
{
    struct Case {
        const char* what;
        std::wstring password, confirmation;
        std::optional<uint8_t> result;   // the server's answer; none: nothing may be sent
        std::wstring passwordError, accountError;
    };
    const Case cases[] = {
        {"created", L"hunter2", L"hunter2", 0, L"", L""},
        {"refused", L"hunter2", L"hunter2", 7, L"", Data::GetBackendErrorText(7)},
        {"no confirmation", L"hunter2", L"", std::nullopt, States::CreateAccountState::kEmptyPassword, L""},
        {"no password", L"", L"hunter2", std::nullopt, States::CreateAccountState::kEmptyPassword, L""},
        {"letter case differs", L"hunter2", L"Hunter2", std::nullopt, States::CreateAccountState::kPasswordsDiffer,
         L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        harness_.reset();
        harness_ = std::make_unique<PreGameHarness>();
        H().Enter();
        H().Frame();
        States::CreateAccountState& screen = *H().CreateAccount();
        TestPeers::LoginServerState server;
        std::optional<LoopbackPeer> peer;
        if (c.result)
            peer.emplace(TestPeers::Script{LoginScripts::AwaitKeyExchange(server, false),
                                           LoginScripts::AwaitPlainCreateAccount(server, 0, *c.result),
                                           LoginScripts::AwaitClose(5000, true)});
        screen.SetLoginPort(std::to_wstring(peer ? peer->Port() : 1));
        Push(H().CreateAccount());
        ASSERT_EQ(TopName(), L"CreateAccountState");
        ASSERT_NE(screen.CentreFrame(), nullptr);

        Type(screen.AccountNameBox(), L"newbie");
        Type(screen.EmailBox(), L"newbie@example.invalid");
        Type(screen.PasswordBox(), c.password);
        Type(screen.ConfirmBox(), c.confirmation);
        Press(kEnter);   // the focus is in the confirmation box
        // Whatever happened, no password is left in the boxes once a request left.
        if (c.result) {
            EXPECT_EQ(screen.PasswordBox()->GetText(), L"");
            EXPECT_EQ(screen.ConfirmBox()->GetText(), L"");
        }
        EXPECT_EQ(screen.PasswordError()->GetText(), c.passwordError);

        if (!c.result) {
            EXPECT_EQ(H().PreGame().Login()->State(), Network::LoginSession::kNotConnected);
            EXPECT_EQ(TopName(), L"CreateAccountState");
            EXPECT_TRUE(screen.EmailBox()->IsEnabled());
            continue;
        }
        const bool answered = RunUntil([&] {
            return *c.result == 0 ? TopName() != L"CreateAccountState"
                                  : !screen.AccountNameError()->GetText().empty();
        });
        ASSERT_TRUE(answered);
        EXPECT_EQ(peer->Finish(), "");
        EXPECT_EQ(server.accountName, u"newbie");
        EXPECT_EQ(server.email, u"newbie@example.invalid");
        EXPECT_EQ(server.passwordDigest, DigestBytes(c.password));
        // Its own connection is half-closed again, whatever the answer.
        EXPECT_EQ(H().PreGame().Login()->State(), Network::LoginSession::kNotConnected);
        if (*c.result == 0) {
            EXPECT_EQ(TopName(), L"LoginState");
            EXPECT_EQ(H().Login().StoredDigest(), DigestText(c.password));
        } else {
            EXPECT_EQ(TopName(), L"CreateAccountState");
            EXPECT_EQ(screen.AccountNameError()->GetText(), c.accountError);
            EXPECT_TRUE(screen.EmailBox()->IsEnabled());
            EXPECT_TRUE(screen.PasswordBox()->IsEnabled());
            EXPECT_EQ(H().Login().StoredDigest(), L"");
        }
    }
}

TEST_F(AccountScreens, AccountCreationClosesOnEscapeOrCancelAndGivesTheAreaBackAsItWas)
{
    UI::Frame* area = H().CreateAccount()->ScreenArea();
    ASSERT_NE(area, nullptr);
    std::vector<UI::Control*> before;
    std::vector<bool> shown;
    for (UI::Control* child : area->Children().List()) {
        before.push_back(child);
        shown.push_back(child->IsVisible());
    }
    for (const bool escape : {true, false}) {
        SCOPED_TRACE(escape ? "escape" : "cancel");
        Push(H().CreateAccount());
        ASSERT_EQ(TopName(), L"CreateAccountState");
        // Only the form shows in the shared area.
        for (UI::Control* child : before) EXPECT_FALSE(child->IsVisible());
        if (escape) Press(kEscape);
        else H().Click(*H().CreateAccount()->CancelButton());
        H().Frame();
        EXPECT_EQ(TopName(), L"LoginState");
        EXPECT_EQ(H().PreGame().Login()->State(), Network::LoginSession::kNotConnected);
        std::vector<UI::Control*> after(area->Children().List().begin(), area->Children().List().end());
        EXPECT_EQ(after, before);
        for (size_t i = 0; i < before.size(); ++i) EXPECT_EQ(before[i]->IsVisible(), shown[i]);
        EXPECT_EQ(H().CreateAccount()->CentreFrame(), nullptr);
    }
}
