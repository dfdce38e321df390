// The testing master's loopback peer.
#include "TestingMasterPeer.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace TestPeers {

namespace {

// Reads exactly `size` bytes, waiting without limit. False when the client closed first;
// `none` tells whether it closed before the first byte.
bool ReadExact(int socket, uint8_t* into, size_t size, bool& none)
{
    size_t have = 0;
    none = false;
    while (have < size) {
        const ssize_t n = ::recv(socket, into + have, size - have, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            none = have == 0;
            return false;
        }
        have += static_cast<size_t>(n);
    }
    return true;
}

class MasterConnection {
public:
    explicit MasterConnection(int socket) : socket_(socket) {}
    ~MasterConnection() { ::close(socket_); }

    // The next message's id; none when the client closed between messages.
    std::optional<uint8_t> Id()
    {
        uint8_t id = 0;
        bool none = false;
        if (ReadExact(socket_, &id, 1, none)) return id;
        return std::nullopt;
    }
    void Bytes(uint8_t* into, size_t size)
    {
        bool none = false;
        if (!ReadExact(socket_, into, size, none)) throw PeerFailure("the client closed inside a message");
    }
    uint32_t U32()
    {
        uint8_t b[4];
        Bytes(b, 4);
        return uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | b[3];
    }
    std::u16string WideString()
    {
        uint8_t count[2];
        Bytes(count, 2);
        std::vector<uint8_t> units(2 * (size_t(count[0]) << 8 | count[1]));
        Bytes(units.data(), units.size());
        std::u16string text;
        for (size_t i = 0; i < units.size(); i += 2) text.push_back(static_cast<char16_t>(units[i] | units[i + 1] << 8));
        return text;
    }
    void Send(const TestPeers::Bytes& bytes) { PeerConnection(socket_).SendRaw(bytes, 0, 0); }

private:
    int socket_;
};

}  // namespace

std::string JsonString(std::u16string_view text)
{
    std::string out = "\"";
    for (const char16_t unit : text) {
        if (unit == u'"' || unit == u'\\') {
            out += '\\';
            out += static_cast<char>(unit);
        } else if (unit >= 0x20 && unit < 0x7F) {
            out += static_cast<char>(unit);
        } else {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(unit));
            out += escaped;
        }
    }
    return out + "\"";
}

TestingMasterPeer::TestingMasterPeer(uint16_t port)
{
    listener_ = ListenOnLoopback(port, port_);
}

TestingMasterPeer::~TestingMasterPeer()
{
    if (listener_ >= 0) ::close(listener_);
}

bool TestingMasterPeer::Serve(std::optional<MasterKey> key, std::optional<MasterClick> click,
                              const std::function<void(const std::string&)>& line, std::string& error,
                              int acceptTimeoutMs)
{
    try {
        MasterConnection connection(AcceptNext(listener_, acceptTimeoutMs));
        bool injected = false;
        while (const std::optional<uint8_t> id = connection.Id()) {
            if (*id == kHelloId) {
                line("hello " + std::to_string(connection.U32()));
            } else if (*id == kStatusId) {
                const std::u16string name = connection.WideString();
                const std::u16string value = connection.WideString();
                std::string printable;
                for (const char16_t unit : name) printable += unit >= 0x20 && unit < 0x7F ? static_cast<char>(unit) : '?';
                line("status " + printable + " " + JsonString(value));
                if (!injected && name == u"EnterFrameLoop") {
                    injected = true;
                    ByteWriter input;
                    if (key) input.U8(kKeyId).U8(key->shift).U8(key->down).U8(key->key);
                    if (click) input.U8(kClickId).U32(click->x).U32(click->y).U32(0);
                    if (!input.Take().empty()) connection.Send(input);
                }
            } else {
                throw PeerFailure("unknown message id " + std::to_string(*id));
            }
        }
        return true;
    } catch (const std::exception& e) {
        error = e.what();
        return false;
    }
}

}  // namespace TestPeers
