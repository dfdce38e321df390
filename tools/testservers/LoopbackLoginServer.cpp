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
// 1024 bits make public keys of 128 bytes, which is kEphemeralKeyBytes. The static group's 3072
// bits make the 384 that KeyFromHex demands.
constexpr const char* kEphemeralPrime =
    "0xFFFFFFFFFFFFFFFFC90FDAA22168C234C4C6628B80DC1CD129024E088A67CC74020BBEA63B139B22514A08798E3404DD"
    "EF9519B3CD3A431B302B0A6DF25F14374FE1356D6D51C245E485B576625E7EC6F44C42E9A637ED6B0BFF5CB6F406B7ED"
    "EE386BFB5A899FA5AE9F24117C4B1FE649286651ECE65381FFFFFFFFFFFFFFFF";

// The shift halves p - 1 to give the subgroup order: a prime of 23 would give 11. The text needs
// its 0x prefix to be read as hexadecimal.
void Initialise(CryptoPP::DH& group, const char* primeText)
{
    const CryptoPP::Integer p(primeText);
    group.AccessGroupParameters().Initialize(p, (p - CryptoPP::Integer::One()) >> 1, CryptoPP::Integer::Two());
}

// The length is checked here because Agree later passes the keys to the library as bare pointers,
// with no size. `what` serves the failure message alone.
Bytes KeyFromHex(std::string_view text, const std::string& what)
{
    Bytes bytes;
    if (!ParseHex(text, bytes) || bytes.size() != 384) throw PeerFailure("bad key " + what);
    return bytes;
}

// The key must be on the first line; later lines are ignored. An empty file fails in the same way
// as a missing one.
Bytes ReadKey(const std::filesystem::path& file)
{
    std::ifstream in(file);
    std::string line;
    if (!in || !std::getline(in, line)) throw PeerFailure("cannot read " + file.string());
    return KeyFromHex(line, file.string());
}

// Returns the message in plain, since the client cannot derive the cipher before it has this
// public key.
Bytes KeyExchangeReply(LoginServerState& state)
{
    return ByteWriter().U8(1).Raw(state.handshake.EphemeralPublicKey());
}

}  // namespace

// Defined here so that the Crypto++ types stay out of the header. The agreement refers to the two
// groups rather than copying them, so it can be made before their parameters are set. It must stay
// declared after them.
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

// The buffers take their sizes from the group before the pair is generated, because the library
// writes through bare pointers.
LoginServerHandshake::LoginServerHandshake(LoginServerKeys keys)
    : groups_(std::make_unique<Groups>()), keys_(std::move(keys))
{
    ephemeralPrivate_.resize(groups_->ephemeralGroup.PrivateKeyLength());
    ephemeralPublic_.resize(groups_->ephemeralGroup.PublicKeyLength());
    groups_->ephemeralGroup.GenerateKeyPair(groups_->pool, ephemeralPrivate_.data(), ephemeralPublic_.data());
}

// Defaulted here and not in the header, because the unique_ptr can destroy Groups only where that
// type is complete.
LoginServerHandshake::~LoginServerHandshake() = default;

// Reuses the groups, the static keys and the buffers sized by the constructor. The key block is
// all zeros from here until the next successful Agree, so a cipher must not be started in between.
void LoginServerHandshake::Renew()
{
    groups_->ephemeralGroup.GenerateKeyPair(groups_->pool, ephemeralPrivate_.data(), ephemeralPublic_.data());
    agreed_.clear();
    keyBlock_.fill(0);
}

// The argument must point to kEphemeralKeyBytes bytes. The agreed value is 384 + 128 = 512 bytes.
// It is resized before the attempt, so its size does not tell whether the agreement succeeded; the
// return value does. On failure the key block keeps what it held before.
bool LoginServerHandshake::Agree(const uint8_t* clientEphemeralPublicKey)
{
    agreed_.resize(groups_->agreement.AgreedValueLength());
    if (!groups_->agreement.Agree(agreed_.data(), keys_.serverStaticPrivateKey.data(), ephemeralPrivate_.data(),
                                  keys_.clientStaticPublicKey.data(), clientEphemeralPublicKey, true))
        return false;
    // A SHA-512 digest is 64 bytes and fills the key block exactly.
    CryptoPP::SHA512().CalculateDigest(keyBlock_.data(), agreed_.data(), agreed_.size());
    return true;
}

