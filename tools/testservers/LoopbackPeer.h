// Loopback peers for tests and tools: a thread that plays a server over one blocking
// socket (a connection accepted on 127.0.0.1 at a free port, or a socket it is given),
// driven by a script of steps. It speaks the wire with its own byte writer and Crypto++
// directly and shares no code with the client, so that the two check each other.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace TestPeers {

using Bytes = std::vector<uint8_t>;

// A step of a script that did not go as the script says.
class PeerFailure : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A connection the server ends as a server would, before its script is done (a login
// refused with its error): not a failure. The text says why, for the server's lines.
class ConnectionEnded : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Appends fields in the wire's order: big-endian unless named little-endian; a wide
// string is a big-endian 16-bit count of UTF-16 units, each unit little-endian.
class ByteWriter {
public:
    ByteWriter& U8(uint8_t v);
    ByteWriter& U16(uint16_t v);
    ByteWriter& U32(uint32_t v);
    ByteWriter& U32Le(uint32_t v);
    ByteWriter& Raw(const uint8_t* data, size_t size);
    ByteWriter& Raw(const Bytes& bytes) { return Raw(bytes.data(), bytes.size()); }
    ByteWriter& WideString(std::u16string_view text);
    const Bytes& Take() const { return bytes_; }
    operator Bytes() const { return bytes_; }

private:
    Bytes bytes_;
};

// Hexadecimal text <-> bytes, for key files and command lines.
std::string HexText(const uint8_t* data, size_t size);
inline std::string HexText(const Bytes& bytes) { return HexText(bytes.data(), bytes.size()); }
// False for anything but pairs of hexadecimal digits.
bool ParseHex(std::string_view text, Bytes& out);

// The far end's cipher: the client's IVs mirrored (it encrypts with the block's bytes
// 48-55 and decrypts with 32-39). The library's states stay in the source file, out of
// every test that includes the peers.
class PeerCipher {
public:
    explicit PeerCipher(const std::array<uint8_t, 64>& keyBlock);
    ~PeerCipher();
    PeerCipher(const PeerCipher&) = delete;
    PeerCipher& operator=(const PeerCipher&) = delete;
    void Encrypt(uint8_t* bytes, size_t size);
    void Decrypt(uint8_t* bytes, size_t size);

private:
    struct Streams;
    std::unique_ptr<Streams> streams_;
};

// One accepted connection as the steps see it. Every wait for the client has the
// connection's limit: generous, because the client may be a sanitized build on a loaded
// machine, and only a client that has stopped ever reaches it.
class PeerConnection {
public:
    static constexpr int kStepTimeoutMs = 60000;
    static constexpr int kNoLimit = -1;

    // `waitMs`: how long each wait for the client may take (kNoLimit: as long as it
    // takes, for a person at the client). A byte on `stopFd` (when not -1) ends any wait
    // at once, as a failure.
    explicit PeerConnection(int socket, int waitMs = kStepTimeoutMs, int stopFd = -1)
        : socket_(socket), waitMs_(waitMs), stopFd_(stopFd) {}

    // Exactly `size` bytes from the client, decrypted once the cipher is on; a close or
    // the end of the wait first is a PeerFailure that says which.
    Bytes Read(size_t size);
    uint8_t U8();
    uint16_t U16();
    uint32_t U32();
    std::u16string WideString();
    // The id of the client's next message, waiting at most `timeoutMs` for it (kNoLimit:
    // as long as it takes, for a person at the client); none when the client closed
    // cleanly first. A time-out or a stop is a PeerFailure. The fields after it are read
    // with the connection's limit: a client that stops mid-message is a failure.
    std::optional<uint8_t> NextMessage(int timeoutMs);
    // Whether the client closes within the time without sending anything more.
    bool ClosesWithoutMore(int timeoutMs = kStepTimeoutMs);
    // Whether the client closes (or resets) the connection within the time, whatever it
    // sends before; what it sends is dropped.
    bool ClosesAfterAnything(int timeoutMs);
    // Returns once the file `path` exists (whoever drives the peer makes it when the steps
    // after it are due), at most `timeoutMs` later (kNoLimit: the connection's limit); a
    // time-out or a stop is a PeerFailure. What the client sends meanwhile waits unread.
    void AwaitFile(const std::string& path, int timeoutMs);
    // Sends `bytes` as they are, in pieces of `chunk` bytes (0: one write) with
    // `delayMs` before each piece after the first.
    void SendRaw(const Bytes& bytes, size_t chunk, int delayMs);
    // The bytes as the client must receive them: encrypted once the cipher is on. Call
    // in sending order.
    Bytes Encrypt(Bytes bytes);
    // From here on both directions are encrypted with the block.
    void StartCipher(const std::array<uint8_t, 64>& keyBlock) { cipher_ = std::make_unique<PeerCipher>(keyBlock); }
    bool CipherOn() const { return cipher_ != nullptr; }

    int WaitMs() const { return waitMs_; }
    int StopFd() const { return stopFd_; }

private:
    int socket_;
    int waitMs_;
    int stopFd_;
    std::unique_ptr<PeerCipher> cipher_;
};

// One step: await a message from the client (its id, then `check` reads and checks the
// rest), then after `delayMs` send what `reply` gives, in pieces of `chunk` bytes.
struct ScriptStep {
    static constexpr int kNothing = -1;   // no message awaited
    static constexpr int kClose = -2;     // the client must close without sending more

    int expectId = kNothing;
    std::function<void(PeerConnection&)> check;
    std::function<Bytes(PeerConnection&)> reply;
    size_t chunk = 0;
    int delayMs = 0;
    int closeWithinMs = PeerConnection::kStepTimeoutMs;   // how long kClose waits (kNoLimit: the connection's)
    bool dropUntilClose = false;                            // kClose takes anything first
    // Messages of this id that come before the awaited one are read and passed over
    // (only for messages without a body, such as the client's keep-alive).
    int skipId = kNothing;
};
using Script = std::vector<ScriptStep>;

// A listening socket on 127.0.0.1 at `port` (0: a free one, written to `bound`); raises
// PeerFailure when it cannot listen.
int ListenOnLoopback(uint16_t port, uint16_t& bound);
// Waits at most `timeoutMs` (-1: no limit) for one connection, then closes the listener
// (set to -1); raises PeerFailure when none came (a byte on `stopFd` ends the wait).
int AcceptOne(int& listener, int timeoutMs, int stopFd = -1);
// The same, keeping the listener open for the connections after it.
int AcceptNext(int listener, int timeoutMs, int stopFd = -1);
// "N s" or "N ms" for a limit in a failure's message.
std::string LimitText(int ms);

// Runs a script on its own thread over one connection, then closes it.
class LoopbackPeer {
public:
    // Listens on 127.0.0.1 at `port` (0: a free one) and serves the first connection,
    // each wait for the client (the connection included) at most `waitMs` long
    // (PeerConnection::kNoLimit: none). Raises PeerFailure when it cannot listen.
    explicit LoopbackPeer(Script script, uint16_t port = 0, int waitMs = PeerConnection::kStepTimeoutMs);
    // Serves a connected socket it takes over (one end of a socket pair, or a connection
    // another peer accepted), each wait at most `waitMs` long.
    LoopbackPeer(int connectedSocket, Script script, int waitMs = PeerConnection::kStepTimeoutMs);
    // What a server does for a person's evening: serves connection after connection on
    // 127.0.0.1 at `port`, each with the script `makeScript` gives as it comes (the steps'
    // state made anew, or kept from the visit before), `connections` of them (0: until the
    // peer is destroyed). `ended` hears how each ended: empty when its script ran as
    // written, else what a ConnectionEnded or a failure said. With a count, a failure ends
    // the serving (Finish says it); without one the next connection is served.
    LoopbackPeer(std::function<Script()> makeScript, uint16_t port, int waitMs, uint32_t connections,
                 std::function<void(const std::string&)> ended = {});
    // Ends a script still waiting for the client at once (the test is over; whoever
    // wanted its outcome called Finish), then waits for the thread.
    ~LoopbackPeer();
    LoopbackPeer(const LoopbackPeer&) = delete;
    LoopbackPeer& operator=(const LoopbackPeer&) = delete;

    uint16_t Port() const { return port_; }
    // Waits for the script to end: empty when every step went as written, else what
    // went wrong and at which step.
    std::string Finish();

private:
    void Serve(const std::function<Script()>& makeScript, uint32_t connections,
               const std::function<void(const std::string&)>& ended);
    // One connection's script: empty when it ran as written.
    std::string Run(const Script& script, bool& endedEarly);
    void CloseSocket();
    void MakeStop();

    int listener_ = -1;
    int waitMs_ = PeerConnection::kStepTimeoutMs;
    int stop_[2] = {-1, -1};   // a pipe: a byte written ends the script's waits
    int socket_ = -1;
    uint16_t port_ = 0;
    std::string outcome_;
    std::thread thread_;
};

}  // namespace TestPeers
