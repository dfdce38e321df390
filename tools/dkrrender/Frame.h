// dkrrender frame: an area of the content drawn through the renderer's frame.
#pragma once

#include <string>
#include <vector>

namespace DkrRender {

// Bad usage.
struct FrameUsage {};

// args[0] is "frame". Prints the area's hashes, the programs, the cache, the draws by
// layer, the visible cells and the decoration; writes the draw list and the screenshot.
// Each --doodad places a doodad of the file at the start moved by (DX, DY) world units,
// drawn in the tint (R, G, B, A from 0 to 1).
// 0 done, 1 when the area or a doodad fails to load or a program fails; FrameUsage for
// bad usage.
// Other failures come out as exceptions.
int Frame(const std::vector<std::string>& args);

}  // namespace DkrRender
