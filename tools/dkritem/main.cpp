// dkritem: item type ids and the item wire encoding.
//
//   dkritem id PATH...
//       One line per path: its item type id as 8 hex digits, a blank, the path.
//   dkritem read [--pack PACK] HEX
//       Reads one item from the bytes, its types taken from the base item types and
//       ".ot" files of the pack (else of the sample content), and
//       prints type=, flags=, consumed=, name=, a component= line per component and
//       bytes=, the item written back. No item: "no item" and consumed= on standard
//       error, exit 1; a read error prints its text, exit 1.
//   dkritem describe [--pack PACK] HEX [--level L] [--str S] [--dex D] [--int I] [--label]
//       Reads one item as "read" does and prints its description text for a character
//       of that level (1) and those attributes (0), in label form with --label; no
//       costs, no socket host.
//   dkritem grid [--pack PACK] HEX
//       Reads an inventory grid record and prints "grid TYPE SLOT W H", then H rows of
//       W cells, each the id of the entry covering it or ".", separated by blanks.
//   dkritem chat [--pack PACK] HEX
//       Reads a chat record and prints text=, name=, flags=, links=N, a
//       link=POSITION:TYPE line per link (TYPE, the item's type path, empty for no
//       item) and digest=, the record's digest in hex.
//   dkritem tooltip FILE [--hide-unusable] [--screenshot PNG]
//       Composes a shown item tooltip (not live) from a description file (format in
//       TooltipCommand.cpp; reads the sample content) and prints it in order: "header ART",
//       "name TEXT", then per line of its column "label TEXT", "xpbar FRACTION VALUE",
//       "separator ART", "cost TEXT" and "costentry<TAB>COUNT<TAB>NAME"; "padding 0" for
//       an empty column; a line break in a text prints as \n. With --screenshot it is also
//       drawn at (20, 20) on a 1280 x 720 picture. A bad file: "error: line N: TEXT".
//   dkritem group --main W H [--cmp W H]... [--side W H]... [--corner W H] --beside 0|1
//       Plain frames of those sizes (units) placed by an item tooltip group, the
//       comparisons to the right of the main one with --beside 1: prints "main X Y",
//       "cmp I X Y" and "side I X Y" per frame (I from 0), "corner X Y" and
//       "size W H", the group's size, numbers as %.2f.
//   dkritem sockets --cell S --width W --groups G,... --colours C,... [--held K] [--screenshot PNG]
//       A socket display (no gems) for an item W cells wide with those link-group sizes
//       and socket colours at cell size S, sockets dimmed for a held gem of colour K:
//       "socket K X Y colour C links I,J dimmed D" per socket (X, Y %g; linked sockets
//       ascending, "-" for none). Run in the content (socket art).
//   dkritem flask --charges N --per-use U --stat756 P --max-charges M --local19 A
//                 --local397 B --consts W BOTTOM HEIGHT BUFFER --size w h [--screenshot PNG]
//       A flask's fill and liquid layer drawn at (0, 0) in w x h: "fill F" (%.4f) and
//       "liquid SL ST SR SB -> DX DY DW DH" (%.2f, before the cut to whole texels) or
//       "liquid none". The picture draws the sample flask art at (20, 20).
//   dkritem place --item L T W H --main L T R B --group L T R B --screen W H
//       Where an item control at that rectangle places its tooltip group with those
//       main tooltip and group rectangles: "group X Y" (%.2f).
//   dkritem socket-diagram --scale Y --width CELLS --sockets N --links L,... --colours C,... --filled F,...
//       The ground item label's socket diagram at vertical UI scale Y for an item CELLS
//       wide, per socket its link to the next (0/1), colour and gem (0/1): "size W H"
//       (UI units, %.3f), "pixels SOCKET LINK SPACING OFFSET INSET", "link I X Y W H" per
//       drawn link, then "socket J X Y SIZE 0xAARRGGBB" per socket, each followed by
//       "fill J X Y SIZE" when it holds a gem (whole pixels from the control's position).
//   dkritem cell --grid WxH --cell S --scale Y --pos GX GY --mouse MX MY --held w h --mode M [--single]
//       An item grid at UI position (GX, GY), scale Y, the mouse at root pixels (MX, MY),
//       the cursor in mode M holding a w x h item: "cell X Y raw X Y snapped X Y"
//       (snapped as whole numbers; (0, 0) unless worked out). With --screenshot PNG a
//       grid of that size holding the sample items (blade, cap, scroll, flask, gem) at
//       position GX GY, the cursor holding the first sample of the held size by reference
//       in mode M from it and the mouse at MX MY, is drawn on a 1280 x 720 picture (the
//       picture's own scale, 720 / 1080). Run in the content.
//   dkritem click --button B [--shift] [--alt] [--ctrl] [--usable T] [--flagged] [--holding]
//       What a release of button B over an item does (use type T, none without
//       --usable; --holding: the cursor holds something): "SplitStack", "OnItemClicked",
//       "QuickMoveItem", "PickUp", "UseItem", "PickUpToApply" or "none".
//   dkritem request NAME ARG...
//       One request written by its message into memory, its bytes as two-digit hex
//       separated by blanks. NAME: pickup (17), place (19), unsocket (20), socket (21),
//       merge (28), apply (37), take (48), socketref (49), quickmove (71), withdraw
//       (72), tostash (98), fromstash (99), reclaim (109), split (39); decimal arguments
//       in the order of the message's fields; byte fields take the low byte.
//   dkritem split INV ITEM STACK KEYS
//       A split stack window over a session that records its requests, opened on the
//       stack; KEYS, comma-separated key codes, go to its slider. Prints "open left L
//       right A", "key K left L right A" per key ("key K unhandled ..." when passed on)
//       and at Enter (13) "enter sent HEX" or "enter sent -", then stops. Run in the
//       content.
//   Errors print their text on standard error and exit 1; bad usage exits 2.
#include "ControlCommands.h"
#include "DiagramCommand.h"
#include "Group.h"
#include "RequestCommands.h"
#include "TooltipCommand.h"
#include "VerbUsage.h"
#include "support/ToolPack.h"
#include "support/ToolUsage.h"
#include "Resource/ResourceManager.h"
#include "file/FileAccess.h"
#include "items/Item.h"
#include "items/ChatRecords.h"
#include "items/ItemDescription.h"
#include "items/InventoryGrid.h"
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

