// The process entry.
#include "app/startup/Startup.h"

#include <exception>

int main(int argc, char** argv)
{
    try {
        return Startup::RunWithCrashHandlers(argc, argv);
    } catch (const std::exception& error) {
        // Shown, then rethrown so that the process still dies of it.
        Startup::ShowExceptionMessage(error);
        throw;
    }
}
