// Feeds arbitrary bytes, in arbitrary chunks, to the game message factory through the
// dispatcher (the checks are those of MessageRoundTrip.h), with a small register of
// item types for the messages that carry items.
#include "network/game/GameMessages.h"

#include "ItemTypes.h"
#include "MessageRoundTrip.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool registered = (FuzzSupport::RegisterItemTypes(), true);
    (void)registered;
    return FuzzSupport::FuzzMessageFactory<Network::GameMessageFactory>(data, size);
}
