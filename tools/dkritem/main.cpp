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
//   dkritem describe [--pack PACK] HEX [--level L] [--str S] [--dex D] [--int I] [--label]
//       Reads one item as "read" does and prints its description text for a character
//       of that level (1) and those attributes (0), in label form with --label; no
//       costs, no socket host.
#include "support/ToolPack.h"
#include "Resource/ResourceManager.h"
#include "file/FileAccess.h"
#include "items/Item.h"
#include "items/ItemDescription.h"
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
                 "       dkritem read [--pack PACK] HEX\n"
                 "       dkritem describe [--pack PACK] HEX [--level L] [--str S] [--dex D] [--int I] [--label]\n";
    return 2;
}

int Id(const std::vector<std::string>& paths)
{
    if (paths.empty()) return Usage();
    for (const std::string& path : paths)
        std::printf("%08x %s\n", Items::ItemTypeId(Platform::WideFromUtf8(path)), path.c_str());
    return 0;
}

// A whole unsigned decimal number.
std::optional<uint32_t> Unsigned(const std::string& text)
{
    if (text.empty() || text.size() > 10 || text.find_first_not_of("0123456789") != std::string::npos) return {};
    const uint64_t value = std::stoull(text);
    if (value > UINT32_MAX) return {};
    return static_cast<uint32_t>(value);
}

// Reads the one item of the bytes with the pack's item types and hands it on. No item:
// "no item" and consumed= on standard error, exit 1; a read error prints its text.
template <class Use> int WithItem(const std::string& pack, const std::vector<uint8_t>& bytes, Use use)
{
    if (!pack.empty() && !File::PathExists(Platform::WideFromUtf8(pack))) {
        std::cerr << "dkritem: no pack at " << pack << "\n";
        return 1;
    }
    const Tools::ProcessPackScope scope(Platform::WideFromUtf8(pack));
    try {
        const Items::ItemObjectTypes registration;
        auto in = Network::SocketStream::InMemory(bytes);
        const auto item = Items::ReadItem(*in);
        const size_t consumed = bytes.size() - in->Remaining();
        if (!item) {
            std::cerr << "no item\nconsumed=" << consumed << "\n";
            return 1;
        }
        use(*item, consumed);
    } catch (const std::exception& e) {
        std::cerr << e.what() << "\n";
        return 1;
    }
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
    return WithItem(pack, bytes, [](const Items::Item& item, size_t consumed) {
        std::cout << "type=" << Platform::Utf8FromWide(item.Path()) << "\n"
                  << "flags=" << unsigned{item.flags} << "\n"
                  << "consumed=" << consumed << "\n"
                  << "name=" << Platform::Utf8FromWide(Items::ItemName(item)) << "\n";
        for (uint32_t index = 0; index < item.ComponentCount(); ++index)
            std::cout << "component=" << item.Type().ComponentName(index) << "\n";
        auto out = Network::SocketStream::InMemory();
        Items::WriteItem(*out, item);
        std::cout << "bytes=" << Platform::HexFromBytes(out->SendBuffer()) << "\n";
    });
}

int Describe(const std::vector<std::string>& args)
{
    std::string pack;
    std::optional<std::string> hex;
    uint32_t level = 1;
    Items::CharacterAttributes attributes;
    bool label = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--label") {
            label = true;
            continue;
        }
        uint32_t* number = arg == "--level" ? &level
                           : arg == "--str" ? &attributes.strength
                           : arg == "--dex" ? &attributes.dexterity
                           : arg == "--int" ? &attributes.intelligence
                                            : nullptr;
        if (number != nullptr || arg == "--pack") {
            if (i + 1 >= args.size()) return Usage();
            const std::string& value = args[++i];
            if (number == nullptr) {
                pack = value;
            } else if (const auto parsed = Unsigned(value)) {
                *number = *parsed;
            } else {
                return Usage();
            }
            continue;
        }
        if (hex || arg.starts_with("--")) return Usage();
        hex = arg;
    }
    std::vector<uint8_t> bytes;
    if (!hex || !Platform::BytesFromHex(*hex, bytes)) return Usage();
    return WithItem(pack, bytes, [&](const Items::Item& item, size_t) {
        const auto description = Items::BuildItemDescription(attributes, item, label, level, false, nullptr);
        std::cout << Platform::Utf8FromWide(Items::RenderItemDescription(*description));
    });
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
    if (command == "describe") return Describe(args);
    return Usage();
}
