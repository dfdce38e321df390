// The instance buffer pool.
#include "shaders/InstanceBufferPool.h"

namespace Renderer {

Platform::HRESULT InstanceBufferPool::Create(InstanceBuffer& record)
{
    // Direct3D 9 requires default-pool resources to be released before a device reset, and
    // ReleaseBuffers followed by CreateBuffers serves that.
    return device_->CreateVertexBuffer(kBufferBytes, kUsage, 0, Platform::D3DPOOL_DEFAULT, record.buffer.Receive());
}

Platform::HRESULT InstanceBufferPool::CreateBuffers(Platform::Device& device)
{
    device_ = &device;
    for (InstanceBuffer& record : records_) {
        const Platform::HRESULT result = Create(record);
        // Stops at once; the buffers made so far and the device are kept.
        if (Platform::Failed(result)) return result;
    }
    return Platform::S_OK;
}

void InstanceBufferPool::ReleaseBuffers()
{
    device_ = nullptr;
    for (InstanceBuffer& record : records_) {
        record.buffer.Reset();
        record.bytesUsed = 0;
    }
}

Platform::HRESULT InstanceBufferPool::AddBuffer()
{
    // Without a device the record is added with no buffer, and a later CreateBuffers fills it in.
    InstanceBuffer& record = records_.emplace_back();
    return device_ != nullptr ? Create(record) : Platform::S_OK;
}

InstanceBuffer* InstanceBufferPool::FindRoom(uint32_t bytes)
{
    if (bytes > kBufferBytes) return nullptr;
    // A full record without users also qualifies, because Place restarts it.
    for (InstanceBuffer& record : records_)
        if (record.bytesUsed + bytes <= kBufferBytes || record.users == 0) return &record;
    AddBuffer();
    return &records_.back();
}

uint32_t InstanceBufferPool::Place(InstanceBuffer*& record, uint32_t bytes)
{
    // Given up before the search, so a batch that was the record's sole user can get the same one
    // back.
    if (record != nullptr && record->users > 0) --record->users;
    record = FindRoom(bytes);
    if (record == nullptr) return ~0u;
    // With 16000 bytes used and 1000 wanted, an unused record restarts at 0. If the bytes fit,
    // they go behind the old ones even when there are no users.
    if (record->bytesUsed + bytes > kBufferBytes && record->users == 0) record->bytesUsed = 0;
    const uint32_t offset = record->bytesUsed;
    record->bytesUsed += bytes;
    ++record->users;
    return offset;
}

}  // namespace Renderer
