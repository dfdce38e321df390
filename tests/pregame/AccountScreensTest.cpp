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
#include "ui/controls/ComboBox.h"
#include "ui/controls/Label.h"
#include "ui/controls/TextBox.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <thread>

namespace {

using Tools::PreGameHarness;
using TestPeers::LoopbackPeer;
namespace LoginScripts = TestPeers::LoginScripts;

constexpr Platform::WPARAM kEnter = 0x0D;
constexpr Platform::WPARAM kEscape = 0x1B;

// The digest as hex text, the form in which the login screen stores it.
std::wstring DigestText(const std::wstring& password)
{
    return Platform::WideFromUtf8(Platform::HexFromBytes(Network::DigestPassword(password)));
}

// The same digest as raw bytes, the form in which the loopback server records it.
TestPeers::Bytes DigestBytes(const std::wstring& password)
{
    const Network::PasswordDigest digest = Network::DigestPassword(password);
    return TestPeers::Bytes(digest.begin(), digest.end());
}

// Runs each test on a harness of its own with content/files as the working directory. That
// directory belongs to the whole process, so the destructor has to put the old one back for the
// tests that follow.
class AccountScreens : public ::testing::Test {
protected:
    // The old directory is saved in the initializer list, before the body changes it.
    AccountScreens() : previous_(std::filesystem::current_path())
    {
        std::filesystem::current_path(TestSupport::SourceDir() / "content/files");
        harness_ = std::make_unique<PreGameHarness>();
        harness_->Enter();
        harness_->Frame();
    }
    ~AccountScreens() override
    {
        // The harness goes first, so that its teardown still runs inside content/files.
        harness_.reset();
        std::filesystem::current_path(previous_);
    }

    PreGameHarness& H() { return *harness_; }
    std::wstring TopName() { return H().Manager().Top()->GetName(); }
    // Runs one frame after the push, so callers can look at the new top state and its controls
    // straight away.
    void Push(const App::GameStatePtr& state)
    {
        App::PushState(H().Manager(), state);
        H().Frame();
    }
    // Focus on the box, then each character as a key press (or a bare character).
    void Type(UI::TextBox* box, const std::wstring& text)
    {
        // ASSERT leaves only this helper. The calling test goes on, with the failure recorded.
        ASSERT_NE(box, nullptr);
        H().PreGame().Root().SetFocus(box);
        // The characters wait in the window's queue until the frame below handles them. They add
        // to the text already in the box, so a box that is not empty has to be cleared first.
        for (const wchar_t c : text) Platform::PostTypedCharacter(&H().Window(), c);
        H().Frame();
    }
    // Key down and key up are both queued before the single frame, so one frame sees the whole key
    // press.
    void Press(Platform::WPARAM key)
    {
        Platform::PostKey(&H().Window(), key, true, false);
        Platform::PostKey(&H().Window(), key, false, false);
        H().Frame();
    }
    // Frames until the condition holds, at most 20 s of real time (the server answers in
    // its own time).
    bool RunUntil(const std::function<bool()>& done)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        // The condition is tested before each frame, so one that already holds runs no frame at
        // all.
        while (!done() && std::chrono::steady_clock::now() < end) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            H().Frame();
        }
        // Asked once more, so that a condition met by the very last frame still counts.
        return done();
    }

    std::filesystem::path previous_;
    std::unique_ptr<PreGameHarness> harness_;
};

}  // namespace

