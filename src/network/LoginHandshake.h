// The login connection's key agreement: a unified Diffie-Hellman of a static agreement
// (which authenticates the server through its built-in static public key) and an
// ephemeral one (fresh keys for every connection). The SHA-512 of the two shared values,
// static first, is the session's key block.
#pragma once

#include "network/SessionCipher.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>

#include <crypto++/dh.h>
#include <crypto++/dh2.h>
#include <crypto++/osrng.h>
#include <crypto++/secblock.h>

namespace Network {

// The client's halves of the static keys: its private key and the server's public key,
// each 384 bytes, big-endian.
struct HandshakeKeys {
    static constexpr uint32_t kStaticKeyBytes = 384;

    CryptoPP::SecByteBlock clientStaticPrivateKey;
    CryptoPP::SecByteBlock serverStaticPublicKey;
};

// The keys built into the program (the test keys the build compiles in).
HandshakeKeys BuiltInHandshakeKeys();
// The keys of a folder in the key generator's form: "client_static_private.hex" and
// "server_static_public.hex", each one line of 768 hexadecimal digits. Raises
// std::runtime_error naming the file that is missing or malformed.
HandshakeKeys ReadHandshakeKeys(const std::filesystem::path& folder);

// The groups, the random pool and the static keys, built once for the program. The
// library's big numbers, keys and pool state live in secure blocks that are overwritten
// with zeros when they are freed.
struct HandshakeGroups {
    HandshakeGroups();
    HandshakeGroups(const HandshakeGroups&) = delete;
    HandshakeGroups& operator=(const HandshakeGroups&) = delete;

    // Seeded with 32 bytes from the operating system's generator; its failure stops the
    // program from starting.
    CryptoPP::AutoSeededRandomPool randomPool;
    CryptoPP::DH staticGroup;       // the 3072-bit MODP group of RFC 3526, generator 2
    CryptoPP::DH ephemeralGroup;    // the 1024-bit MODP group of RFC 2409, generator 2
    CryptoPP::DH2 agreement;        // over (staticGroup, ephemeralGroup)
    HandshakeKeys keys;
};

// Builds the program's groups with the built-in keys (done before the main routine) and
// destroys them at exit.
void SetUpHandshakeGroups();
void TearDownHandshakeGroups();
// The program's groups (set up first when they are not).
HandshakeGroups& HandshakeGlobals();
// Replaces the static keys that later handshakes use (a setting naming a key folder).
void UseHandshakeKeys(HandshakeKeys keys);

// One connection's agreement, from the client's first message to the server's answer.
class LoginHandshake {
public:
    static constexpr uint32_t kEphemeralKeyBytes = 128;

    // A fresh ephemeral key pair in the ephemeral group.
    explicit LoginHandshake(HandshakeGroups& globals = HandshakeGlobals());
    LoginHandshake(const LoginHandshake&) = delete;
    LoginHandshake& operator=(const LoginHandshake&) = delete;

    // The payload of the client's key-exchange message, big-endian.
    std::span<const uint8_t, kEphemeralKeyBytes> EphemeralPublicKey() const
    {
        return std::span<const uint8_t, kEphemeralKeyBytes>(ephemeralPublicKey_.data(), kEphemeralKeyBytes);
    }
    // Agrees with the server's ephemeral public key (the 128-byte payload of its
    // key-exchange message) and the server's static public key, both validated, and
    // fills KeyBlock(). Raises std::runtime_error "General Dovo Failure" when the library
    // rejects either value; the key block stays empty then.
    void DeriveSessionKeys(std::span<const uint8_t> serverEphemeralPublicKey);
    const SessionKeyBlock& KeyBlock() const { return keyBlock_; }

private:
    HandshakeGroups& globals_;
    CryptoPP::SecByteBlock ephemeralPrivateKey_;
    CryptoPP::SecByteBlock ephemeralPublicKey_;
    SessionKeyBlock keyBlock_;
};

}  // namespace Network
