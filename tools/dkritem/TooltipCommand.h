// `dkritem tooltip FILE [--hide-unusable] [--screenshot PNG]`: an item tooltip composed
// from a description file (see TooltipCommand.cpp), printed as lines, optionally drawn.
#pragma once

#include "items/ItemDescription.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace Platform {
class Device;
}
namespace UI {
class UIRoot;
}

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

// Builds controls on a UI root over a device made for it (1280 x 720, the content's UI
// settings and constants), runs three frames and saves the picture when a path is given.
// Throws std::runtime_error when the device, settings or saving fail.
void RunOnUi(const std::string& screenshot, const std::function<void(UI::UIRoot&)>& build);

}  // namespace ItemTool