// Each case fills in the form and presses Enter. A case with a result plays the whole exchange
// with a loopback server; one without must stop at the form, with an error text and no connection.
TEST_F(AccountScreens, AccountCreationChecksTheFormSendsItsRequestAndFillsTheLoginScreen)
{
    struct Case {
        const char* what;
        std::wstring password, confirmation;
        std::optional<uint8_t> result;   // the server's answer; none: nothing may be sent
        std::wstring passwordError, accountError;
    };
    // A missing confirmation gives the same message as a missing password, not the one for
    // differing passwords. The last case shows that the comparison respects letter case.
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
        // Each case gets a new harness, so no typed text, error or stored digest carries over. The
        // explicit reset destroys the old one before the new one is built; plain assignment would
        // have both alive for a moment.
        harness_.reset();
        harness_ = std::make_unique<PreGameHarness>();
        H().Enter();
        H().Frame();
        States::CreateAccountState& screen = *H().CreateAccount();
        // Declared before the peer, so it outlives the script steps that write what they receive
        // into it.
        TestPeers::LoginServerState server;
        std::optional<LoopbackPeer> peer;
        if (c.result)
            peer.emplace(TestPeers::Script{LoginScripts::AwaitKeyExchange(server, false),
                                           LoginScripts::AwaitPlainCreateAccount(server, 0, *c.result),
                                           LoginScripts::AwaitClose()});
        // The port has to be known before the form is sent. Without a result there is no peer, and
        // port 1 is only a filler, since these cases must not connect.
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
            // Never having left this state shows that the form was stopped before any connection,
            // not refused by a server.
            EXPECT_EQ(H().PreGame().Login()->State(), Network::LoginSession::kNotConnected);
            EXPECT_EQ(TopName(), L"CreateAccountState");
            EXPECT_TRUE(screen.EmailBox()->IsEnabled());
            continue;
        }
        // Success and refusal end differently: the screen goes away, or it stays and shows an
        // error beside the account name. Waiting for the wrong one would use up the full 20 s.
        const bool answered = RunUntil([&] {
            return *c.result == 0 ? TopName() != L"CreateAccountState"
                                  : !screen.AccountNameError()->GetText().empty();
        });
        ASSERT_TRUE(answered);
        // An empty string means the script ran to its end without complaint. The fields below are
        // compared only after that, when the steps have filled them in.
        EXPECT_EQ(peer->Finish(), "");
        EXPECT_EQ(server.accountName, u"newbie");
        EXPECT_EQ(server.email, u"newbie@example.invalid");
        EXPECT_EQ(server.passwordDigest, DigestBytes(c.password));
        // Its own connection is half-closed again, whatever the answer.
        EXPECT_EQ(H().PreGame().Login()->State(), Network::LoginSession::kNotConnected);
        if (*c.result == 0) {
            // The login screen shows the e-mail address as the account name and holds the digest.
            EXPECT_EQ(TopName(), L"LoginState");
            EXPECT_EQ(H().Login().StoredDigest(), DigestText(c.password));
            EXPECT_EQ(H().Login().UsernameBox()->GetText(), L"newbie@example.invalid");
            EXPECT_TRUE(H().Login().UsernameBox()->IsVisible());
        } else {
            EXPECT_EQ(TopName(), L"CreateAccountState");
            EXPECT_EQ(screen.AccountNameError()->GetText(), c.accountError);
            EXPECT_TRUE(screen.EmailBox()->IsEnabled());
            EXPECT_TRUE(screen.PasswordBox()->IsEnabled());
            // The harness is new and nobody has logged in, so a refused creation must leave the
            // stored digest empty.
            EXPECT_EQ(H().Login().StoredDigest(), L"");
        }
    }
}

// The area is shared with other controls, which the form hides while it is open. Closing must
// bring back the same children, in the same order and with the same visibility.
TEST_F(AccountScreens, AccountCreationClosesOnEscapeOrCancelAndGivesTheAreaBackAsItWas)
{
    UI::Frame* area = H().CreateAccount()->ScreenArea();
    ASSERT_NE(area, nullptr);
    // Taken before the first push. Both rounds compare with this one snapshot, so anything the
    // first round left behind also fails the second.
    std::vector<UI::Control*> before;
    std::vector<bool> shown;
    for (UI::Control* child : area->Children().List()) {
        before.push_back(child);
        shown.push_back(child->IsVisible());
    }
    // The second round also shows that the screen can be opened again after it was closed.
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
        // Compared with the saved flags and not with true, since a child hidden before has to stay
        // hidden.
        for (size_t i = 0; i < before.size(); ++i) EXPECT_EQ(before[i]->IsVisible(), shown[i]);
        // The form's frame exists only while the screen is open, so it has to be fetched again
        // after each push.
        EXPECT_EQ(H().CreateAccount()->CentreFrame(), nullptr);
    }
}

