// Errors of the network subsystem that readers of server messages raise.
#pragma once

#include <stdexcept>
#include <string>

namespace Network {

class SocketStream;

// A message that cannot be read: malformed, too large, or of an id nobody knows. Carries
// the stream it happened on when there is one.
class DeserialisationFailure : public std::runtime_error {
public:
    explicit DeserialisationFailure(const std::string& text, SocketStream* stream = nullptr)
        : std::runtime_error(text), stream_(stream) {}
    DeserialisationFailure(const std::string& text, SocketStream& stream) : DeserialisationFailure(text, &stream) {}
    SocketStream* Stream() const { return stream_; }

private:
    SocketStream* stream_;
};

}  // namespace Network
