// dkrnet: the network layer's address texts and socket stream, from a shell.
//   dkrnet addr HEX         one 28-byte socket address record (56 hex digits): its
//                           display, host and port texts, one line each
//   dkrnet echo HOST PORT   connects and sends back every byte it receives until the
//                           peer has closed, then "echoed N bytes"
// Exit status: 0 done, 1 failed (the error on standard error), 2 bad usage.
#include <cstdint>
#include <iostream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "network/SockAddr.h"
#include "network/SocketStream.h"
#include "platform/Text.h"

namespace {

constexpr const char* kUsage = "usage: dkrnet addr HEX56 | echo HOST PORT";

int Usage()
{
    std::cerr << kUsage << "\n";
    return 2;
}

bool ParseRecord(const std::string& hex, Network::SockAddr& address)
{
    if (hex.size() != address.bytes.size() * 2) return false;
    for (size_t i = 0; i < address.bytes.size(); ++i) {
        uint8_t value = 0;
        for (const char c : hex.substr(2 * i, 2)) {
            value = static_cast<uint8_t>(value << 4);
            if (c >= '0' && c <= '9') value |= static_cast<uint8_t>(c - '0');
            else if (c >= 'a' && c <= 'f') value |= static_cast<uint8_t>(c - 'a' + 10);
            else if (c >= 'A' && c <= 'F') value |= static_cast<uint8_t>(c - 'A' + 10);
            else return false;
        }
        address.bytes[i] = value;
    }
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

}  // namespace

int main(int argc, char** argv)
{
    const std::vector<std::string> args(argv + 1, argv + argc);
    try {
        if (args.size() == 2 && args[0] == "addr") {
            Network::SockAddr address;
            if (!ParseRecord(args[1], address)) return Usage();
            return Addr(address);
        }
        if (args.size() == 3 && args[0] == "echo") return Echo(args[1], args[2]);
    } catch (const std::exception& e) {
        std::cerr << e.what() << "\n";
        return 1;
    }
    return Usage();
}