// Runs once with an accepted and once with a refused change. Each round logs in first, because the
// screen is opened from character selection and the old digest comes from that login.
TEST_F(AccountScreens, ThePasswordChangeChecksTheFormThenSendsBothDigestsAndHandsTheNewOneToTheLoginScreen)
{
    for (const uint8_t result : {uint8_t{0}, uint8_t{7}}) {
        SCOPED_TRACE(int(result));
        harness_.reset();
        harness_ = std::make_unique<PreGameHarness>();
        TestPeers::LoginServerState server;
        // The expected login has to be in place before the peer is built with its script.
        server.expectedAccount = u"tester";
        server.expectedPassword = u"hunter2";
        // The server keeps the connection a while after its answer.
        TestPeers::ScriptStep hold = LoginScripts::Send({});
        hold.delayMs = 1500;
        // The steps follow the order of the client's messages: key exchange, login, two further
        // messages, the second of which gets the result. The delayed empty send at the end keeps
        // the connection open, so the answer is not followed at once by a disconnect.
        LoopbackPeer peer({LoginScripts::AwaitKeyExchange(server), LoginScripts::AwaitLogin(server, {}, 0),
                           LoginScripts::Await(server, 15, {}),
                           LoginScripts::Await(server, 4, {TestPeers::ResultMessage(5, result)}), hold});
        H().Login().SetLoginPort(std::to_wstring(peer.Port()));
        H().Enter();
        H().Frame();
        // Logged in by hand: the gateway typed, the account and the password, Enter.
        Type(H().Login().GatewayBox()->TextField(), L"localhost");
        Type(H().Login().UsernameBox(), L"tester");
        Type(H().Login().PasswordBox(), L"hunter2");
        Press(kEnter);
        ASSERT_TRUE(RunUntil([&] { return TopName() == L"SelectCharacterState"; }));
        // Kept for the refused round, where the login screen must still hold this digest at the
        // end.
        const std::wstring before = H().Login().StoredDigest();

        States::ChangePasswordState& screen = *H().ChangePassword();
        Push(H().ChangePassword());
        ASSERT_EQ(TopName(), L"ChangePasswordState");
        ASSERT_NE(screen.MainFrame(), nullptr);
        EXPECT_EQ(H().PreGame().Root().GetFocus(), screen.OldPasswordBox());
        EXPECT_EQ(screen.OldPasswordBox()->placeholder_text, L"");

        // The checks in their order: the first failing one shows, nothing is sent.
        struct Check {
            std::wstring oldPassword, newPassword, confirmation;
            const wchar_t* message;
        };
        // Several rows break more than one rule, which fixes the order of the checks. The fourth
        // repeats the old password and also lacks a confirmation, yet the message is the one about
        // the same password.
        const Check checks[] = {
            {L"", L"", L"", States::ChangePasswordState::kNoOldPassword},
            {L"", L"fresh", L"fresh", States::ChangePasswordState::kNoOldPassword},
            {L"hunter2", L"", L"fresh", States::ChangePasswordState::kNoNewPassword},
            {L"hunter2", L"hunter2", L"", States::ChangePasswordState::kSamePassword},
            {L"hunter2", L"fresh", L"", States::ChangePasswordState::kNoConfirmation},
            {L"hunter2", L"fresh", L"Fresh", States::ChangePasswordState::kMismatch},
        };
        for (const Check& check : checks) {
            // SetText replaces what the previous row left in the boxes, where typed characters
            // would be added to it.
            screen.OldPasswordBox()->SetText(check.oldPassword);
            screen.NewPasswordBox()->SetText(check.newPassword);
            screen.ConfirmBox()->SetText(check.confirmation);
            H().Click(*screen.ChangeButton());
            EXPECT_EQ(screen.MessageLabel()->GetText(), check.message);
            // A failed check keeps the input, unlike a refusal by the server, which empties the
            // boxes.
            EXPECT_EQ(screen.NewPasswordBox()->GetText(), check.newPassword);
        }

        // The last row left its message in the label. The wait for a refusal ends as soon as the
        // label has text, so without this it would end before the server answered.
        screen.MessageLabel()->SetText(L"");
        for (UI::TextBox* box : {screen.OldPasswordBox(), screen.NewPasswordBox(), screen.ConfirmBox()}) box->ClearText();
        Type(screen.OldPasswordBox(), L"hunter2");
        Type(screen.NewPasswordBox(), L"fresh");
        Type(screen.ConfirmBox(), L"fresh");
        Press(kEnter);
        ASSERT_TRUE(RunUntil([&] {
            return result == 0 ? TopName() != L"ChangePasswordState" : !screen.MessageLabel()->GetText().empty();
        }));
        // Read before Finish, so the comparison below is about the screen as the answer left it,
        // whatever the end of the connection brings.
        const std::wstring top = TopName();
        EXPECT_EQ(peer.Finish(), "");
        EXPECT_EQ(server.oldPasswordDigest, DigestBytes(L"hunter2"));
        EXPECT_EQ(server.newPasswordDigest, DigestBytes(L"fresh"));
        if (result == 0) {
            EXPECT_EQ(top, L"SelectCharacterState");
            // The new digest takes the place of the one from the login, so the login screen no
            // longer holds the old password's digest.
            EXPECT_EQ(H().Login().StoredDigest(), DigestText(L"fresh"));
        } else {
            EXPECT_EQ(top, L"ChangePasswordState");
            EXPECT_EQ(screen.MessageLabel()->GetText(), Data::GetBackendErrorText(result));
            // A refusal clears all three boxes, the old password too.
            for (UI::TextBox* box : {screen.OldPasswordBox(), screen.NewPasswordBox(), screen.ConfirmBox()})
                EXPECT_EQ(box->GetText(), L"");
            // Focus returns to the first box, so the user can type everything again from the
            // start.
            EXPECT_EQ(H().PreGame().Root().GetFocus(), screen.OldPasswordBox());
            EXPECT_EQ(H().Login().StoredDigest(), before);
        }
    }
}
