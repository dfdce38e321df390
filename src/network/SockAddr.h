// The 28-byte socket address record that messages carry, and its three texts: the host
// and port that a connect resolves, and the display text of log lines.
#pragma once

#include <array>
#include <cstdint>
#include <iosfwd>
#include <span>
#include <string>

namespace Network {

// Laid out as the original system's socket address: family (16-bit little-endian: 0
// unspecified, 2 IPv4, 23 IPv6), port (big-endian), the IPv4 address at 4-7 or the
// IPv6 address at 8-23; zero beyond what the system fills.
struct SockAddr {
    static constexpr uint16_t kUnspecified = 0;
    static constexpr uint16_t kIpv4 = 2;
    static constexpr uint16_t kIpv6 = 23;

    std::array<uint8_t, 28> bytes{};

    uint16_t Family() const { return static_cast<uint16_t>(bytes[0] | bytes[1] << 8); }
    uint16_t Port() const { return static_cast<uint16_t>(bytes[2] << 8 | bytes[3]); }
    std::span<const uint8_t, 4> Ipv4() const { return std::span<const uint8_t, 28>(bytes).subspan<4, 4>(); }
    std::span<const uint8_t, 16> Ipv6() const { return std::span<const uint8_t, 28>(bytes).subspan<8, 16>(); }

    static SockAddr FromIpv4(std::array<uint8_t, 4> address, uint16_t port);
    static SockAddr FromIpv6(std::array<uint8_t, 16> address, uint16_t port);

    friend bool operator==(const SockAddr&, const SockAddr&) = default;
};

// The address as a connect takes it: IPv4 as four decimal numbers joined by ".", IPv6
// in its standard short form (such as "::1"). Raises std::runtime_error "Unsupported
// SockAddr type when serialising address" for any family but IPv4 and IPv6.
std::string SocketAddressHostText(const SockAddr& address);
// The port in decimal; the same error as the host text.
std::string SocketAddressPortText(const SockAddr& address);
// Appends the display text: "UNSPECIFIED" for family 0, "a.b.c.d:port" for IPv4,
// "[" sixteen two-digit upper-case hexadecimal groups joined by ":" "]:port" for IPv6.
// Raises the same error for any other family (nothing is appended then).
void WriteSocketAddress(std::wostream& out, const SockAddr& address);

}  // namespace Network
