// Shared by the terrain reader fuzz targets: the input as the wide text a reader sees
// (UTF-16LE, a leading byte-order mark dropped as file access drops it), and a run of
// the reader in which its own errors, and the missing files that nested loads meet,
// are the only outcomes besides success.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <sstream>
#include <stdexcept>
#include <string>

#include "Resource/Exception.h"
#include "Resource/ResourceManager.h"
#include "file/Exceptions.h"
#include "platform/Text.h"

namespace TerrainFuzz {

inline void Quiet(const std::exception&)
{
}

template <class Read> void Run(const uint8_t* data, size_t size, Read&& read)
{
    ErrorCallback = &Quiet;
    std::wstring text = Platform::WideFromUtf16Le(std::span(data, size));
    if (!text.empty() && text[0] == 0xFEFF) text.erase(0, 1);
    std::wistringstream in(text);
    try {
        read(in);
    } catch (const Resource::Exception&) {
    } catch (const File::FileNotFound&) {
    }
    Resource::CollectGarbage(0);
}

}  // namespace TerrainFuzz
