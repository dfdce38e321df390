// The loopback peer's socket, byte writer, cipher and script runner.
#include "LoopbackPeer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <utility>

#include <crypto++/salsa.h>

namespace TestPeers {

ByteWriter& ByteWriter::U8(uint8_t v)
{
    bytes_.push_back(v);
    return *this;
}

// Multi-byte numbers go out high byte first: 0x1234 becomes 12 34. U32 builds on this and keeps
// the same order.
ByteWriter& ByteWriter::U16(uint16_t v)
{
    return U8(static_cast<uint8_t>(v >> 8)).U8(static_cast<uint8_t>(v));
}

ByteWriter& ByteWriter::U32(uint32_t v)
{
    return U16(static_cast<uint16_t>(v >> 16)).U16(static_cast<uint16_t>(v));
}

// The exception to the big-endian rule of U16 and U32: 0x12345678 becomes 78 56 34 12.
ByteWriter& ByteWriter::U32Le(uint32_t v)
{
    for (int i = 0; i < 4; ++i) U8(static_cast<uint8_t>(v >> (8 * i)));
    return *this;
}

ByteWriter& ByteWriter::Raw(const uint8_t* data, size_t size)
{
    bytes_.insert(bytes_.end(), data, data + size);
    return *this;
}

// Mixes two byte orders: the count of units is big-endian, the units themselves little-endian. "A"
// becomes 00 01 41 00. PeerConnection::WideString reads the same layout.
ByteWriter& ByteWriter::WideString(std::u16string_view text)
{
    U16(static_cast<uint16_t>(text.size()));
    for (const char16_t unit : text) U8(static_cast<uint8_t>(unit)).U8(static_cast<uint8_t>(unit >> 8));
    return *this;
}

std::string HexText(const uint8_t* data, size_t size)
{
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    for (size_t i = 0; i < size; ++i) {
        text.push_back(kDigits[data[i] >> 4]);
        text.push_back(kDigits[data[i] & 0xF]);
    }
    return text;
}

// `out` is emptied first, even when parsing fails. An odd length leaves it empty; a bad digit
// leaves the bytes decoded before it.
bool ParseHex(std::string_view text, Bytes& out)
{
    out.clear();
    if (text.size() % 2 != 0) return false;
    for (size_t i = 0; i < text.size(); i += 2) {
        unsigned value = 0;
        for (const char c : text.substr(i, 2)) {
            const char* digits = "0123456789abcdef0123456789ABCDEF";
            // Both alphabets stand in one string, so the position modulo 16 is the value: 'f' is
            // at 15 and 'F' at 31, and both give 15. strchr also matches the terminator, hence the
            // separate test for a zero character.
            const char* at = std::strchr(digits, c);
            if (c == '\0' || !at) return false;
            value = value * 16 + static_cast<unsigned>((at - digits) % 16);
        }
        out.push_back(static_cast<uint8_t>(value));
    }
    return true;
}

// One keystream for each direction, so that sending never moves the position used for receiving.
struct PeerCipher::Streams {
    CryptoPP::Salsa20::Encryption toClient;
    CryptoPP::Salsa20::Encryption fromClient;
};

// Both directions share the key in the first 32 bytes and differ only in the 8-byte IV: bytes 48
// to 55 towards the client, bytes 32 to 39 from it.
PeerCipher::PeerCipher(const std::array<uint8_t, 64>& keyBlock) : streams_(std::make_unique<Streams>())
{
    streams_->toClient.SetKeyWithIV(keyBlock.data(), 32, keyBlock.data() + 48, 8);
    streams_->fromClient.SetKeyWithIV(keyBlock.data(), 32, keyBlock.data() + 32, 8);
}

// Defined here because destroying the unique_ptr needs the complete Streams type.
PeerCipher::~PeerCipher() = default;

// Works in place and advances the keystream by `size`. Bytes must therefore pass through once and
// in the order they are sent, or everything after them is garbled at the client.
void PeerCipher::Encrypt(uint8_t* bytes, size_t size)
{
    streams_->toClient.ProcessData(bytes, bytes, size);
}

// Keeps its place in the stream between calls, so received bytes must be passed in the order of
// arrival, none left out.
void PeerCipher::Decrypt(uint8_t* bytes, size_t size)
{
    streams_->fromClient.ProcessData(bytes, bytes, size);
}

namespace {

enum class Wait { Readable, TimedOut, Stopped };

// Waits for the socket to become readable within the time (-1: no limit), or for a byte
// on `stopFd`.
Wait WaitReadable(int socket, int timeoutMs, int stopFd = -1)
{
    pollfd entries[2] = {{socket, POLLIN, 0}, {stopFd, POLLIN, 0}};
    for (;;) {
        // The second entry is handed to poll only when there is a stop descriptor. An interrupted
        // call starts again with the whole timeout.
        const int n = ::poll(entries, stopFd >= 0 ? 2 : 1, timeoutMs);
        if (n < 0 && errno == EINTR) continue;
        // A poll error other than an interruption is reported as a timeout too.
        if (n <= 0) return Wait::TimedOut;
        // When both are ready the stop wins, so a client that keeps sending cannot hold up the
        // shutdown.
        return entries[1].revents != 0 && stopFd >= 0 ? Wait::Stopped : Wait::Readable;
    }
}

}  // namespace

// Whole seconds are shortened: 5000 gives "5 s", while 1500 gives "1500 ms".
std::string LimitText(int ms)
{
    return ms % 1000 == 0 ? std::to_string(ms / 1000) + " s" : std::to_string(ms) + " ms";
}

// Returns exactly `size` bytes or throws. The time limit applies to each wait for more bytes, not
// to the whole read. A size of 0 returns at once without touching the socket.
Bytes PeerConnection::Read(size_t size)
{
    Bytes bytes(size);
    size_t have = 0;
    while (have < size) {
        const Wait wait = WaitReadable(socket_, waitMs_, stopFd_);
        if (wait == Wait::TimedOut)
            throw PeerFailure("no bytes from the client within " + LimitText(waitMs_) + " (had " + std::to_string(have) +
                              " of " + std::to_string(size) + ")");
        if (wait == Wait::Stopped) throw PeerFailure("stopped while waiting for the client");
        const ssize_t n = ::recv(socket_, bytes.data() + have, size - have, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) throw PeerFailure("the client closed after " + std::to_string(have) + " of " +
                                      std::to_string(size) + " bytes");
        have += static_cast<size_t>(n);
    }
    // Decrypted in one go after the last byte is in, so a read that fails part way has not
    // advanced the cipher.
    if (cipher_) cipher_->Decrypt(bytes.data(), bytes.size());
    return bytes;
}

uint8_t PeerConnection::U8()
{
    return Read(1)[0];
}

uint16_t PeerConnection::U16()
{
    const Bytes b = Read(2);
    return static_cast<uint16_t>(b[0] << 8 | b[1]);
}

uint32_t PeerConnection::U32()
{
    const Bytes b = Read(4);
    return uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | b[3];
}

// The count is read first because it decides how much to wait for: 00 02 leads to a read of four
// bytes. The count is big-endian, each unit little-endian.
std::u16string PeerConnection::WideString()
{
    const Bytes count = Read(2);
    const Bytes units = Read(2 * (size_t(count[0]) << 8 | count[1]));
    std::u16string text;
    for (size_t i = 0; i < units.size(); i += 2) text.push_back(static_cast<char16_t>(units[i] | units[i + 1] << 8));
    return text;
}

// Takes only the id byte; the body is left for the caller to read. A close or reset by the client
// is a normal end here and gives nullopt, whereas running out of time, a stop or another read
// error throws.
std::optional<uint8_t> PeerConnection::NextMessage(int timeoutMs)
{
    uint8_t id = 0;
    for (;;) {
        const Wait wait = WaitReadable(socket_, timeoutMs, stopFd_);
        if (wait == Wait::TimedOut) throw PeerFailure("no message from the client within " + LimitText(timeoutMs));
        if (wait == Wait::Stopped) throw PeerFailure("stopped while waiting for the client");
        const ssize_t n = ::recv(socket_, &id, 1, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n == 0 || (n < 0 && errno == ECONNRESET)) return std::nullopt;
        if (n < 0) throw PeerFailure("reading failed: " + std::string(std::strerror(errno)));
        break;
    }
    // The id is part of the encrypted stream, so it must advance the cipher like any other byte.
    if (cipher_) cipher_->Decrypt(&id, 1);
    return id;
}

// Only an orderly close within the time counts. A further byte, an error, a timeout or a stop all
// give false, and a byte that did arrive is consumed.
bool PeerConnection::ClosesWithoutMore(int timeoutMs)
{
    if (WaitReadable(socket_, timeoutMs, stopFd_) != Wait::Readable) return false;
    uint8_t byte;
    ssize_t n;
    do n = ::recv(socket_, &byte, 1, 0);
    while (n < 0 && errno == EINTR);
    return n == 0;
}

// Unlike ClosesWithoutMore, accepts a reset as a close and drops whatever comes before it. The
// dropped bytes bypass the cipher, so an encrypted connection cannot be read sensibly afterwards.
bool PeerConnection::ClosesAfterAnything(int timeoutMs)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    uint8_t dropped[4096];
    for (;;) {
        // The remaining time is worked out anew on each round, so a client that keeps sending
        // cannot push the deadline back. A negative timeout has no deadline.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        const int ms = timeoutMs < 0 ? -1 : static_cast<int>(left.count());
        if ((timeoutMs >= 0 && left.count() <= 0) || WaitReadable(socket_, ms, stopFd_) != Wait::Readable) return false;
        const ssize_t n = ::recv(socket_, dropped, sizeof dropped, 0);
        if (n == 0 || (n < 0 && errno == ECONNRESET)) return true;
        if (n < 0 && errno != EINTR) return false;
    }
}

