// Errors of the X connection under the SDL window.
#pragma once

struct SDL_Window;

namespace Platform::Gl {

// Xlib's own handler ends the process at the first error, from whatever call made it:
// a window that another program destroys takes the process down in the middle of a
// frame, with nothing shut down in order. Once the window stands on an X display, its
// errors no longer end it; one about the window itself means the window is gone.
void WatchXErrors(SDL_Window* window);
// True once after the window was found gone.
bool TakeWindowLost();

}  // namespace Platform::Gl
