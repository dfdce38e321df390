// TCP sockets: an owning socket handle, the connect walk over the resolver's list, the
// waits of a non-blocking stream, the peer's address as the 28-byte wire record, and a
// loopback listener for programs that play the server's part (tests, tools).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <utility>

namespace Platform {

// Owns one socket descriptor; closes it when it goes. Move-only.
class Socket {
public:
    Socket() = default;
    explicit Socket(int descriptor) : descriptor_(descriptor) {}
    ~Socket() { Close(); }
    Socket(Socket&& other) noexcept;
    Socket& operator=(Socket&& other) noexcept;
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;

    bool IsOpen() const { return descriptor_ >= 0; }
    int Native() const { return descriptor_; }
    // Gives the descriptor up without closing it.
    int Release();
    void Close();

    // Each returns false (and leaves the error in LastSocketError) when it fails.
    bool SetNonBlocking(bool on);
    bool SetNoDelay(bool on);
    bool NoDelay() const;
    bool IsNonBlocking() const;

    // One send or receive call: the bytes moved, 0 when the peer closed (receive), or
    // -1 on an error (LastSocketError; a non-blocking socket that would block reports
    // kSocketWouldBlock). Sending never raises a broken-pipe signal.
    int64_t Send(const void* data, size_t size);
    int64_t Receive(void* data, size_t size);

    enum class Direction { Receiving, Sending, Both };
    bool Shutdown(Direction direction);

    // Block without time limit until the socket can be read (or has closed) or written.
    // 0 when it can; else the error (kSocketInterrupted when a signal cut the wait).
    int WaitReadable() const;
    // The same for at most `timeoutMs`; kSocketTimedOut when that passed first.
    int WaitReadable(int timeoutMs) const;
    int WaitWritable() const;

private:
    int descriptor_ = -1;
};

// The error of the calling thread's last failed socket operation (an errno value, or
// a name-resolution failure given as kSocketHostNotFound).
int LastSocketError();
constexpr int kSocketInterrupted = 4;        // EINTR
constexpr int kSocketWouldBlock = 11;         // EAGAIN
constexpr int kSocketTimedOut = 110;          // ETIMEDOUT
constexpr int kSocketNotConnected = 107;      // ENOTCONN
constexpr int kSocketHostNotFound = 11001;   // the value callers know from WinSock

// Resolves `host` (a name or a numeric address) and `service` (a port number or a
// service name) for TCP streams of any family and walks the resolver's list in order:
// one socket per entry, TCP_NODELAY when `noDelay`, a connect, then non-blocking mode;
// the first entry where all of these succeed is the result. The connect blocks as long
// as the system lets it when `timeoutMs` is 0, else at most that long per entry. On
// failure the socket is closed and LastSocketError tells why.
Socket ConnectTcp(const std::string& host, const std::string& service, bool noDelay, uint32_t timeoutMs = 0);

// The socket address record that messages carry: 28 bytes laid out as the original
// system's: family (16-bit little-endian: 2 IPv4, 23 IPv6), port (big-endian), then the
// IPv4 address, or the flow information, IPv6 address and scope id; zero elsewhere.
using SocketAddressRecord = std::array<uint8_t, 28>;
constexpr uint16_t kRecordFamilyIpv4 = 2;
constexpr uint16_t kRecordFamilyIpv6 = 23;

// The peer's address. A socket that is not connected (or not an internet socket) gives
// an all-zero record. False (LastSocketError) for any other failure.
bool PeerAddress(const Socket& socket, SocketAddressRecord& record);

// The standard text of an IPv6 address (RFC 5952: lower case, the longest run of zero
// groups shortened to "::"), which the resolver accepts back.
std::string Ipv6AddressText(std::span<const uint8_t, 16> address);

// Two connected stream sockets of the local (Unix) family.
std::pair<Socket, Socket> SocketPair();

// A listener on 127.0.0.1 at a free port, for programs that play a server.
class LoopbackListener {
public:
    // Raises std::runtime_error when no listener can be made.
    LoopbackListener();
    uint16_t Port() const { return port_; }
    std::string PortText() const { return std::to_string(port_); }
    // Waits at most timeoutMs for one connection; a closed socket when none came.
    Socket Accept(uint32_t timeoutMs);
    // Stops listening: later connects to the port are refused.
    void Close() { socket_.Close(); }

private:
    Socket socket_;
    uint16_t port_ = 0;
};

}  // namespace Platform
