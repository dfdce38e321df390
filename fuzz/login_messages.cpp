// Feeds arbitrary bytes, in arbitrary chunks, to the login message factory through the
// dispatcher. Nothing may crash, hang or read out of bounds; every message read must
// write back exactly the bytes it was read from; and what is read (and the error that
// stops it) must not depend on how the bytes were cut.
#include "network/LoginMessages.h"

#include "PiecewiseFeed.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <vector>

namespace {

struct Log : Network::MessageCallback {
    std::vector<std::vector<uint8_t>> wires;
    std::vector<std::string> errors;
    void OnMessage(Network::SocketStream&, std::unique_ptr<Network::Message> message) override
    {
        // The stream never closes here: a null message is an id 0 byte in the input.
        if (!message) return wires.push_back({0});
        auto out = Network::SocketStream::InMemory();
        message->Clone()->Write(*out);
        const auto written = out->SendBuffer();
        wires.emplace_back(written.begin(), written.end());
    }
};

template <class Cut> Log Run(std::span<const uint8_t> bytes, Cut cut)
{
    Log log;
    Network::LoginMessageFactory factory(log);
    Network::MessageDispatcher dispatcher;
    dispatcher.AddHandler(factory);
    try {
        FuzzSupport::FeedInPieces(bytes, dispatcher, cut, [](const Network::SocketStream&) {});
    } catch (const Network::DeserialisationFailure& e) {
        log.errors.push_back(e.what());
    }
    return log;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2) return 0;
    const size_t plan = data[0] % 16 + 1;
    const std::span<const uint8_t> bytes(data + std::min(size, plan), size - std::min(size, plan));
    size_t turn = 0;
    const Log chunked = Run(bytes, [&] { return size_t(data[turn++ % plan]); });
    const Log whole = Run(bytes, [] { return size_t(1) << 16; });
    if (chunked.wires != whole.wires || chunked.errors != whole.errors) std::abort();
    // The messages read are the input's first bytes, written back unchanged.
    size_t at = 0;
    for (const auto& wire : whole.wires) {
        if (at + wire.size() > bytes.size() || !std::equal(wire.begin(), wire.end(), bytes.begin() + at)) std::abort();
        at += wire.size();
    }
    return 0;
}
