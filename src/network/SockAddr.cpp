// Socket address texts.
#include "network/SockAddr.h"

#include "platform/Socket.h"

#include <algorithm>
#include <cstddef>
#include <ostream>
#include <stdexcept>

namespace Network {

namespace {

// Builds 28-byte socket address records and turns them into text for connecting and for logging.
// Record alone writes the byte layout, and the text functions read it back through the accessors.
// Each public text function settles the family before giving any output, and raises the same
// exception for one it cannot render.
[[noreturn]] void Unsupported()
{
    throw std::runtime_error("Unsupported SockAddr type when serialising address");
}

std::string Ipv4Text(const SockAddr& address)
{
    std::string text;
    for (const uint8_t part : address.Ipv4()) {
        if (!text.empty()) text += '.';
        text += std::to_string(part);
    }
    return text;
}

// The log's form: every byte as two digits, no zero groups left out.
std::string Ipv6DisplayText(const SockAddr& address)
{
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string text;
    for (const uint8_t part : address.Ipv6()) {
        if (!text.empty()) text += ':';
        // The high half comes first, so 0x0A gives "0A" and keeps its zero.
        text += digits[part >> 4];
        text += digits[part & 15];
    }
    return text;
}

void RequireInternetFamily(const SockAddr& address)
{
    if (address.Family() != SockAddr::kIpv4 && address.Family() != SockAddr::kIpv6) Unsupported();
}

}  // namespace

namespace {

SockAddr Record(uint16_t family, uint16_t port, std::span<const uint8_t> address, size_t at)
{
    SockAddr result;
    // One byte is enough for families 2 and 23; the high byte stays zero. Port 443 (0x01BB) is
    // stored as 01 BB. Bytes not set here stay zero, which matters because equality compares all
    // 28.
    result.bytes[0] = static_cast<uint8_t>(family);
    result.bytes[2] = static_cast<uint8_t>(port >> 8);
    result.bytes[3] = static_cast<uint8_t>(port);
    std::copy(address.begin(), address.end(), result.bytes.begin() + static_cast<ptrdiff_t>(at));
    return result;
}

}  // namespace

SockAddr SockAddr::FromIpv4(std::array<uint8_t, 4> address, uint16_t port)
{
    return Record(kIpv4, port, address, 4);
}

SockAddr SockAddr::FromIpv6(std::array<uint8_t, 16> address, uint16_t port)
{
    return Record(kIpv6, port, address, 8);
}

std::string SocketAddressHostText(const SockAddr& address)
{
    // The choice below takes anything that is not IPv4 as IPv6, so other families must be stopped
    // here.
    RequireInternetFamily(address);
    // The resolver does not take the log's sixteen two-digit groups back: a connect gets
    // the standard form.
    return address.Family() == SockAddr::kIpv4 ? Ipv4Text(address) : Platform::Ipv6AddressText(address.Ipv6());
}

std::string SocketAddressPortText(const SockAddr& address)
{
    RequireInternetFamily(address);
    return std::to_string(address.Port());
}

void WriteSocketAddress(std::wostream& out, const SockAddr& address)
{
    std::string text;
    switch (address.Family()) {
    case SockAddr::kUnspecified: text = "UNSPECIFIED"; break;
    case SockAddr::kIpv4: text = Ipv4Text(address) + ":" + std::to_string(address.Port()); break;
    case SockAddr::kIpv6: text = "[" + Ipv6DisplayText(address) + "]:" + std::to_string(address.Port()); break;
    default: Unsupported();
    }
    // The text is complete before the stream is touched, and it is plain ASCII, so widening it
    // character by character is exact.
    out << std::wstring(text.begin(), text.end());
}

}  // namespace Network