// kNoLimit stands for the connection's own waiting time, and if that is negative too the wait is
// unlimited. The file is looked for before the clock, so one that already exists passes even with
// a limit of 0.
void PeerConnection::AwaitFile(const std::string& path, int timeoutMs)
{
    const int limit = timeoutMs == kNoLimit ? waitMs_ : timeoutMs;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(limit < 0 ? 0 : limit);
    while (!std::filesystem::exists(path)) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        if (limit >= 0 && left.count() <= 0) throw PeerFailure("no file " + path + " within " + LimitText(limit));
        // A look every few milliseconds; a byte on the stop pipe ends the wait at once.
        const int ms = limit < 0 ? 20 : static_cast<int>(std::min<int64_t>(20, left.count()));
        pollfd stop = {stopFd_, POLLIN, 0};
        // Without a stop descriptor poll gets no entries and simply sleeps for `ms`.
        const int n = ::poll(&stop, stopFd_ >= 0 ? 1 : 0, ms);
        if (n > 0) throw PeerFailure("stopped while waiting for the file " + path);
    }
}

// Sends the bytes as they are, so a caller with a cipher passes them through Encrypt first. Ten
// bytes in chunks of 4 go out as 4, 4 and 2, with the delay before the second and third.
void PeerConnection::SendRaw(const Bytes& bytes, size_t chunk, int delayMs)
{
    // `chunk` can stay 0 only for empty input, and then the loop does not run at all, so a step of
    // 0 cannot make it endless.
    if (chunk == 0) chunk = bytes.size();
    for (size_t off = 0; off < bytes.size(); off += chunk) {
        if (off != 0 && delayMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
        const size_t size = std::min(chunk, bytes.size() - off);
        size_t sent = 0;
        while (sent < size) {
            // send may take fewer bytes than offered, hence the inner loop. MSG_NOSIGNAL turns
            // writing to a vanished client into an error; the SIGPIPE sent otherwise would by
            // default end the process.
            const ssize_t n = ::send(socket_, bytes.data() + off + sent, size - sent, MSG_NOSIGNAL);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) throw PeerFailure("sending failed: " + std::string(std::strerror(errno)));
            sent += static_cast<size_t>(n);
        }
    }
}

