// The login key agreement against the loopback login server's half of it.
#include "network/LoginHandshake.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <crypto++/integer.h>
#include <crypto++/nbtheory.h>
#include <crypto++/sha.h>

#include "LoopbackLoginServer.h"
#include "network/LoginMessages.h"
#include "platform/Socket.h"
#include "support/TestSupport.h"

using Network::LoginHandshake;
using Bytes = std::vector<uint8_t>;

namespace {

// Both overloads copy into the same vector type, so the client's block and the server's can be
// compared directly.
Bytes Block(const LoginHandshake& handshake)
{
    return Bytes(handshake.KeyBlock().bytes.begin(), handshake.KeyBlock().bytes.end());
}

Bytes Block(const TestPeers::LoginServerHandshake& server)
{
    return Bytes(server.KeyBlock().begin(), server.KeyBlock().end());
}

Bytes Sha512(const Bytes& bytes)
{
    Bytes digest(64);
    CryptoPP::SHA512().CalculateDigest(digest.data(), bytes.data(), bytes.size());
    return digest;
}

// Encode writes big-endian and pads with leading zeros, so even 0 and 1 fill the 128 bytes of a
// 1024-bit value. Without the padding a small value could be turned down for its length instead of
// its range.
Bytes Encoded(const CryptoPP::Integer& value)
{
    Bytes bytes(128);
    value.Encode(bytes.data(), bytes.size());
    return bytes;
}

// Returns the error text, or an empty string when the derivation succeeded. An exception that is
// not a std::runtime_error passes through and fails the test.
std::string DeriveError(LoginHandshake& handshake, const Bytes& reply)
{
    try {
        handshake.DeriveSessionKeys(reply);
    } catch (const std::runtime_error& e) {
        return e.what();
    }
    return "";
}

}  // namespace

TEST(LoginHandshake, ClientAndServerAgreeOnOneBlockFreshForEveryConnection)
{
    // These carry the first connection's values into the second pass, where they are compared.
    Bytes staticPart, firstBlock, firstKey;
    for (int connection = 0; connection < 2; ++connection) {
        LoginHandshake client;
        TestPeers::LoginServerHandshake server;
        const Bytes clientKey(client.EphemeralPublicKey().begin(), client.EphemeralPublicKey().end());
        // The server works from the client's public value, and the client then derives from the
        // server's. Both must have done so before the blocks can be compared.
        ASSERT_TRUE(server.Agree(clientKey.data()));
        client.DeriveSessionKeys(server.EphemeralPublicKey());
        EXPECT_EQ(Block(client), Block(server));

        // Static part first, then the ephemeral part; the other order is another block.
        const Bytes agreed(server.AgreedValue().begin(), server.AgreedValue().end());
        // 384 bytes of static part and 128 of ephemeral part.
        ASSERT_EQ(agreed.size(), 512u);
        EXPECT_EQ(Sha512(agreed), Block(client));
        // Rebuilds the agreed value with its last 128 bytes in front. Its hash has to differ,
        // which shows that the order of the parts matters to the block.
        Bytes swapped(agreed.begin() + 384, agreed.end());
        swapped.insert(swapped.end(), agreed.begin(), agreed.begin() + 384);
        EXPECT_NE(Sha512(swapped), Block(client));

        if (connection == 0) {
            staticPart.assign(agreed.begin(), agreed.begin() + 384);
            firstBlock = Block(client);
            firstKey = clientKey;
        } else {
            // The static keys do not change between connections, so the first 384 bytes repeat.
            // The new block therefore owes its difference to the ephemeral part alone.
            EXPECT_EQ(Bytes(agreed.begin(), agreed.begin() + 384), staticPart);
            EXPECT_NE(Block(client), firstBlock);
            EXPECT_NE(clientKey, firstKey);
        }
    }
}

TEST(LoginHandshake, ServerValuesOutsideTheSubgroupFailAndLeaveNoBlock)
{
    // A 1024-bit safe prime: (p - 1) / 2 is prime too, and the subgroup of that order consists of
    // the squares modulo p.
    const CryptoPP::Integer p("0xFFFFFFFFFFFFFFFFC90FDAA22168C234C4C6628B80DC1CD129024E088A67CC74020BBEA63B139B22514A08798E3404DD"
                              "EF9519B3CD3A431B302B0A6DF25F14374FE1356D6D51C245E485B576625E7EC6F44C42E9A637ED6B0BFF5CB6F406B7ED"
                              "EE386BFB5A899FA5AE9F24117C4B1FE649286651ECE65381FFFFFFFFFFFFFFFF");
    // A Jacobi symbol of -1 means the number is not a square modulo p. Such a value lies well
    // inside the range from 2 to p - 2 and can only be caught by a subgroup test, not by comparing
    // it with the bounds.
    CryptoPP::Integer nonResidue = 3;
    while (CryptoPP::Jacobi(nonResidue, p) != -1) ++nonResidue;
    const struct {
        const char* name;
        Bytes value;
    } cases[] = {
        {"0", Encoded(0)},
        {"1", Encoded(1)},
        {"p - 1", Encoded(p - 1)},
        {"p", Encoded(p)},
        {"2^1024 - 1", Bytes(128, 0xFF)},
        {"a non-residue", Encoded(nonResidue)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new client for each case, so the zero block below cannot be affected by an earlier
        // derivation.
        LoginHandshake client;
        EXPECT_EQ(DeriveError(client, c.value), "General Dovo Failure");
        // After a failure the block still reads as 64 zero bytes; no partly derived key may be
        // visible.
        EXPECT_EQ(Block(client), Bytes(64, 0));
    }
    LoginHandshake client;
    // One byte short of the 128 expected, so the length is refused with the same error as a bad
    // value.
    EXPECT_EQ(DeriveError(client, Bytes(127, 2)), "General Dovo Failure");
}

TEST(LoginHandshake, KeysOfAnotherFolderReplaceTheBuiltInOnes)
{
    TestSupport::TempDir dir;
    // The folder is still empty here, and absent key files are an error; the built-in keys are not
    // used as a fallback.
    EXPECT_THROW(Network::ReadHandshakeKeys(dir.Path()), std::runtime_error);
    // 768 hex digits make 384 bytes. The server's file has 766, one byte too few, so the error has
    // to name that file.
    TestSupport::WriteFileText(dir / "client_static_private.hex", std::string(768, 'a') + "\n");
    TestSupport::WriteFileText(dir / "server_static_public.hex", std::string(766, 'a') + "\n");
    try {
        Network::ReadHandshakeKeys(dir.Path());
        // Reached only if the short key was accepted; without this line the test would then pass
        // unnoticed.
        ADD_FAILURE() << "a short key was read";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("server_static_public.hex"), std::string::npos) << e.what();
    }

    // The committed keys read from their folder are the built-in ones.
    const auto fromFolder = Network::ReadHandshakeKeys(TestSupport::SourceDir() / "tools/testservers/keys");
    const auto builtIn = Network::BuiltInHandshakeKeys();
    EXPECT_EQ(fromFolder.clientStaticPrivateKey, builtIn.clientStaticPrivateKey);
    EXPECT_EQ(fromFolder.serverStaticPublicKey, builtIn.serverStaticPublicKey);
}

