// Reporting of the terrain getters' failures.
#include "terrain/ResourceCache.h"

namespace Terrain::Detail {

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
    if (&error == reported) return false;
    reported = &error;
    ErrorCallback(error);
    return true;
}

}  // namespace Terrain::Detail

namespace Terrain {

void ThrowFileTooShort(const std::wstring& where, uint64_t offset, const std::string& problem)
{
    Resource::Exception error(where);
    error << L"Unexpected end of file at byte " << offset << L": " << std::wstring(problem.begin(), problem.end());
    throw error;
}

}  // namespace Terrain
