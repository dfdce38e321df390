// Fuzz target: an image details file from arbitrary bytes. The result must be the
// resource or a Resource::Exception.
#include "Resource/ImageDetails.h"
#include "platform/System.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::filesystem::path folder = [] {
        auto path = std::filesystem::temp_directory_path() / ("dkr-fuzz-details-" + std::to_string(Platform::ProcessId()));
        std::filesystem::create_directories(path);
        std::filesystem::current_path(path);
        return path;
    }();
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
    return 0;
}
