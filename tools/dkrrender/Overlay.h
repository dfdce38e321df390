// dkrrender overlay: the in-game performance overlay drawn over frames of samples.
#pragma once

#include <string>
#include <vector>

namespace DkrRender {

// Bad usage of the overlay command.
struct OverlayUsage {};

// args[0] is "overlay": --frames N [--screenshot FILE]. Draws the performance overlay N
// frames (1024 x 448) on the device DUSKREACH_PLATFORM names, each frame after a fixed
// sequence of latency, server frame time and frame time samples, and prints
// "strips K": the strips the line drawer holds after the last frame. With --screenshot
// the last back buffer is saved as an 8-bit RGB PNG. 0 done, 1 when the device or the
// picture fails; OverlayUsage for bad usage.
int Overlay(const std::vector<std::string>& args);

}  // namespace DkrRender