const Tools::ToolUsage kUsage("dkritem", {
    {"id PATH...", "item type ids of type paths"},
    {"read [--pack PACK] HEX", "one item read from its wire bytes, and written back"},
    {"describe [--pack PACK] HEX [--level L] [--str S] [--dex D] [--int I] [--label]", "an item's description text"},
    {"grid [--pack PACK] HEX", "an inventory grid record's cells"},
    {"chat [--pack PACK] HEX", "a chat record's text, name and item links"},
    {"tooltip FILE [--hide-unusable] [--screenshot PNG]", "an item tooltip composed from a description file"},
    {"group --main W H [--cmp W H]... [--side W H]... [--corner W H] --beside 0|1", "a tooltip group's frames placed"},
    {"sockets --cell S --width W --groups G,... --colours C,... [--held K] [--screenshot PNG]", "a socket display"},
    {"flask --charges N --per-use U --stat756 P --max-charges M --local19 A --local397 B --consts W BOTTOM HEIGHT "
     "BUFFER --size w h [--screenshot PNG]",
     "a flask's fill and liquid layer"},
    {"place --item L T W H --main L T R B --group L T R B --screen W H", "where an item places its tooltip group"},
    {"socket-diagram --scale Y --width CELLS --sockets N --links L,... --colours C,... --filled F,...",
     "a ground item label's socket diagram"},
    {"cell --grid WxH --cell S --scale Y --pos GX GY --mouse MX MY --held w h --mode M [--single] [--screenshot PNG]",
     "the grid cell a held item goes to"},
    {"click --button B [--shift] [--alt] [--ctrl] [--usable T] [--flagged] [--holding]",
     "what a button release over an item does"},
    {"request NAME ARG...", "one item request's bytes (NAME: pickup place unsocket socket merge apply take socketref "
                              "quickmove withdraw tostash fromstash reclaim split)"},
    {"split INV ITEM STACK KEYS", "a split stack window driven by keys"},
});

