// A draw call standing for several equal draw calls drawn in one instanced draw: it
// draws with the first member's (the model's) parameters and vertex layout, and keeps
// every member's per-instance values in a record of the instance buffer pool.
#pragma once

#include "renderer/DrawCall.h"
#include "renderer/ShaderParameter.h"
#include "shaders/InstanceBufferPool.h"

#include <vector>

namespace Renderer {

class InstancedBatch : public DrawCall {
public:
    // The batch of the model and the draw call joining it: the model's layout, blend
    // mode and slots (after the batch's instance slot), the union of the two boxes.
    InstancedBatch(DrawCall& model, DrawCall& joining, InstanceBufferPool& pool);
    // Gives its place in the pool back.
    ~InstancedBatch() override;
    InstancedBatch(const InstancedBatch&) = delete;
    InstancedBatch& operator=(const InstancedBatch&) = delete;

    // Appends a member and writes the instance data again; false (nothing changed) when
    // the members' data would no longer fit in one pool buffer or the member's record
    // differs in size from the model's.
    bool Join(DrawCall& drawCall);
    // Writes every member's per-instance values, in joining order, into a new place
    // of the pool (the first writer of a buffer discards it, later ones append). A
    // record without a buffer (the pool's buffers are released) writes nothing; nor
    // does a batch whose members' records differ in size (E_INVALIDARG).
    Platform::HRESULT FillInstanceData();

    // Bytes one member adds: its per-instance slots' data.
    uint32_t RecordSize() const;
    const std::vector<DrawCall*>& Members() const { return members_; }
    const InstanceBufferParameter& Instances() const { return instances_; }
    // The bytes of the batch's place in the pool.
    uint32_t Bytes() const { return bytes_; }

private:
    InstanceBufferPool* pool_;
    std::vector<DrawCall*> members_;
    InstanceBufferParameter instances_;
    ParameterSlot instanceSlot_{INSTANCING_DATA, SlotInstance::Plain, true, &instances_};
    InstanceBuffer* record_ = nullptr;
    uint32_t bytes_ = 0;
};

}  // namespace Renderer
