// POSIX sockets behind the socket handle and the blocking connect.
#include "platform/Socket.h"

#include <cerrno>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/types.h>
#include <unistd.h>
#include <utility>

namespace Platform {

namespace {

thread_local int lastError = 0;

bool Fail(int error)
{
    lastError = error;
    return false;
}

// Connects one resolved address, waiting at most timeoutMs (0: the system's own limit).
Socket ConnectOne(const addrinfo& address, uint32_t timeoutMs)
{
    Socket socket(::socket(address.ai_family, address.ai_socktype | SOCK_CLOEXEC, address.ai_protocol));
    if (!socket.IsOpen()) {
        lastError = errno;
        return {};
    }
    if (timeoutMs == 0) {
        if (::connect(socket.Native(), address.ai_addr, address.ai_addrlen) != 0) {
            lastError = errno;
            return {};
        }
        return socket;
    }

    // A non-blocking connect and a poll bound the wait; the socket is blocking again after.
    if (!socket.SetNonBlocking(true)) return {};
    if (::connect(socket.Native(), address.ai_addr, address.ai_addrlen) != 0) {
        if (errno != EINPROGRESS) {
            lastError = errno;
            return {};
        }
        pollfd waiting{socket.Native(), POLLOUT, 0};
        int ready;
        do {
            ready = ::poll(&waiting, 1, static_cast<int>(timeoutMs > 0x7FFFFFFFu ? 0x7FFFFFFFu : timeoutMs));
        } while (ready < 0 && errno == EINTR);
        if (ready == 0) {
            lastError = ETIMEDOUT;
            return {};
        }
        if (ready < 0) {
            lastError = errno;
            return {};
        }
        int error = 0;
        socklen_t length = sizeof error;
        if (::getsockopt(socket.Native(), SOL_SOCKET, SO_ERROR, &error, &length) != 0) error = errno;
        if (error != 0) {
            lastError = error;
            return {};
        }
    }
    if (!socket.SetNonBlocking(false)) return {};
    return socket;
}

}  // namespace

Socket::Socket(Socket&& other) noexcept : descriptor_(std::exchange(other.descriptor_, -1)) {}

Socket& Socket::operator=(Socket&& other) noexcept
{
    if (this != &other) {
        Close();
        descriptor_ = std::exchange(other.descriptor_, -1);
    }
    return *this;
}

int Socket::Release()
{
    return std::exchange(descriptor_, -1);
}

void Socket::Close()
{
    if (descriptor_ >= 0) ::close(std::exchange(descriptor_, -1));
}

bool Socket::SetNonBlocking(bool on)
{
    const int flags = ::fcntl(descriptor_, F_GETFL, 0);
    if (flags < 0) return Fail(errno);
    const int wanted = on ? (flags | O_NONBLOCK) : (flags & ~O_NONBLOCK);
    if (wanted != flags && ::fcntl(descriptor_, F_SETFL, wanted) != 0) return Fail(errno);
    return true;
}

bool Socket::SetNoDelay(bool on)
{
    const int value = on ? 1 : 0;
    if (::setsockopt(descriptor_, IPPROTO_TCP, TCP_NODELAY, &value, sizeof value) != 0) return Fail(errno);
    return true;
}

bool Socket::NoDelay() const
{
    int value = 0;
    socklen_t length = sizeof value;
    if (::getsockopt(descriptor_, IPPROTO_TCP, TCP_NODELAY, &value, &length) != 0) return Fail(errno);
    return value != 0;
}

int64_t Socket::Send(const void* data, size_t size)
{
    const ssize_t sent = ::send(descriptor_, data, size, MSG_NOSIGNAL);
    if (sent < 0) {
        lastError = (errno == EWOULDBLOCK) ? kSocketWouldBlock : errno;
        return -1;
    }
    return sent;
}

int64_t Socket::Receive(void* data, size_t size)
{
    const ssize_t received = ::recv(descriptor_, data, size, 0);
    if (received < 0) {
        lastError = (errno == EWOULDBLOCK) ? kSocketWouldBlock : errno;
        return -1;
    }
    return received;
}

int LastSocketError()
{
    return lastError;
}

Socket ConnectTcp(const std::string& host, const std::string& port, uint32_t timeoutMs)
{
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_protocol = IPPROTO_TCP;
    addrinfo* found = nullptr;
    if (::getaddrinfo(host.c_str(), port.c_str(), &hints, &found) != 0 || !found) {
        lastError = kSocketHostNotFound;
        return {};
    }
    Socket connected;
    for (const addrinfo* address = found; address && !connected.IsOpen(); address = address->ai_next) {
        connected = ConnectOne(*address, timeoutMs);
    }
    ::freeaddrinfo(found);
    return connected;
}

}  // namespace Platform
