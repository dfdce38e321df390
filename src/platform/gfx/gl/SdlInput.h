// The SDL window's events as window messages: keys with their virtual-key codes and
// lParam bits, characters from text input (one message per UTF-16 unit, whatever the
// layout, dead keys and input methods included), every mouse button with double
// clicks, the wheel, focus, size, position and close.
#pragma once

#include "platform/Window.h"

#include <SDL2/SDL_events.h>

#include <cstdint>
#include <optional>

namespace Platform::Gl {

// What a key is to the game: its virtual-key code, its scan code and whether it is an
// extended key; {} for a key the game knows nothing of.
struct KeyIdentity {
    WPARAM key = 0;
    uint8_t scanCode = 0;
    bool extended = false;
};
KeyIdentity IdentifyKey(const SDL_Keysym& keysym);

class SdlInput {
public:
    // Posts the messages of one event to the main window (null while none exists, as
    // under the patch window); true when it posted any. A size change goes through the
    // main window's own size change at once, which may clamp it.
    bool Translate(const SDL_Event& event);

private:
    void Post(Window* window, uint32_t message, WPARAM wParam, LPARAM lParam, bool typedByWindowSystem = false);
    void Key(const SDL_KeyboardEvent& event);
    void Text(const char* utf8);
    void Button(const SDL_MouseButtonEvent& event);
    void Wheel(const SDL_MouseWheelEvent& event);
    void Activate(bool active);
    WPARAM MouseKeys() const;

    LPARAM lastKeyDown_ = 1;            // a character message carries its key-down's lParam
    std::optional<bool> active_;        // the activation last posted
    bool posted_ = false;               // the event being translated posted a message
};

}  // namespace Platform::Gl
