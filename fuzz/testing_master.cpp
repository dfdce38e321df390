// Feeds arbitrary bytes, in arbitrary chunks, to the testing master's message factory
// through the dispatcher (the checks are those of MessageRoundTrip.h).
#include "network/TestingMaster.h"

#include "MessageRoundTrip.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return FuzzSupport::FuzzMessageFactory<Network::TestingMaster::Factory>(data, size);
}
