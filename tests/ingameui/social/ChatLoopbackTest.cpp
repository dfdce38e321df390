// Typed lines through a real session to the loopback instance server, whose chat word
// echoes each line back with its flags: the bytes the server heard and the lines shown.
#include "LoopbackInstanceServer.h"
#include "ingame/ClientWorld.h"
#include "ingameui/social/ChatCommands.h"
#include "network/instance/InstanceSession.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

// Runs one client session against a scripted loopback server and follows three typed lines out and
// back. The peer's script takes its steps in order: login, then one echo for each line, each with
// its own sender, flag byte and record of what it heard. The test thread drives the client by
// ticking the session, and received chat passes through a handler into the chat context's log.
// Both ends must hold the same name, ticket and key block before a line is submitted.
std::array<uint8_t, 64> Keys()
{
    std::array<uint8_t, 64> keys{};
    for (size_t i = 0; i < keys.size(); ++i) keys[i] = static_cast<uint8_t>(0x5C ^ i);
    return keys;
}

TEST(ChatLoopback, TheServersEchoComesBackAsALineOfItsFlags)
{
    using namespace TestPeers;
    InstanceServerState server;
    server.expectedName = u"Wren";
    server.expectedTicket = 7;
    server.keyBlock = Keys();
    const auto own = std::make_shared<ChatInput>(), moderator = std::make_shared<ChatInput>(),
               system = std::make_shared<ChatInput>();
    LoopbackPeer peer({InstanceScripts::AwaitLogin(server, {}), InstanceScripts::EchoChat(u"@Anna", 0x04, own),
                       InstanceScripts::EchoChat(u"#Mo", 0x08, moderator),
                       InstanceScripts::EchoChat(u"*Server", 0x10, system)});

    InGame::ClientWorld world;
    uint64_t clock = 1000;
    Network::InstanceSession session(world, {Network::SockAddr::FromIpv4({127, 0, 0, 1}, peer.Port())}, 7, L"Wren",
                                     Network::SessionKeyBlock(Keys()), [&] { return clock; });
    UI::ChatContext chat([&] { return clock; });
    chat.SetSession(&session);
    // SetSession gives the context its way to send; received lines reach the log only through this
    // handler.
    session.ChatReceived.AddFixed(
        [&](const std::wstring& sender, const std::wstring& text, const std::vector<Items::ChatLink>& links,
            const uint8_t& flags) { chat.OnChatMessage(sender, text, links, flags); });

    // Takes the total number of lines wanted, not how many more. The session sees only the stepped
    // clock, while the real ten-second limit keeps a lost echo from hanging the test.
    const auto pump = [&](size_t lines) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (chat.log.Lines().size() < lines && std::chrono::steady_clock::now() < end &&
               session.GetState() != Network::InstanceSession::Failed) {
            clock += 5;
            session.Tick(clock, 5);
            chat.log.Update(clock, false, 255);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    };
    const auto connected = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (session.GetState() == Network::InstanceSession::Connecting && std::chrono::steady_clock::now() < connected) {
        clock += 5;
        session.Tick(clock, 5);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_EQ(session.GetState(), Network::InstanceSession::Connected);

    chat.Submit({L"@anna hi", {}});
    pump(1);
    // The link covers characters 2 to 7, so its six letters collapse to one '_': the server hears
    // "ab_c" with a link at position 2.
    chat.Submit({L"ab" + std::wstring(6, L'L') + L"c", {{2, 6, true, 1, 2}}});
    pump(2);
    chat.Submit({L"*", {}});
    pump(3);

    EXPECT_EQ(own->text, u"@anna hi");
    EXPECT_TRUE(own->links.empty());
    EXPECT_EQ(moderator->text, u"ab_c");
    EXPECT_EQ(moderator->links, (std::vector<uint32_t>{2}));
    EXPECT_EQ(system->text, u"*");
    ASSERT_EQ(chat.log.Lines().size(), 3u);
    EXPECT_EQ(chat.log.Lines()[0].text, L"@\u2014>Anna: @anna hi");
    EXPECT_EQ(chat.log.Lines()[1].text, L"#Mo (Mod): ab_c");
    EXPECT_EQ(chat.log.Lines()[1].Runs().back().colour, UI::kChatModeratorColour);
    EXPECT_EQ(chat.log.Lines()[2].text, L"*Server: *");
    // "*Server:" is the first 8 characters and " *" the remaining 2, two runs although the colour
    // is the same.
    EXPECT_EQ(chat.log.Lines()[2].Runs(), (std::vector<UI::ChatRun>{{0, 8, UI::kChatSystemColour}, {8, 2, UI::kChatSystemColour}}));
    EXPECT_EQ(peer.Finish(), "");
}

}  // namespace