Bytes ResultMessage(uint8_t id, uint8_t code)
{
    return ByteWriter().U8(id).U8(code);
}

// The 36 zero bytes follow whatever the code is, so a refusal is as long as a success: 38 bytes.
Bytes LoginResult(uint8_t code)
{
    const Bytes unused(36, 0);
    return ByteWriter().U8(3).U8(code).Raw(unused);
}

Bytes QueuePosition(uint32_t ahead)
{
    return ByteWriter().U8(19).U32(ahead);
}

// An empty list still sends its zero count and the index. The index is written as given, without a
// check against the list, so a test can send one that is out of range.
Bytes CharacterList(const std::vector<PeerCharacter>& characters, uint32_t selectIndex)
{
    ByteWriter w;
    w.U8(13).U32(static_cast<uint32_t>(characters.size()));
    for (const PeerCharacter& c : characters)
        w.WideString(c.name).WideString(c.league).U32Le(c.value4).U32(c.level).U32(c.value12).U8(c.classIndex);
    return w.U32(selectIndex);
}

Bytes LeagueList(const std::vector<PeerLeague>& leagues)
{
    ByteWriter w;
    w.U8(16).U32(static_cast<uint32_t>(leagues.size()));
    for (const PeerLeague& l : leagues) w.WideString(l.name).WideString(l.text).U32Le(l.flags);
    return w;
}

Bytes InstanceTicket(uint32_t ticket, uint32_t areaHash, uint16_t port,
                     const std::optional<std::array<uint8_t, 64>>& keyBlock)
{
    // The whole message is 102 bytes: 1 for the id, 4 for the ticket, 4 for the area, 1 flag byte,
    // 28 of address record and 64 of key block.
    ByteWriter w;
    w.U8(12).U32(ticket).U32(areaHash).U8(1);
    // The address record: family 2 (little-endian), the port, 127.0.0.1, zeros.
    w.U8(2).U8(0).U16(port).U8(127).U8(0).U8(0).U8(1);
    for (int i = 0; i < 20; ++i) w.U8(0);
    // A random block appears nowhere but in the message's last 64 bytes. A test that lets the
    // client go on to an instance server must pass the block which that server's state holds.
    if (keyBlock) return w.Raw(keyBlock->data(), keyBlock->size());
    Bytes random(64);
    CryptoPP::AutoSeededRandomPool().GenerateBlock(random.data(), random.size());
    return w.Raw(random);
}

