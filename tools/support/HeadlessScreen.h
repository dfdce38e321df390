// The UI on a headless screen for the tools: the UI settings, a device of the screen's
// size and the manager scaled from the base size, and a root that knows the screen;
// undone on the way out. Runs in the content folder.
#pragma once

#include "platform/Device.h"
#include "ui/UIRoot.h"

#include <cstdint>

namespace Tools {

class HeadlessScreen {
public:
    // std::runtime_error when the settings do not load or the device does not reset.
    HeadlessScreen(uint32_t width, uint32_t height, uint32_t baseWidth, uint32_t baseHeight);
    ~HeadlessScreen();
    HeadlessScreen(const HeadlessScreen&) = delete;
    HeadlessScreen& operator=(const HeadlessScreen&) = delete;

    UI::UIRoot root;

private:
    Platform::Device device_;
};

}  // namespace Tools
