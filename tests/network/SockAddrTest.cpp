/*
 * Checks a socket address record both as raw bytes and as text. Each table row builds one address
 * and asks for its display, host and port texts; a thrown runtime_error is turned into an "error:
 * " string, so failures are compared in the same columns as results.
 */
#include "network/SockAddr.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>

using Network::SockAddr;

namespace {

// One text, or the error it raised.
std::string Outcome(const std::function<std::string()>& text)
{
    try {
        return text();
    } catch (const std::runtime_error& e) {
        return std::string("error: ") + e.what();
    }
}

std::string Display(const SockAddr& address)
{
    std::wostringstream out;
    Network::WriteSocketAddress(out, address);
    const std::wstring text = out.str();
    return std::string(text.begin(), text.end());
}

SockAddr WithFamily(uint16_t family)
{
    // Starts from a valid IPv4 record and overwrites the family, low byte first. The port and
    // address stay filled in, so a refusal can only come from the family.
    SockAddr address = SockAddr::FromIpv4({1, 2, 3, 4}, 80);
    address.bytes[0] = static_cast<uint8_t>(family);
    address.bytes[1] = static_cast<uint8_t>(family >> 8);
    return address;
}

}  // namespace

TEST(SockAddr, HostPortAndDisplayTexts)
{
    const std::string unsupported = "error: Unsupported SockAddr type when serialising address";
    std::array<uint8_t, 16> loopback6{};
    loopback6[15] = 1;
    std::array<uint8_t, 16> mixed{0x20, 0x01, 0x0D, 0xB8, 0, 0, 0, 0, 0, 0, 0, 0, 0xAB, 0xCD, 0, 0x0F};
    struct Case {
        const char* name;
        SockAddr address;
        std::string display, host, port;
    };
    // The display form prints an IPv6 address as 16 two-digit bytes in brackets, while the host
    // text is the shortened form: a final 00:0F becomes f. Family 0 has a display text but no host
    // or port.
    const Case cases[] = {
        {"IPv4", SockAddr::FromIpv4({192, 168, 1, 20}, 6112), "192.168.1.20:6112", "192.168.1.20", "6112"},
        {"IPv4 zeros and top port", SockAddr::FromIpv4({0, 0, 0, 0}, 65535), "0.0.0.0:65535", "0.0.0.0", "65535"},
        {"IPv6 loopback", SockAddr::FromIpv6(loopback6, 6112),
         "[00:00:00:00:00:00:00:00:00:00:00:00:00:00:00:01]:6112", "::1", "6112"},
        {"IPv6 with hex digits", SockAddr::FromIpv6(mixed, 443),
         "[20:01:0D:B8:00:00:00:00:00:00:00:00:AB:CD:00:0F]:443", "2001:db8::abcd:f", "443"},
        {"unspecified", WithFamily(0), "UNSPECIFIED", unsupported, unsupported},
        {"family 7", WithFamily(7), unsupported, unsupported, unsupported},
        {"Linux's own IPv6 number is not the record's", WithFamily(10), unsupported, unsupported, unsupported},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Outcome([&] { return Display(c.address); }), c.display);
        EXPECT_EQ(Outcome([&] { return Network::SocketAddressHostText(c.address); }), c.host);
        EXPECT_EQ(Outcome([&] { return Network::SocketAddressPortText(c.address); }), c.port);
    }
}

TEST(SockAddr, RecordLayout)
{
    const SockAddr v4 = SockAddr::FromIpv4({10, 0, 0, 17}, 0x1234);
    // Family 2 is stored low byte first, port 0x1234 high byte first, and the 20 bytes after the
    // address must be zero.
    std::array<uint8_t, 28> expected{2, 0, 0x12, 0x34, 10, 0, 0, 17};
    EXPECT_EQ(v4.bytes, expected);
    EXPECT_EQ(v4.Family(), SockAddr::kIpv4);
    EXPECT_EQ(v4.Port(), 0x1234);
    const SockAddr v6 = SockAddr::FromIpv6({0xFE, 0x80}, 1);
    // IPv6 is family 23 in the record, and its address begins at byte 8, not at byte 4 as for
    // IPv4.
    EXPECT_EQ(v6.bytes[0], 23);
    EXPECT_EQ(v6.bytes[8], 0xFE);
    EXPECT_EQ(v6.bytes[9], 0x80);
}
