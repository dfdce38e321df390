// Fuzz target: an image details file from arbitrary bytes. The result must be the
// resource or a Resource::Exception.
#include "Resource/ImageDetails.h"
#include "OwnFolder.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Content paths are read relative to the working folder: the load runs inside a
    // scratch folder and the fuzzer's own folder is restored for its corpus writes.
    const std::filesystem::path& folder = Fuzzing::OwnFolder();
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(folder);
    {
        std::ofstream out(folder / "details.txt", std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    Resource::ResourceManager manager;
    try {
        Resource::ImageDetails details(L"details.txt", &manager, [](const std::wstring&) {
            return Resource::Handle<Resource::TextureResource>();
        });
    } catch (const Resource::Exception&) {
    }
    std::filesystem::current_path(previous);
    return 0;
}
