// List counts read from messages, and kept messages marked for AddressSanitizer.
#include "network/Message.h"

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

#if defined(__SANITIZE_ADDRESS__) || DKR_HAS_ASAN
void PoisonKeptMessage(const void* message)
{
    __asan_poison_memory_region(message, sizeof(void*));
}
void UnpoisonKeptMessage(const void* message)
{
    __asan_unpoison_memory_region(message, sizeof(void*));
}
#else
void PoisonKeptMessage(const void*) {}
void UnpoisonKeptMessage(const void*) {}
#endif

uint32_t ReadCount(SocketStream& stream, uint32_t width, uint32_t minElementBytes)
{
    const uint32_t count = width == 1 ? stream.U8() : width == 2 ? stream.U16() : stream.U32();
    if (stream.Underflow()) return 0;
    if (uint64_t(count) * minElementBytes > kMaxMessageBytes)
        throw DeserialisationFailure("Received a packet that is too large to deserialise", stream);
    return count;
}

}  // namespace Network
