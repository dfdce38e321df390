// A testing master for tests and tools: listens on 127.0.0.1, takes the client's link,
// turns every message the client sends into one line (its hello, its statuses) and,
// after the first "EnterFrameLoop", injects the key and the click it was given.
#pragma once

#include "LoopbackPeer.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace TestPeers {

struct MasterKey {
    uint8_t shift = 0;
    uint8_t down = 0;
    uint8_t key = 0;   // a virtual-key code
};

struct MasterClick {
    uint32_t x = 0;
    uint32_t y = 0;
};

// A wide text as a JSON string: quoted, with the quote, the backslash, control units
// and every unit outside printable ASCII escaped as \uXXXX.
std::string JsonString(std::u16string_view text);

class TestingMasterPeer {
public:
    static constexpr uint8_t kStatusId = 148;
    static constexpr uint8_t kHelloId = 149;
    static constexpr uint8_t kKeyId = 150;
    static constexpr uint8_t kClickId = 151;

    // Listens at `port` (0: a free one); raises PeerFailure when it cannot.
    explicit TestingMasterPeer(uint16_t port = 0);
    ~TestingMasterPeer();
    TestingMasterPeer(const TestingMasterPeer&) = delete;
    TestingMasterPeer& operator=(const TestingMasterPeer&) = delete;

    uint16_t Port() const { return port_; }

    // Serves the next connection (waiting at most `acceptTimeoutMs`, -1 without
    // limit): each message as a line, "hello <pid>" or "status <name> <value as a JSON
    // string>"; the input once after the first "EnterFrameLoop". True when the client
    // closed the link between messages; false on a malformed message, an unknown id, a
    // close inside a message or no client, with the reason in `error`.
    bool Serve(std::optional<MasterKey> key, std::optional<MasterClick> click,
               const std::function<void(const std::string&)>& line, std::string& error, int acceptTimeoutMs = -1);

private:
    int listener_ = -1;
    uint16_t port_ = 0;
};

}  // namespace TestPeers
