// Errors of the network subsystem that readers of server messages raise.
#pragma once

#include <stdexcept>

namespace Network {

// A message that cannot be read: malformed, too large, or cut where its format
// does not allow it.
class DeserialisationFailure : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace Network
