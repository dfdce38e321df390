// The mouse and key records that the UI root hands to controls and their handlers.
#pragma once

#include "app/MathHelpers.h"

#include <cstdint>

namespace UI {

// Mouse buttons as the records carry them.
enum MouseButton : int32_t {
    kMouseLeft = 1,
    kMouseRight = 2,
    kMouseMiddle = 4,
    kMouseExtra1 = 8,
    kMouseExtra2 = 16,
    kMouseNone = 32,
};

struct MouseEvent {
    bool handled = false;
    Utility::PointF local;    // relative to the receiving control, in its units
    Utility::PointF window;   // the mouse position in pixels
    int32_t button = kMouseNone;
    int32_t wheelNotches = 0;
    int32_t wheelLines = 0;
};

struct KeyEvent {
    bool handled = false;
    int32_t key = 0;
    uint16_t character = 0;
    bool repeat = false;
    bool shift = false;
    bool ctrl = false;
    bool alt = false;
};

}  // namespace UI
