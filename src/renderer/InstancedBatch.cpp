// Instanced batches and their instance data.
#include "renderer/InstancedBatch.h"

namespace Renderer {

using namespace Platform;

namespace {

// The test on slots must stay the same as the one in FillInstanceData, or the space reserved and
// the bytes written would disagree.
uint32_t PerInstanceBytes(const DrawCall& drawCall)
{
    uint32_t bytes = 0;
    drawCall.ForEachSlot([&](const ParameterSlot& slot) {
        if (slot.PerInstance() && slot.Parameter() != nullptr) bytes += slot.Parameter()->InstanceDataSize();
    });
    return bytes;
}

}  // namespace

// The constructor can't return the result of the fill; a failure shows as an instance count of 0.
InstancedBatch::InstancedBatch(DrawCall& model, DrawCall& joining, InstanceBufferPool& pool)
    : DrawCall(model.VertexLayout()), pool_(&pool), members_{&model, &joining}
{
    ShareSlots(instanceSlot_, model);
    CopyBlendMode(model);
    box = model.box;
    box.Merge(joining.box);
    isBatch = true;
    FillInstanceData();
}

InstancedBatch::~InstancedBatch()
{
    if (record_ != nullptr && record_->users > 0) --record_->users;
}

// The first member sets the size for the whole batch; the constructor puts it there, so the list
// is never empty.
uint32_t InstancedBatch::RecordSize() const { return PerInstanceBytes(*members_.front()); }

bool InstancedBatch::Join(DrawCall& drawCall)
{
    // Both tests come before any change, and the + 1 counts the newcomer.
    if (PerInstanceBytes(drawCall) != RecordSize() ||
        RecordSize() * (members_.size() + 1) > InstanceBufferPool::kBufferBytes)
        return false;
    members_.push_back(&drawCall);
    // The batch is drawn wherever a member may be seen.
    box.Merge(drawCall.box);
    if (tree != nullptr) Update();
    FillInstanceData();
    return true;
}

HRESULT InstancedBatch::FillInstanceData()
{
    const uint32_t size = RecordSize() * uint32_t(members_.size());
    const uint32_t offset = pool_->Place(record_, size);
    bytes_ = size;
    instances_.instanceBuffer = record_;
    instances_.byteOffset = offset;
    // The count stays 0 until the data is written, so each early return leaves a batch without
    // instances.
    instances_.instanceCount = 0;
    if (record_ == nullptr) return E_OUTOFMEMORY;
    if (!record_->buffer) return D3DERR_INVALIDCALL;
    // A member of another record layout would write past its place.
    for (const DrawCall* member : members_)
        if (PerInstanceBytes(*member) != RecordSize()) return E_INVALIDARG;
    void* data = nullptr;
    if (size > 0) {
        // Discarding is right only at offset 0. Further on, the buffer holds data of earlier
        // writers that may still be drawn, and the no-overwrite flag promises to leave it alone.
        if (const HRESULT r =
                record_->buffer->Lock(offset, size, &data, offset == 0 ? D3DLOCK_DISCARD : D3DLOCK_NOOVERWRITE);
            Failed(r))
            return r;
        auto* cursor = static_cast<uint8_t*>(data);
        for (const DrawCall* member : members_)
            member->ForEachSlot([&](const ParameterSlot& slot) {
                // One cursor serves all slots of all members, which keeps the records in joining
                // order.
                if (slot.PerInstance() && slot.Parameter() != nullptr) slot.Parameter()->WriteInstanceData(cursor);
            });
        record_->buffer->Unlock();
    }
    instances_.instanceCount = uint32_t(members_.size());
    return S_OK;
}

}  // namespace Renderer
