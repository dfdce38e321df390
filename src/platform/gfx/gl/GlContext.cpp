// The process's OpenGL context: EGL without a display, or an SDL2 window, and the
// window's events turned into window messages.
#include "platform/gfx/gl/GlContext.h"

#include "platform/gfx/gl/SdlDesktop.h"
#include "platform/gfx/gl/SdlInput.h"
#include "platform/gfx/gl/XErrors.h"

#include "platform/Device.h"
#include "platform/Text.h"
#include "platform/Window.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <SDL2/SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

namespace Platform::Gl {

namespace {

struct Context {
    Backend backend = Backend::Headless;
    EGLDisplay display = EGL_NO_DISPLAY;
    EGLContext egl = EGL_NO_CONTEXT;
    SDL_Window* window = nullptr;
    SDL_GLContext sdl = nullptr;
    uint32_t shownWidth = 0, shownHeight = 0;  // the back buffer the window shows
    // Once the program's main window stands on the SDL window, its size is the main
    // window's client size, not the back buffer's.
    bool main = false;
    std::unique_ptr<SdlDesktop> desktop;
    int swapInterval = -1;   // the interval asked of the driver (-1: none yet)
    // When the last paced presentation was due.
    std::optional<std::chrono::steady_clock::time_point> lastPresent;
};

// The SDL window behind the program's main window.
class SdlWindowSystem final : public WindowSystem {
public:
    void Show(Window& window) override;
    void Place(Window& window) override;
    void Raise(Window& window) override;
    void Restyle(Window& window) override;
    void SetFullScreen(Window& window, bool fullScreen) override;
    Point ScreenSize() const override;
    void PumpEvents() override;

private:
    SdlInput input_;
};

Context& Current()
{
    static Context context;
    return context;
}

std::string CheckVersion()
{
    const auto* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    if (version == nullptr) return "the context reports no version";
    GLint major = 0, minor = 0;
    glGetIntegerv(GL_MAJOR_VERSION, &major);
    glGetIntegerv(GL_MINOR_VERSION, &minor);
    if (major < 4 || (major == 4 && minor < 5)) return std::string("OpenGL 4.5 needed, the context has ") + version;
    return {};
}

std::string OpenEgl(Context& c)
{
    const auto getPlatformDisplay =
        reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (getPlatformDisplay == nullptr) return "EGL lacks eglGetPlatformDisplayEXT";
    c.display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (c.display == EGL_NO_DISPLAY) return "no surfaceless EGL display";
    EGLint major = 0, minor = 0;
    if (!eglInitialize(c.display, &major, &minor)) return "EGL did not initialize";
    if (!eglBindAPI(EGL_OPENGL_API)) return "EGL offers no desktop OpenGL";
    const EGLint configAttributes[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT, EGL_SURFACE_TYPE, EGL_PBUFFER_BIT,
                                       EGL_NONE};
    EGLConfig config = nullptr;
    EGLint configs = 0;
    if (!eglChooseConfig(c.display, configAttributes, &config, 1, &configs) || configs == 0)
        return "no EGL configuration for OpenGL";
    const EGLint contextAttributes[] = {EGL_CONTEXT_MAJOR_VERSION, 4, EGL_CONTEXT_MINOR_VERSION, 5,
                                        EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT,
                                        EGL_NONE};
    c.egl = eglCreateContext(c.display, config, EGL_NO_CONTEXT, contextAttributes);
    if (c.egl == EGL_NO_CONTEXT) return "no OpenGL 4.5 core context on EGL";
    if (!eglMakeCurrent(c.display, EGL_NO_SURFACE, EGL_NO_SURFACE, c.egl))
        return "the EGL context cannot be made current without a surface";
    return CheckVersion();
}

// The window and SDL go at exit, with what SDL holds of the system's services.
void CloseSdl()
{
    SetWindowSystem(nullptr);
    SetDesktop(nullptr);
    Context& c = Current();
    c.desktop.reset();
    if (c.sdl) SDL_GL_DeleteContext(c.sdl);
    if (c.window) SDL_DestroyWindow(c.window);
    c.sdl = nullptr;
    c.window = nullptr;
    SDL_Quit();
}

SdlWindowSystem& TheWindowSystem()
{
    static SdlWindowSystem system;
    return system;
}

std::string OpenSdl(Context& c)
{
    // The program's own signal handlers close its window; SDL's would only add a quit.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    // A double click is two presses close together where the system's settings say.
    if (SDL_Init(SDL_INIT_VIDEO) != 0) return std::string("SDL video: ") + SDL_GetError();
    std::atexit(CloseSdl);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 4);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 5);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    c.window = SDL_CreateWindow("Duskreach", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 800, 600,
                                SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (c.window == nullptr) return std::string("SDL window: ") + SDL_GetError();
    WatchXErrors(c.window);
    c.sdl = SDL_GL_CreateContext(c.window);
    if (c.sdl == nullptr) return std::string("SDL OpenGL context: ") + SDL_GetError();
    if (SDL_GL_MakeCurrent(c.window, c.sdl) != 0) return std::string("SDL OpenGL context: ") + SDL_GetError();
    SDL_StartTextInput();
    SetWindowSystem(&TheWindowSystem());
    c.desktop = std::make_unique<SdlDesktop>(c.window);
    SetDesktop(c.desktop.get());
    return CheckVersion();
}

}  // namespace

