// Feeds arbitrary bytes, in arbitrary chunks, to the message dispatcher over a stream
// without a socket, with a handler that reads wide strings and counted lists. Nothing
// may crash, hang or read out of bounds, and the messages handled (and the error that
// stops them) must not depend on how the bytes were cut.
#include "network/MessageDispatcher.h"

#include "PiecewiseFeed.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <vector>

namespace {

struct Parsed : Network::Message {
    using Message::Message;
    std::unique_ptr<Message> Clone() const override { return std::make_unique<Parsed>(*this); }
    std::string summary;
};

class Handler : public Network::MessageHandler, public Network::MessageCallback {
public:
    Handler() : MessageHandler(static_cast<MessageCallback&>(*this)) {}

    std::unique_ptr<Network::Message> Create(uint8_t id, Network::SocketStream& stream) override
    {
        auto message = std::make_unique<Parsed>(id);
        std::string& out = message->summary;
        out = std::to_string(id) + ":";
        switch (id % 6) {
        case 0: return nullptr;  // not one of this session's messages
        case 1: {
            std::wstring text;
            Network::ReadWideString(stream, text);
            out += std::to_string(text.size());
            break;
        }
        case 2: {  // a list of wide strings, counted by a byte
            std::vector<std::wstring> texts(stream.U8());
            for (auto& text : texts) text = stream.WideString();
            for (const auto& text : texts) out += std::to_string(text.size()) + ",";
            break;
        }
        case 3: {  // a list of words, counted by 32 bits: checked before sizing
            const uint32_t count = stream.U32();
            if (!stream.HaveUnread(uint64_t(count) * 4)) break;
            std::vector<uint32_t> words(count);
            for (auto& word : words) word = stream.U32();
            for (uint32_t word : words) out += std::to_string(word % 7);
            break;
        }
        case 4: out += std::to_string(stream.U64LittleEndian() % 1000) + std::to_string(stream.F32() > 0); break;
        default: {
            uint8_t block[28];
            stream.Read(block, sizeof block);
            out += std::to_string(block[0]);
            break;
        }
        }
        return message;
    }

    void OnMessage(Network::SocketStream&, std::unique_ptr<Network::Message> message) override
    {
        log.push_back(message ? static_cast<Parsed&>(*message).summary : std::string("closed"));
    }

    std::vector<std::string> log;
};

// Feeds the bytes in the pieces `cut` gives and dispatches after each; the log of what
// was handled, ending with the error if one stopped it.
template <class Cut> std::vector<std::string> Run(std::span<const uint8_t> bytes, Cut cut)
{
    Handler handler;
    Network::MessageDispatcher dispatcher;
    dispatcher.AddHandler(handler);
    try {
        auto stream = FuzzSupport::FeedInPieces(bytes, dispatcher, cut, [](const Network::SocketStream& fed) {
            if (fed.Underflow() || fed.ReadPosition() != fed.PacketStart()) std::abort();
        });
        stream->Peer()->closed = true;
        stream->Receive();
        Network::DispatchAll(*stream, dispatcher);
    } catch (const Network::DeserialisationFailure& e) {
        handler.log.push_back(e.what());
    }
    return handler.log;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2) return 0;
    // The first bytes say how to cut the rest.
    const size_t plan = data[0] % 16 + 1;
    const std::span<const uint8_t> bytes(data + plan < data + size ? data + plan : data + size,
                                         size - std::min(size, plan));
    size_t turn = 0;
    const auto chunked = Run(bytes, [&] {
        const size_t piece = data[turn % plan];
        return piece * (++turn % 3 == 0 ? 97 : 1);
    });
    const auto whole = Run(bytes, [] { return size_t(1) << 16; });
    if (chunked != whole) std::abort();
    return 0;
}