// Returns the bytes unchanged when there is no cipher. With one, each call advances the keystream,
// so every result has to be sent, once and in the order of the calls.
Bytes PeerConnection::Encrypt(Bytes bytes)
{
    if (cipher_) cipher_->Encrypt(bytes.data(), bytes.size());
    return bytes;
}

// With port 0 the system picks a free port, which getsockname then reads back into `address`; that
// is why `bound` is taken from there and not from `port`.
int ListenOnLoopback(uint16_t port, uint16_t& bound)
{
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    socklen_t length = sizeof address;
    if (listener < 0 || ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener, 1) != 0 || ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        // The text is taken before close, which may change errno.
        const std::string reason = std::strerror(errno);
        if (listener >= 0) ::close(listener);
        throw PeerFailure("cannot listen on 127.0.0.1: " + reason);
    }
    bound = ntohs(address.sin_port);
    return listener;
}

namespace {

// A connection within the time, or -1 with the reason.
int TryAccept(int listener, int timeoutMs, int stopFd, std::string& reason)
{
    switch (WaitReadable(listener, timeoutMs, stopFd)) {
    case Wait::Readable: {
        const int socket = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (socket < 0) reason = "accepting the client failed: " + std::string(std::strerror(errno));
        return socket;
    }
    case Wait::TimedOut: reason = "no client connected within " + LimitText(timeoutMs); break;
    case Wait::Stopped: reason = "stopped while waiting for the client to connect"; break;
    }
    return -1;
}

}  // namespace

