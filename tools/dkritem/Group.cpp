// dkritem group: plain frames of the given sizes placed by an item tooltip group.
#include "Group.h"

#include "ingameui/items/ItemTooltipGroup.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace {

struct FrameSize {
    float width;
    float height;
};

// A size in units: a finite number, not negative.
std::optional<float> Dimension(const std::string& text)
{
    if (text.empty()) return std::nullopt;
    char* end = nullptr;
    const float value = std::strtof(text.c_str(), &end);
    // The whole text must be consumed: "12" and "1e3" pass, "12px" does not. Overflow gives
    // infinity, which the finite test refuses.
    if (end != text.c_str() + text.size() || !std::isfinite(value) || value < 0) return std::nullopt;
    return value;
}

// The optional fields also record whether their option was seen, which is how ParseGroup refuses
// repeats and finds what is missing. Only the main frame and the beside flag are required.
struct GroupArgs {
    std::optional<FrameSize> main;
    std::vector<FrameSize> comparisons;
    std::vector<FrameSize> sides;
    std::optional<FrameSize> corner;
    std::optional<bool> beside;
};

std::optional<GroupArgs> ParseGroup(const std::vector<std::string>& args)
{
    GroupArgs parsed;
    // There is no step in the loop header: the flag branch moves on by two arguments and a size by
    // three.
    for (size_t at = 0; at < args.size();) {
        const std::string& option = args[at];
        if (option == "--beside") {
            if (at + 1 >= args.size() || parsed.beside || (args[at + 1] != "0" && args[at + 1] != "1"))
                return std::nullopt;
            parsed.beside = args[at + 1] == "1";
            at += 2;
            continue;
        }
        // Every other option needs two numbers after it, so "--main 100" at the end fails here.
        if (at + 2 >= args.size()) return std::nullopt;
        const auto width = Dimension(args[at + 1]);
        const auto height = Dimension(args[at + 2]);
        if (!width || !height) return std::nullopt;
        const FrameSize size{*width, *height};
        // A second --main or --corner fails its own test and falls through to the final else, as
        // an unknown option does. --cmp and --side may repeat, and their order becomes the printed
        // index.
        if (option == "--main" && !parsed.main)
            parsed.main = size;
        else if (option == "--corner" && !parsed.corner)
            parsed.corner = size;
        else if (option == "--cmp")
            parsed.comparisons.push_back(size);
        else if (option == "--side")
            parsed.sides.push_back(size);
        else
            return std::nullopt;
        at += 3;
    }
    if (!parsed.main || !parsed.beside) return std::nullopt;
    return parsed;
}

// The size is set before the frame is handed to the group, so the group has it when it places the
// frame.
UI::Control* NewFrame(FrameSize size)
{
    auto* frame = new UI::Frame;
    frame->SetSize(size.width, size.height);
    return frame;
}

}  // namespace

// Returns the exit code; -1 for bad usage.
int GroupFrames(const std::vector<std::string>& args)
{
    const std::optional<GroupArgs> parsed = ParseGroup(args);
    if (!parsed) return -1;
    UI::ItemTooltipGroup group;
    // Set before any frame is added, so that each addition already happens under the chosen
    // arrangement.
    group.SetComparisonsBeside(*parsed->beside);
    UI::Control* main = NewFrame(*parsed->main);
    group.SetMain(main);
    std::vector<UI::Control*> comparisons;
    // emplace_back returns the stored pointer, so the same frame goes to the group and stays in
    // the list for printing.
    for (const FrameSize& size : parsed->comparisons) group.AddComparison(comparisons.emplace_back(NewFrame(size)));
    std::vector<UI::Control*> sides;
    for (const FrameSize& size : parsed->sides) group.AddSideTooltip(sides.emplace_back(NewFrame(size)));
    UI::Control* corner = parsed->corner ? NewFrame(*parsed->corner) : nullptr;
    group.SetCorner(corner);

    // Positions are read only after the last frame is in, so the lines show the finished layout
    // and not a step on the way.
    std::printf("main %.2f %.2f\n", main->GetX(), main->GetY());
    for (size_t i = 0; i < comparisons.size(); ++i)
        std::printf("cmp %zu %.2f %.2f\n", i, comparisons[i]->GetX(), comparisons[i]->GetY());
    for (size_t i = 0; i < sides.size(); ++i) std::printf("side %zu %.2f %.2f\n", i, sides[i]->GetX(), sides[i]->GetY());
    if (corner != nullptr) std::printf("corner %.2f %.2f\n", corner->GetX(), corner->GetY());
    std::printf("size %.2f %.2f\n", group.GetWidth(), group.GetHeight());
    return 0;
}
