// What the mesh file readers share: their errors, string tables and device buffers
// (filled by lock, copy and unlock; a failing device call becomes the file's D3DError).
#pragma once

#include "Resource/Exception.h"
#include "platform/Device.h"
#include "platform/Unknown.h"

#include <cstdint>
#include <span>
#include <string>

namespace Mesh {

// A Resource::Exception named by the file, with the parts as its details.
template <class... Parts> [[noreturn]] void FailFile(const std::wstring& path, const Parts&... parts)
{
    Resource::Exception error(path);
    (error << ... << parts);
    throw error;
}

// The zero-terminated string at a unit offset of a file's string table; an offset
// outside the table is refused.
std::wstring PoolString(const std::wstring& pool, uint32_t offset, const std::wstring& path);

// The byte reader's failure for mesh files: a Resource::Exception named by the file,
// "The file ends too early at byte N: <what was asked for>".
[[noreturn]] void ThrowTruncated(const std::wstring& path, uint64_t offset, const std::string& problem);

// Where the buffers are made for: the source unit and the file named in errors.
struct BufferSource {
    const wchar_t* unit;
    const std::wstring& path;
};

Platform::ComPtr<Platform::IDirect3DVertexBuffer9> MakeFilledVertexBuffer(Platform::Device& device,
                                                                          std::span<const uint8_t> bytes,
                                                                          uint32_t usage, Platform::D3DPOOL pool,
                                                                          const BufferSource& source);
// 16- or 32-bit indices, by `format`.
Platform::ComPtr<Platform::IDirect3DIndexBuffer9> MakeFilledIndexBuffer(Platform::Device& device,
                                                                        std::span<const uint8_t> bytes,
                                                                        Platform::D3DFORMAT format, uint32_t usage,
                                                                        Platform::D3DPOOL pool,
                                                                        const BufferSource& source);

}  // namespace Mesh