// Leaves the listener open for further clients, unlike AcceptOne.
int AcceptNext(int listener, int timeoutMs, int stopFd)
{
    std::string reason;
    const int socket = TryAccept(listener, timeoutMs, stopFd, reason);
    if (socket < 0) throw PeerFailure(reason);
    return socket;
}

// Closes the listener whether or not a client came, and sets the caller's variable to -1 so that
// the descriptor is not used or closed a second time.
int AcceptOne(int& listener, int timeoutMs, int stopFd)
{
    std::string reason;
    const int socket = TryAccept(listener, timeoutMs, stopFd, reason);
    ::close(listener);
    listener = -1;
    if (socket < 0) throw PeerFailure(reason);
    return socket;
}

// The read end is polled next to the sockets. Its byte is not read by any wait here, so once
// written it ends the later waits as well as the current one.
void LoopbackPeer::MakeStop()
{
    if (::pipe2(stop_, O_CLOEXEC) != 0) throw PeerFailure("cannot make a pipe: " + std::string(std::strerror(errno)));
}

// The pipe and the listener must exist before the thread that polls them. The script sits behind a
// shared_ptr so that the const lambda can move it out; that empties it, which is fine because
// exactly one connection is served.
LoopbackPeer::LoopbackPeer(Script script, uint16_t port, int waitMs) : waitMs_(waitMs)
{
    MakeStop();
    listener_ = ListenOnLoopback(port, port_);
    auto once = std::make_shared<Script>(std::move(script));
    thread_ = std::thread(&LoopbackPeer::Serve, this, [once] { return std::move(*once); }, 1u,
                          std::function<void(const std::string&)>());
}

// Takes over a socket that is already connected, and Serve goes straight to the script without
// accepting. The socket is closed by Serve, not by the caller.
LoopbackPeer::LoopbackPeer(int connectedSocket, Script script, int waitMs) : waitMs_(waitMs), socket_(connectedSocket)
{
    MakeStop();
    auto once = std::make_shared<Script>(std::move(script));
    thread_ = std::thread(&LoopbackPeer::Serve, this, [once] { return std::move(*once); }, 1u,
                          std::function<void(const std::string&)>());
}

// `makeScript` is called anew for each connection, and `connections` of 0 means no fixed number.
// Both it and `ended` run on the peer's thread.
LoopbackPeer::LoopbackPeer(std::function<Script()> makeScript, uint16_t port, int waitMs, uint32_t connections,
                           std::function<void(const std::string&)> ended)
    : waitMs_(waitMs)
{
    MakeStop();
    listener_ = ListenOnLoopback(port, port_);
    thread_ = std::thread(&LoopbackPeer::Serve, this, std::move(makeScript), connections, std::move(ended));
}

LoopbackPeer::~LoopbackPeer()
{
    const uint8_t stop = 1;
    // The byte wakes a thread blocked in a wait that watches the pipe. The descriptors are closed
    // only after the join, since the thread may still be polling them.
    while (::write(stop_[1], &stop, 1) < 0 && errno == EINTR) {
    }
    Finish();
    if (listener_ >= 0) ::close(listener_);
    ::close(stop_[0]);
    ::close(stop_[1]);
}

// Joining first makes it sound to read `outcome_`, which the thread writes without a lock. Later
// calls skip the join and return the same text; it is empty when no failure was kept.
std::string LoopbackPeer::Finish()
{
    if (thread_.joinable()) thread_.join();
    return outcome_;
}