namespace {

// The client's side of the server's reply: derives the block and turns the cipher on.
struct ReplyTaker : Network::MessageCallback {
    // Borrowed from the test and must be set before the first dispatch, since OnMessage uses it
    // unchecked.
    LoginHandshake* handshake = nullptr;
    int replies = 0;
    void OnMessage(Network::SocketStream& stream, std::unique_ptr<Network::Message> message) override
    {
        auto* reply = dynamic_cast<Network::KeyExchangeMessage*>(message.get());
        ASSERT_NE(reply, nullptr);
        handshake->DeriveSessionKeys(reply->publicKey);
        // The filter goes on inside the callback, before anything behind the reply is read.
        // Encrypted bytes that came in the same piece as the end of the reply must still pass
        // through the cipher.
        stream.SetFilter(std::make_unique<Network::SessionCipherPair>(handshake->KeyBlock()));
        ++replies;
    }
};

}  // namespace

// The server's reply and the first encrypted bytes behind it reach the client in two
// pieces, split at every byte; the client's answer goes back through its cipher.
TEST(LoginHandshake, ReplySplitAtEveryByteOverASocketPair)
{
    LoginHandshake client;
    TestPeers::LoginServerHandshake server;
    ASSERT_TRUE(server.Agree(client.EphemeralPublicKey().data()));
    const Bytes secret = {'s', 'e', 'c', 'r', 'e', 't', ' ', 'b', 'y', 't', 'e', 's'};
    const Bytes answer = {'a', 'n', 's', 'w', 'e', 'r'};

    // The message id 1, then the server's public value, both unencrypted.
    Bytes plainReply = {1};
    plainReply.insert(plainReply.end(), server.EphemeralPublicKey().begin(), server.EphemeralPublicKey().end());
    // Runs from 1 to one less than the total length, so both pieces hold at least one byte. The
    // cut falls inside the reply, exactly behind it, and inside the encrypted bytes.
    for (size_t split = 1; split < plainReply.size() + secret.size(); ++split) {
        SCOPED_TRACE(split);
        auto [near, far] = Platform::SocketPair();
        Network::SocketStream stream(std::move(near));
        // Each round starts with a new cipher on both ends. The client handshake is reused and
        // derives the same block again from the same reply.
        TestPeers::PeerCipher serverCipher(server.KeyBlock());
        Bytes wire = plainReply, encrypted = secret;
        serverCipher.Encrypt(encrypted.data(), encrypted.size());
        wire.insert(wire.end(), encrypted.begin(), encrypted.end());

        ReplyTaker taker;
        taker.handshake = &client;
        Network::LoginMessageFactory factory(taker);
        Network::MessageDispatcher dispatcher;
        dispatcher.AddHandler(factory);
        ASSERT_EQ(far.Send(wire.data(), split), static_cast<int64_t>(split));
        stream.WaitReadable();
        // The result is ignored because the first piece may hold only part of the reply.
        Network::DispatchOne(stream, dispatcher);
        ASSERT_EQ(far.Send(wire.data() + split, wire.size() - split), static_cast<int64_t>(wire.size() - split));
        // If the first piece held the whole reply, it has already been taken and this loop has
        // nothing to do.
        while (taker.replies == 0) {
            stream.WaitReadable();
            Network::DispatchOne(stream, dispatcher);
        }
        while (stream.Unread() < secret.size()) stream.WaitReadable();
        // The decrypted bytes are no message; they must stay unread in the stream and not trigger
        // a second callback.
        ASSERT_EQ(taker.replies, 1);
        Bytes got(secret.size());
        stream.Read(got.data(), static_cast<uint32_t>(got.size()));
        EXPECT_EQ(got, secret);

        stream.Write(answer.data(), static_cast<uint32_t>(answer.size()));
        stream.Send(true);
        Bytes back(answer.size());
        ASSERT_EQ(far.Receive(back.data(), back.size()), static_cast<int64_t>(back.size()));
        // The same cipher object that encrypted the secret now decrypts the answer, so this also
        // checks the client's sending direction.
        serverCipher.Decrypt(back.data(), back.size());
        EXPECT_EQ(back, answer);
    }
}
