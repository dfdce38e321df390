// dkrrender frame: an area of the content drawn through the renderer's frame.
#pragma once

#include <string>
#include <vector>

namespace DkrRender {

// Bad usage.
struct FrameUsage {};

// args[0] is "frame". Prints the area's hashes, the programs, the cache, the draws by
// layer, the visible cells and the decoration; writes the draw list and the screenshot.
// 0 done, 1 when the area fails to load or a program fails; FrameUsage for bad usage.
// Other failures come out as exceptions.
int Frame(const std::vector<std::string>& args);

}  // namespace DkrRender
