// The login server as a loopback peer: the server's half of the key agreement (the
// same groups as the client, the server's static private key and the client's static
// public key) and the scripts that drive it.
#pragma once

#include "LoopbackPeer.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>

namespace TestPeers {

// The server's halves of the static keys, 384 bytes each, big-endian.
struct LoginServerKeys {
    Bytes serverStaticPrivateKey;
    Bytes clientStaticPublicKey;

    // The committed test keys (compiled in).
    static LoginServerKeys BuiltIn();
    // "server_static_private.hex" and "client_static_public.hex" of a folder in the key
    // generator's form. Raises PeerFailure when either cannot be read.
    static LoginServerKeys FromFolder(const std::filesystem::path& folder);
};

// The server's agreement of one connection.
class LoginServerHandshake {
public:
    static constexpr size_t kEphemeralKeyBytes = 128;

    // A fresh ephemeral key pair.
    explicit LoginServerHandshake(LoginServerKeys keys = LoginServerKeys::BuiltIn());
    ~LoginServerHandshake();

    const Bytes& EphemeralPublicKey() const { return ephemeralPublic_; }
    // A fresh ephemeral key pair for the next connection; what was agreed is forgotten.
    void Renew();
    // Agrees with the client's ephemeral public key and static public key (both
    // validated): false when the library rejects one. The agreed value is the static
    // shared secret (384 bytes) then the ephemeral one (128); the key block its SHA-512.
    bool Agree(const uint8_t* clientEphemeralPublicKey);
    const Bytes& AgreedValue() const { return agreed_; }
    const std::array<uint8_t, 64>& KeyBlock() const { return keyBlock_; }

private:
    struct Groups;
    std::unique_ptr<Groups> groups_;
    LoginServerKeys keys_;
    Bytes ephemeralPrivate_;
    Bytes ephemeralPublic_;
    Bytes agreed_;
    std::array<uint8_t, 64> keyBlock_{};
};

// The steps of the login server's scripts. A script keeps its state (the handshake, what
// was agreed) in a LoginServerState that outlives the peer.
struct LoginServerState {
    explicit LoginServerState(LoginServerKeys keys = LoginServerKeys::BuiltIn()) : handshake(std::move(keys)) {}
    LoginServerHandshake handshake;
    std::u16string accountName;   // of a plain account-creation request, when one came
    std::u16string email;
    Bytes passwordDigest;
    // The two digests of a password change request, when one came.
    Bytes oldPasswordDigest;
    Bytes newPasswordDigest;
    // What a login request must carry, unless `checkLogin` is off.
    std::u16string expectedAccount = u"tester";
    std::u16string expectedPassword = u"secret";
    bool checkLogin = true;
    // What the last login request carried.
    std::u16string loginAccount;
    Bytes loginDigest;
    // The names of the characters the client asked to play, delete or create, in order.
    std::vector<std::u16string> requested;
    // How many of them the server has read, counted on the peer's thread once a request
    // is read whole: a test on its own thread waits on this before it reads `requested`
    // or the creation fields below.
    std::atomic<size_t> requestedCount = 0;
    // The other fields of the last character creation request.
    std::u16string createdLeague;
    uint32_t createdClass = 0;
    Bytes leaguePasswordDigest;
};

// The server's records as the wire carries them.
struct PeerCharacter {
    std::u16string name, league;
    uint32_t value4 = 0, level = 1, value12 = 0;
    uint8_t classIndex = 0;
};
struct PeerLeague {
    std::u16string name, text;
    uint32_t flags = 0;
};
// The login result's code for an account name or password that is not the account's
// (the first backend error).
inline constexpr uint8_t kInvalidCredentials = 1;

// The server's messages, plain (the steps encrypt them once the cipher is on).
Bytes ResultMessage(uint8_t id, uint8_t code);
Bytes LoginResult(uint8_t code);
Bytes QueuePosition(uint32_t ahead);
Bytes CharacterList(const std::vector<PeerCharacter>& characters, uint32_t selectIndex);
Bytes LeagueList(const std::vector<PeerLeague>& leagues);
// A ticket to 127.0.0.1 at `port` for the area of `areaHash`, with `keyBlock` (64
// random bytes when none) as the instance connection's key block.
Bytes InstanceTicket(uint32_t ticket, uint32_t areaHash, uint16_t port,
                     const std::optional<std::array<uint8_t, 64>>& keyBlock = std::nullopt);

namespace LoginScripts {

// Awaits the client's key exchange (id 1) and agrees with it. With `reply`, answers
// with the server's key exchange, in plain, followed in the same write by `encrypted`
// (encrypted), and turns the cipher on.
ScriptStep AwaitKeyExchange(LoginServerState& state, bool reply = true, Bytes encrypted = {}, size_t chunk = 0);
// Awaits a plain account-creation request (id 17) behind the key exchange, records its
// fields, then answers the key exchange as above, followed by the account result (id 18)
// with `result` when one is given.
ScriptStep AwaitPlainCreateAccount(LoginServerState& state, size_t chunk = 0,
                                   std::optional<uint8_t> result = std::nullopt);
// Answers the key exchange with `value` (128 bytes) as its public key, which the client
// must reject by closing without sending anything more.
Script BadKeyExchange(LoginServerState& state, Bytes value);
// Reads `count` bytes through the cipher and sends them back through it.
ScriptStep Echo(size_t count, size_t chunk = 0);
// Sends these messages (encrypted once the cipher is on) without awaiting anything.
ScriptStep Send(std::vector<Bytes> messages, size_t chunk = 0);
// Awaits a login request (version 2, the expected account and the SHA-256 of the
// expected password's UTF-16LE units) and answers with the queue positions, then the
// login result. Another account or password is answered with kInvalidCredentials and
// ends the connection (ConnectionEnded).
ScriptStep AwaitLogin(LoginServerState& state, std::vector<uint32_t> queue, uint8_t result, size_t chunk = 0);
// Awaits message `id` with its fields and answers with `replies`: 4 (two digests, recorded), 6
// and 8 (a name, recorded), 10 (a character's fields), 15 (nothing).
ScriptStep Await(LoginServerState& state, uint8_t id, std::vector<Bytes> replies, size_t chunk = 0);
// Awaits the client's close without anything more sent (with `dropping`: whatever it
// sends first), at most `withinMs`.
ScriptStep AwaitClose(int withinMs = PeerConnection::kStepTimeoutMs, bool dropping = false);
// Holds the script until the file `path` exists, at most `withinMs` (kNoLimit: the
// connection's limit): PeerConnection::AwaitFile.
ScriptStep AwaitFile(std::string path, int withinMs = PeerConnection::kNoLimit);

}  // namespace LoginScripts

}  // namespace TestPeers
