// The fuzz check of a message factory: arbitrary bytes, in arbitrary chunks, through the
// dispatcher. Nothing may crash, hang or read out of bounds; every message read must
// write back exactly the bytes it was read from (and a message described by a field
// list must print); and what is read (and the error that stops it) must not depend on
// how the bytes were cut.
#pragma once

#include "network/Fields.h"
#include "network/MessageDispatcher.h"

#include "PiecewiseFeed.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <vector>

namespace FuzzSupport {

struct MessageLog : Network::MessageCallback {
    explicit MessageLog(size_t inputSize) : inputSize(inputSize) {}

    std::vector<std::vector<uint8_t>> wires;
    std::vector<std::string> errors;
    // The messages are written back one after another into one stream, each message's
    // bytes being what its write added: a stream per message zeroed its two buffers of
    // 128 KB, which took longer than reading and writing the message. A message read
    // from the input writes back no more than the input, so a stream with less room
    // left than that is replaced.
    size_t inputSize;
    std::unique_ptr<Network::SocketStream> out = Network::SocketStream::InMemory();

    void OnMessage(Network::SocketStream&, std::unique_ptr<Network::Message> message) override
    {
        // The stream never closes here: a null message is an id 0 byte in the input.
        if (!message) return wires.push_back({0});
        if (Network::SocketStream::kSendBufferSize - out->SendLength() < inputSize)
            out = Network::SocketStream::InMemory();
        const uint32_t before = out->SendLength();
        message->Clone()->Write(*out);
        if (auto* fields = dynamic_cast<const Network::FieldMessage*>(message.get())) {
            Network::FieldPrinter printer;
            fields->Print(printer);
        }
        const auto written = out->SendBuffer().subspan(before);
        wires.emplace_back(written.begin(), written.end());
    }
};

template <class Factory, class Cut> MessageLog RunFactory(std::span<const uint8_t> bytes, Cut cut)
{
    MessageLog log(bytes.size());
    Factory factory(log);
    Network::MessageDispatcher dispatcher;
    dispatcher.AddHandler(factory);
    try {
        FeedInPieces(bytes, dispatcher, cut, [](const Network::SocketStream&) {});
    } catch (const Network::DeserialisationFailure& e) {
        log.errors.push_back(e.what());
    }
    return log;
}

// The first byte plans the cuts; the rest is the stream.
template <class Factory> int FuzzMessageFactory(const uint8_t* data, size_t size)
{
    if (size < 2) return 0;
    const size_t plan = data[0] % 16 + 1;
    const std::span<const uint8_t> bytes(data + std::min(size, plan), size - std::min(size, plan));
    size_t turn = 0;
    const MessageLog chunked = RunFactory<Factory>(bytes, [&] { return size_t(data[turn++ % plan]); });
    const MessageLog whole = RunFactory<Factory>(bytes, [] { return size_t(1) << 16; });
    if (chunked.wires != whole.wires || chunked.errors != whole.errors) std::abort();
    // The messages read are the input's first bytes, written back unchanged.
    size_t at = 0;
    for (const auto& wire : whole.wires) {
        if (at + wire.size() > bytes.size() || !std::equal(wire.begin(), wire.end(), bytes.begin() + at)) std::abort();
        at += wire.size();
    }
    return 0;
}

}  // namespace FuzzSupport
