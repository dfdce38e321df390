// The shared parts of the mesh file readers.
#include "Mesh/MeshFiles.h"

#include "Resource/D3DError.h"
#include "Resource/Exception.h"

#include <cstring>

namespace Mesh {

using namespace Platform;

namespace {

// Anything but D3D_OK throws, other success codes included. The line comes from the caller, so the
// error names the call that failed and not this helper.
void Check(HRESULT result, int line, const BufferSource& source)
{
    if (result != D3D_OK) throw Resource::MakeD3DError(result, source.unit, line, source.path);
}

template <class Buffer> void Fill(Buffer& buffer, std::span<const uint8_t> bytes, const BufferSource& source)
{
    void* data = nullptr;
    Check(buffer.Lock(0, static_cast<uint32_t>(bytes.size()), &data, 0), __LINE__, source);
    // An empty span may have a null data pointer, which memcpy must not be given even for zero
    // bytes.
    if (!bytes.empty()) std::memcpy(data, bytes.data(), bytes.size());
    Check(buffer.Unlock(), __LINE__, source);
}

}  // namespace

std::wstring PoolString(const std::wstring& pool, uint32_t offset, const std::wstring& path)
{
    // An offset equal to the length is refused too, so an empty table has no valid offset.
    if (offset >= pool.size()) FailFile(path, L"String offset ", offset, L" is outside the string table");
    const size_t end = pool.find(L'\0', offset);
    // A last string without a terminator runs to the table's end: in "ab", zero, "cd", offset 3
    // gives "cd" and offset 1 gives "b".
    return pool.substr(offset, end == std::wstring::npos ? std::wstring::npos : end - offset);
}

void ThrowTruncated(const std::wstring& path, uint64_t offset, const std::string& problem)
{
    Resource::Exception error(path);
    error << L"The file ends too early at byte " << offset << L": " << std::wstring(problem.begin(), problem.end());
    throw error;
}

ComPtr<IDirect3DVertexBuffer9> MakeFilledVertexBuffer(Device& device, std::span<const uint8_t> bytes, uint32_t usage,
                                                      D3DPOOL pool, const BufferSource& source)
{
    ComPtr<IDirect3DVertexBuffer9> buffer;
    Check(device.CreateVertexBuffer(static_cast<uint32_t>(bytes.size()), usage, 0, pool, buffer.Receive()), __LINE__,
          source);
    // If filling throws, the local pointer releases the new buffer on the way out.
    Fill(*buffer.Get(), bytes, source);
    return buffer;
}

// The bytes are copied as they are, so the format must already match the width of the indices in
// them.
ComPtr<IDirect3DIndexBuffer9> MakeFilledIndexBuffer(Device& device, std::span<const uint8_t> bytes, D3DFORMAT format,
                                                    uint32_t usage, D3DPOOL pool, const BufferSource& source)
{
    ComPtr<IDirect3DIndexBuffer9> buffer;
    Check(device.CreateIndexBuffer(static_cast<uint32_t>(bytes.size()), usage, format, pool, buffer.Receive()),
          __LINE__, source);
    Fill(*buffer.Get(), bytes, source);
    return buffer;
}

}  // namespace Mesh
