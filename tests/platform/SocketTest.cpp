/*
 * Tests TCP connections over the loopback interface, mostly against a small HTTP server that a
 * test starts for itself. ConnectTcp returns a Socket that owns its descriptor; on failure that
 * Socket is closed and the reason is in LastSocketError, which the tests read straight after the
 * failing call. The cases follow a connection from connecting, through sending and receiving, to
 * handing over or closing the descriptor.
 */
#include "platform/Socket.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "support/HttpTestServer.h"

using Platform::ConnectTcp;
using Platform::Socket;
using TestSupport::HttpTestServer;

TEST(Socket, ConnectsByNameOrAddressAndTalks)
{
    HttpTestServer server;
    for (const std::string host : {"127.0.0.1", "localhost"}) {
        Socket socket = ConnectTcp(host, server.PortText(), false, 5000);
        ASSERT_TRUE(socket.IsOpen()) << host << " error " << Platform::LastSocketError();
        EXPECT_FALSE(socket.NoDelay());
        EXPECT_TRUE(socket.IsNonBlocking());
        // The socket arrives non-blocking. The receive loop below needs it blocking, or it would
        // stop at the first moment without data.
        ASSERT_TRUE(socket.SetNonBlocking(false));
        EXPECT_TRUE(socket.SetNoDelay(true));
        EXPECT_TRUE(socket.NoDelay());

        const std::string request = "GET /hello HTTP/1.0\r\n\r\n";
        ASSERT_EQ(socket.Send(request.data(), request.size()), static_cast<int64_t>(request.size()));
        std::string answer;
        char buffer[256];
        // Receive gives 0 once the server has closed its side, which ends the loop; an error, -1,
        // ends it as well.
        for (int64_t got; (got = socket.Receive(buffer, sizeof buffer)) > 0;) answer.append(buffer, size_t(got));
        // Searching backwards from position 0 can only match at the very start, so this is a
        // "starts with" test.
        EXPECT_EQ(answer.rfind("HTTP/1.1 200 OK\r\n", 0), 0u) << answer;
        EXPECT_NE(answer.find("Hello from the test server\n"), std::string::npos) << answer;
    }
}

TEST(Socket, NonBlockingReceiveReportsWouldBlock)
{
    HttpTestServer server;
    Socket socket = ConnectTcp("127.0.0.1", server.PortText(), true);
    ASSERT_TRUE(socket.IsOpen());
    EXPECT_TRUE(socket.NoDelay());
    char byte;
    // No request was sent, so the server has nothing to answer, and a blocking socket would hang
    // here.
    EXPECT_EQ(socket.Receive(&byte, 1), -1);
    EXPECT_EQ(Platform::LastSocketError(), Platform::kSocketWouldBlock);
}

TEST(Socket, FailedConnectsReturnAClosedSocketAndSayWhy)
{
    const std::string closedPort = TestSupport::ClosedLoopbackPort();
    struct Case {
        std::string host, port;
        uint32_t timeoutMs;
        int error;
    };
    const Case cases[] = {
        {"127.0.0.1", closedPort, 5000, 111},  // ECONNREFUSED through the bounded wait
        {"127.0.0.1", closedPort, 0, 111},     // and through the plain blocking connect
        {"127.0.0.1", "no-such-service", 5000, Platform::kSocketHostNotFound},
    };
    for (const auto& c : cases) {
        Socket socket = ConnectTcp(c.host, c.port, true, c.timeoutMs);
        EXPECT_FALSE(socket.IsOpen()) << c.port;
        EXPECT_EQ(Platform::LastSocketError(), c.error) << c.port << " " << c.timeoutMs;
    }
}

TEST(Socket, AConnectThatHangsGivesUpAtItsTimeOut)
{
    HttpTestServer server;
    Socket socket = ConnectTcp("127.0.0.1", server.StalledPortText(), false, 300);
    EXPECT_FALSE(socket.IsOpen());
    EXPECT_EQ(Platform::LastSocketError(), 110);  // ETIMEDOUT
}

TEST(Socket, OwnershipMovesAndReleases)
{
    HttpTestServer server;
    Socket first = ConnectTcp("127.0.0.1", server.PortText(), false, 5000);
    ASSERT_TRUE(first.IsOpen());
    const int descriptor = first.Native();
    // The moved-from socket is looked at on purpose: it must be closed, or two objects would own
    // one descriptor.
    Socket second = std::move(first);
    EXPECT_FALSE(first.IsOpen());
    EXPECT_EQ(second.Native(), descriptor);
    // Release hands over the number without closing it, so the descriptor is still good for the
    // next Socket to own.
    const int released = second.Release();
    EXPECT_EQ(released, descriptor);
    EXPECT_FALSE(second.IsOpen());
    Socket again(released);  // closes it when it goes
    EXPECT_TRUE(again.IsOpen());
    again.Close();
    EXPECT_FALSE(again.IsOpen());
    // With -1 the object no longer names a number that the system may already have given to
    // another file.
    EXPECT_EQ(again.Native(), -1);
}
