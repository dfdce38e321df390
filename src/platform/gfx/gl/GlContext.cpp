// The process's OpenGL context: EGL without a display, or an SDL2 window, and the
// window's events turned into window messages.
#include "platform/gfx/gl/GlContext.h"

#include "platform/Text.h"
#include "platform/Window.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <SDL2/SDL.h>

#include <cstdio>
#include <cstdlib>

namespace Platform::Gl {

namespace {

struct Context {
    Backend backend = Backend::Headless;
    EGLDisplay display = EGL_NO_DISPLAY;
    EGLContext egl = EGL_NO_CONTEXT;
    SDL_Window* window = nullptr;
    SDL_GLContext sdl = nullptr;
    uint32_t shownWidth = 0, shownHeight = 0;  // the back buffer the window shows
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
    Context& c = Current();
    if (c.sdl) SDL_GL_DeleteContext(c.sdl);
    if (c.window) SDL_DestroyWindow(c.window);
    c.sdl = nullptr;
    c.window = nullptr;
    SDL_Quit();
}

std::string OpenSdl(Context& c)
{
    if (SDL_Init(SDL_INIT_VIDEO) != 0) return std::string("SDL video: ") + SDL_GetError();
    std::atexit(CloseSdl);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 4);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 5);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    c.window = SDL_CreateWindow("Duskreach", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 800, 600,
                                SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (c.window == nullptr) return std::string("SDL window: ") + SDL_GetError();
    c.sdl = SDL_GL_CreateContext(c.window);
    if (c.sdl == nullptr) return std::string("SDL OpenGL context: ") + SDL_GetError();
    if (SDL_GL_MakeCurrent(c.window, c.sdl) != 0) return std::string("SDL OpenGL context: ") + SDL_GetError();
    SDL_GL_SetSwapInterval(1);
    SDL_StartTextInput();
    return CheckVersion();
}

// Virtual-key codes of the keys the game reads; 0 for keys it does not.
WPARAM VirtualKey(SDL_Keycode key)
{
    if (key >= SDLK_a && key <= SDLK_z) return WPARAM('A' + (key - SDLK_a));
    if (key >= SDLK_0 && key <= SDLK_9) return WPARAM('0' + (key - SDLK_0));
    if (key >= SDLK_F1 && key <= SDLK_F12) return WPARAM(0x70 + (key - SDLK_F1));
    switch (key) {
    case SDLK_RETURN: return VK_RETURN;
    case SDLK_ESCAPE: return VK_ESCAPE;
    case SDLK_LSHIFT: return VK_SHIFT;
    case SDLK_RSHIFT: return VK_SHIFT;
    case SDLK_LALT:
    case SDLK_RALT: return VK_MENU;
    case SDLK_BACKSPACE: return 0x08;
    case SDLK_TAB: return 0x09;
    case SDLK_SPACE: return 0x20;
    case SDLK_LEFT: return 0x25;
    case SDLK_UP: return 0x26;
    case SDLK_RIGHT: return 0x27;
    case SDLK_DOWN: return 0x28;
    case SDLK_LCTRL:
    case SDLK_RCTRL: return 0x11;
    default: return 0;
    }
}

LPARAM Point(int x, int y)
{
    return static_cast<LPARAM>((uint32_t(uint16_t(x))) | (uint32_t(uint16_t(y)) << 16));
}

void Translate(const SDL_Event& event)
{
    Window* window = MainWindow();
    switch (event.type) {
    case SDL_QUIT: PostMessage(window, WM_CLOSE, 0, 0); break;
    case SDL_WINDOWEVENT:
        if (event.window.event == SDL_WINDOWEVENT_CLOSE) PostMessage(window, WM_CLOSE, 0, 0);
        if (event.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) PostMessage(window, WM_ACTIVATEAPP, 1, 0);
        if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST) PostMessage(window, WM_ACTIVATEAPP, 0, 0);
        break;
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
        const WPARAM key = VirtualKey(event.key.keysym.sym);
        if (key == 0) break;
        KeyboardState keys = GetKeyboardState();
        const bool down = event.type == SDL_KEYDOWN;
        keys[key] = down ? kKeyPressed : 0;
        SetKeyboardState(keys);
        PostMessage(window, down ? WM_KEYDOWN : WM_KEYUP, key, 0);
        break;
    }
    case SDL_TEXTINPUT: {
        for (wchar_t c : WideFromUtf8(event.text.text)) PostMessage(window, WM_CHAR, WPARAM(c), 0);
        break;
    }
    case SDL_MOUSEMOTION:
        PostMessage(window, WM_MOUSEMOVE, (event.motion.state & SDL_BUTTON_LMASK) ? MK_LBUTTON : 0,
                    Point(event.motion.x, event.motion.y));
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        if (event.button.button == SDL_BUTTON_LEFT)
            PostMessage(window, event.type == SDL_MOUSEBUTTONDOWN ? WM_LBUTTONDOWN : WM_LBUTTONUP,
                        event.type == SDL_MOUSEBUTTONDOWN ? MK_LBUTTON : 0, Point(event.button.x, event.button.y));
        break;
    default: break;
    }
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

std::string OpenContext(Backend backend)
{
    Context& c = Current();
    if (c.backend == backend) return {};
    if (c.backend != Backend::Headless) return "another OpenGL context is open already";
    const std::string error = backend == Backend::Offscreen ? OpenEgl(c) : OpenSdl(c);
    if (!error.empty()) return error;
    c.backend = backend;
    return {};
}

Backend OpenBackend()
{
    return Current().backend;
}

void ShowWindow(uint32_t width, uint32_t height)
{
    Context& c = Current();
    if (c.window == nullptr || (c.shownWidth == width && c.shownHeight == height)) return;
    SDL_SetWindowSize(c.window, int(width), int(height));
    if (const Window* window = MainWindow()) SDL_SetWindowTitle(c.window, Utf8FromWide(window->Title()).c_str());
    SDL_ShowWindow(c.window);
    c.shownWidth = width;
    c.shownHeight = height;
}

void SwapWindow()
{
    Context& c = Current();
    if (c.window == nullptr) return;
    SDL_GL_SwapWindow(c.window);
    SDL_Event event;
    while (SDL_PollEvent(&event)) Translate(event);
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
