// POSIX sockets behind the socket handle, the connect walk, the waits and the address record.
#include "platform/Socket.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <sys/types.h>
#include <unistd.h>

namespace Platform {

namespace {

// Wraps POSIX stream sockets in a move-only owner and builds connecting, bounded waiting and a
// loopback listener on top of it. A failing call stores its error in this per-thread variable,
// which LastSocketError reads back, so threads do not see each other's errors. The wait functions
// differ: they return the error directly and leave the variable alone. ConnectTcp resolves a name,
// tries the entries one by one through ConnectOne, and returns either a connected non-blocking
// socket or a closed one. Success does not reset the stored error, so it means something only
// after a failure.
thread_local int lastError = 0;

// Returns false so that a caller can store the error and leave in one statement.
bool Fail(int error)
{
    lastError = error;
    return false;
}

// Folds the two POSIX names for "would block" into one constant, so callers of Send and Receive
// have a single value to test.
int SocketErrorOf(int error)
{
    return (error == EWOULDBLOCK || error == EAGAIN) ? kSocketWouldBlock : error;
}

// Waits for one poll event; 0 when it came, else the error.
static_assert(kSocketTimedOut == ETIMEDOUT && kSocketInterrupted == EINTR);

// A negative timeout waits without limit. poll also counts an error or hang-up on the descriptor
// as ready, so 0 means "the next call will not block", not "the next call will succeed".
int WaitFor(int descriptor, short events, int timeoutMs)
{
    pollfd waiting{descriptor, events, 0};
    const int ready = ::poll(&waiting, 1, timeoutMs);
    if (ready < 0) return errno;
    if (ready == 0) return ETIMEDOUT;
    return 0;
}

// Connects a socket to one resolved address: blocking when timeoutMs is 0, else a
// non-blocking connect with a bounded wait. False (lastError) when it did not connect.
bool ConnectOne(Socket& socket, const addrinfo& address, uint32_t timeoutMs)
{
    if (timeoutMs == 0) {
        // The socket is still in blocking mode here; ConnectTcp switches it to non-blocking after
        // the connect.
        if (::connect(socket.Native(), address.ai_addr, address.ai_addrlen) != 0) return Fail(errno);
        return true;
    }
    if (!socket.SetNonBlocking(true)) return false;
    if (::connect(socket.Native(), address.ai_addr, address.ai_addrlen) == 0) return true;
    // EINPROGRESS is the normal answer of a non-blocking connect: the attempt goes on and the
    // socket turns writable once it is decided.
    if (errno != EINPROGRESS) return Fail(errno);
    // poll takes a signed int: without the cap 0xFFFFFFFF would become -1, a wait without end.
    const int limit = static_cast<int>(timeoutMs > 0x7FFFFFFFu ? 0x7FFFFFFFu : timeoutMs);
    int waited;
    do {
        waited = WaitFor(socket.Native(), POLLOUT, limit);
    } while (waited == EINTR);
    if (waited != 0) return Fail(waited);
    // A refused connect makes the socket writable as well, so the outcome has to be fetched from
    // SO_ERROR, where 0 means connected.
    int error = 0;
    socklen_t length = sizeof error;
    if (::getsockopt(socket.Native(), SOL_SOCKET, SO_ERROR, &error, &length) != 0) error = errno;
    if (error != 0) return Fail(error);
    return true;
}

// Writes the low byte first whatever the machine's own order: 23 is stored as 17 00 in hex.
void PutU16Little(SocketAddressRecord& record, size_t at, uint16_t value)
{
    record[at] = static_cast<uint8_t>(value);
    record[at + 1] = static_cast<uint8_t>(value >> 8);
}

}  // namespace

// The source is left at -1, so its destructor closes nothing and the descriptor keeps one owner.
Socket::Socket(Socket&& other) noexcept : descriptor_(std::exchange(other.descriptor_, -1)) {}

Socket& Socket::operator=(Socket&& other) noexcept
{
    // Without this test a self-move would close the very descriptor it should keep.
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
    // The field becomes -1 before the descriptor is closed, so a repeated Close, or the destructor
    // after it, does nothing.
    if (descriptor_ >= 0) ::close(std::exchange(descriptor_, -1));
}

bool Socket::SetNonBlocking(bool on)
{
    const int flags = ::fcntl(descriptor_, F_GETFL, 0);
    if (flags < 0) return Fail(errno);
    // Changes one bit of the flags just read, so the other status flags survive; the second call
    // is skipped when the mode is already right.
    const int wanted = on ? (flags | O_NONBLOCK) : (flags & ~O_NONBLOCK);
    if (wanted != flags && ::fcntl(descriptor_, F_SETFL, wanted) != 0) return Fail(errno);
    return true;
}

bool Socket::IsNonBlocking() const
{
    // False can mean blocking mode or a failed query; only the failure stores an error.
    const int flags = ::fcntl(descriptor_, F_GETFL, 0);
    if (flags < 0) return Fail(errno);
    return (flags & O_NONBLOCK) != 0;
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
    // May take fewer bytes than asked, and the caller sends the rest. With MSG_NOSIGNAL a closed
    // peer shows up as EPIPE in the stored error instead of a SIGPIPE that could end the process.
    const ssize_t sent = ::send(descriptor_, data, size, MSG_NOSIGNAL);
    if (sent < 0) {
        lastError = SocketErrorOf(errno);
        return -1;
    }
    return sent;
}

int64_t Socket::Receive(void* data, size_t size)
{
    const ssize_t received = ::recv(descriptor_, data, size, 0);
    if (received < 0) {
        lastError = SocketErrorOf(errno);
        return -1;
    }
    return received;
}

bool Socket::Shutdown(Direction direction)
{
    const int how = direction == Direction::Receiving ? SHUT_RD : direction == Direction::Sending ? SHUT_WR : SHUT_RDWR;
    if (::shutdown(descriptor_, how) != 0) return Fail(errno);
    return true;
}

int Socket::WaitReadable() const
{
    return WaitReadable(-1);
}

int Socket::WaitReadable(int timeoutMs) const
{
    return WaitFor(descriptor_, POLLIN, timeoutMs);
}

int Socket::WaitWritable() const
{
    return WaitFor(descriptor_, POLLOUT, -1);
}

int LastSocketError()
{
    return lastError;
}

Socket ConnectTcp(const std::string& host, const std::string& service, bool noDelay, uint32_t timeoutMs)
{
    addrinfo hints{};
    // AF_UNSPEC asks for IPv4 and IPv6 entries alike, tried below in the order the resolver gives.
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_protocol = IPPROTO_TCP;
    addrinfo* found = nullptr;
    if (::getaddrinfo(host.c_str(), service.c_str(), &hints, &found) != 0 || !found) {
        lastError = kSocketHostNotFound;
        return {};
    }
    Socket connected;
    lastError = kSocketHostNotFound;  // stays when no entry is a TCP stream
    for (const addrinfo* address = found; address; address = address->ai_next) {
        if (address->ai_socktype != SOCK_STREAM || address->ai_protocol != IPPROTO_TCP) continue;
        // SOCK_CLOEXEC keeps the descriptor from passing to a program started later through exec.
        Socket socket(::socket(address->ai_family, SOCK_STREAM | SOCK_CLOEXEC, IPPROTO_TCP));
        if (!socket.IsOpen()) {
            // Later entries overwrite this, so after a complete failure the error is that of the
            // last entry tried.
            lastError = errno;
            continue;
        }
        if ((noDelay && !socket.SetNoDelay(true)) || !ConnectOne(socket, *address, timeoutMs) ||
            !socket.SetNonBlocking(true))
            continue;  // the socket closes as it goes
        // Moving empties the local socket, so its destructor at the end of this pass leaves the
        // connection open.
        connected = std::move(socket);
        break;
    }
    ::freeaddrinfo(found);
    return connected;
}

bool PeerAddress(const Socket& socket, SocketAddressRecord& record)
{
    // Cleared first, so that an unconnected socket or another address family returns true with all
    // zeros.
    record.fill(0);
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    if (::getpeername(socket.Native(), reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        if (errno == ENOTCONN) return true;
        return Fail(errno);
    }
    if (address.ss_family == AF_INET) {
        sockaddr_in v4;
        std::memcpy(&v4, &address, sizeof v4);
        PutU16Little(record, 0, kRecordFamilyIpv4);
        // The port is already in network order and is copied as it stands: 443 gives the bytes 01
        // BB.
        std::memcpy(record.data() + 2, &v4.sin_port, 2);
        std::memcpy(record.data() + 4, &v4.sin_addr, 4);
    } else if (address.ss_family == AF_INET6) {
        sockaddr_in6 v6;
        std::memcpy(&v6, &address, sizeof v6);
        PutU16Little(record, 0, kRecordFamilyIpv6);
        std::memcpy(record.data() + 2, &v6.sin6_port, 2);
        std::memcpy(record.data() + 4, &v6.sin6_flowinfo, 4);
        std::memcpy(record.data() + 8, &v6.sin6_addr, 16);
        // Flow information and address are in network order too, but the scope id is copied in the
        // machine's own order.
        std::memcpy(record.data() + 24, &v6.sin6_scope_id, 4);
    }
    return true;
}

std::string Ipv6AddressText(std::span<const uint8_t, 16> address)
{
    in6_addr raw;
    std::memcpy(&raw, address.data(), 16);
    // INET6_ADDRSTRLEN has room for the longest text and its terminator.
    char text[INET6_ADDRSTRLEN] = {};
    if (::inet_ntop(AF_INET6, &raw, text, sizeof text) == nullptr) return {};
    return text;
}

std::pair<Socket, Socket> SocketPair()
{
    int descriptors[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, descriptors) != 0)
        throw std::runtime_error("Unable to create a socket pair: error " + std::to_string(errno));
    return {Socket(descriptors[0]), Socket(descriptors[1])};
}

// The port is left at 0, which lets the system pick a free one at bind; getsockname then reads the
// choice back. If a step fails, the throw still closes the socket, because the member is already
// constructed.
LoopbackListener::LoopbackListener() : socket_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, IPPROTO_TCP))
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (!socket_.IsOpen() || ::bind(socket_.Native(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(socket_.Native(), 16) != 0 ||
        ::getsockname(socket_.Native(), reinterpret_cast<sockaddr*>(&address), &length) != 0)
        throw std::runtime_error("Unable to listen on 127.0.0.1: error " + std::to_string(errno));
    port_ = ntohs(address.sin_port);
}

Socket LoopbackListener::Accept(uint32_t timeoutMs)
{
    if (!socket_.IsOpen()) return {};
    // Capped for the same reason as in ConnectOne: a larger value would turn negative and wait
    // forever.
    const int limit = static_cast<int>(timeoutMs > 0x7FFFFFFFu ? 0x7FFFFFFFu : timeoutMs);
    if (WaitFor(socket_.Native(), POLLIN, limit) != 0) return {};
    // A failed accept4 gives -1, which makes a closed Socket, the same answer as a timeout. Unlike
    // ConnectTcp's result, an accepted socket is in blocking mode.
    return Socket(::accept4(socket_.Native(), nullptr, nullptr, SOCK_CLOEXEC));
}

}  // namespace Platform
