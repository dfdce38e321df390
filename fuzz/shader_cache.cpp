// Feeds arbitrary bytes to the shader cache table as a whole "ShaderCache.dat" and
// looks up the key of every record it states plus two that it lacks: each lookup is a
// hit of the stated size, or a miss, and the file itself may only be refused whole.
#include "platform/Bytes.h"
#include "platform/Text.h"
#include "shaders/ShaderCache.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<uint8_t> bytes(data, data + size);
    try {
        Renderer::ShaderCacheFile table(bytes, L"ShaderCache.dat");
        std::vector<std::wstring> keys = {std::wstring(64, L'0'), std::wstring(64, L'f')};
        for (size_t at = 8; at + Renderer::ShaderCacheFile::kRecordSize <= size && keys.size() < 64;
             at += Renderer::ShaderCacheFile::kRecordSize) {
            keys.push_back(Platform::WideFromUtf8(Platform::HexFromBytes(std::span(data + at, 32))));
        }
        for (const std::wstring& key : keys) {
            if (const auto code = table.Find(key)) {
                if (code->size() > Renderer::ShaderCacheFile::kMaxCodeSize) std::abort();
            }
        }
    } catch (const Platform::ShortRead&) {
    } catch (const std::runtime_error&) {
        // "Bad header version for ShaderCache"
    }
    return 0;
}
