// A render list: the draw calls one viewer sees, in drawing order, and beside them the
// command stream that draws them with as few state changes as possible. Every insert
// and removal patches the stream locally; a frame only walks ranges of it.
#pragma once

#include "platform/gfx/D3DXMath.h"
#include "renderer/ShaderParameter.h"

#include <list>
#include <map>
#include <memory>
#include <memory_resource>
#include <optional>
#include <vector>

namespace Renderer {

class DrawCall;
class InstanceBufferPool;

struct DrawCallOrder {
    bool operator()(const DrawCall* a, const DrawCall* b) const;
};

// One step of the stream: a parameter applied under its id. A program binding lives
// in its command; every other parameter belongs to a draw call.
struct RenderCommand {
    RenderCommand(ShaderParameterId id, const ShaderParameter* parameter) : id(id), parameter(parameter) {}
    explicit RenderCommand(const DrawCall& bound) : id(CHANGE_DRAW_CALL_TYPE), binding(std::in_place, bound)
    {
        parameter = &*binding;
    }
    RenderCommand(const RenderCommand&) = delete;
    RenderCommand& operator=(const RenderCommand&) = delete;

    ShaderParameterId id;
    const ShaderParameter* parameter = nullptr;
    std::optional<ProgramBindingParameter> binding;
};

// The stream is, entry by entry in order, the entry's run: a program binding when the
// entry starts a group (first entry, or key or combined hash differ from the entry
// before), a command for each slot parameter that the entry before in its group does
// not already leave Equal on the device, and one PERFORM_DRAW. An entry's stored
// position is the first command of its run after the binding.
class RenderList {
public:
    // The list's command and entry nodes come from its own free list: entries come and
    // go a node at a time, every frame.
    class NodePool : public std::pmr::memory_resource {
    public:
        NodePool() = default;
        NodePool(const NodePool&) = delete;
        NodePool& operator=(const NodePool&) = delete;

    private:
        static constexpr size_t kBlock = 64;
        static constexpr size_t kBlocksPerChunk = 256;
        struct FreeBlock {
            FreeBlock* next;
        };
        void* do_allocate(size_t bytes, size_t alignment) override;
        void do_deallocate(void* block, size_t bytes, size_t alignment) override;
        bool do_is_equal(const std::pmr::memory_resource& other) const noexcept override { return this == &other; }

        FreeBlock* free_ = nullptr;
        std::vector<std::unique_ptr<std::byte[]>> chunks_;
    };

    using Commands = std::pmr::list<RenderCommand>;
    using CommandPosition = Commands::const_iterator;
    using Entries = std::pmr::multimap<DrawCall*, Commands::iterator, DrawCallOrder>;
    using Position = Entries::iterator;

    RenderList() = default;
    ~RenderList();
    RenderList(const RenderList&) = delete;
    RenderList& operator=(const RenderList&) = delete;

    // Adds the draw call after its equals and records the membership; a hidden draw
    // call only gains the membership and enters when shown.
    void Insert(DrawCall& drawCall);
    // Takes the draw call out, membership and all; one not in the list is left alone.
    void Remove(DrawCall& drawCall);
    // Where the run of the first entry ordered after the draw call begins, or the end.
    // With the sentinel (hash 0xFFFFFFFF, key K): the position after the last entry of
    // key at most K.
    CommandPosition UpperBound(const DrawCall& drawCall) const;
    // Executes the commands [first, end) with a context made from `source` (device,
    // settings, library, scene parameters), the pass flag and the camera position;
    // returns the draws performed.
    static uint32_t DrawRange(const DrawContext& source, CommandPosition first, CommandPosition end, bool shadowPass,
                              const Platform::D3DXVECTOR3& cameraPosition);
    // Inserts every entry again in order (equal ones keep theirs).
    void Rebuild();
    // The pool instanced batches would use; lists never batch while instancing is off,
    // which device creation always makes it.
    void SetInstanceBufferPool(InstanceBufferPool* pool) { pool_ = pool; }
    // Forgets the pool (device lost).
    void ReleaseBatches() { pool_ = nullptr; }
    InstanceBufferPool* Pool() const { return pool_; }
    // Takes this list out of every entry's memberships and empties it.
    void Clear();

    const Entries& GetEntries() const { return entries_; }
    const Commands& GetCommands() const { return commands_; }
    CommandPosition Begin() const { return commands_.begin(); }
    CommandPosition End() const { return commands_.end(); }

private:
    friend class DrawCall;
    Position InsertEntry(DrawCall& drawCall);
    void EraseEntry(Position position);

    bool HasBinding(Position position) const;
    // The entry's binding, or its stored position when it has none.
    Commands::iterator RunStart(Position position) const;
    // Within n's run: the command of `parameter` under `id` taken out, or one put first.
    void DropCommand(Position n, ShaderParameterId id, const ShaderParameter* parameter);
    void AddCommandInFront(Position n, ShaderParameterId id, const ShaderParameter* parameter);

    InstanceBufferPool* pool_ = nullptr;
    NodePool nodes_;
    Commands commands_{&nodes_};
    Entries entries_{&nodes_};
};

}  // namespace Renderer
