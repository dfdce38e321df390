// The error of a message too large for the ring, and kept messages marked for AddressSanitizer.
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

void ThrowTooLargeToDeserialise(SocketStream& stream)
{
    throw DeserialisationFailure("Received a packet that is too large to deserialise", stream);
}

}  // namespace Network
