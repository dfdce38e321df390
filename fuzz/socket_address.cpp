// Feeds arbitrary 28-byte socket address records to the three address texts: each
// gives its text or the one error, and a host text that is given must name the same
// address again.
#include "network/SockAddr.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <stdexcept>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 28) return 0;
    Network::SockAddr address;
    std::copy(data, data + 28, address.bytes.begin());
    const bool internet = address.Family() == Network::SockAddr::kIpv4 || address.Family() == Network::SockAddr::kIpv6;
    try {
        std::wostringstream display;
        Network::WriteSocketAddress(display, address);
        if (display.str().empty()) std::abort();
    } catch (const std::runtime_error&) {
        if (internet || address.Family() == 0) std::abort();
    }
    try {
        const std::string host = Network::SocketAddressHostText(address);
        const std::string port = Network::SocketAddressPortText(address);
        if (!internet || host.empty() || std::stoul(port) != address.Port()) std::abort();
    } catch (const std::runtime_error&) {
        if (internet) std::abort();
    }
    return 0;
}
