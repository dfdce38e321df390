// Feeds arbitrary bytes to an action's network read, one record after another until the
// stream runs short. The only outcomes are the reader's own: fields taken, a short
// stream leaving the fields read so far.
#include "actions/Action.h"
#include "network/SocketStream.h"

#include <cstddef>
#include <cstdint>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    auto stream = Network::SocketStream::InMemory(std::span<const uint8_t>(data, size));
    Actions::Action action;
    while (!stream->Underflow()) action.Read(*stream);
    return 0;
}
