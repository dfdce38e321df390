// The short-read failure of binary terrain files.
#include "terrain/ResourceCache.h"

namespace Terrain {

void ThrowFileTooShort(const std::wstring& where, uint64_t offset, const std::string& problem)
{
    Resource::Exception error(where);
    error << L"Unexpected end of file at byte " << offset << L": " << std::wstring(problem.begin(), problem.end());
    throw error;
}

}  // namespace Terrain