bool ParseBackend(std::string_view value, Backend& backend)
{
    if (value.empty() || value == "headless") backend = Backend::Headless;
    else if (value == "gl") backend = Backend::Offscreen;
    else if (value == "sdl") backend = Backend::Window;
    else return false;
    return true;
}

namespace {

// The adapter the device framework reports is the one that draws: the OpenGL renderer,
// with the display's own modes when there is a window.
void DescribeAdapter(const Context& c)
{
    AdapterDescription adapter;
    if (const auto* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER)))
        adapter.identifier.Description = renderer;
    if (const auto* vendor = reinterpret_cast<const char*>(glGetString(GL_VENDOR))) adapter.identifier.Driver = vendor;
    if (c.window != nullptr) {
        const int display = std::max(SDL_GetWindowDisplayIndex(c.window), 0);
        std::vector<D3DDISPLAYMODE> modes;
        SDL_DisplayMode mode;
        for (int i = 0; i < SDL_GetNumDisplayModes(display); ++i)
            if (SDL_GetDisplayMode(display, i, &mode) == 0)
                modes.push_back({uint32_t(mode.w), uint32_t(mode.h), uint32_t(mode.refresh_rate)});
        if (modes.empty() && SDL_GetDesktopDisplayMode(display, &mode) == 0)
            modes.push_back({uint32_t(mode.w), uint32_t(mode.h), uint32_t(mode.refresh_rate)});
        if (!modes.empty()) adapter.modes = std::move(modes);
    }
    SetHeadlessAdapters({adapter});
}

}  // namespace

std::string OpenContext(Backend backend)
{
    Context& c = Current();
    if (c.backend == backend) return {};
    if (c.backend != Backend::Headless) return "another OpenGL context is open already";
    const std::string error = backend == Backend::Offscreen ? OpenEgl(c) : OpenSdl(c);
    if (!error.empty()) return error;
    c.backend = backend;
    DescribeAdapter(c);
    return {};
}

Backend OpenBackend()
{
    return Current().backend;
}

