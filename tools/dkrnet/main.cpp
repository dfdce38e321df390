// dkrnet: the network layer's address texts and socket stream, from a shell.
//   dkrnet addr HEX         one 28-byte socket address record (56 hex digits): its
//                           display, host and port texts, one line each
//   dkrnet echo HOST PORT   connects and sends back every byte it receives until the
//                           peer has closed, then "echoed N bytes"
//   dkrnet handshake HOST PORT [--keys DIR] [--send HEX] [--expect N]
//                           the login connection's key agreement: sends the key
//                           exchange in plain, derives the key block from the reply and
//                           turns the cipher on ("key block sha256 HEX", never the block
//                           itself), sends the --send bytes through it, then prints
//                           "received HEX": every byte that arrives, decrypted, until the
//                           peer closes or N bytes came. --keys names a folder of the
//                           key generator's form to use instead of the built-in keys.
//   dkrnet login HOST PORT [--pack PACK] --account NAME (--password TEXT | --digest HEX)
//         [--keys DIR] [--play NAME | --play-first] [--create-account EMAIL] [--timeout S]
//                           the login road (see Login.cpp): one line per signal
//   dkrnet instance HOST PORT [--pack PACK] --name NAME --ticket T --key-block HEX
//         [--seconds S] [--frame-ms M]
//                           an instance ticket of one address played into a client
//                           world: states, areas, events, then the local player's stats
//                           (see Instance.cpp)
//   dkrnet decode [--pack PACK] [--chunk N] FILE
//                           the server's game messages in FILE ("-": standard input),
//                           one line each (see Decode.cpp)
// Exit status: 0 done, 1 failed (the error on standard error), 2 bad usage.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <iostream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "Decode.h"
#include "Instance.h"
#include "Login.h"
#include "app/Sha256.h"
#include "network/LoginHandshake.h"
#include "network/LoginMessages.h"
#include "network/SockAddr.h"
#include "network/SocketStream.h"
#include "platform/Text.h"
#include "support/ToolUsage.h"

namespace {

const Tools::ToolUsage kUsage("dkrnet", {
    {"addr HEX56", "a 28-byte socket address record's display, host and port"},
    {"echo HOST PORT", "connects and sends back every byte it receives"},
    {"handshake HOST PORT [--keys DIR] [--send HEX] [--expect N]", "the login connection's key agreement, then bytes"},
    {"login HOST PORT [--pack PACK] --account NAME (--password TEXT | --digest HEX) [--keys DIR] "
     "[--play NAME | --play-first] [--create-account EMAIL] [--timeout S]",
     "the login road, one line per signal"},
    {"instance HOST PORT [--pack PACK] --name NAME --ticket T --key-block HEX [--seconds S] [--frame-ms M]",
     "an instance ticket played into a client world"},
    {"decode [--pack PACK] [--chunk N] FILE", "the server's game messages in FILE (\"-\": standard input)"},
});

int Usage()
{
    return kUsage.Bad();
}

bool ParseRecord(const std::string& hex, Network::SockAddr& address)
{
    std::vector<uint8_t> bytes;
    if (!Platform::BytesFromHex(hex, bytes) || bytes.size() != address.bytes.size()) return false;
    std::copy(bytes.begin(), bytes.end(), address.bytes.begin());
    return true;
}

int Addr(const Network::SockAddr& address)
{
    try {
        std::wostringstream display;
        Network::WriteSocketAddress(display, address);
        std::cout << "display " << Platform::Utf8FromWide(display.str()) << "\n";
        const std::string host = Network::SocketAddressHostText(address);
        std::cout << "host " << host << "\n";
        const std::string port = Network::SocketAddressPortText(address);
        std::cout << "port " << port << "\n";
    } catch (const std::runtime_error& e) {
        std::cout << std::flush;
        std::cerr << e.what() << "\n";
        return 1;
    }
    return 0;
}

// Sends back what has arrived; the count of bytes echoed grows by as many.
void EchoUnread(Network::SocketStream& stream, uint64_t& echoed)
{
    uint8_t piece[4096];
    while (uint32_t n = std::min<uint32_t>(stream.Unread(), sizeof piece)) {
        stream.Read(piece, n);
        stream.CommitPacket();
        stream.Write(piece, n);
        echoed += n;
    }
    stream.Send(false);
}

int Echo(const std::string& host, const std::string& port)
{
    Network::SocketStream stream(host, port, true);
    if (!stream.Connected()) {
        std::cerr << "unable to connect\n";
        return 1;
    }
    uint64_t echoed = 0;
    while (stream.Readable()) {
        // Bytes the socket would not take yet go before waiting for more: a peer that
        // waits for its echo would otherwise wait for ever.
        if (stream.SendLength() != 0) stream.Send(true);
        stream.WaitReadable();
        EchoUnread(stream, echoed);
    }
    while (stream.SendLength() != 0 && stream.Writable()) stream.Send(true);
    if (!stream.Writable()) {
        std::cerr << "the connection failed after " << echoed << " bytes\n";
        return 1;
    }
    stream.ShutdownSending();
    std::cout << "echoed " << echoed << " bytes\n";
    return 0;
}

struct HandshakeOptions {
    std::string host, port, keys;
    std::vector<uint8_t> send;
    uint64_t expect = 0;   // 0: until the peer closes
};

bool ParseHandshake(const std::vector<std::string>& args, HandshakeOptions& options)
{
    if (args.size() < 3 || args.size() % 2 == 0) return false;
    options.host = args[1];
    options.port = args[2];
    for (size_t i = 3; i < args.size(); i += 2) {
        const std::string& value = args[i + 1];
        if (args[i] == "--keys" && !value.empty()) options.keys = value;
        else if (args[i] == "--send" && Platform::BytesFromHex(value, options.send)) continue;
        else if (args[i] == "--expect" && !value.empty() && value.size() < 10 &&
                 value.find_first_not_of("0123456789") == std::string::npos && std::stoull(value) > 0)
            options.expect = std::stoull(value);
        else return false;
    }
    return true;
}

// Takes the server's key exchange: derives the key block, prints its digest and turns
// the cipher on (bytes that came behind the reply are decrypted at once).
class HandshakeReply : public Network::MessageCallback {
public:
    explicit HandshakeReply(std::unique_ptr<Network::LoginHandshake> handshake) : handshake_(std::move(handshake)) {}
    bool Done() const { return !handshake_; }

