// List counts read from messages.
#include "network/Message.h"

#include <array>
#include <new>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define DKR_HAS_ASAN 1
#endif
#endif
#ifndef DKR_HAS_ASAN
#define DKR_HAS_ASAN 0
#endif
#if defined(__SANITIZE_ADDRESS__) || DKR_HAS_ASAN
#include <sanitizer/asan_interface.h>
#endif

namespace Network {

namespace {

// Blocks kept on one thread, a list of each size through their first bytes; all go back
// to the heap when the thread ends.
struct BlockLists {
    struct Block {
        Block* next;
    };
    std::array<Block*, RecycledMessageMemory::kSizes> heads{};
    std::array<size_t, RecycledMessageMemory::kSizes> counts{};

    ~BlockLists();
};

// Set once the thread's blocks have gone back: later messages use the heap.
thread_local bool t_blocksReturned = false;
thread_local BlockLists t_blocks;

#if defined(__SANITIZE_ADDRESS__) || DKR_HAS_ASAN
void Poison(void* memory, size_t size)
{
    __asan_poison_memory_region(memory, size);
}
void Unpoison(void* memory, size_t size)
{
    __asan_unpoison_memory_region(memory, size);
}
#else
void Poison(void*, size_t) {}
void Unpoison(void*, size_t) {}
#endif

BlockLists::~BlockLists()
{
    for (size_t index = 0; index < heads.size(); ++index)
        for (Block* head = heads[index]; head != nullptr;) {
            Unpoison(head, (index + 1) * RecycledMessageMemory::kStep);
            Block* next = head->next;
            ::operator delete(head);
            head = next;
        }
    t_blocksReturned = true;
}

// The list of a size, or none past the largest.
size_t SizeIndex(size_t size)
{
    return size == 0 ? 0 : (size - 1) / RecycledMessageMemory::kStep;
}

}  // namespace

void* RecycledMessageMemory::operator new(size_t size)
{
    const size_t index = SizeIndex(size);
    if (index >= kSizes) return ::operator new(size);
    if (!t_blocksReturned) {
        BlockLists& kept = t_blocks;
        if (BlockLists::Block* block = kept.heads[index]) {
            Unpoison(block, (index + 1) * kStep);
            kept.heads[index] = block->next;
            --kept.counts[index];
            return block;
        }
    }
    // Every block of a list is as large as its largest size, so any message of the size
    // fits the block another left.
    return ::operator new((index + 1) * kStep);
}

void RecycledMessageMemory::operator delete(void* memory, size_t size) noexcept
{
    if (memory == nullptr) return;
    const size_t index = SizeIndex(size);
    if (index < kSizes && !t_blocksReturned) {
        BlockLists& kept = t_blocks;
        if (kept.counts[index] < kKeptPerSize) {
            kept.heads[index] = new (memory) BlockLists::Block{kept.heads[index]};
            ++kept.counts[index];
            // A kept block is out of bounds to all until it is handed out again, as the
            // heap's own would be.
            Poison(memory, (index + 1) * kStep);
            return;
        }
    }
    ::operator delete(memory);
}

size_t RecycledMessageMemory::KeptBlocks()
{
    if (t_blocksReturned) return 0;
    size_t total = 0;
    for (const size_t count : t_blocks.counts) total += count;
    return total;
}

uint32_t ReadCount(SocketStream& stream, uint32_t width, uint32_t minElementBytes)
{
    const uint32_t count = width == 1 ? stream.U8() : width == 2 ? stream.U16() : stream.U32();
    if (stream.Underflow()) return 0;
    if (uint64_t(count) * minElementBytes > kMaxMessageBytes)
        throw DeserialisationFailure("Received a packet that is too large to deserialise", stream);
    return count;
}

}  // namespace Network
