// The slot script of `dkrhud slots`: the in-game UI built headless over the stub parts
// and a recording session, its panels opened and closed and its vendor windows shown and
// hidden line by line, with the slots, the free area, the requests sent and the windows
// shown printed after every line.
#pragma once

#include "LabelScript.h"

#include "support/HeadlessScreen.h"

#include <cstdint>
#include <iosfwd>

namespace HudTool {

struct SlotScreen {
    uint32_t width = 0, height = 0, baseWidth = 0, baseHeight = 0;
};

// The headless screen of the slot script's size.
class HeadlessScreen : public Tools::HeadlessScreen {
public:
    explicit HeadlessScreen(const SlotScreen& screen)
        : Tools::HeadlessScreen(screen.width, screen.height, screen.baseWidth, screen.baseHeight)
    {
    }
};

// Runs in the content folder (the UI settings and the in-game layout are read from it).
// A bad line throws LabelScriptError ("line N: TEXT") after the lines before it printed.
void RunSlotScript(const SlotScreen& screen, std::istream& script, std::ostream& out);

// The scene "stash" of `dkrhud scene`: the in-game UI over the stub parts on the device's
// screen with the stash open on its first tab and the inventory beside it, a tab's name and
// colour being edited, drawn three times.
void DrawStashScene(Platform::Device& device);

}  // namespace HudTool
