// The groups, the key files and the agreement of the login connection.
#include "network/LoginHandshake.h"

#include "platform/Text.h"

#include <fstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <crypto++/integer.h>
#include <crypto++/misc.h>
#include <crypto++/sha.h>

namespace Network {

// The build compiles these in from the committed test keys (see this folder's CMakeLists.txt).
extern const char kBuiltInClientStaticPrivateKeyHex[];
extern const char kBuiltInServerStaticPublicKeyHex[];

namespace {

// p = 2^3072 - 2^3008 - 1 + 2^64 * (floor(2^2942 pi) + 1690314), a safe prime.
constexpr const char* kStaticPrime =
    "0xFFFFFFFFFFFFFFFFC90FDAA22168C234C4C6628B80DC1CD129024E088A67CC74020BBEA63B139B22514A08798E3404DD"
    "EF9519B3CD3A431B302B0A6DF25F14374FE1356D6D51C245E485B576625E7EC6F44C42E9A637ED6B0BFF5CB6F406B7ED"
    "EE386BFB5A899FA5AE9F24117C4B1FE649286651ECE45B3DC2007CB8A163BF0598DA48361C55D39A69163FA8FD24CF5F"
    "83655D23DCA3AD961C62F356208552BB9ED529077096966D670C354E4ABC9804F1746C08CA18217C32905E462E36CE3B"
    "E39E772C180E86039B2783A2EC07A28FB5C55DF06F4C52C9DE2BCBF6955817183995497CEA956AE515D2261898FA0510"
    "15728E5A8AAAC42DAD33170D04507A33A85521ABDF1CBA64ECFB850458DBEF0A8AEA71575D060C7DB3970F85A6E1E4C7"
    "ABF5AE8CDB0933D71E8C94E04A25619DCEE3D2261AD2EE6BF12FFA06D98A0864D87602733EC86A64521F2B18177B200C"
    "BBE117577A615D6C770988C0BAD946E208E24FA074E5AB3143DB5BFCE0FD108E4B82D120A93AD2CAFFFFFFFFFFFFFFFF";
// p = 2^1024 - 2^960 - 1 + 2^64 * (floor(2^894 pi) + 129093), a safe prime.
constexpr const char* kEphemeralPrime =
    "0xFFFFFFFFFFFFFFFFC90FDAA22168C234C4C6628B80DC1CD129024E088A67CC74020BBEA63B139B22514A08798E3404DD"
    "EF9519B3CD3A431B302B0A6DF25F14374FE1356D6D51C245E485B576625E7EC6F44C42E9A637ED6B0BFF5CB6F406B7ED"
    "EE386BFB5A899FA5AE9F24117C4B1FE649286651ECE65381FFFFFFFFFFFFFFFF";
constexpr const char* kGenerator = "0x2";

// q = (p - 1) / 2 as hexadecimal text: both primes are 7 mod 8, so 2 is a square and
// generates the subgroup of order q.
std::string SubgroupOrderText(const char* primeText)
{
    // In small numbers: p = 23 is 7 mod 8 and gives q = 11, and 2^11 = 2048 = 89 * 23 + 1, so 2
    // has order 11.
    const CryptoPP::Integer q = (CryptoPP::Integer(primeText) - CryptoPP::Integer::One()) >> 1;
    // IntToString gives bare digits; the 0x put in front makes the Integer constructor read them
    // as hexadecimal, not decimal.
    std::string text = CryptoPP::IntToString(q, 16);
    return "0x" + text;
}

// The group of the prime, handed over as p, q and g so that the library checks public
// values against the subgroup of order q.
void InitialiseGroup(CryptoPP::DH& group, const char* primeText)
{
    group.AccessGroupParameters().Initialize(CryptoPP::Integer(primeText),
                                             CryptoPP::Integer(SubgroupOrderText(primeText).c_str()),
                                             CryptoPP::Integer(kGenerator));
}

// Turns 768 digits into the 384 key bytes, most significant first as they stand in the text;
// `what` is used for the error message alone.
CryptoPP::SecByteBlock KeyFromHex(const std::string& text, const std::string& what)
{
    std::vector<uint8_t> bytes;
    if (!Platform::BytesFromHex(text, bytes) || bytes.size() != HandshakeKeys::kStaticKeyBytes)
        throw std::runtime_error("The handshake key " + what + " is not 768 hexadecimal digits");
    CryptoPP::SecByteBlock key(bytes.data(), bytes.size());
    // The returned block clears itself when freed, but a std::vector does not, so this
    // intermediate copy is overwritten by hand.
    CryptoPP::SecureWipeArray(bytes.data(), bytes.size());
    return key;
}

CryptoPP::SecByteBlock ReadKeyFile(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::string line;
    // Just the first line is used; an empty file fails in getline and raises the same error as a
    // missing one.
    if (!in || !std::getline(in, line)) throw std::runtime_error("Cannot read the handshake key " + file.string());
    // Binary mode keeps the carriage return of a CRLF line end, which would otherwise count as a
    // 769th character.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    CryptoPP::SecByteBlock key = KeyFromHex(line, file.string());
    CryptoPP::SecureWipeArray(line.data(), line.size());
    return key;
}

// A function-local static exists from its first use, whatever the order of global initialisation.
// As it is first completed within the constructor of startUp or earlier, it is destroyed after
// startUp, whose destructor still needs it.
std::unique_ptr<HandshakeGroups>& GlobalsSlot()
{
    static std::unique_ptr<HandshakeGroups> globals;
    return globals;
}

// The groups are built during the program's global initialisation and go at exit.
struct HandshakeStartUp {
    HandshakeStartUp() { SetUpHandshakeGroups(); }
    ~HandshakeStartUp() { TearDownHandshakeGroups(); }
};
const HandshakeStartUp startUp;

}  // namespace

HandshakeKeys BuiltInHandshakeKeys()
{
    return {KeyFromHex(kBuiltInClientStaticPrivateKeyHex, "built in (client private)"),
            KeyFromHex(kBuiltInServerStaticPublicKeyHex, "built in (server public)")};
}

HandshakeKeys ReadHandshakeKeys(const std::filesystem::path& folder)
{
    return {ReadKeyFile(folder / "client_static_private.hex"), ReadKeyFile(folder / "server_static_public.hex")};
}

// The agreement keeps references to the two groups, so it can be built over them while they are
// still empty; the body then fills in their parameters. The groups must stay declared before it in
// the struct, and the struct must not be copied or moved.
HandshakeGroups::HandshakeGroups() : agreement(staticGroup, ephemeralGroup), keys(BuiltInHandshakeKeys())
{
    InitialiseGroup(staticGroup, kStaticPrime);
    InitialiseGroup(ephemeralGroup, kEphemeralPrime);
}

void SetUpHandshakeGroups()
{
    auto& globals = GlobalsSlot();
    // Does nothing when the groups exist, so a repeated call keeps keys that UseHandshakeKeys has
    // installed.
    if (!globals) globals = std::make_unique<HandshakeGroups>();
}

void TearDownHandshakeGroups()
{
    // A LoginHandshake holds a reference to the groups, so none may be used after this.
    GlobalsSlot().reset();
}

HandshakeGroups& HandshakeGlobals()
{
    SetUpHandshakeGroups();
    return *GlobalsSlot();
}

void UseHandshakeKeys(HandshakeKeys keys)
{
    // The keys are replaced in place and read when DeriveSessionKeys runs, so a handshake that has
    // been started but not yet derived uses the new ones too. Their lengths are checked there, not
    // here.
    HandshakeGlobals().keys = std::move(keys);
}

// Sizes both buffers from the group before the pair is generated. The 1024-bit prime makes the
// public key 128 bytes, which is the fixed length that EphemeralPublicKey() hands out.
LoginHandshake::LoginHandshake(HandshakeGroups& globals)
    : globals_(globals),
      ephemeralPrivateKey_(globals.ephemeralGroup.PrivateKeyLength()),
      ephemeralPublicKey_(globals.ephemeralGroup.PublicKeyLength())
{
    globals_.ephemeralGroup.GenerateKeyPair(globals_.randomPool, ephemeralPrivateKey_, ephemeralPublicKey_);
}

void LoginHandshake::DeriveSessionKeys(std::span<const uint8_t> serverEphemeralPublicKey)
{
    const CryptoPP::DH2& agreement = globals_.agreement;
    const HandshakeKeys& keys = globals_.keys;
    // Agree takes bare pointers without lengths, so a short key would be read past its end; the
    // sizes have to be settled first.
    if (serverEphemeralPublicKey.size() != globals_.ephemeralGroup.PublicKeyLength() ||
        keys.serverStaticPublicKey.size() != globals_.staticGroup.PublicKeyLength() ||
        keys.clientStaticPrivateKey.size() != globals_.staticGroup.PrivateKeyLength())
        throw std::runtime_error("General Dovo Failure");
    // Room for both shared values: 384 bytes from the static group, then 128 from the ephemeral
    // one, 512 in all.
    CryptoPP::SecByteBlock agreed(agreement.AgreedValueLength());
    // Both public values are checked against their group every time.
    if (!agreement.Agree(agreed, keys.clientStaticPrivateKey, ephemeralPrivateKey_, keys.serverStaticPublicKey,
                         serverEphemeralPublicKey.data(), true))
        throw std::runtime_error("General Dovo Failure");
    // Reached only after a successful agreement, so a failure leaves the key block as it was. The
    // digest writes 64 bytes over the whole agreed value, and both ends must hash the two parts in
    // the same order to get equal keys.
    CryptoPP::SHA512().CalculateDigest(keyBlock_.bytes.data(), agreed, agreed.size());
}

}  // namespace Network