    void OnMessage(Network::SocketStream& stream, std::unique_ptr<Network::Message> message) override
    {
        const auto* reply = dynamic_cast<const Network::KeyExchangeMessage*>(message.get());
        if (!reply || !handshake_) throw std::runtime_error("the peer did not answer with its key exchange");
        handshake_->DeriveSessionKeys(reply->publicKey);
        auto pair = std::make_unique<Network::SessionCipherPair>(handshake_->KeyBlock());
        const Utility::Sha256Digest digest = Utility::Sha256(handshake_->KeyBlock().bytes);
        handshake_.reset();
        stream.SetFilter(std::move(pair));
        std::cout << "key block sha256 " << Platform::HexFromBytes(digest) << "\n";
    }

private:
    std::unique_ptr<Network::LoginHandshake> handshake_;
};

int Handshake(const HandshakeOptions& options)
{
    if (!options.keys.empty()) Network::UseHandshakeKeys(Network::ReadHandshakeKeys(options.keys));
    Network::SocketStream stream(options.host, options.port, true);
    if (!stream.Connected()) {
        std::cerr << "Unable to connect to login server.\n";
        return 1;
    }
    auto handshake = std::make_unique<Network::LoginHandshake>();
    Network::KeyExchangeMessage hello;
    std::copy(handshake->EphemeralPublicKey().begin(), handshake->EphemeralPublicKey().end(), hello.publicKey.begin());
    hello.Write(stream);
    stream.Send(true);

    HandshakeReply reply(std::move(handshake));
    Network::LoginMessageFactory factory(reply);
    Network::MessageDispatcher dispatcher;
    dispatcher.AddHandler(factory);
    while (!reply.Done()) {
        if (Network::DispatchOne(stream, dispatcher)) continue;
        if (!stream.Readable()) throw std::runtime_error("the peer closed before its key exchange");
        stream.WaitReadable();
    }

    if (!options.send.empty()) {
        stream.Write(options.send.data(), static_cast<uint32_t>(options.send.size()));
        stream.Send(true);
    }
    std::vector<uint8_t> received;
    for (;;) {
        uint64_t want = stream.Unread();
        if (options.expect != 0) want = std::min<uint64_t>(want, options.expect - received.size());
        const size_t at = received.size();
        received.resize(at + want);
        stream.Read(received.data() + at, static_cast<uint32_t>(want));
        stream.CommitPacket();
        if ((options.expect != 0 && received.size() == options.expect) || !stream.Readable()) break;
        stream.WaitReadable();
    }
    std::cout << "received " << Platform::HexFromBytes(received) << "\n";
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (Tools::ToolUsage::Asked(argc, argv)) return kUsage.Help();
    const std::vector<std::string> args(argv + 1, argv + argc);
    try {
        if (args.size() == 2 && args[0] == "addr") {
            Network::SockAddr address;
            if (!ParseRecord(args[1], address)) return Usage();
            return Addr(address);
        }
        if (args.size() == 3 && args[0] == "echo") return Echo(args[1], args[2]);
        if (!args.empty() && args[0] == "handshake") {
            HandshakeOptions options;
            if (!ParseHandshake(args, options)) return Usage();
            return Handshake(options);
        }
        if (!args.empty() && args[0] == "decode") {
            bool badUsage = false;
            const int status = Dkrnet::Decode(std::vector<std::string>(args.begin() + 1, args.end()), badUsage);
            if (badUsage) return Usage();
            return status;
        }
        if (!args.empty() && args[0] == "instance") {
            bool badUsage = false;
            const int status = Dkrnet::Instance(std::vector<std::string>(args.begin() + 1, args.end()), badUsage);
            if (badUsage) return Usage();
            return status;
        }
        if (!args.empty() && args[0] == "login") {
            bool badUsage = false;
            const int status = Dkrnet::Login(std::vector<std::string>(args.begin() + 1, args.end()), badUsage);
            if (badUsage) return Usage();
            return status;
        }
    } catch (const std::exception& e) {
        std::cerr << e.what() << "\n";
        return 1;
    }
    return Usage();
}
