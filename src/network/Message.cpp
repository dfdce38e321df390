// List counts read from messages.
#include "network/Message.h"

namespace Network {

uint32_t ReadCount(SocketStream& stream, uint32_t width, uint32_t minElementBytes)
{
    const uint32_t count = width == 1 ? stream.U8() : width == 2 ? stream.U16() : stream.U32();
    if (stream.Underflow()) return 0;
    if (uint64_t(count) * minElementBytes > kMaxMessageBytes)
        throw DeserialisationFailure("Received a packet that is too large to deserialise", stream);
    return count;
}

}  // namespace Network
