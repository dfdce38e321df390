// The error callback's starting value.
#include "Resource/Exception.h"

#include <cstdio>

// Writes the text to standard error until the log takes over this role.
void LogExceptionCallback(const std::exception& error)
{
    std::fprintf(stderr, "%s\n", error.what());
}

ErrorCallbackFunction ErrorCallback = &LogExceptionCallback;