int Usage()
{
    return kUsage.Bad();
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

// Runs `use` with the pack's item types registered (the pack, else the disk below the
// current folder); an error prints its text, exit 1.
template <class Use> int WithItemTypes(const std::string& pack, Use use)
{
    try {
        const Tools::ProcessPackScope scope(Platform::WideFromUtf8(pack));
        const Items::ItemObjectTypes registration;
        return use();
    } catch (const std::exception& e) {
        std::cerr << e.what() << "\n";
        return 1;
    }
}

// Reads the one item of the bytes with the pack's item types and hands it on. No item:
// "no item" and consumed= on standard error, exit 1; a read error prints its text.
template <class Use> int WithItem(const std::string& pack, const std::vector<uint8_t>& bytes, Use use)
{
    return WithItemTypes(pack, [&] {
        auto in = Network::SocketStream::InMemory(bytes);
        const auto item = Items::ReadItem(*in);
        const size_t consumed = bytes.size() - in->Remaining();
        if (!item) {
            std::cerr << "no item\nconsumed=" << consumed << "\n";
            return 1;
        }
        use(*item, consumed);
        return 0;
    });
}

// [--pack PACK] HEX, the arguments of read, grid and chat.
bool PackAndBytes(std::vector<std::string> args, std::string& pack, std::vector<uint8_t>& bytes)
{
    if (args.size() == 3 && args[0] == "--pack") {
        pack = args[1];
        args.erase(args.begin(), args.begin() + 2);
    }
    return args.size() == 1 && Platform::BytesFromHex(args[0], bytes);
}

int Read(const std::vector<std::string>& args)
{
    std::string pack;
    std::vector<uint8_t> bytes;
    if (!PackAndBytes(args, pack, bytes)) return Usage();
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

int Grid(const std::vector<std::string>& args)
{
    std::string pack;
    std::vector<uint8_t> bytes;
    if (!PackAndBytes(args, pack, bytes)) return Usage();
    return WithItemTypes(pack, [&] {
        auto in = Network::SocketStream::InMemory(bytes);
        const auto grid = Items::ReadInventoryGrid(*in);
        if (!grid) {
            std::cerr << "incomplete inventory grid record\n";
            return 1;
        }
        const Items::InventoryGrid::Header& header = grid->Info();
        std::cout << "grid " << header.kind << " " << header.slot << " " << header.width << " " << header.height << "\n";
        for (uint32_t y = 0; y < header.height; ++y) {
            for (uint32_t x = 0; x < header.width; ++x) {
                const Items::PlacedItem* placed = grid->PlacementAt(static_cast<int32_t>(x), static_cast<int32_t>(y));
                if (x > 0) std::cout << " ";
                if (placed) std::cout << placed->itemId;
                else std::cout << ".";
            }
            std::cout << "\n";
        }
        return 0;
    });
}

int Chat(const std::vector<std::string>& args)
{
    std::string pack;
    std::vector<uint8_t> bytes;
    if (!PackAndBytes(args, pack, bytes)) return Usage();
    return WithItemTypes(pack, [&] {
        auto in = Network::SocketStream::InMemory(bytes);
        Items::ChatMessageWithItems record;
        Items::ReadChatMessageWithItems(*in, record);
        if (in->Underflow()) {
            std::cerr << "incomplete chat record\n";
            return 1;
        }
        std::cout << "text=" << Platform::Utf8FromWide(record.sender) << "\n"
                  << "name=" << Platform::Utf8FromWide(record.text) << "\n"
                  << "flags=" << unsigned{record.channel} << "\n"
                  << "links=" << record.links.size() << "\n";
        for (const Items::ChatLink& link : record.links)
            std::cout << "link=" << link.key << ":" << (link.item.item ? Platform::Utf8FromWide(link.item.item->Path()) : "") << "\n";
        const auto digest = Items::ChatMessageDigest(record);
        std::cout << "digest=" << Platform::HexFromBytes(digest) << "\n";
        return 0;
    });
}

}  // namespace

int ItemTool::VerbUsage(std::string_view verb)
{
    return kUsage.Bad(verb);
}

int main(int argc, char** argv)
{
    if (Tools::ToolUsage::Asked(argc, argv)) return kUsage.Help();
    // The sample content wherever the tool runs from: the working folder's own, else the
    // build's pack.
    const Tools::ProcessPackScope content(L"");
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty()) return Usage();
    const std::string command = args[0];
    args.erase(args.begin());
    if (command == "id") return Id(args);
    if (command == "read") return Read(args);
    if (command == "describe") return Describe(args);
    if (command == "grid") return Grid(args);
    if (command == "chat") return Chat(args);
    if (command == "tooltip") return ItemTool::Tooltip(args);
    if (command == "sockets") return ItemTool::Sockets(args);
    if (command == "flask") return ItemTool::Flask(args);
    if (command == "place") return ItemTool::Place(args);
    if (command == "socket-diagram") return ItemTool::SocketDiagram(args);
    if (command == "cell") return ItemTool::Cell(args);
    if (command == "click") return ItemTool::Click(args);
    if (command == "request") return ItemTool::Request(args);
    if (command == "split") return ItemTool::Split(args);
    if (command == "group") {
        const int code = GroupFrames(args);
        return code < 0 ? Usage() : code;
    }
    return Usage();
}
