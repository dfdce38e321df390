// dkrrender camera: where the in-game camera stands and looks for a zoom and a player.
#pragma once

#include <string>
#include <vector>

namespace DkrRender {

// Bad usage of the camera command.
struct CameraUsage {};

// args[0] is "camera": --zoom Z --player X Y Z. Prints "eye X Y Z target X Y Z" (%.6g)
// of the camera settled on the player (render units; Z the player's render height, up
// is -z) at that zoom. 0 done; CameraUsage for bad usage.
int Camera(const std::vector<std::string>& args);

}  // namespace DkrRender
