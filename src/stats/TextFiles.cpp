// Errors and file opening of the stat text files.
#include "stats/TextFiles.h"

#include "Resource/Exception.h"

namespace Stats {

void FailResource(const std::wstring& name, const std::wstring& message)
{
    Resource::Exception error(name);
    error << message;
    throw error;
}

std::unique_ptr<File::FileStream> OpenTextFile(const std::wstring& path)
{
    try {
        return File::OpenFileStream(path);
    } catch (const std::exception&) {
        FailResource(path, L"Couldn't open file");
    }
}

}  // namespace Stats
