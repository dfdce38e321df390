// TCP sockets: an owning socket handle and a blocking connect by host name and port.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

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

    // One send or receive call: the bytes moved, 0 when the peer closed (receive), or
    // -1 on an error (LastSocketError; a non-blocking socket that would block reports
    // kSocketWouldBlock). Sending never raises a broken-pipe signal.
    int64_t Send(const void* data, size_t size);
    int64_t Receive(void* data, size_t size);

private:
    int descriptor_ = -1;
};

// The error of the calling thread's last failed socket operation (an errno value, or
// a name-resolution failure given as kSocketHostNotFound).
int LastSocketError();
constexpr int kSocketWouldBlock = 11;         // EAGAIN
constexpr int kSocketHostNotFound = 11001;   // the value callers know from WinSock

// Resolves `host` (a name or a numeric address) and `port` (a number or a service name)
// and connects to the first address that accepts, in the resolver's order. Each attempt
// waits at most `timeoutMs` (0: no limit of our own). The socket returned is connected
// and blocking; on failure it is closed and LastSocketError tells why.
Socket ConnectTcp(const std::string& host, const std::string& port, uint32_t timeoutMs);

}  // namespace Platform
