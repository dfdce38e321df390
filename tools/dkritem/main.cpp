// dkritem: item type ids and the item wire encoding.
//
//   dkritem id PATH...
//       One line per path: its item type id as 8 hex digits, a blank, the path.
//   dkritem read [--pack PACK] HEX
//       Reads one item from the bytes, its types taken from the base item types and
//       ".ot" files of the pack (else of the disk below the current folder), and
//       prints type=, flags=, consumed=, name=, a component= line per component and
//       bytes=, the item written back. No item: "no item" and consumed= on standard
//       error, exit 1; a read error prints its text, exit 1.
#include "support/ToolItemTypes.h"
#include "support/ToolPack.h"
#include "file/FileAccess.h"
#include "items/Item.h"
#include "network/SocketStream.h"
#include "platform/Text.h"

#include <cstdio>
#include <cstdint>
#include <exception>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

namespace {

int Usage()
{
    std::cerr << "usage: dkritem id PATH...\n"
                 "       dkritem read [--pack PACK] HEX\n";
    return 2;
}

int Id(const std::vector<std::string>& paths)
{
    if (paths.empty()) return Usage();
    for (const std::string& path : paths)
        std::printf("%08x %s\n", Items::ItemTypeId(Platform::WideFromUtf8(path)), path.c_str());
    return 0;
}

int Read(std::vector<std::string> args)
{
    std::string pack;
    if (args.size() == 3 && args[0] == "--pack") {
        pack = args[1];
        args.erase(args.begin(), args.begin() + 2);
    }
    if (args.size() != 1) return Usage();
    std::vector<uint8_t> bytes;
    if (!Platform::BytesFromHex(args[0], bytes)) return Usage();
    if (!pack.empty() && !File::PathExists(Platform::WideFromUtf8(pack))) {
        std::cerr << "dkritem: no pack at " << pack << "\n";
        return 1;
    }
    const Tools::ProcessPackScope scope(Platform::WideFromUtf8(pack));
    try {
        Tools::RegisterItemTypes();
        auto in = Network::SocketStream::InMemory(bytes);
        const auto item = Items::ReadItem(*in);
        const size_t consumed = bytes.size() - in->Remaining();
        if (!item) {
            std::cerr << "no item\nconsumed=" << consumed << "\n";
            return 1;
        }
        std::cout << "type=" << Platform::Utf8FromWide(item->Type().path) << "\n"
                  << "flags=" << unsigned{item->flags} << "\n"
                  << "consumed=" << consumed << "\n"
                  << "name=" << Platform::Utf8FromWide(Items::ItemName(*item)) << "\n";
        for (const auto& component : item->Components())
            std::cout << "component=" << Items::ItemComponentName(component->Kind()) << "\n";
        auto out = Network::SocketStream::InMemory();
        Items::WriteItem(*out, *item);
        std::cout << "bytes=" << Platform::HexFromBytes(out->SendBuffer()) << "\n";
    } catch (const std::exception& e) {
        std::cerr << e.what() << "\n";
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty()) return Usage();
    const std::string command = args[0];
    args.erase(args.begin());
    if (command == "id") return Id(args);
    if (command == "read") return Read(args);
    return Usage();
}
