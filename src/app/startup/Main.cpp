// The process entry.
#include "app/startup/Startup.h"
#include "platform/gfx/gl/GlExecutor.h"

#include <exception>

int main(int argc, char** argv)
{
    // DUSKREACH_PLATFORM picks the device's backend: recording only, or drawing on
    // OpenGL; a backend that cannot be had ends the program here.
    Platform::Gl::UsePlatformFromEnvironmentOrExit();
    try {
        return Startup::RunWithCrashHandlers(argc, argv);
    } catch (const std::exception& error) {
        // Shown, then rethrown so that the process still dies of it.
        Startup::ShowExceptionMessage(error);
        throw;
    }
}
