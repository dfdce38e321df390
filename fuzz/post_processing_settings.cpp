// Feeds arbitrary UTF-16LE text to the environment's two post-processing blocks, read
// one after the other as an environment file holds them; the only outcome besides
// values is the readers' own error.
#include "Resource/Exception.h"
#include "platform/Text.h"
#include "renderer/PostProcessingSettings.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <sstream>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::wistringstream in(Platform::WideFromUtf16Le(std::span(data, size)));
    auto acquire = [](const std::wstring&) { return Resource::Handle<Resource::TextureResource>(); };
    try {
        Renderer::ReadPostProcessingSettings(in, L"Fuzz.env");
        Renderer::ReadPostTransform(in, L"Fuzz.env", acquire);
    } catch (const Resource::Exception&) {
    }
    return 0;
}
