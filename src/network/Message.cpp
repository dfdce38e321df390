// The error of a message too large for the ring, and kept messages marked for AddressSanitizer.
#include "network/Message.h"

#ifdef DKR_POISON_KEPT_MESSAGES
#include <sanitizer/asan_interface.h>
#endif

namespace Network {

#ifdef DKR_POISON_KEPT_MESSAGES
void PoisonKeptMessage(const void* message)
{
    __asan_poison_memory_region(message, sizeof(void*));
}
void UnpoisonKeptMessage(const void* message)
{
    __asan_unpoison_memory_region(message, sizeof(void*));
}
#endif

void ThrowTooLargeToDeserialise(SocketStream& stream)
{
    throw DeserialisationFailure("Received a packet that is too large to deserialise", stream);
}

}  // namespace Network
