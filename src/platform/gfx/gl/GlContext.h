// The one OpenGL context of the process and its window, if it has one.
#pragma once

#include "platform/gfx/gl/GlExecutor.h"

#define GL_GLEXT_PROTOTYPES 1
#include <GL/glcorearb.h>

#include <cstdint>
#include <string>

namespace Platform::Gl {

// Opens the context of the backend and makes it current; empty on success (a second
// call for the open backend too), else the reason.
std::string OpenContext(Backend backend);
Backend OpenBackend();

// The window (sdl only): its client size follows the back buffer; shown on first use.
void ShowWindow(uint32_t width, uint32_t height);
// Shows what was drawn into the window's own framebuffer. With an interval other than
// D3DPRESENT_INTERVAL_IMMEDIATE it waits for the display's next refresh: where the
// driver returns at once (no refresh to wait for, as on a virtual X server) it waits
// out the rest of one refresh period of the display mode itself.
void SwapWindow(uint32_t presentInterval);
// Marks the window as asking for the person's attention until it has the keyboard (the
// window system does nothing while it has it already).
void FlashWindow();
void WindowSize(int& width, int& height);
// The window's title (sdl only).
void SetWindowTitle(const std::string& utf8);

// The context is current on one thread at a time: the thread that has it lets go before
// another takes it (a window drawn on a thread of its own). False when the context
// cannot be taken; true without an open context.
void ReleaseCurrent();
bool MakeCurrent();

}  // namespace Platform::Gl
