// The socket diagram at a vertical UI scale: its size, its pixel sizes and every link,
// socket and fill it draws.
#include "DiagramCommand.h"
#include "VerbUsage.h"

#include "ingameui/items/WorldObjectPopup.h"
#include "support/ToolArgs.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <map>
#include <optional>

namespace ItemTool {


// Takes six name and value pairs in any order and checks them all before the first line is
// printed, so bad usage never leaves half a diagram on the output.
int SocketDiagram(const std::vector<std::string>& args)
{
    std::map<std::string, std::string> options;
    // Steps over pairs. A last name without a value, or a name given twice, is bad usage.
    for (size_t at = 0; at < args.size(); at += 2) {
        if (at + 1 >= args.size() || options.count(args[at]) != 0) return VerbUsage("socket-diagram");
        options[args[at]] = args[at + 1];
    }
    for (const char* name : {"--scale", "--width", "--sockets", "--links", "--colours", "--filled"})
        if (options.count(name) == 0) return VerbUsage("socket-diagram");
    // The loop above proved that the six known names are present, so a seventh entry can only be
    // an unknown name.
    if (options.size() != 6) return VerbUsage("socket-diagram");
    char* end = nullptr;
    const std::string& scaleText = options["--scale"];
    const float scale = std::strtof(scaleText.c_str(), &end);
    // The end pointer must reach the end of the text, which turns down "1.5x". strtof also reads
    // "inf" and "nan", hence the finite test.
    if (scaleText.empty() || end != scaleText.c_str() + scaleText.size() || !std::isfinite(scale) || !(scale > 0.0f) ||
        scale > 100.0f)
        return VerbUsage("socket-diagram");
    const auto width = Tools::WholeNumber(options["--width"], 1, 64);
    const auto count = Tools::WholeNumber(options["--sockets"], 0, 255);
    const auto links = Tools::WholeNumberList(options["--links"], 0, 1);
    const auto colours = Tools::WholeNumberList(options["--colours"], 0, 255);
    const auto filled = Tools::WholeNumberList(options["--filled"], 0, 1);
    if (!width || !count || !links || !colours || !filled) return VerbUsage("socket-diagram");
    // One entry a drawn socket (at most six are drawn).
    const size_t drawn = static_cast<size_t>(std::min<long long>(*count, UI::SocketDiagram::kMaxSockets));
    // The lists may be longer than the drawn count, and the extra entries are ignored. They may
    // not be shorter, because the loop below indexes them without a check.
    if (links->size() < drawn || colours->size() < drawn || filled->size() < drawn) return VerbUsage("socket-diagram");

    Items::ItemDescription description;
    // Keeps the count as given, not the drawn one: with --sockets 8 the description says 8 while
    // only the drawn entries are filled in.
    description.socketCount = static_cast<uint32_t>(*count);
    for (size_t i = 0; i < drawn; ++i) {
        description.sockets[i].linkedToNext = (*links)[i] != 0;
        description.sockets[i].colour = static_cast<int32_t>((*colours)[i]);
        description.sockets[i].holdsGem = (*filled)[i] != 0;
    }
    const bool oneColumn = *width == 1;
    const UI::SocketDiagram::Sizes sizes = UI::SocketDiagram::SizesAt(scale);
    const UI::PointF size = UI::SocketDiagram::SizeInUnits(sizes, scale, description.socketCount, oneColumn);
    std::printf("size %.3f %.3f\n", size.x, size.y);
    std::printf("pixels %u %u %u %u %u\n", sizes.socket, sizes.link, sizes.spacing, sizes.linkOffset, sizes.fillInset);
    for (const UI::SocketDiagram::Piece& piece : UI::SocketDiagram::Pieces(sizes, description, oneColumn)) {
        switch (piece.kind) {
        case UI::SocketDiagram::Piece::Link:
            // A link is printed with both width and height; sockets and fills give one side only.
            std::printf("link %u %d %d %d %d\n", piece.index, piece.x, piece.y, piece.width, piece.height);
            break;
        case UI::SocketDiagram::Piece::Socket:
            std::printf("socket %u %d %d %d 0x%08X\n", piece.index, piece.x, piece.y, piece.width, piece.colour);
            break;
        case UI::SocketDiagram::Piece::Fill:
            std::printf("fill %u %d %d %d\n", piece.index, piece.x, piece.y, piece.width);
            break;
        }
    }
    return 0;
}

}  // namespace ItemTool
