// A block of bytes handed out by the D3DX helpers: compiled shader code, compiler
// messages, encoded files.
#pragma once

#include "platform/D3D9Types.h"
#include "platform/Unknown.h"

#include <cstdint>
#include <span>
#include <vector>

namespace Platform {

class ID3DXBuffer : public Unknown {
public:
    explicit ID3DXBuffer(size_t size) : bytes_(size) {}
    explicit ID3DXBuffer(std::vector<uint8_t> bytes) : bytes_(std::move(bytes)) {}

    void* GetBufferPointer() { return bytes_.data(); }
    uint32_t GetBufferSize() const { return static_cast<uint32_t>(bytes_.size()); }
    std::span<const uint8_t> Bytes() const { return bytes_; }

private:
    std::vector<uint8_t> bytes_;
};

// A zero-filled buffer of the given size.
HRESULT D3DXCreateBuffer(uint32_t size, ID3DXBuffer** buffer);
// A buffer holding a copy of the bytes (text is stored with its terminating zero by
// the callers that need one).
ID3DXBuffer* MakeD3DXBuffer(std::span<const uint8_t> bytes);

}  // namespace Platform
