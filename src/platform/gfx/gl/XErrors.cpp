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
std::atomic<unsigned> others{0};

int NoteError(Display*, XErrorEvent* error)
{
    const bool gone = error->error_code == BadWindow || error->error_code == BadDrawable;
    if (gone && error->resourceid == watched.load()) lost = true;
    else ++others;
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

unsigned OtherXErrors()
{
    return others.load();
}

}  // namespace Platform::Gl