void LoopbackPeer::Serve(const std::function<Script()>& makeScript, uint32_t connections,
                         const std::function<void(const std::string&)>& ended)
{
    for (uint32_t served = 0; connections == 0 || served < connections; ++served) {
        if (listener_ >= 0) {
            // The last connection counted closes the listener: a client that comes after
            // it is refused at once rather than left waiting.
            const bool last = connections != 0 && served + 1 == connections;
            std::string reason;
            try {
                socket_ = last ? AcceptOne(listener_, waitMs_, stop_[0]) : AcceptNext(listener_, waitMs_, stop_[0]);
            } catch (const PeerFailure& e) {
                reason = e.what();
            }
            // CloseSocket resets `socket_` to -1 after each round, so a negative value here means
            // that this accept failed.
            if (socket_ < 0) {
                // Ended while waiting for a person's next visit: the evening is over.
                if (connections == 0 && served > 0) return;
                outcome_ = "step 0: " + reason;
                return;
            }
            // Turns off the merging of small writes, so that replies sent in pieces leave at once
            // instead of being held back and joined.
            const int on = 1;
            ::setsockopt(socket_, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        }
        bool endedEarly = false;
        std::string outcome;
        try {
            // Run turns exceptions from the steps into text itself, so the handler below is there
            // for a failure of `makeScript`.
            outcome = Run(makeScript(), endedEarly);
        } catch (const std::exception& e) {
            outcome = std::string("before the first step: ") + e.what();
        }
        CloseSocket();
        // Destroyed mid-connection: the person's evening is over, not the connection wrong.
        if (connections == 0 && !outcome.empty() && WaitReadable(stop_[0], 0) == Wait::Readable) return;
        // Called after every finished connection, with an empty text when the script ran through.
        if (ended) ended(outcome);
        // A failed script ends the serving only when connections are counted. With no fixed
        // number, or when the connection ended early, the loop goes on to the next client, and the
        // text reaches `ended` alone.
        if (!outcome.empty() && !endedEarly && connections != 0) {
            outcome_ = outcome;
            return;
        }
        // Without a listener there is nothing left to accept from: either AcceptOne has closed it
        // or the socket was handed in connected.
        if (listener_ < 0) return;
    }
}

// Returns an empty text on success. `step` is declared outside the try block so that the handler
// can name the step that failed, counted from 0.
std::string LoopbackPeer::Run(const Script& script, bool& endedEarly)
{
    size_t step = 0;
    try {
        PeerConnection connection(socket_, waitMs_, stop_[0]);
        for (; step < script.size(); ++step) {
            const ScriptStep& s = script[step];
            if (s.expectId == ScriptStep::kClose) {
                // A step without its own limit uses the peer's. If that is negative the wait is
                // unlimited, and the message leaves out the time.
                const int within = s.closeWithinMs == PeerConnection::kNoLimit ? waitMs_ : s.closeWithinMs;
                if (s.dropUntilClose ? !connection.ClosesAfterAnything(within) : !connection.ClosesWithoutMore(within))
                    throw PeerFailure(std::string(s.dropUntilClose ? "the client did not close"
                                                                   : "the client sent more or did not close") +
                                      (within < 0 ? std::string() : " within " + LimitText(within)));
            } else if (s.expectId != ScriptStep::kNothing) {
                const auto next = [&] {
                    try {
                        return connection.U8();
                    } catch (const PeerFailure& e) {
                        throw PeerFailure("awaiting message " + std::to_string(s.expectId) + ": " + e.what());
                    }
                };
                // Repeated `skipId` messages are passed over until another id comes. Only the id
                // byte is taken, so this works for messages without a body. If `skipId` is also
                // the expected id, it is accepted, not skipped.
                uint8_t id = next();
                while (s.skipId >= 0 && id == s.skipId && id != s.expectId) id = next();
                if (id != s.expectId)
                    throw PeerFailure("expected message " + std::to_string(s.expectId) + ", got " + std::to_string(id));
            }
            // Runs before the reply, so it can read the message body and leave the connection at
            // the next message.
            if (s.check) s.check(connection);
            if (s.reply) {
                if (s.delayMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(s.delayMs));
                // The reply is sent exactly as returned; encryption, if wanted, must already have
                // been applied to it.
                connection.SendRaw(s.reply(connection), s.chunk, s.chunk != 0 ? 1 : 0);
            }
        }
    } catch (const ConnectionEnded& e) {
        // Kept apart from a failure: the flag lets Serve carry on with the next client, and the
        // text carries no step number.
        endedEarly = true;
        return e.what();
    } catch (const std::exception& e) {
        return "step " + std::to_string(step) + ": " + e.what();
    }
    return {};
}

void LoopbackPeer::CloseSocket()
{
    if (socket_ < 0) return;
    // What the client still sends right away is read before closing: closing over
    // unread bytes would reset the connection and could cut off what was sent last.
    ::shutdown(socket_, SHUT_WR);
    uint8_t rest[4096];
    // Ends when the client closes or after 100 ms without a byte. The stop pipe is not watched
    // here, so the tail is read even during shutdown.
    while (WaitReadable(socket_, 100) == Wait::Readable) {
        const ssize_t n = ::recv(socket_, rest, sizeof rest, 0);
        if (n == 0 || (n < 0 && errno != EINTR)) break;
    }
    ::close(socket_);
    socket_ = -1;
}

}  // namespace TestPeers
