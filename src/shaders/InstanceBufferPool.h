// Dynamic vertex buffers of 16384 bytes that instanced batches keep their per-instance
// records in, shared by batches and reused once no batch keeps data in a buffer.
#pragma once

#include "platform/Device.h"

#include <cstdint>
#include <list>

namespace Renderer {

struct InstanceBuffer {
    uint32_t users = 0;  // instanced batches that keep data in it
    Platform::ComPtr<Platform::IDirect3DVertexBuffer9> buffer;
    uint32_t bytesUsed = 0;
};

class InstanceBufferPool {
public:
    static constexpr uint32_t kBufferBytes = 16384;
    static constexpr uint32_t kUsage = 0x208;  // dynamic, write-only

    InstanceBufferPool() = default;
    ~InstanceBufferPool() { ReleaseBuffers(); }
    InstanceBufferPool(const InstanceBufferPool&) = delete;
    InstanceBufferPool& operator=(const InstanceBufferPool&) = delete;

    // Keeps the device and creates every record's buffer; the first failing result, else 0.
    Platform::HRESULT CreateBuffers(Platform::Device& device);
    // Forgets the device, releases every buffer and empties every record (users stay).
    void ReleaseBuffers();
    // A zeroed record, its buffer created when a device is kept; that result or 0.
    Platform::HRESULT AddBuffer();
    // The first record with room for the bytes behind its bytes used, or without users;
    // else a new record. Null only when bytes exceed a buffer.
    InstanceBuffer* FindRoom(uint32_t bytes);
    // A batch's placement: gives up `record` (when set), takes FindRoom, restarts an
    // unused record that lacks room at 0; the batch's offset is returned, the bytes
    // used grow by the bytes and the record gains a user. ~0u when bytes exceed a buffer.
    uint32_t Place(InstanceBuffer*& record, uint32_t bytes);

    const std::list<InstanceBuffer>& Records() const { return records_; }
    Platform::Device* Device() const { return device_; }

private:
    Platform::HRESULT Create(InstanceBuffer& record);

    Platform::Device* device_ = nullptr;
    std::list<InstanceBuffer> records_;  // never moved: batches point at their record
};

}  // namespace Renderer
