// Reporting of the getters' failures once, by the innermost getter that met them.
#include "Resource/FileResource.h"

namespace Resource {

namespace {

// Getters running on this thread, and the exception the innermost one reported.
thread_local int depth = 0;
thread_local const std::exception* reported = nullptr;

}  // namespace

GetterScope::GetterScope()
{
    // An outermost getter starts afresh: an address remembered from an earlier
    // failure may be reused by a new exception.
    if (depth++ == 0) reported = nullptr;
}

GetterScope::~GetterScope()
{
    --depth;
}

bool ReportOnce(const std::exception& error)
{
    if (depth > 0) {
        if (&error == reported) return false;
        reported = &error;
    }
    ErrorCallback(error);
    return true;
}

}  // namespace Resource
