// The OpenGL executor: replays a device's recorded stream on OpenGL 4.5 (core), so
// that people see the pictures and tests compare them. The environment variable
// DUSKREACH_PLATFORM chooses it: `headless` (or unset) keeps devices recording only;
// `gl` draws off-screen through EGL without a display (Mesa's llvmpipe); `sdl` draws
// into an SDL2 window, whose events feed the window message queue.
#pragma once

#include "platform/Device.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace Platform::Gl {

enum class Backend { Headless, Offscreen, Window };

// The backend a value of DUSKREACH_PLATFORM names; false for an unknown value.
bool ParseBackend(std::string_view value, Backend& backend);

// Opens the backend's context (once per process) and makes every device created from
// now on replay on it. Empty on success, else why the context cannot be had.
std::string UseBackend(Backend backend);
// UseBackend for DUSKREACH_PLATFORM; an unknown value is an error naming it.
std::string UsePlatformFromEnvironment();
// The same, but a failure prints "OpenGL executor unavailable: " and the reason as
// one line on the error stream and ends the process with exit code 1.
void UsePlatformFromEnvironmentOrExit();

// The executor of one device on the open context (null without one).
std::unique_ptr<DeviceExecutor> MakeExecutor();

// What the executor did, for tests and the benchmark.
struct ExecutorCounters {
    uint64_t draws = 0;             // draws sent to OpenGL
    uint64_t skippedDraws = 0;      // draws without shaders, program or complete framebuffer
    uint64_t objectsCreated = 0;    // textures, buffers, programs, framebuffers made
    uint64_t shaderErrors = 0;      // shaders that did not translate, compile or link
};
ExecutorCounters Counters(const DeviceExecutor& executor);
// The last shader error of the executor (empty: none).
std::string LastShaderError(const DeviceExecutor& executor);

// Waits for OpenGL to finish what it was given (benchmark timing).
void Finish();

// One pass of a frame: a run of clears, draws and copies into the same colour target and
// depth surface (a copy is a pass of its own), as the device recorded them.
struct PassTime {
    uint32_t width = 0, height = 0;  // of the first colour target
    uint64_t draws = 0;
    uint64_t fragments = 0;          // fragment shader invocations (0 where the driver does not count them)
    double milliseconds = 0;         // wall time
};
// While on, the executor waits for OpenGL at the start and the end of each pass and keeps
// the passes of the last presented frame. The waits take away the overlap of one pass's
// drawing with the next pass's recording: for finding where a frame's time goes, never
// for timing frames.
void TimePasses(DeviceExecutor& executor, bool on);
std::vector<PassTime> LastFramePasses(const DeviceExecutor& executor);

}  // namespace Platform::Gl
