// The login server as a loopback peer: the server's half of the key agreement (the
// same groups as the client, the server's static private key and the client's static
// public key) and the scripts that drive it.
#pragma once

#include "LoopbackPeer.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>

#include <crypto++/secblock.h>

namespace TestPeers {

// The server's halves of the static keys, 384 bytes each, big-endian.
struct LoginServerKeys {
    CryptoPP::SecByteBlock serverStaticPrivateKey;
    CryptoPP::SecByteBlock clientStaticPublicKey;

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
    // Agrees with the client's ephemeral public key and static public key (both
    // validated): false when the library rejects one. The agreed value is the static
    // shared secret (384 bytes) then the ephemeral one (128); the key block its SHA-512.
    bool Agree(const uint8_t* clientEphemeralPublicKey);
    const CryptoPP::SecByteBlock& AgreedValue() const { return agreed_; }
    const std::array<uint8_t, 64>& KeyBlock() const { return keyBlock_; }

private:
    struct Groups;
    std::unique_ptr<Groups> groups_;
    LoginServerKeys keys_;
    CryptoPP::SecByteBlock ephemeralPrivate_;
    Bytes ephemeralPublic_;
    CryptoPP::SecByteBlock agreed_;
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
};

namespace LoginScripts {

// Awaits the client's key exchange (id 1) and agrees with it. With `reply`, answers
// with the server's key exchange, in plain, followed in the same write by `encrypted`
// (encrypted), and turns the cipher on.
ScriptStep AwaitKeyExchange(LoginServerState& state, bool reply = true, Bytes encrypted = {}, size_t chunk = 0);
// Awaits a plain account-creation request (id 17) behind the key exchange, records its
// fields, then answers the key exchange as above.
ScriptStep AwaitPlainCreateAccount(LoginServerState& state, size_t chunk = 0);
// Answers the key exchange with `value` (128 bytes) as its public key, which the client
// must reject by closing without sending anything more.
Script BadKeyExchange(LoginServerState& state, Bytes value);
// Reads `count` bytes through the cipher and sends them back through it.
ScriptStep Echo(size_t count, size_t chunk = 0);

}  // namespace LoginScripts

}  // namespace TestPeers
