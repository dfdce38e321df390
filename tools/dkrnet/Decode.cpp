// dkrnet decode [--pack PACK] [--chunk N] FILE
//   Puts the bytes of FILE ("-": standard input) into a stream without a socket, N
//   bytes at a time (default: all that fit), and dispatches them with the game message
//   factory. One line per message: the id, a blank, and a JSON array of every value in
//   wire order (list counts where they stand; floats as numbers that read back to the
//   same float; wide strings as strings; byte blocks, addresses, key blocks and items as
//   lower-case hex). Input that ends inside a message: "incomplete K bytes". Exit 0 when
//   every byte formed messages, 1 on an incomplete end or an error (on standard error),
//   2 on bad usage. --pack supplies the item types.
#include "Decode.h"

#include "file/FileAccess.h"
#include "items/ItemRegistration.h"
#include "network/game/GameMessages.h"
#include "platform/Text.h"
#include "support/ToolPack.h"

#include <charconv>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>

namespace Dkrnet {
namespace {

struct Printer : Network::MessageCallback {
    void OnMessage(Network::SocketStream& stream, std::unique_ptr<Network::Message> message) override
    {
        // Id 0 is no message of the server's.
        if (!message) throw Network::DeserialisationFailure("Unable to deserialise packet with pid 0", stream);
        Network::FieldPrinter printer;
        if (auto* fields = dynamic_cast<const Network::FieldMessage*>(message.get())) fields->Print(printer);
        std::cout << unsigned{message->id} << ' ' << printer.Text() << '\n';
    }
};

bool ReadInput(const std::string& name, std::vector<uint8_t>& bytes)
{
    if (name == "-") {
        std::cin >> std::noskipws;
        bytes.assign(std::istreambuf_iterator<char>(std::cin), {});
        return true;
    }
    std::ifstream in(name, std::ios::binary);
    if (!in) return false;
    bytes.assign(std::istreambuf_iterator<char>(in), {});
    return true;
}

}  // namespace

int Decode(const std::vector<std::string>& args, bool& badUsage)
{
    std::string pack;
    std::string file;
    uint64_t chunk = 0;
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--pack" && i + 1 < args.size()) {
            pack = args[++i];
        } else if (args[i] == "--chunk" && i + 1 < args.size()) {
            const std::string& text = args[++i];
            const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), chunk);
            if (error != std::errc() || end != text.data() + text.size() || chunk == 0) return badUsage = true, 2;
        } else if (file.empty() && (args[i] == "-" || !args[i].starts_with("--"))) {
            file = args[i];
        } else {
            return badUsage = true, 2;
        }
    }
    if (file.empty()) return badUsage = true, 2;
    std::vector<uint8_t> bytes;
    if (!ReadInput(file, bytes)) {
        std::cerr << "dkrnet: cannot read " << file << "\n";
        return 1;
    }
    if (!pack.empty() && !File::PathExists(Platform::WideFromUtf8(pack))) {
        std::cerr << "dkrnet: no pack at " << pack << "\n";
        return 1;
    }
    const Tools::ProcessPackScope scope(Platform::WideFromUtf8(pack));
    try {
        std::optional<Items::ItemObjectTypes> itemTypes;  // the pack's item types
        if (!pack.empty()) itemTypes.emplace();
        Printer printer;
        Network::GameMessageFactory factory(printer);
        Network::MessageDispatcher dispatcher;
        dispatcher.AddHandler(factory);
        auto stream = Network::SocketStream::InMemory();
        const uint64_t piece = chunk == 0 ? Network::SocketStream::kRingSize : chunk;
        size_t at = 0;
        while (at < bytes.size() || stream->Peer()->Pending() != 0) {
            const uint32_t before = stream->Unread();
            const size_t pendingBefore = stream->Peer()->Pending();
            if (at < bytes.size()) {
                const size_t n = std::min<uint64_t>(piece, bytes.size() - at);
                stream->Feed(std::span(bytes).subspan(at, n));
                at += n;
            } else {
                stream->Receive();
            }
            Network::DispatchAll(*stream, dispatcher);
            // Nothing fits and nothing was read: the ring holds a message that cannot
            // complete (the dispatcher raises for those), so stop.
            if (at == bytes.size() && stream->Peer()->Pending() == pendingBefore && stream->Unread() == before) break;
        }
        const uint64_t left = stream->Unread() + stream->Peer()->Pending();
        std::cout << std::flush;
        if (left != 0) {
            std::cout << "incomplete " << left << " bytes\n";
            return 1;
        }
    } catch (const std::exception& e) {
        std::cout << std::flush;
        std::cerr << e.what() << "\n";
        return 1;
    }
    return 0;
}

}  // namespace Dkrnet
