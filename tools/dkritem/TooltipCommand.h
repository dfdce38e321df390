// `dkritem tooltip FILE [--hide-unusable] [--screenshot PNG]`: an item tooltip composed
// from a description file (see TooltipCommand.cpp), printed as lines, optionally drawn.
#pragma once

#include "items/ItemDescription.h"

#include <cstdint>
#include <string>
#include <vector>

namespace ItemTool {

// A description file read: the description and its price entries by base type name
// (resolved against the content when composed).
struct TooltipFile {
    struct Cost {
        uint32_t count = 0;
        std::wstring name;
        uint32_t held = 0;
    };
    Items::ItemDescription description;
    std::vector<Cost> costs;
};

// False with "line N: TEXT" in `error` for a line that is not of the format.
bool ReadTooltipFile(const std::string& text, TooltipFile& file, std::string& error);

int Tooltip(const std::vector<std::string>& args);

}  // namespace ItemTool
