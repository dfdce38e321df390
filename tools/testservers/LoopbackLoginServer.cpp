// The login server's key agreement and its script steps.
#include "LoopbackLoginServer.h"

#include <fstream>
#include <string>
#include <utility>

#include <crypto++/dh.h>
#include <crypto++/dh2.h>
#include <crypto++/integer.h>
#include <crypto++/osrng.h>
#include <crypto++/sha.h>

namespace TestPeers {

// Compiled in from tools/testservers/keys.
extern const char kServerStaticPrivateKeyHex[];
extern const char kClientStaticPublicKeyHex[];

namespace {

// The groups the client uses: RFC 3526's 3072-bit and RFC 2409's 1024-bit MODP primes,
// q = (p - 1) / 2, generator 2. Written out here again on purpose: the peer checks the
// client's numbers rather than sharing them.
constexpr const char* kStaticPrime =
    "0xFFFFFFFFFFFFFFFFC90FDAA22168C234C4C6628B80DC1CD129024E088A67CC74020BBEA63B139B22514A08798E3404DD"
    "EF9519B3CD3A431B302B0A6DF25F14374FE1356D6D51C245E485B576625E7EC6F44C42E9A637ED6B0BFF5CB6F406B7ED"
    "EE386BFB5A899FA5AE9F24117C4B1FE649286651ECE45B3DC2007CB8A163BF0598DA48361C55D39A69163FA8FD24CF5F"
    "83655D23DCA3AD961C62F356208552BB9ED529077096966D670C354E4ABC9804F1746C08CA18217C32905E462E36CE3B"
    "E39E772C180E86039B2783A2EC07A28FB5C55DF06F4C52C9DE2BCBF6955817183995497CEA956AE515D2261898FA0510"
    "15728E5A8AAAC42DAD33170D04507A33A85521ABDF1CBA64ECFB850458DBEF0A8AEA71575D060C7DB3970F85A6E1E4C7"
    "ABF5AE8CDB0933D71E8C94E04A25619DCEE3D2261AD2EE6BF12FFA06D98A0864D87602733EC86A64521F2B18177B200C"
    "BBE117577A615D6C770988C0BAD946E208E24FA074E5AB3143DB5BFCE0FD108E4B82D120A93AD2CAFFFFFFFFFFFFFFFF";
constexpr const char* kEphemeralPrime =
    "0xFFFFFFFFFFFFFFFFC90FDAA22168C234C4C6628B80DC1CD129024E088A67CC74020BBEA63B139B22514A08798E3404DD"
    "EF9519B3CD3A431B302B0A6DF25F14374FE1356D6D51C245E485B576625E7EC6F44C42E9A637ED6B0BFF5CB6F406B7ED"
    "EE386BFB5A899FA5AE9F24117C4B1FE649286651ECE65381FFFFFFFFFFFFFFFF";

void Initialise(CryptoPP::DH& group, const char* primeText)
{
    const CryptoPP::Integer p(primeText);
    group.AccessGroupParameters().Initialize(p, (p - CryptoPP::Integer::One()) >> 1, CryptoPP::Integer::Two());
}

CryptoPP::SecByteBlock KeyFromHex(std::string_view text, const std::string& what)
{
    Bytes bytes;
    if (!ParseHex(text, bytes) || bytes.size() != 384) throw PeerFailure("bad key " + what);
    return CryptoPP::SecByteBlock(bytes.data(), bytes.size());
}

CryptoPP::SecByteBlock ReadKey(const std::filesystem::path& file)
{
    std::ifstream in(file);
    std::string line;
    if (!in || !std::getline(in, line)) throw PeerFailure("cannot read " + file.string());
    return KeyFromHex(line, file.string());
}

Bytes KeyExchangeReply(LoginServerState& state)
{
    return ByteWriter().U8(1).Raw(state.handshake.EphemeralPublicKey());
}

}  // namespace

struct LoginServerHandshake::Groups {
    Groups() : agreement(staticGroup, ephemeralGroup)
    {
        Initialise(staticGroup, kStaticPrime);
        Initialise(ephemeralGroup, kEphemeralPrime);
    }
    CryptoPP::AutoSeededRandomPool pool;
    CryptoPP::DH staticGroup;
    CryptoPP::DH ephemeralGroup;
    CryptoPP::DH2 agreement;
};

LoginServerKeys LoginServerKeys::BuiltIn()
{
    return {KeyFromHex(kServerStaticPrivateKeyHex, "server private"), KeyFromHex(kClientStaticPublicKeyHex, "client public")};
}

LoginServerKeys LoginServerKeys::FromFolder(const std::filesystem::path& folder)
{
    return {ReadKey(folder / "server_static_private.hex"), ReadKey(folder / "client_static_public.hex")};
}

LoginServerHandshake::LoginServerHandshake(LoginServerKeys keys)
    : groups_(std::make_unique<Groups>()), keys_(std::move(keys))
{
    ephemeralPrivate_.resize(groups_->ephemeralGroup.PrivateKeyLength());
    ephemeralPublic_.resize(groups_->ephemeralGroup.PublicKeyLength());
    groups_->ephemeralGroup.GenerateKeyPair(groups_->pool, ephemeralPrivate_, ephemeralPublic_.data());
}

LoginServerHandshake::~LoginServerHandshake() = default;

bool LoginServerHandshake::Agree(const uint8_t* clientEphemeralPublicKey)
{
    agreed_.resize(groups_->agreement.AgreedValueLength());
    if (!groups_->agreement.Agree(agreed_, keys_.serverStaticPrivateKey, ephemeralPrivate_,
                                  keys_.clientStaticPublicKey, clientEphemeralPublicKey, true))
        return false;
    CryptoPP::SHA512().CalculateDigest(keyBlock_.data(), agreed_, agreed_.size());
    return true;
}

namespace LoginScripts {

ScriptStep AwaitKeyExchange(LoginServerState& state, bool reply, Bytes encrypted, size_t chunk)
{
    ScriptStep step;
    step.expectId = 1;
    step.check = [&state](PeerConnection& connection) {
        const Bytes clientKey = connection.Read(LoginServerHandshake::kEphemeralKeyBytes);
        if (!state.handshake.Agree(clientKey.data())) throw PeerFailure("the client's public key is not valid");
    };
    if (reply) {
        step.reply = [&state, encrypted = std::move(encrypted)](PeerConnection& connection) {
            Bytes bytes = KeyExchangeReply(state);
            connection.StartCipher(state.handshake.KeyBlock());
            const Bytes after = connection.Encrypt(encrypted);
            bytes.insert(bytes.end(), after.begin(), after.end());
            return bytes;
        };
    }
    step.chunk = chunk;
    return step;
}

ScriptStep AwaitPlainCreateAccount(LoginServerState& state, size_t chunk)
{
    ScriptStep step = AwaitKeyExchange(state, true, {}, chunk);
    step.expectId = 17;
    step.check = [&state](PeerConnection& connection) {
        state.accountName = connection.WideString();
        state.email = connection.WideString();
        state.passwordDigest = connection.Read(32);
    };
    return step;
}

Script BadKeyExchange(LoginServerState& state, Bytes value)
{
    ScriptStep answer = AwaitKeyExchange(state, false);
    answer.reply = [value = std::move(value)](PeerConnection&) { return ByteWriter().U8(1).Raw(value).Take(); };
    ScriptStep close;
    close.expectId = ScriptStep::kClose;
    return {answer, close};
}

ScriptStep Echo(size_t count, size_t chunk)
{
    ScriptStep step;
    step.reply = [count](PeerConnection& connection) { return connection.Encrypt(connection.Read(count)); };
    step.chunk = chunk;
    return step;
}

}  // namespace LoginScripts

}  // namespace TestPeers