namespace LoginScripts {

// The agreement happens in the check, so the key block is ready when the reply is built. Without
// `reply` the key is still checked and agreed on, but nothing is sent and the cipher stays off.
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
            // The order matters: the server's key is put down in plain, the cipher is started, and
            // only then is the rest encrypted. Both parts return as one buffer.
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

// Takes the reply of AwaitKeyExchange but replaces its id and its check, so this step does not
// agree on a key itself. An AwaitKeyExchange with `reply` off must run before it, or the cipher
// would start from a key block that no agreement filled.
ScriptStep AwaitPlainCreateAccount(LoginServerState& state, size_t chunk, std::optional<uint8_t> result)
{
    ScriptStep step = AwaitKeyExchange(state, true, result ? ResultMessage(18, *result) : Bytes{}, chunk);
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
    // Built without a reply so that the cipher is not started; the wrong key then goes out in
    // plain.
    ScriptStep answer = AwaitKeyExchange(state, false);
    answer.reply = [value = std::move(value)](PeerConnection&) { return ByteWriter().U8(1).Raw(value).Take(); };
    return {answer, AwaitClose()};
}

// Messages are encrypted when the step runs, not when it is built, so a script can be written
// before any key exists. They are encrypted one by one in wire order and joined into one buffer.
// Other steps start from this one and add the id and the check.
ScriptStep Send(std::vector<Bytes> messages, size_t chunk)
{
    ScriptStep step;
    step.reply = [messages = std::move(messages)](PeerConnection& connection) {
        Bytes wire;
        for (const Bytes& m : messages) {
            const Bytes e = connection.Encrypt(m);
            wire.insert(wire.end(), e.begin(), e.end());
        }
        return wire;
    };
    step.chunk = chunk;
    return step;
}

// A queue of {3, 1} answers with position 3, position 1 and then the result; an empty queue gives
// the result alone.
ScriptStep AwaitLogin(LoginServerState& state, std::vector<uint32_t> queue, uint8_t result, size_t chunk)
{
    std::vector<Bytes> replies;
    for (const uint32_t ahead : queue) replies.push_back(QueuePosition(ahead));
    replies.push_back(LoginResult(result));
    ScriptStep step = Send(std::move(replies), chunk);
    step.expectId = 2;
    step.check = [&state](PeerConnection& connection) {
        if (connection.U32() != 2) throw PeerFailure("the login request is not version 2");
        state.loginAccount = connection.WideString();
        state.loginDigest = connection.Read(32);
        // The account and digest are recorded before this point, so a test can inspect them even
        // with the check off.
        if (!state.checkLogin) return;
        Bytes units;
        // Each unit is written low byte first, whatever the host's order: 's' becomes 0x73 0x00,
        // and the six units of "secret" become 12 bytes.
        for (const char16_t unit : state.expectedPassword) {
            units.push_back(static_cast<uint8_t>(unit));
            units.push_back(static_cast<uint8_t>(unit >> 8));
        }
        Bytes digest(32);
        CryptoPP::SHA256().CalculateDigest(digest.data(), units.data(), units.size());
        if (state.loginAccount == state.expectedAccount && state.loginDigest == digest) return;
        // As a server does: the error, then the connection closed once the client has
        // read it (the client logs in again on a new connection).
        connection.SendRaw(connection.Encrypt(LoginResult(kInvalidCredentials)), 0, 0);
        // Leaves by an exception so that the step's own reply, the queue and `result`, does not
        // follow the refusal. If both values differ, the text names the account.
        throw ConnectionEnded(std::string("refused ") +
                              (state.loginAccount != state.expectedAccount ? "another account name" : "another password"));
    };
    return step;
}

ScriptStep Await(LoginServerState& state, uint8_t id, std::vector<Bytes> replies, size_t chunk)
{
    ScriptStep step = Send(std::move(replies), chunk);
    step.expectId = id;
    step.check = [&state, id](PeerConnection& connection) {
        switch (id) {
        case 4:
            state.oldPasswordDigest = connection.Read(32);
            state.newPasswordDigest = connection.Read(32);
            break;
        case 6:
        case 8:
            state.requested.push_back(connection.WideString());
            // Raised after the name is stored, since a waiting test takes the new count as leave
            // to read `requested`.
            ++state.requestedCount;
            break;
        case 10:
            state.requested.push_back(connection.WideString());
            state.createdLeague = connection.WideString();
            // These eight bytes are not recorded, but must be consumed for the class and the
            // digest to be read from their places.
            connection.Read(8);
            state.createdClass = connection.U32();
            state.leaguePasswordDigest = connection.Read(32);
            // Comes after the last field, so a test that sees the new count also finds the league,
            // class and digest of this request.
            ++state.requestedCount;
            break;
        // Reads nothing, which suits a message without fields such as 15. An id that carries
        // fields needs a case of its own, or its bytes would be left for the next read.
        default: break;
        }
    };
    return step;
}

// kClose takes the place of a message id, so the step waits for the end of the connection.
ScriptStep AwaitClose(int withinMs, bool dropping)
{
    ScriptStep step;
    step.expectId = ScriptStep::kClose;
    step.closeWithinMs = withinMs;
    step.dropUntilClose = dropping;
    return step;
}

ScriptStep AwaitFile(std::string path, int withinMs)
{
    ScriptStep step;
    // The wait sits in the check and no id is set, so the script is held without a message from
    // the client.
    step.check = [path = std::move(path), withinMs](PeerConnection& connection) { connection.AwaitFile(path, withinMs); };
    return step;
}

// The bytes are read inside the reply, with no message id before them, so the client must send
// exactly the `count` bytes to be echoed.
ScriptStep Echo(size_t count, size_t chunk)
{
    ScriptStep step;
    step.reply = [count](PeerConnection& connection) { return connection.Encrypt(connection.Read(count)); };
    step.chunk = chunk;
    return step;
}

}  // namespace LoginScripts

}  // namespace TestPeers
