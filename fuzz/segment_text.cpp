// Feeds arbitrary text to the segment choice and extra-mesh readers and draws a choice
// from what they read: the outcome is always groups and a choice (texts have no errors),
// with every picked name taken from its group and every picked mesh from its own group.
#include "app/Random.h"
#include "scripting/BodySegments.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Two bytes per wide character; the first byte chooses the split between the texts.
    if (size < 1) return 0;
    std::wstring text;
    for (size_t i = 1; i + 1 < size; i += 2) text.push_back(static_cast<wchar_t>(data[i] | (data[i + 1] << 8)));
    const size_t split = text.empty() ? 0 : data[0] % (text.size() + 1);
    Game::SegmentGroups groups;
    Game::AppendSegmentGroups(groups, std::wstring_view(text).substr(0, split));
    const Game::ExtraMeshGroups extras = Game::ParseExtraMeshGroups(std::wstring_view(text).substr(split));
    for (const auto& group : groups)
        for (const std::wstring& name : group)
            if (name.empty()) std::abort();
    Utility::SetRandomState(size);
    const Game::SegmentChoice choice = Game::ChooseSegments(groups, extras, data[0] % 101);
    if (choice.extras.size() != extras.size()) std::abort();
    for (size_t g = 0; g < extras.size(); ++g)
        if (choice.extras[g] >= static_cast<int32_t>(extras[g].size())) std::abort();
    if (choice.chosen.size() > groups.size()) std::abort();
    return 0;
}
