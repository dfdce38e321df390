/*
 * Checks AsyncConnect from outside, against servers on the loopback interface. An object starts
 * its attempt when it is built and is then polled with IsFinished, joined or destroyed; its stream
 * can be taken once after a success. The failure and destruction tests count this process's open
 * descriptors before and after the object's scope, so a socket left behind shows as a higher
 * count. Time is measured only where a pending attempt has to hold up the destructor.
 */
#include "network/AsyncConnect.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "support/HttpTestServer.h"

using TestSupport::HttpTestServer;
using TestSupport::WaitUntil;
using Utility::AsyncConnect;

namespace {

// Lists /proc/self/fd, so it needs Linux. The listing holds a descriptor of its own that is
// counted too, so a single result is one too high; compare two results instead.
size_t OpenDescriptors()
{
    size_t count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) ++count;
    return count;
}

// Sends a request through a connected stream and reads the answer's first line.
std::string FirstLineOfAnswer(Network::SocketStream& stream, const std::string& path)
{
    const std::string request = "GET " + path + " HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n";
    stream.Write(request.data(), static_cast<uint32_t>(request.size()));
    stream.Send(true);
    std::string answer;
    // Ends at the first line end or when the stream is no longer readable. In the second case find
    // gives npos below, and substr returns whatever came, perhaps nothing.
    while (answer.find("\r\n") == std::string::npos && stream.Readable()) {
        stream.WaitReadable();
        while (stream.Unread() != 0) answer += static_cast<char>(stream.U8());
    }
    return answer.substr(0, answer.find("\r\n"));
}

}  // namespace

TEST(AsyncConnect, ConnectsOnLoopbackWithNoDelayAndNonBlocking)
{
    HttpTestServer server;
    for (const std::string host : {"127.0.0.1", "localhost"}) {
        AsyncConnect connect(host, server.PortText());
        EXPECT_EQ(connect.Host(), host);
        ASSERT_TRUE(WaitUntil([&] { return connect.IsFinished(); }));
        // A finished attempt is not yet a joined one: only the Join call below may change this.
        EXPECT_FALSE(connect.Joined());
        connect.Join();
        EXPECT_TRUE(connect.Joined());
        ASSERT_TRUE(connect.Connected()) << host << " error " << connect.Error();
        auto stream = connect.TakeStream();
        ASSERT_TRUE(stream);
        EXPECT_FALSE(connect.TakeStream());  // taken once
        EXPECT_TRUE(stream->Writable() && stream->Readable());
        EXPECT_TRUE(stream->Socket().NoDelay());
        EXPECT_TRUE(stream->Socket().IsNonBlocking());
        EXPECT_EQ(Network::SocketAddressPortText(stream->PeerAddress()), server.PortText());
        EXPECT_EQ(FirstLineOfAnswer(*stream, "/hello"), "HTTP/1.1 200 OK");
    }
}

TEST(AsyncConnect, AFailedConnectLeavesNoSocketBehind)
{
    const std::string closedPort = TestSupport::ClosedLoopbackPort();
    struct Case {
        std::string host, port;
    };
    const Case cases[] = {
        {"127.0.0.1", closedPort},         // refused
        {"127.0.0.1", "no-such-service"},  // the port does not resolve
        {"localhost", "0"},                // port 0 cannot be connected to
    };
    for (const auto& c : cases) {
        // Taken anew for each case, so a leak is reported under the host and port that caused it.
        const size_t before = OpenDescriptors();
        {
            AsyncConnect connect(c.host, c.port);
            connect.Join();
            EXPECT_TRUE(connect.IsFinished());
            EXPECT_FALSE(connect.Connected()) << c.host << ":" << c.port;
            EXPECT_NE(connect.Error(), 0) << c.host << ":" << c.port;
            EXPECT_FALSE(connect.TakeStream());
        }
        // The count must come after the inner scope, once the destructor has run.
        EXPECT_EQ(OpenDescriptors(), before) << c.host << ":" << c.port;
    }
}

TEST(AsyncConnect, DestroyingAPendingConnectWaitsForTheAttemptToEnd)
{
    HttpTestServer server;
    const size_t before = OpenDescriptors();
    // Read before the object exists, so the measured time covers the attempt from its beginning.
    const auto start = std::chrono::steady_clock::now();
    {
        AsyncConnect connect("127.0.0.1", server.StalledPortText(), 400);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        EXPECT_FALSE(connect.IsFinished());
    }
    // The attempt is limited to 400 ms and 50 ms go by in the sleep, so the destructor has to
    // block for about 350 ms more. The bound sits 50 ms below the limit.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(350));
    EXPECT_EQ(OpenDescriptors(), before);

    AsyncConnect timedOut("127.0.0.1", server.StalledPortText(), 200);
    EXPECT_FALSE(timedOut.Connected());
    // Nothing joined or polled this object, so the error is there only if the calls themselves
    // wait out the 200 ms.
    EXPECT_EQ(timedOut.Error(), 110);  // ETIMEDOUT
}

TEST(AsyncConnect, DestroyingConnectsRightAwayLeavesNothingOpen)
{
    HttpTestServer server;
    const size_t before = OpenDescriptors();
    for (int i = 0; i < 10; ++i) {
        auto connect = std::make_unique<AsyncConnect>("127.0.0.1", server.PortText());
        connect.reset();  // joins the worker; an untaken stream is closed
    }
    EXPECT_EQ(OpenDescriptors(), before);
}