namespace {

void SdlWindowSystem::Show(Window& window)
{
    Context& c = Current();
    if (c.window == nullptr) return;
    c.main = true;
    SDL_SetWindowTitle(c.window, Utf8FromWide(window.Title()).c_str());
    SDL_SetWindowSize(c.window, window.ClientWidth(), window.ClientHeight());
    // Centred at its own size, not at the size the SDL window was made with.
    SDL_SetWindowPosition(c.window, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
    SDL_ShowWindow(c.window);
    int x = 0, y = 0;
    SDL_GetWindowPosition(c.window, &x, &y);
    window.MoveClientTo(x, y);
}

void SdlWindowSystem::Place(Window& window)
{
    Context& c = Current();
    if (c.window == nullptr) return;
    int width = 0, height = 0, x = 0, y = 0;
    SDL_GetWindowSize(c.window, &width, &height);
    if (width != window.ClientWidth() || height != window.ClientHeight())
        SDL_SetWindowSize(c.window, window.ClientWidth(), window.ClientHeight());
    // SDL places a window by its client area.
    const Point client = window.ClientToScreen({0, 0});
    SDL_GetWindowPosition(c.window, &x, &y);
    if (x != client.x || y != client.y) SDL_SetWindowPosition(c.window, client.x, client.y);
}

void SdlWindowSystem::Raise(Window&)
{
    Context& c = Current();
    if (c.window == nullptr) return;
    SDL_RaiseWindow(c.window);
    SDL_SetWindowInputFocus(c.window);
}

void SdlWindowSystem::Restyle(Window& window)
{
    Context& c = Current();
    if (c.window == nullptr) return;
    SDL_SetWindowBordered(c.window, (window.Style() & WS_CAPTION) == WS_CAPTION ? SDL_TRUE : SDL_FALSE);
}

void SdlWindowSystem::SetFullScreen(Window&, bool fullScreen)
{
    Context& c = Current();
    if (c.window == nullptr) return;
    // The desktop's own mode: the back buffer is scaled to it when presented, and no
    // display mode change can leave the screen in another after a crash.
    SDL_SetWindowFullscreen(c.window, fullScreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
}

Point SdlWindowSystem::ScreenSize() const
{
    SDL_DisplayMode mode;
    if (SDL_GetDesktopDisplayMode(0, &mode) != 0) return {kPrimaryScreenWidth, kPrimaryScreenHeight};
    return {mode.w, mode.h};
}

void SdlWindowSystem::PumpEvents()
{
    // One event's messages at a time: while they are handled the key table is as the
    // event left it, not as the events after it (a quick Ctrl+C's release) leave it.
    SDL_Event event;
    while (SDL_PollEvent(&event))
        if (input_.Translate(event)) return;
    // A window another program destroyed closes the program as the person's close would.
    if (TakeWindowLost()) PostMessage(MainWindow(), WM_CLOSE, 0, 0);
}

}  // namespace

void ShowWindow(uint32_t width, uint32_t height)
{
    Context& c = Current();
    if (c.window == nullptr || c.main || (c.shownWidth == width && c.shownHeight == height)) return;
    SDL_SetWindowSize(c.window, int(width), int(height));
    if (const Window* window = MainWindow()) SDL_SetWindowTitle(c.window, Utf8FromWide(window->Title()).c_str());
    SDL_ShowWindow(c.window);
    c.shownWidth = width;
    c.shownHeight = height;
}

namespace {

std::chrono::steady_clock::duration RefreshPeriod(SDL_Window* window)
{
    SDL_DisplayMode mode;
    // A display that names no rate (a virtual X server) is taken as 60 Hz.
    const int rate = SDL_GetWindowDisplayMode(window, &mode) == 0 && mode.refresh_rate > 0 ? mode.refresh_rate : 60;
    return std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(1.0 / rate));
}

}  // namespace

void SwapWindow(uint32_t presentInterval)
{
    Context& c = Current();
    if (c.window == nullptr) return;
    const bool paced = presentInterval != D3DPRESENT_INTERVAL_IMMEDIATE;
    if (c.swapInterval != (paced ? 1 : 0)) {
        // A driver that cannot wait refuses; the wait below stands in for it.
        SDL_GL_SetSwapInterval(paced ? 1 : 0);
        c.swapInterval = paced ? 1 : 0;
    }
    const auto before = std::chrono::steady_clock::now();
    SDL_GL_SwapWindow(c.window);
    if (!paced) {
        c.lastPresent.reset();
        return;
    }
    const auto now = std::chrono::steady_clock::now();
    const auto period = RefreshPeriod(c.window);
    // A swap that blocked for a good part of a refresh waited for the display itself:
    // its return is the refresh the next one follows.
    if (now - before >= period / 4) {
        c.lastPresent = now;
        return;
    }
    // One that returned at once and sooner than a refresh after the last did not wait:
    // the rest of the period is waited here.
    const auto due = c.lastPresent ? *c.lastPresent + period : now;
    if (now < due) std::this_thread::sleep_until(due);
    // On time the next is due a period after this one was; late, a period from now.
    c.lastPresent = now < due ? due : now;
}

void FlashWindow()
{
    if (Current().window) SDL_FlashWindow(Current().window, SDL_FLASH_UNTIL_FOCUSED);
}

void SetWindowTitle(const std::string& utf8)
{
    if (Current().window) SDL_SetWindowTitle(Current().window, utf8.c_str());
}

void ReleaseCurrent()
{
    Context& c = Current();
    if (c.backend == Backend::Offscreen) eglMakeCurrent(c.display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    if (c.backend == Backend::Window) SDL_GL_MakeCurrent(c.window, nullptr);
}

bool MakeCurrent()
{
    Context& c = Current();
    if (c.backend == Backend::Offscreen) return eglMakeCurrent(c.display, EGL_NO_SURFACE, EGL_NO_SURFACE, c.egl) == EGL_TRUE;
    if (c.backend == Backend::Window) return SDL_GL_MakeCurrent(c.window, c.sdl) == 0;
    return true;
}

void WindowSize(int& width, int& height)
{
    width = height = 0;
    if (Current().window) SDL_GL_GetDrawableSize(Current().window, &width, &height);
}

}  // namespace Platform::Gl
