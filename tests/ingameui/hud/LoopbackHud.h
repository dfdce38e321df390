// The in-game UI over the stubs, bound to an instance session that logs in over TCP to
// a loopback instance server: the server sends its messages once the client logged in,
// then plays the steps the test gives it; the test ticks the session until what it
// waits for holds.
#pragma once

#include "LoopbackInstanceServer.h"
#include "OptionsTesting.h"
#include "network/SockAddr.h"
#include "network/instance/InstanceSession.h"
#include "support/ui/HudHarness.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace HudTest {

// The key block both ends of a loopback session share.
inline std::array<uint8_t, 64> LoopbackKeys()
{
    std::array<uint8_t, 64> keys{};
    for (size_t i = 0; i < keys.size(); ++i) keys[i] = static_cast<uint8_t>(0x5A ^ (i * 7));
    return keys;
}

class LoopbackHud : public ::testing::Test {
protected:
    LoopbackHud() { server_.keyBlock = LoopbackKeys(); }
    ~LoopbackHud() override
    {
        hud.ui->BindPlayer(nullptr, nullptr);
        session.reset();
        if (peer_) {
            EXPECT_EQ(peer_->Finish(), "");
        }
    }

    // The server sends `messages` once the client logged in, then plays `after`; the
    // in-game UI is bound to the new session at once.
    void Connect(std::vector<TestPeers::Bytes> messages, std::vector<TestPeers::ScriptStep> after = {})
    {
        TestPeers::Script script = {TestPeers::InstanceScripts::AwaitLogin(server_, std::move(messages))};
        for (TestPeers::ScriptStep& step : after) script.push_back(std::move(step));
        peer_ = std::make_unique<TestPeers::LoopbackPeer>(std::move(script));
        session = std::make_unique<Network::InstanceSession>(
            world, std::vector<Network::SockAddr>{Network::SockAddr::FromIpv4({127, 0, 0, 1}, peer_->Port())},
            server_.expectedTicket, L"Hero", Network::SessionKeyBlock(LoopbackKeys()), [this] { return clock_; });
        hud.ui->BindPlayer(session.get(), &world);
    }

    // Ticks the session (and, with `updateUi`, the UI) until `done` holds, at most a
    // minute: generous, as only a failing test waits that long.
    bool PumpUntil(const std::function<bool()>& done)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!done() && std::chrono::steady_clock::now() < end) {
            clock_ += 5;
            session->Tick(clock_, 5);
            if (updateUi_) hud.harness.Root().Update(5);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return done();
    }

    // Unbinds and ends the session; the server must have played its whole script.
    void Disconnect()
    {
        hud.ui->BindPlayer(nullptr, nullptr);
        session.reset();
        FinishPeer();
    }

    void FinishPeer()
    {
        EXPECT_EQ(peer_->Finish(), "");
        peer_.reset();
    }

    OptionsTesting::DocumentsScope docs_;
    HudHarness hud;
    InGame::ClientWorld world;
    std::unique_ptr<Network::InstanceSession> session;
    // Whether PumpUntil updates the UI's controls too.
    bool updateUi_ = false;

private:
    TestPeers::InstanceServerState server_;
    std::unique_ptr<TestPeers::LoopbackPeer> peer_;
    uint64_t clock_ = 1000;
};

}  // namespace HudTest
