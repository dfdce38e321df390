// Kept out of the unity batches: Xlib's macros (None, Bool, Status, ...) would reach
// the files beside it.
#include "platform/gfx/gl/XErrors.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>
#include <X11/Xlib.h>

#include <atomic>

namespace Platform::Gl {

namespace {

// An error handler runs inside whatever Xlib call met the error, on any thread: it
// only notes what it saw.
std::atomic<XID> watched{0};
std::atomic<bool> lost{false};

int NoteError(Display*, XErrorEvent* error)
{
    // Any other error leaves the call it came from failed and the program going.
    const bool gone = error->error_code == BadWindow || error->error_code == BadDrawable;
    if (gone && error->resourceid == watched.load()) lost = true;
    return 0;
}

}  // namespace

void WatchXErrors(SDL_Window* window)
{
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (window == nullptr || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
    watched = info.info.x11.window;
    XSetErrorHandler(NoteError);
}

bool TakeWindowLost()
{
    return lost.exchange(false);
}

}  // namespace Platform::Gl
