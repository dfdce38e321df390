// The network command, run as a person runs it, against a peer on 127.0.0.1.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/Socket.h"
#include "support/TestSupport.h"

namespace {

TestSupport::ProgramRun Dkrnet(const std::vector<std::string>& args)
{
    static const std::filesystem::path program = TestSupport::BuildDir() / "tools" / "dkrnet" / "dkrnet";
    return TestSupport::RunProgram(program, args);
}

}  // namespace

TEST(Dkrnet, AddrPrintsTheThreeTextsOrStopsAtTheFirstError)
{
    const std::string zeros(40, '0');
    struct Case {
        std::string hex;
        int status;
        std::string out, err;
    };
    const Case cases[] = {
        {"02001" "7e0" "c0a80114" + zeros, 0, "display 192.168.1.20:6112\nhost 192.168.1.20\nport 6112\n", ""},
        {"17001" "7e0" "00000000" "0000000000000000000000000000000" "1" "00000000", 0,
         "display [00:00:00:00:00:00:00:00:00:00:00:00:00:00:00:01]:6112\nhost ::1\nport 6112\n", ""},
        {"00000000" "00000000" + zeros, 1, "display UNSPECIFIED\n",
         "Unsupported SockAddr type when serialising address\n"},
        {"07000000" "00000000" + zeros, 1, "", "Unsupported SockAddr type when serialising address\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.hex);
        ASSERT_EQ(c.hex.size(), 56u);
        const auto run = Dkrnet({"addr", c.hex});
        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(run.out, c.out);
        EXPECT_EQ(run.err, c.err);
    }
}

TEST(Dkrnet, BadUsageExitsWithTwo)
{
    const std::vector<std::vector<std::string>> cases = {
        {}, {"addr"}, {"addr", std::string(54, '0')}, {"addr", std::string(55, '0') + "g"}, {"echo", "127.0.0.1"},
        {"ping", "a", "b"},
    };
    for (const auto& args : cases) {
        const auto run = Dkrnet(args);
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err.rfind("usage: dkrnet", 0), 0u) << run.err;
    }
}

TEST(Dkrnet, EchoSendsBackEverythingUntilThePeerCloses)
{
    Platform::LoopbackListener listener;
    std::vector<uint8_t> sent(300000);
    for (size_t i = 0; i < sent.size(); ++i) sent[i] = static_cast<uint8_t>(i * 7 + i / 251);
    std::vector<uint8_t> back;
    std::thread peer([&] {
        Platform::Socket socket = listener.Accept(20000);
        if (!socket.IsOpen()) return;
        socket.SetNonBlocking(true);
        // Sends and reads at once, so neither side's buffers can stall the other.
        size_t off = 0;
        uint8_t piece[8192];
        bool shut = false;
        for (;;) {
            if (off < sent.size()) {
                const int64_t n = socket.Send(sent.data() + off, sent.size() - off);
                if (n > 0) off += static_cast<size_t>(n);
            } else if (!shut) {
                shut = socket.Shutdown(Platform::Socket::Direction::Sending);
            }
            const int64_t got = socket.Receive(piece, sizeof piece);
            if (got == 0) break;
            if (got > 0) back.insert(back.end(), piece, piece + got);
            else if (off >= sent.size()) socket.WaitReadable();
        }
    });
    const auto run = Dkrnet({"echo", "127.0.0.1", listener.PortText()});
    peer.join();
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "echoed 300000 bytes\n");
    EXPECT_EQ(back == sent, true);
}

TEST(Dkrnet, EchoWithNobodyListeningFails)
{
    Platform::LoopbackListener listener;
    const std::string port = listener.PortText();
    listener.Close();
    const auto run = Dkrnet({"echo", "127.0.0.1", port});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "unable to connect\n");
}
